// The main window's connection and firmware flows on real MIDI ports (the private JACK server)
// against the simulated controller: connect and unplug with the indicator, the packets every
// connection sends and the revision it stores; a bootloader answered Ok or Cancel; outdated
// firmware updated through the bootloader and the editor relaunched; a silent controller
// failing; a bootloader installed on old firmware.
#include "app/Mainwindow.h"
#include "app/applauncher.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"
#include "engine/engineclock.h"
#include "engine/manualclock.h"
#include "image/compiler/commandpackets.h"
#include "image/sysexcomposer.h"
#include "tests/app/apptestsupport.h"
#include "tests/device/fakeclock.h"
#include "tests/image/compilertestsupport.h"
#include "tests/support/modalcloser.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <QtTest>

namespace {

// Records the relaunch instead of starting anything.
class LaunchRecorder : public AppLauncher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    void startDetached(const QString &program, const QStringList &arguments, const QString &directory) override
    {
        starts << Start{program, arguments, directory};
    }
    void quit() override { ++quits; }

    QList<Start> starts;
    int quits = 0;
};

template<std::size_t N>
QByteArray bytesOf(const std::array<unsigned char, N> &packet)
{
    return QByteArray(reinterpret_cast<const char *>(packet.data()), int(N));
}

const QString lostPortStyle = QStringLiteral("font: 8pt \"Futura-Normal\";color: rgba(200,200,200,255);padding-top: "
                                             "2px; padding-bottom: 2px;background: rgba(40, 40, 40, 255);");

} // namespace

class tst_MainWindowConnection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectAndUnplug_data();
    void connectAndUnplug();
    void bootloaderAnswered_data();
    void bootloaderAnswered();
    void outdatedFirmwareUpdated();
    void silentControllerFails();
    void bootloaderInstalledOnOldFirmware();

private:
    bool startSimulator(SimController::Mode mode, std::array<unsigned char, 3> firmware, unsigned char pid = 11);
    // Builds the window; with `manualPolls` the test ticks the version poll itself.
    void startEditor(bool manualPolls);
    // One poll tick a (virtual) second after the last, then a moment of real time for MIDI.
    void tick();
    // Ticks until `done` holds or `seconds` of real time have passed.
    bool tickUntil(const std::function<bool()> &done, int seconds = 30);
    // Records each new indicator state while the event loop runs.
    void watchIndicator();
    QString console() const;
    QString statusLog() const;
    QPushButton *button(const char *name) const;
    MidiDeviceManager *device() const { return m_window->deviceManager; }

    ManualClock m_settingsClock;
    std::unique_ptr<OffsetClock> m_clock;
    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<ModalCloser> m_closer;
    std::unique_ptr<MainWindow> m_window;
    LaunchRecorder *m_launcher = nullptr;
    QList<bool> m_detected;
    QStringList m_console;
    QStringList m_indicator;
    QTimer m_indicatorWatch;
};

void tst_MainWindowConnection::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    connect(&m_indicatorWatch, &QTimer::timeout, this, [this] {
        const QString state = m_window->ui->connectedLabel->text() + QLatin1Char('|')
                              + m_window->ui->connectedLabel->styleSheet();
        if (m_indicator.isEmpty() || m_indicator.last() != state)
            m_indicator << state;
    });
}

void tst_MainWindowConnection::init()
{
    m_clock = std::make_unique<OffsetClock>();
    m_home = std::make_unique<AppTest::FreshHome>();
    m_detected.clear();
    m_console.clear();
    m_indicator.clear();
}

void tst_MainWindowConnection::cleanup()
{
    m_indicatorWatch.stop();
    m_window.reset();
    m_closer.reset();
    m_sim.reset();
    m_home.reset();
    QTest::qWait(100);
}

bool tst_MainWindowConnection::startSimulator(SimController::Mode mode, std::array<unsigned char, 3> firmware,
                                              unsigned char pid)
{
    m_sim = std::make_unique<SimController>();
    SimController::Identity identity;
    identity.pid = pid;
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

void tst_MainWindowConnection::startEditor(bool manualPolls)
{
    m_closer = std::make_unique<ModalCloser>();
    m_window = std::make_unique<MainWindow>(nullptr, m_clock.get());
    auto launcher = std::make_unique<LaunchRecorder>();
    m_launcher = launcher.get();
    m_window->launcher = std::move(launcher);
    MidiDeviceManager *dm = device();
    if (manualPolls)
        dm->slotStopPolling(QStringLiteral("test"));
    connect(dm, &MidiDeviceManager::signalFirmwareDetected, this, [this](MidiDeviceManager *, bool match) { m_detected << match; });
    connect(dm, &MidiDeviceManager::signalFwConsoleMessage, this, [this](QString text) { m_console << text; });
    QTRY_VERIFY_WITH_TIMEOUT(dm->isInputOpen() && dm->isOutputOpen() && dm->pollingStatus(), 10000);
}

void tst_MainWindowConnection::watchIndicator()
{
    m_indicatorWatch.start(2);
}

void tst_MainWindowConnection::tick()
{
    m_clock->advance(1000);
    device()->slotPollVersion();
    // A real event loop: QTest::qWait sleeps between its passes, which would starve the output
    // queue's 1 ms timer.
    QEventLoop loop;
    QTimer::singleShot(25, &loop, &QEventLoop::quit);
    loop.exec();
}

bool tst_MainWindowConnection::tickUntil(const std::function<bool()> &done, int seconds)
{
    QDeadlineTimer deadline(seconds * 1000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        tick();
    }
    return true;
}

QString tst_MainWindowConnection::console() const
{
    return m_window->fwUpdateWindow->findChild<QTextEdit *>(QStringLiteral("console"))->toPlainText();
}

QString tst_MainWindowConnection::statusLog() const
{
    return m_window->troubleshootWindow->findChild<QTextEdit *>(QStringLiteral("statusWindow"))->toPlainText();
}

QPushButton *tst_MainWindowConnection::button(const char *name) const
{
    return m_window->fwUpdateWindow->findChild<QPushButton *>(QLatin1String(name));
}

void tst_MainWindowConnection::connectAndUnplug_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("storedRevision");
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("width");

    QTest::newRow("third revision") << 13 << 1 << 3 << 880;
    QTest::newRow("first revision") << 10 << 3 << 1 << 690;
    QTest::newRow("identifier 12 keeps the stored revision") << 12 << 1 << 1 << 690;
}

void tst_MainWindowConnection::connectAndUnplug()
{
    QFETCH(int, pid);
    QFETCH(int, storedRevision);
    QFETCH(int, revision);
    QFETCH(int, width);
    AppTest::store()->setValue(QStringLiteral("LAST_TV_REV_CONNECTED"), storedRevision);
    QVERIFY(startSimulator(SimController::Mode::Application, {2, 0, 4}, uchar(pid)));
    m_closer = std::make_unique<ModalCloser>();
    {
        // The settings window's own sends wait for a clock that stands still, so the composer's
        // 500 ms rule leaves the connection's settings block alone.
        EngineClock::Scope scope(&m_settingsClock);
        m_window = std::make_unique<MainWindow>(nullptr, m_clock.get());
    }
    MainWindow *w = m_window.get();
    QVERIFY(!w->forceFirmwareUpdateAction->isEnabled());
    watchIndicator();

    QTRY_COMPARE_WITH_TIMEOUT(w->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"), 10000);
    QVERIFY(w->composer->connected);
    QVERIFY(w->deviceConnected);
    QVERIFY(w->forceFirmwareUpdateAction->isEnabled());
    QCOMPARE(AppTest::store()->value(QStringLiteral("LAST_TV_REV_CONNECTED")).toInt(), revision);
    QCOMPARE(int(w->lastConnectedRevision), revision);
    QCOMPARE(w->width(), width);
    QCOMPARE(w->calibrateCVAction->isEnabled(), revision == 3);
    QCOMPARE(w->aboutUi->fwInfo->text(), QStringLiteral("Device Bootloader Version: 1.0.0\n\nApplication Firmware "
                                                        "Version: 2.0.4\n\nDevice Firmware Version: 2.0.4"));
    QVERIFY(console().contains(QLatin1String("\nTrevalon Connected\n")));

    // After the version request: the CV request, the settings block, the four hosted-off packets.
    const auto messages = [this] {
        QList<QByteArray> out;
        for (const QByteArray &m : ZelMessage::splitSysEx(m_sim->received(SimController::Main))) {
            if (!m.startsWith(QByteArray::fromHex("f07e")))
                out << m;
        }
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 6, 5000);
    const QList<QByteArray> sent = messages();
    QCOMPARE(sent.at(0).mid(4).toHex(' '), QByteArray("00 0d 00 00 00 00 00 01 01 04 00 04 6e 30 00 00 f7"));
    QVERIFY(!settingsBlockOf(sent.at(1)).isEmpty());
    QCOMPARE(sent.mid(2), (QList<QByteArray>{bytesOf(CommandPackets::P4_0), bytesOf(CommandPackets::P3_1),
                                             bytesOf(CommandPackets::P8_11), bytesOf(CommandPackets::P9_11)}));
    QCOMPARE(m_sim->cvRequestsSeen(), 1);

    // Unplugged: the indicator of a lost port; the About panel keeps the versions.
    m_sim->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!device()->isInputOpen() && !device()->isOutputOpen(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_indicator.last(), QStringLiteral("TREVALON NOT CONNECTED|") + lostPortStyle, 2000);
    QVERIFY(!w->composer->connected);
    QVERIFY(!w->forceFirmwareUpdateAction->isEnabled());
    QVERIFY(w->deviceConnected);
    QVERIFY(w->aboutUi->fwInfo->text().startsWith(QLatin1String("Device Bootloader Version: 1.0.0")));
    QVERIFY(console().contains(QLatin1String("\nTrevalon Disconnected\n")));
    QCOMPARE(m_indicator.first().section(QLatin1Char('|'), 0, 0), QStringLiteral("TREVALON NOT CONNECTED"));
    QStringList texts;
    for (const QString &state : std::as_const(m_indicator)) {
        const QString text = state.section(QLatin1Char('|'), 0, 0);
        if (texts.isEmpty() || texts.last() != text)
            texts << text;
    }
    QCOMPARE(texts, QStringList({"TREVALON NOT CONNECTED", "TREVALON DETECTED", "TREVALON CONNECTED",
                                 "TREVALON NOT CONNECTED"}));
    QVERIFY(m_indicator.contains(QStringLiteral(
        "TREVALON DETECTED|font: 8pt \"Futura-Normal\";color: yellow;background: rgb(255, 125, 0);padding: 0px 0px 0px 3px;")));
    QVERIFY(m_indicator.contains(QStringLiteral(
        "TREVALON CONNECTED|font:8pt \"Futura\";color: rgba(0,200,0,255); background: rgba(40, 40, 40, 255); "
        "padding-top: 2px; padding-bottom: 2px;")));
    QCOMPARE(m_closer->closed(), 0);
}

void tst_MainWindowConnection::bootloaderAnswered_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Ok") << true;
    QTest::newRow("Cancel") << false;
}

void tst_MainWindowConnection::bootloaderAnswered()
{
    QFETCH(bool, ok);
    QVERIFY(startSimulator(SimController::Mode::Bootloader, {2, 0, 4}));
    m_window = std::make_unique<MainWindow>(nullptr, m_clock.get());
    MainWindow *w = m_window.get();
    QStringList boxes;
    auto *timer = new QTimer(w);
    connect(timer, &QTimer::timeout, this, [&boxes, ok] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->done(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        }
    });
    timer->start(10);

    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 10000);
    QCOMPARE(boxes.first(), QStringLiteral("Your device is in bootloader mode. Click OK to attempt a firmware update."));
    QVERIFY(statusLog().contains(QLatin1String("has been detected, and is in bootloader mode.")));
    if (ok) {
        QCOMPARE(w->ui->connectedLabel->text(), QStringLiteral("FIRMWARE OUT OF DATE"));
        QVERIFY(w->fwUpdateWindow->isVisible());
        QVERIFY(w->forcedFirmwareUpdate);
        QVERIFY(console().startsWith(QLatin1String("Device Bootloader Version: 1.0.0\n\nDevice Firmware Version: ")));
        QVERIFY(console().endsWith(QLatin1String("\n\n")));
    } else {
        QCOMPARE(w->ui->connectedLabel->text(), QStringLiteral("BOOTLOADER"));
        QCOMPARE(w->ui->connectedLabel->styleSheet(),
                 QStringLiteral("font: 8pt \"Futura-Normal\";color: rgba(0,0,255,255);padding-top: 2px; "
                                "padding-bottom: 2px;background: rgba(0, 0, 88, 255);"));
        QVERIFY(!w->fwUpdateWindow->isVisible());
        QVERIFY(!w->forcedFirmwareUpdate);
    }
}

void tst_MainWindowConnection::outdatedFirmwareUpdated()
{
    QVERIFY(startSimulator(SimController::Mode::Application, {1, 0, 4}));
    startEditor(true);
    QVERIFY(tickUntil([this] { return !m_detected.isEmpty(); }));
    QCOMPARE(m_detected, QList<bool>({false}));
    fwUpdate *window = m_window->fwUpdateWindow;
    QVERIFY(window->isVisible());
    QCOMPARE(m_window->ui->connectedLabel->text(), QStringLiteral("FIRMWARE OUT OF DATE"));
    QCOMPARE(console(), QStringLiteral("Device Bootloader Version: 1.0.0\n\nDevice Firmware Version: 1.0.4\n\n"));

    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    QVERIFY2(tickUntil([window] { return window->updateSuccessful(); }, 90), qPrintable(m_console.join('|')));

    QCOMPARE(m_sim->enterBootloaderCommandsSeen(), 1);
    QCOMPARE(m_sim->imagesAccepted(), 1);
    QCOMPARE(m_sim->mode(), SimController::Mode::Application);
    QCOMPARE(m_sim->identity().firmwareVersion, (std::array<unsigned char, 3>{2, 0, 4}));
    QFile image(QStringLiteral(":/firmware/Trevalon_Firmware_v2.0.4.syx"));
    QVERIFY(image.open(QIODevice::ReadOnly));
    QVERIFY(m_sim->received(SimController::Main).contains(image.readAll()));

    QCOMPARE(window->findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 100);
    QCOMPARE(button("butt_done")->text(), QStringLiteral("Done"));
    QVERIFY(!button("butt_done")->isHidden());
    const QString log = statusLog();
    for (const char *line : {"Beginning firmware update process.", "Sending Enter bootloader Command, device will reboot.",
                             "Device bootloader detected.", "Updating Firmware...", "Firmware update complete.",
                             "Trevalon firmware update - success: 1"})
        QVERIFY2(log.contains(QLatin1String("]: ") + QLatin1String(line)), line);
    for (const QString &text : std::as_const(m_console)) {
        QString trimmed = text;
        for (int pass = 0; pass < 2 && trimmed.startsWith(QLatin1Char('\n')); ++pass) {
            trimmed.remove(0, 1);
            if (trimmed.endsWith(QLatin1Char('\n')))
                trimmed.chop(1);
        }
        QVERIFY2(log.contains(trimmed.trimmed()), qPrintable(trimmed));
    }

    // Done: the editor counts as connected and starts anew with its own arguments less the first.
    m_window->dialogOverlay->show();
    QTest::mouseClick(button("butt_done"), Qt::LeftButton);
    QCOMPARE(m_launcher->starts.size(), 1);
    QCOMPARE(m_launcher->starts.first().program, QCoreApplication::applicationFilePath());
    QCOMPARE(m_launcher->starts.first().arguments, QCoreApplication::arguments().mid(1));
    QCOMPARE(m_launcher->starts.first().workingDirectory, QDir::currentPath());
    QCOMPARE(m_launcher->quits, 1);
    QCOMPARE(m_window->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"));
    QVERIFY(m_window->dialogOverlay->isHidden());
    QVERIFY(m_closer->texts().isEmpty());
}

void tst_MainWindowConnection::silentControllerFails()
{
    QVERIFY(startSimulator(SimController::Mode::Application, {1, 0, 4}));
    m_sim->setFollowCommands(false);
    startEditor(true);
    QVERIFY(tickUntil([this] { return !m_detected.isEmpty(); }));
    m_sim->setAnswerIdentity(false);
    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    QVERIFY(tickUntil([this] { return device()->firmwareUpdateState() == MidiDeviceManager::FwWaitBootloader; }));
    const int requestsBefore = m_sim->identityRequestsSeen();
    QVERIFY(tickUntil([this] { return !button("butt_done")->isHidden(); }, 60));
    QCOMPARE(m_sim->enterBootloaderCommandsSeen(), 1);
    QVERIFY(m_sim->identityRequestsSeen() >= requestsBefore + 3);
    QVERIFY(m_console.contains(QStringLiteral("\nTimeout in 1...")));
    QCOMPARE(button("butt_done")->text(), QStringLiteral("Abort"));
    QVERIFY(console().contains(QLatin1String("\nFirmware update failed.\n")));
    QVERIFY(statusLog().contains(QLatin1String("]: Trevalon firmware update - success: 0")));
    QCOMPARE(device()->firmwareUpdateState(), 0);

    // Abort: no relaunch; the editor shows the controller as not connected.
    m_window->dialogOverlay->show();
    QTest::mouseClick(button("butt_done"), Qt::LeftButton);
    QVERIFY(m_launcher->starts.isEmpty());
    QCOMPARE(m_launcher->quits, 0);
    QVERIFY(!device()->pollingStatus());
    QCOMPARE(m_window->ui->connectedLabel->text(), QStringLiteral("TREVALON NOT CONNECTED"));
    QVERIFY(m_window->dialogOverlay->isHidden());
}

void tst_MainWindowConnection::bootloaderInstalledOnOldFirmware()
{
    QVERIFY(startSimulator(SimController::Mode::OldFirmware, {0, 2, 3}));
    startEditor(true);
    MidiDeviceManager *dm = device();
    QCOMPARE(dm->deviceName(), QStringLiteral("TVCOM"));
    QVERIFY(tickUntil([this] { return !m_detected.isEmpty(); }));
    QCOMPARE(dm->firmwareVersion(), QByteArray::fromHex("000203"));
    QCOMPARE(m_detected, QList<bool>({false}));

    QTest::mouseClick(button("butt_ok"), Qt::LeftButton);
    QVERIFY2(tickUntil([this] { return m_console.contains(QStringLiteral("\nBootloader installed successfully, please disconnect your device now!")); }, 60),
             qPrintable(m_console.join('|')));
    QCOMPARE(m_clock->sleeps(), QList<int>({1000}));
    QCOMPARE(m_sim->imagesAccepted(), 1);
    QCOMPARE(m_sim->mode(), SimController::Mode::Bootloader);
    QFile image(QStringLiteral(":/firmware/Trevalon-99-bootloader-trojan-horse.syx"));
    QVERIFY(image.open(QIODevice::ReadOnly));
    QVERIFY(m_sim->received(SimController::Main).contains(image.readAll()));
    QCOMPARE(dm->bootloaderInstallStep(), 1);

    // The user unplugs the controller.
    m_sim->stop();
    QTRY_COMPARE_WITH_TIMEOUT(dm->bootloaderInstallStep(), 2, 5000);
    QVERIFY(tickUntil([this] { return m_window->fwUpdateWindow->updateSuccessful(); }));
    QVERIFY(console().contains(QLatin1String("The application will now re-launch.")));
    QCOMPARE(dm->bootloaderInstallStep(), 3);
    QCOMPARE(dm->firmwareUpdateState(), 0);
    QTest::mouseClick(button("butt_done"), Qt::LeftButton);
    QCOMPARE(m_launcher->starts.size(), 1);
    QCOMPARE(m_launcher->quits, 1);
}

QTEST_MAIN(tst_MainWindowConnection)
#include "tst_mainwindowconnection.moc"
