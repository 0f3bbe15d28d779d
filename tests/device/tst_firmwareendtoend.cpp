// The firmware update end to end on real MIDI ports (the private JACK server): the simulated
// controller reports outdated firmware, the user confirms, and the controller goes through its
// bootloader and reboots with the new image; a silent controller fails; old firmware without a
// bootloader gets one installed first.
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"
#include "tests/device/fakeclock.h"
#include "tests/device/mainwindowstandin.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"

#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

class tst_FirmwareEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void outdatedFirmwareUpdated();
    void silentControllerFails();
    void bootloaderInstalledOnOldFirmware();

private:
    bool startSimulator(SimController::Mode mode, std::array<unsigned char, 3> firmware);
    void startEditor();
    // One poll tick a (virtual) second after the last, then a moment of real time for MIDI.
    void tick();
    // Ticks until `done` holds or `seconds` of real time have passed.
    bool tickUntil(const std::function<bool()> &done, int seconds = 30);
    QString console() const;
    QString statusLog() const;
    QPushButton *button(const char *name) const;

    std::unique_ptr<SimController> m_sim;
    // The editor holds a raw pointer to this clock, so the clock has to outlive m_editor.
    // cleanup() resets the editor before init() replaces the clock, and the declaration order
    // gives the same result at destruction.
    std::unique_ptr<OffsetClock> m_clock;
    std::unique_ptr<MainWindowStandIn> m_editor;
    QList<bool> m_detected;
    QStringList m_console;
};

void tst_FirmwareEndToEnd::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments Test"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_firmwareendtoend"));
}

void tst_FirmwareEndToEnd::init()
{
    m_clock = std::make_unique<OffsetClock>();
    m_detected.clear();
    m_console.clear();
}

void tst_FirmwareEndToEnd::cleanup()
{
    // The editor goes before the simulator: the other way round it would see its controller
    // vanish, which is how bootloaderInstalledOnOldFirmware() plays an unplugged device.
    m_editor.reset();
    m_sim.reset();
    QTest::qWait(100);
}

// Identity and mode are set before start(), so the first request of the editor already meets the
// wanted firmware. A failed start is logged and returned as false, which the tests turn into a
// failure.
bool tst_FirmwareEndToEnd::startSimulator(SimController::Mode mode, std::array<unsigned char, 3> firmware)
{
    m_sim = std::make_unique<SimController>();
    SimController::Identity identity;
    identity.pid = 11;
    identity.firmwareVersion = firmware;
    m_sim->setIdentity(identity);
    m_sim->setMode(mode);
    QString error;
    if (!m_sim->start(&error)) {
        qWarning() << "simulator:" << error;
        return false;
    }
    return true;
}

void tst_FirmwareEndToEnd::startEditor()
{
    // The three bytes are the version the editor expects, 2.0.4. A simulator that reports 1.0.4 or
    // 0.2.3 is therefore a mismatch, and signalFirmwareDetected carries false.
    m_editor = std::make_unique<MainWindowStandIn>(QByteArray::fromHex("020004"), m_clock.get());
    QVERIFY(m_editor->imagesLoaded());
    MidiDeviceManager *device = m_editor->device();
    device->slotStopPolling(QStringLiteral("test"));
    connect(device, &MidiDeviceManager::signalFirmwareDetected, this, [this](MidiDeviceManager *, bool match) { m_detected << match; });
    connect(device, &MidiDeviceManager::signalFwConsoleMessage, this, [this](QString text) { m_console << text; });
    // A poll tick sends no version request unless the ports are open and polling is wanted, so
    // ticking starts only once all three hold. The ports come up in real time, hence the ten
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(device->isInputOpen() && device->isOutputOpen() && device->pollingStatus(), 10000);
}

void tst_FirmwareEndToEnd::tick()
{
    // The clock moves before the poll, so that the manager sees a full second more on every tick.
    // A wait of 35 virtual seconds thus passes in about one real second.
    m_clock->advance(1000);
    m_editor->device()->slotPollVersion();
    // A real event loop: QTest::qWait sleeps between its passes, which would starve the output
    // queue's 1 ms timer.
    QEventLoop loop;
    QTimer::singleShot(25, &loop, &QEventLoop::quit);
    loop.exec();
}

// The limit counts real seconds, not virtual ones: at 25 ms a tick, the default of 30 leaves room
// for at most about 1200 virtual seconds. The condition is tested before the deadline, so a state
// reached in the last tick still counts.
bool tst_FirmwareEndToEnd::tickUntil(const std::function<bool()> &done, int seconds)
{
    QDeadlineTimer deadline(seconds * 1000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        tick();
    }
    return true;
}

QString tst_FirmwareEndToEnd::console() const
{
    return m_editor->updateWindow()->findChild<QTextEdit *>(QStringLiteral("console"))->toPlainText();
}

QString tst_FirmwareEndToEnd::statusLog() const
{
    return m_editor->troubleshooter()->findChild<QTextEdit *>(QStringLiteral("statusWindow"))->toPlainText();
}

QPushButton *tst_FirmwareEndToEnd::button(const char *name) const
{
    return m_editor->updateWindow()->findChild<QPushButton *>(QLatin1String(name));
}

void tst_FirmwareEndToEnd::outdatedFirmwareUpdated()
{
    QVERIFY(startSimulator(SimController::Mode::Application, {1, 0, 4}));
    startEditor();
    QVERIFY(tickUntil([this] { return !m_detected.isEmpty(); }));
    // The whole list is compared, so a second detection fails the test just as a wrong answer
    // does.
    QCOMPARE(m_detected, QList<bool>({false}));
    fwUpdate *window = m_editor->updateWindow();
    QVERIFY(window->isVisible());
    QVERIFY(console().contains(QLatin1String("Device Firmware Version: 1.0.4")));

    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    QVERIFY2(tickUntil([window] { return window->updateSuccessful(); }, 90), qPrintable(m_console.join('|')));

    QCOMPARE(m_sim->enterBootloaderCommandsSeen(), 1);
    QCOMPARE(m_sim->imagesAccepted(), 1);
    QCOMPARE(m_sim->mode(), SimController::Mode::Application);
    QCOMPARE(m_sim->identity().firmwareVersion, (std::array<unsigned char, 3>{2, 0, 4}));
    QFile image(QStringLiteral(":/firmware/Trevalon_Firmware_v2.0.4.syx"));
    QVERIFY(image.open(QIODevice::ReadOnly));
    // The received stream must hold the image file without a gap or a foreign byte in between,
    // which is stricter than the simulator's own count of accepted images.
    QVERIFY(m_sim->received(SimController::Main).contains(image.readAll()));

    QCOMPARE(window->findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 100);
    QCOMPARE(button("butt_done")->text(), QStringLiteral("Done"));
    QVERIFY(!button("butt_done")->isHidden());
    const QString log = statusLog();
    for (const char *line : {"Beginning firmware update process.", "Sending Enter bootloader Command, device will reboot.",
                             "Device bootloader detected.", "Updating Firmware...", "Firmware update complete.",
                             "Trevalon firmware update - success: 1"})
        QVERIFY2(log.contains(QLatin1String("]: ") + QLatin1String(line)), line);
    // Each console message must also stand in the status log, but without its outer line breaks:
    // "\nUpdating Firmware...\n" is looked up as "Updating Firmware...". Line breaks inside a
    // message stay and must match.
    for (const QString &text : std::as_const(m_console)) {
        QString trimmed = text;
        for (int pass = 0; pass < 2 && trimmed.startsWith(QLatin1Char('\n')); ++pass) {
            trimmed.remove(0, 1);
            if (trimmed.endsWith(QLatin1Char('\n')))
                trimmed.chop(1);
        }
        QVERIFY2(log.contains(trimmed.trimmed()), qPrintable(trimmed));
    }

    QTest::mouseClick(button("butt_done"), Qt::LeftButton);
    QVERIFY(m_editor->relaunchRequested());
    QVERIFY(m_editor->errors().isEmpty());
}

void tst_FirmwareEndToEnd::silentControllerFails()
{
    QVERIFY(startSimulator(SimController::Mode::Application, {1, 0, 4}));
    // The simulator still counts the enter-bootloader command but does not act on it, so the
    // manager waits for a bootloader that never appears.
    m_sim->setFollowCommands(false);
    startEditor();
    QVERIFY(tickUntil([this] { return !m_detected.isEmpty(); }));
    // Identity replies stop only now, because the detection above needs one.
    m_sim->setAnswerIdentity(false);
    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    QVERIFY(tickUntil([this] { return m_editor->device()->firmwareUpdateState() == MidiDeviceManager::FwWaitBootloader; }));
    const int requestsBefore = m_sim->identityRequestsSeen();
    QVERIFY(tickUntil([this] { return !button("butt_done")->isHidden(); }, 60));
    QCOMPARE(m_sim->enterBootloaderCommandsSeen(), 1);
    // While it waits for the bootloader the manager repeats its identity request three times. The
    // count is a lower bound taken from the moment the waiting state was seen.
    QVERIFY(m_sim->identityRequestsSeen() >= requestsBefore + 3);
    QVERIFY(m_console.contains(QStringLiteral("\nTimeout in 1...")));
    QCOMPARE(button("butt_done")->text(), QStringLiteral("Abort"));
    QVERIFY(console().contains(QLatin1String("\nFirmware update failed.\n")));
    QVERIFY(statusLog().contains(QLatin1String("]: Trevalon firmware update - success: 0")));
    QCOMPARE(m_editor->device()->firmwareUpdateState(), 0);

    QTest::mouseClick(button("butt_done"), Qt::LeftButton);
    QVERIFY(!m_editor->relaunchRequested());
    QVERIFY(!m_editor->device()->pollingStatus());
}

void tst_FirmwareEndToEnd::bootloaderInstalledOnOldFirmware()
{
    QVERIFY(startSimulator(SimController::Mode::OldFirmware, {0, 2, 3}));
    startEditor();
    MidiDeviceManager *device = m_editor->device();
    // The name comes before the test's first tick, and it is what selects the old kind of version
    // request.
    QCOMPARE(device->deviceName(), QStringLiteral("TVCOM"));
    QVERIFY(tickUntil([this] { return !m_detected.isEmpty(); }));
    QCOMPARE(device->firmwareVersion(), QByteArray::fromHex("000203"));
    QCOMPARE(m_detected, QList<bool>({false}));

    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    QVERIFY2(tickUntil([this] { return m_console.contains(QStringLiteral("\nBootloader installed successfully, please disconnect your device now!")); }, 60),
             qPrintable(m_console.join('|')));
    // The clock records the manager's pauses instead of the test having to time them: the
    // bootloader install makes exactly one, of 1000 ms.
    QCOMPARE(m_clock->sleeps(), QList<int>({1000}));
    QCOMPARE(m_sim->imagesAccepted(), 1);
    // The one accepted image is the bootloader's, so the controller stays in bootloader mode. The
    // new firmware itself is not sent in this run; the editor asks for a re-launch first.
    QCOMPARE(m_sim->mode(), SimController::Mode::Bootloader);
    QFile image(QStringLiteral(":/firmware/Trevalon-99-bootloader-trojan-horse.syx"));
    QVERIFY(image.open(QIODevice::ReadOnly));
    QVERIFY(m_sim->received(SimController::Main).contains(image.readAll()));
    QCOMPARE(device->bootloaderInstallStep(), 1);

    // The user unplugs the controller.
    m_sim->stop();
    // The manager notices the lost port in real time, without a tick. Step 2 is what lets the next
    // tick finish the install; until then it would keep asking for the device to be unplugged.
    QTRY_COMPARE_WITH_TIMEOUT(device->bootloaderInstallStep(), 2, 5000);
    QVERIFY(tickUntil([this] { return m_editor->updateWindow()->updateSuccessful(); }));
    QVERIFY(console().contains(QLatin1String("The application will now re-launch.")));
    QCOMPARE(device->bootloaderInstallStep(), 3);
    QCOMPARE(device->firmwareUpdateState(), 0);
    QTest::mouseClick(button("butt_done"), Qt::LeftButton);
    QVERIFY(m_editor->relaunchRequested());
}

QTEST_MAIN(tst_FirmwareEndToEnd)
#include "tst_firmwareendtoend.moc"
