// The Advanced Editor built without the controller's firmware, on real MIDI ports (the private
// JACK server) against the simulated controller: Force Firmware Update... says on its first page
// that this build carries no firmware and offers only closing; closing it leaves the connection
// as it was (the indicator, the version poll, "Send To Trevalon"), and a send still reaches the
// controller.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "image/sysexcomposer.h"
#include "tests/app/connectionrig.h"
#include "tests/support/modalcloser.h"
#include "tools/simcontroller/zelmessage.h"

#include <QAction>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

class tst_MainWindowNoFirmware : public ConnectionRigTest
{
    Q_OBJECT

private slots:
    void forcedUpdateSaysSoAndChangesNothing();
};

void tst_MainWindowNoFirmware::forcedUpdateSaysSoAndChangesNothing()
{
    QVERIFY(m_rig->startSimulator(SimController::Mode::Application, {2, 0, 4}, 13));
    QVERIFY(m_rig->startEditor());
    m_rig->tick();
    MainWindow *w = m_rig->window.get();
    QTRY_COMPARE_WITH_TIMEOUT(w->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"),
                              10000);
    fwUpdate *window = w->fwUpdateWindow;
    QVERIFY(!window->firmwareCarried());
    const QString indicatorStyle = w->ui->connectedLabel->styleSheet();
    const bool polling = m_rig->device()->pollingStatus();
    const int dialogs = m_rig->closer->closed();
    // What the connection sent has arrived: from here on the controller receives only the send.
    const int settled = AppTest::controllerSettled(m_rig->device(), *m_rig->sim, 5000);

    QAction *force = AppTest::menuItem(w, QStringLiteral("Hardware"),
                                       QStringLiteral("Force Firmware Update..."));
    QVERIFY(force && force->isEnabled());
    force->trigger();
    QVERIFY(window->isVisible());
    QVERIFY(!w->dialogOverlay->isHidden());
    QVERIFY(
        window->findChild<QTextBrowser *>(QStringLiteral("textBrowser"))
            ->toPlainText()
            .contains(QStringLiteral("This build of the editor carries no controller firmware")));
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("butt_ok"))->isHidden());
    QPushButton *close = m_rig->button("butt_cancel");
    QVERIFY(close->isVisible());
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(w->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"));

    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QVERIFY(w->dialogOverlay->isHidden());
    // A few seconds of the version poll: the connection is as it was.
    for (int i = 0; i < 3; ++i)
        m_rig->tick();
    QCOMPARE(w->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"));
    QCOMPARE(w->ui->connectedLabel->styleSheet(), indicatorStyle);
    QVERIFY(m_rig->device()->isConnected());
    QCOMPARE(m_rig->device()->pollingStatus(), polling);
    QVERIFY(w->composer->connected);
    QVERIFY(w->forceFirmwareUpdateAction->isEnabled());
    QVERIFY(w->ui->update->isEnabled());
    QCOMPARE(m_rig->closer->closed(), dialogs);
    QCOMPARE(m_rig->device()->firmwareUpdateState(), int(MidiDeviceManager::FwIdle));
    // Nothing but the version poll's identity requests went to the controller: no update began.
    const auto sent = [this, settled] {
        return ZelMessage::makerMessages(m_rig->sim->received(SimController::Main).mid(settled));
    };
    QCOMPARE(sent().size(), 0);

    // "Send To Trevalon": the settings block and the preset image arrive.
    QTest::mouseClick(w->ui->update, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(sent().size() >= 2, 10000);
    QCOMPARE(sent().size(), 2);
}

QTEST_MAIN(tst_MainWindowNoFirmware)
#include "tst_mainwindownofirmware.moc"
