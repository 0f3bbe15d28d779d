// The main window's bootloader and failed-update flows on real MIDI ports (the private JACK
// server) against the simulated controller: a controller in its bootloader, the box answered Ok
// or Cancel; a controller that stays silent through an update, which fails without a relaunch.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "tests/app/connectionrig.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Runs the main window against a simulated controller that is either already in its bootloader or
// falls silent during an update. Both tests work through the inherited m_rig, which supplies the
// simulator, the window, the stepped clock and the captured console and status texts. The
// simulator is started before the window or editor, and the tests then step the rig's clock and
// check labels, texts and update state.
class tst_MainWindowBootloader : public ConnectionRigTest
{
    Q_OBJECT

private slots:
    void bootloaderAnswered_data();
    void bootloaderAnswered();
    void silentControllerFails();

};

void tst_MainWindowBootloader::bootloaderAnswered_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("Ok") << true;
    QTest::newRow("Cancel") << false;
}

void tst_MainWindowBootloader::bootloaderAnswered()
{
    QFETCH(bool, ok);
    QVERIFY(m_rig->startSimulator(SimController::Mode::Bootloader, {2, 0, 4}));
    m_rig->buildWindow();
    MainWindow *w = m_rig->window.get();
    QStringList boxes;
    // The box is modal, so it is answered from the event loop: every 10 ms the timer looks for an
    // active message box, notes its text and closes it.
    auto *timer = new QTimer(w);
    connect(timer, &QTimer::timeout, this, [&boxes, ok] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxes << box->text();
            // done() ends the box with the given result code, as a press of that button would.
            box->done(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        }
    });
    timer->start(10);

    // The version poll ticks as the clock moves: once the controller's ports are open.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->device()->isInputOpen() && m_rig->device()->isOutputOpen(),
                             10000);
    m_rig->tick();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.size(), 1, 10000);
    QCOMPARE(boxes.first(),
             QStringLiteral(
                 "Your device is in bootloader mode. Click OK to attempt a firmware update."));
    QVERIFY(m_rig->statusLog().contains(
        QLatin1String("has been detected, and is in bootloader mode.")));
    if (ok) {
        QCOMPARE(w->ui->connectedLabel->text(), QStringLiteral("FIRMWARE OUT OF DATE"));
        QVERIFY(w->fwUpdateWindow->isVisible());
        QVERIFY(w->forcedFirmwareUpdate);
        // Only the start and end of the console text are compared, so the check does not depend on
        // the firmware version printed between them.
        QVERIFY(m_rig->console().startsWith(
            QLatin1String("Device Bootloader Version: 1.0.0\n\nDevice Firmware Version: ")));
        QVERIFY(m_rig->console().endsWith(QLatin1String("\n\n")));
    } else {
        QCOMPARE(w->ui->connectedLabel->text(), QStringLiteral("BOOTLOADER"));
        QCOMPARE(
            w->ui->connectedLabel->styleSheet(),
            QStringLiteral("font: 8pt \"Futura-Normal\";color: rgba(0,0,255,255);padding-top: 2px; "
                           "padding-bottom: 2px;background: rgba(0, 0, 88, 255);"));
        QVERIFY(!w->fwUpdateWindow->isVisible());
        QVERIFY(!w->forcedFirmwareUpdate);
    }
}

void tst_MainWindowBootloader::silentControllerFails()
{
    QVERIFY(m_rig->startSimulator(SimController::Mode::Application, {1, 0, 4}));
    // The simulator still counts the command to enter the bootloader, checked as 1 below, but does
    // not act on it, so the update stays waiting for a bootloader.
    m_rig->sim->setFollowCommands(false);
    QVERIFY(m_rig->startEditor());
    QVERIFY(m_rig->tickUntil([this] { return !m_rig->detected.isEmpty(); }));
    // Identity replies stop only now, because the detection awaited above has to come first.
    m_rig->sim->setAnswerIdentity(false);
    QTest::mouseClick(m_rig->button("butt_ok"), Qt::LeftButton);
    QVERIFY(m_rig->tickUntil([this] {
        return m_rig->device()->firmwareUpdateState() == MidiDeviceManager::FwWaitBootloader;
    }));
    // Counted once the wait has begun, so requests made while connecting do not count: with 5 seen
    // here, at least 8 must be seen by the end.
    const int requestsBefore = m_rig->sim->identityRequestsSeen();
    QVERIFY(m_rig->tickUntil([this] { return !m_rig->button("butt_done")->isHidden(); }, 60));
    QCOMPARE(m_rig->sim->enterBootloaderCommandsSeen(), 1);
    QVERIFY(m_rig->sim->identityRequestsSeen() >= requestsBefore + 3);
    QVERIFY(m_rig->consoleTexts.contains(QStringLiteral("\nTimeout in 1...")));
    QCOMPARE(m_rig->button("butt_done")->text(), QStringLiteral("Abort"));
    QVERIFY(m_rig->console().contains(QLatin1String("\nFirmware update failed.\n")));
    QVERIFY(m_rig->statusLog().contains(QLatin1String("]: Trevalon firmware update - success: 0")));
    // The failed update also has to leave its waiting state, not just report the failure.
    QCOMPARE(m_rig->device()->firmwareUpdateState(), 0);

    // Abort: no relaunch; the editor shows the controller as not connected.
    m_rig->window->dialogOverlay->show();
    QTest::mouseClick(m_rig->button("butt_done"), Qt::LeftButton);
    QVERIFY(m_rig->launcher->starts.isEmpty());
    QCOMPARE(m_rig->launcher->quits, 0);
    QVERIFY(!m_rig->device()->pollingStatus());
    QCOMPARE(m_rig->window->ui->connectedLabel->text(), QStringLiteral("TREVALON NOT CONNECTED"));
    QVERIFY(m_rig->window->dialogOverlay->isHidden());
}

QTEST_MAIN(tst_MainWindowBootloader)
#include "tst_mainwindowbootloader.moc"
