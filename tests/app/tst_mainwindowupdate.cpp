// The main window's firmware updates on real MIDI ports (the private JACK server) against the
// simulated controller: outdated firmware updated through the bootloader and the editor
// relaunched; a bootloader installed on old firmware, the controller unplugged, the update
// completed.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "tests/app/connectionrig.h"
#include "tests/support/modalcloser.h"
#include "tools/simcontroller/zelmessage.h"

#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// Drives the editor's update window by mouse clicks and checks both ends: what the simulator
// received and turned into, and what the window and console report. Both tests start the simulator
// before the editor, wait for an entry in m_rig->detected, click butt_ok and tick the rig until
// the outcome shows. A click on butt_done then has to leave one start and one quit recorded by the
// launcher. The rig comes from ConnectionRigTest and carries the state these steps share.
class tst_MainWindowUpdate : public ConnectionRigTest
{
    Q_OBJECT

private slots:
    void outdatedFirmwareUpdated();
    void bootloaderInstalledOnOldFirmware();

};

void tst_MainWindowUpdate::outdatedFirmwareUpdated()
{
    QVERIFY(m_rig->startSimulator(SimController::Mode::Application, {1, 0, 4}));
    QVERIFY(m_rig->startEditor());
    QVERIFY(m_rig->tickUntil([this] { return !m_rig->detected.isEmpty(); }));
    // Comparing the whole list also proves that detection reported once so far; false stands for
    // firmware that is not up to date, here 1.0.4.
    QCOMPARE(m_rig->detected, QList<bool>({false}));
    fwUpdate *window = m_rig->window->fwUpdateWindow;
    QVERIFY(window->isVisible());
    QCOMPARE(m_rig->window->ui->connectedLabel->text(), QStringLiteral("FIRMWARE OUT OF DATE"));
    QCOMPARE(
        m_rig->console(),
        QStringLiteral("Device Bootloader Version: 1.0.0\n\nDevice Firmware Version: 1.0.4\n\n"));

    QTest::mouseClick(m_rig->button("butt_ok"), Qt::LeftButton);
    // On failure the message holds the console texts collected so far, joined by |, which shows
    // how far the update got.
    QVERIFY2(m_rig->tickUntil([window] { return window->updateSuccessful(); }, 90),
             qPrintable(m_rig->consoleTexts.join('|')));

    // Exact counts, so a repeated bootloader command or a second image fails the test even if the
    // update ends well.
    QCOMPARE(m_rig->sim->enterBootloaderCommandsSeen(), 1);
    QCOMPARE(m_rig->sim->imagesAccepted(), 1);
    QCOMPARE(m_rig->sim->mode(), SimController::Mode::Application);
    // The outer parentheses keep the comma inside the template arguments from splitting the
    // macro's arguments.
    QCOMPARE(m_rig->sim->identity().firmwareVersion, (std::array<unsigned char, 3>{2, 0, 4}));
    QFile image(QStringLiteral(":/firmware/Trevalon_Firmware_v2.0.4.syx"));
    QVERIFY(image.open(QIODevice::ReadOnly));
    // The resource is split into SysEx messages and put in the form of one transfer before
    // joining, so it is compared in the form in which it went over the port.
    QVERIFY(m_rig->sim->received(SimController::Main)
                .contains(ZelMessage::asOneTransfer(ZelMessage::splitSysEx(image.readAll())).join()));

    QCOMPARE(window->findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 100);
    QCOMPARE(m_rig->button("butt_done")->text(), QStringLiteral("Done"));
    QVERIFY(!m_rig->button("butt_done")->isHidden());
    const QString log = m_rig->statusLog();
    // The "]: " in front ties each text to the start of a log message, right after its prefix; a
    // match in the middle of a message does not count.
    for (const char *line : {"Beginning firmware update process.",
                             "Sending Enter bootloader Command, device will reboot.",
                             "Device bootloader detected.", "Updating Firmware...",
                             "Firmware update complete.", "Trevalon firmware update - success: 1"})
        QVERIFY2(log.contains(QLatin1String("]: ") + QLatin1String(line)), line);
    // What the console showed must be in the log too. Line breaks around a text are ignored, those
    // inside it must match.
    for (const QString &text : std::as_const(m_rig->consoleTexts)) {
        QString trimmed = text;
        for (int pass = 0; pass < 2 && trimmed.startsWith(QLatin1Char('\n')); ++pass) {
            trimmed.remove(0, 1);
            if (trimmed.endsWith(QLatin1Char('\n')))
                trimmed.chop(1);
        }
        QVERIFY2(log.contains(trimmed.trimmed()), qPrintable(trimmed));
    }

    // Done: the editor counts as connected and starts anew with its own arguments less the first.
    m_rig->window->dialogOverlay->show();
    // The overlay was shown just before, so finding it hidden below proves that this click hides
    // it.
    QTest::mouseClick(m_rig->button("butt_done"), Qt::LeftButton);
    QCOMPARE(m_rig->launcher->starts.size(), 1);
    QCOMPARE(m_rig->launcher->starts.first().program, QCoreApplication::applicationFilePath());
    QCOMPARE(m_rig->launcher->starts.first().arguments, QCoreApplication::arguments().mid(1));
    QCOMPARE(m_rig->launcher->starts.first().workingDirectory, QDir::currentPath());
    QCOMPARE(m_rig->launcher->quits, 1);
    QCOMPARE(m_rig->window->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"));
    QVERIFY(m_rig->window->dialogOverlay->isHidden());
    QVERIFY(m_rig->closer->texts().isEmpty());
}

void tst_MainWindowUpdate::bootloaderInstalledOnOldFirmware()
{
    QVERIFY(m_rig->startSimulator(SimController::Mode::OldFirmware, {0, 2, 3}));
    QVERIFY(m_rig->startEditor());
    MidiDeviceManager *dm = m_rig->device();
    QCOMPARE(dm->deviceName(), QStringLiteral("TVCOM"));
    QVERIFY(m_rig->tickUntil([this] { return !m_rig->detected.isEmpty(); }));
    // Three raw bytes, not text: 00 02 03 is the simulator's version 0.2.3.
    QCOMPARE(dm->firmwareVersion(), QByteArray::fromHex("000203"));
    QCOMPARE(m_rig->detected, QList<bool>({false}));

    QTest::mouseClick(m_rig->button("butt_ok"), Qt::LeftButton);
    // The list must hold this text as a whole entry, leading line break included; a longer text
    // that merely contains it does not end the wait.
    QVERIFY2(m_rig->tickUntil(
                 [this] {
        return m_rig->consoleTexts.contains(QStringLiteral(
            "\nBootloader installed successfully, please disconnect your device now!"));
                 },
                 60),
             qPrintable(m_rig->consoleTexts.join('|')));
    // Exactly one sleep, of 1000, was asked of the rig's clock up to here.
    QCOMPARE(m_rig->clock->sleeps(), QList<int>({1000}));
    QCOMPARE(m_rig->sim->imagesAccepted(), 1);
    QCOMPARE(m_rig->sim->mode(), SimController::Mode::Bootloader);
    QFile image(QStringLiteral(":/firmware/Trevalon-99-bootloader-trojan-horse.syx"));
    QVERIFY(image.open(QIODevice::ReadOnly));
    QVERIFY(m_rig->sim->received(SimController::Main)
                .contains(ZelMessage::asOneTransfer(ZelMessage::splitSysEx(image.readAll())).join()));
    // The install step stays at 1 while the user is asked to disconnect, goes to 2 once the
    // controller is gone and to 3 when the update is complete.
    QCOMPARE(dm->bootloaderInstallStep(), 1);

    // The user unplugs the controller.
    m_rig->sim->stop();
    // Polled for up to 5 seconds with events being processed, since the editor learns of the lost
    // controller only after the simulator has stopped.
    QTRY_COMPARE_WITH_TIMEOUT(dm->bootloaderInstallStep(), 2, 5000);
    // The simulator is not started again: this path counts as successful with the controller still
    // unplugged.
    QVERIFY(m_rig->tickUntil([this] { return m_rig->window->fwUpdateWindow->updateSuccessful(); }));
    QVERIFY(m_rig->console().contains(QLatin1String("The application will now re-launch.")));
    QCOMPARE(dm->bootloaderInstallStep(), 3);
    QCOMPARE(dm->firmwareUpdateState(), 0);
    QTest::mouseClick(m_rig->button("butt_done"), Qt::LeftButton);
    QCOMPARE(m_rig->launcher->starts.size(), 1);
    QCOMPARE(m_rig->launcher->quits, 1);
}

QTEST_MAIN(tst_MainWindowUpdate)
#include "tst_mainwindowupdate.moc"
