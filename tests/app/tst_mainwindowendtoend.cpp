// End to end on real MIDI ports (the private JACK server), through the real main window, its
// settings window, its menus and its wiring, against the simulated third-revision controller:
// the window connects to the controller; a settings edit reaches the controller and the
// settings file; the CV outputs and the expression pedal are calibrated from the Hardware menu;
// the MIDI THRU repeats the controller on a USB device as a2jmidid shows it on JACK, its choice
// stored in the form earlier releases gave it; an edit whose save is still to come when the window
// closes reaches both all the same.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "calibration/zelspinboxupdown.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "foundation/clock.h"
#include "image/compiler/commandpackets.h"
#include "image/sysexcomposer.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/calibration/calibrationtestenv.h"
#include "tests/image/compilertestsupport.h"
#include "tests/image/composertestsupport.h"
#include "tests/support/manualclock.h"
#include "tests/support/modalcloser.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

namespace {

template<std::size_t N>
QByteArray bytesOf(const std::array<unsigned char, N> &packet)
{
    return QByteArray(reinterpret_cast<const char *>(packet.data()), int(N));
}

// Every message of a byte stream, without the manufacturer identifier (bytes 1 to 3).
QList<QByteArray> withoutManufacturer(const QList<QByteArray> &messages)
{
    QList<QByteArray> out;
    for (const QByteArray &message : messages)
        out << message.left(1) + message.mid(4);
    return out;
}

} // namespace

class tst_MainWindowEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void settingsEditReachesControllerAndFile();
    void cvOutputsCalibratedFromTheMenu();
    void pedalCalibratedFromTheMenu();
    void thruRepeatsTheControllerOnADevice();
    // Last: it closes the window.
    void closeSendsAndSavesTheLastEdit();

private:
    QByteArray received() const { return m_sim->received(SimController::Main); }
    // The controller's whole messages from byte `from` on, once there are `count` of them.
    QList<QByteArray> messagesSince(int from, int count);
    QJsonObject fileGlobal() const;

    // The clock outlives the window that uses it.
    // Real time for MIDI, plus the test's steps for the window's timers, windows and gates.
    ManualClock m_clock{ManualClock::Base::RealTime};
    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindowEndToEnd::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    qRegisterMetaType<uchar *>("uchar*");
    m_home = std::make_unique<AppTest::FreshHome>();
    m_sim = std::make_unique<SimController>();
    SimController::Identity identity;
    identity.pid = SimController::thirdRevisionPid;
    m_sim->setIdentity(identity);
    m_sim->setCvCalibration(CalibrationTestEnv::patternCvRecord());
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));

    {
        // The window's timers, windows and gates run on a clock the test moves.
        Clock::Scope scope(&m_clock);
        ModalCloser closer;
        QStringList connectWarnings;
        m_window = AppTest::buildWindow(&connectWarnings);
        QCOMPARE(connectWarnings, QStringList());
        QCOMPARE(closer.closed(), 0);
    }
    MainWindow *w = m_window.get();
    // The version poll runs on this clock too: its next tick asks once the port scan has opened
    // the controller's ports.
    QTRY_VERIFY_WITH_TIMEOUT(w->deviceManager->isInputOpen() && w->deviceManager->isOutputOpen(),
                             10000);
    // The composer's settings gate opens, as it has long before a controller answers.
    m_clock.advance(1000);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    // The window finds the controller's ports, opens them and connects on its version answer;
    // the connection sends the CV request, the settings block and the hosted-off packets.
    QTRY_COMPARE_WITH_TIMEOUT(w->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"), 10000);
    QVERIFY(w->composer->connected);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->cvRequestsSeen(), 1, 5000);
    // The version request, the CV request, the settings block and four hosted-off packets.
    QTRY_VERIFY_WITH_TIMEOUT(ZelMessage::splitSysEx(received()).size() >= 7, 5000);
    // The connection's settings block is the composer's last for now.
    m_clock.advance(1000);
}

void tst_MainWindowEndToEnd::cleanupTestCase()
{
    m_window.reset();
    m_sim.reset();
    m_home.reset();
}

QList<QByteArray> tst_MainWindowEndToEnd::messagesSince(int from, int count)
{
    auto messages = [&] { return ZelMessage::splitSysEx(received().mid(from)); };
    if (!QTest::qWaitFor([&] { return messages().size() >= count; }, 10000))
        qWarning() << "the controller received" << messages().size() << "messages, expected" << count;
    return messages();
}

QJsonObject tst_MainWindowEndToEnd::fileGlobal() const
{
    QFile file(m_window->settings->settingsFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("Global")).toObject();
}

void tst_MainWindowEndToEnd::settingsEditReachesControllerAndFile()
{
    MainWindow *w = m_window.get();
    QSignalSpy composed(w->composer, &SysExComposer::signalSendSysEx);
    const int from = int(received().size());

    QTest::mouseClick(w->ui->opensettings, Qt::LeftButton);
    QWidget *settingsWindow = w->settings->settingsWindow();
    QTRY_VERIFY_WITH_TIMEOUT(settingsWindow->isVisible(), 5000);
    auto *backlight = settingsWindow->findChild<QSlider *>(QStringLiteral("backlight_slider"));
    QCOMPARE(backlight->value(), 48);
    // The user moves the slider one step down: the settings block follows 100 ms later (the sends
    // the start asked for fall due with it and find the composer just used).
    QTest::keyClick(backlight, Qt::Key_Down);
    QCOMPARE(backlight->value(), 47);
    m_clock.advance(99);
    QCOMPARE(composed.count(), 0);
    m_clock.advance(1);
    QCOMPARE(composed.count(), 1);
    const QList<QByteArray> arrived = messagesSince(from, 1);
    QCOMPARE(arrived.size(), 1);
    QByteArray block = exampleSettingsBlock();
    block[20] = 47;   // brightness
    QCOMPARE(settingsBlockOf(arrived.at(0)).toHex(' '), block.toHex(' '));

    // The file holds the new value one second after the last edit.
    m_clock.advance(899);
    QCOMPARE(fileGlobal().value(QStringLiteral("backlight_slider")), QJsonValue(48));
    m_clock.advance(1);
    QCOMPARE(fileGlobal().value(QStringLiteral("backlight_slider")), QJsonValue(47));
    // The save hands every setting on: the composer sends the scene-change command at once, and
    // the settings block again 100 ms later, a second after the last one.
    QCOMPARE(composed.count(), 2);
    m_clock.advance(99);
    QCOMPARE(composed.count(), 2);
    m_clock.advance(1);
    QCOMPARE(composed.count(), 3);
    const QList<QByteArray> all = messagesSince(from, 3);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(1).toHex(' '), bytesOf(CommandPackets::P8_11).toHex(' '));
    QCOMPARE(settingsBlockOf(all.at(2)).toHex(' '), block.toHex(' '));
}

// A USB synthesiser as a2jmidid shows it on JACK, plugged in again since the thru was chosen (its
// ALSA client id moved from 20 to 24), the choice stored as earlier releases named the port
// ("Synth [20] (playback): Synth MIDI 1"). When the controller connects while the menu shows
// "None" (the start-up's recall came before the port scan announced the port), and at a recall
// (each switch to standalone mode), the port is taken as "Synth MIDI 1", opened both ways (one
// name in both directions) and stored under that name; what the controller plays reaches the synth.
void tst_MainWindowEndToEnd::thruRepeatsTheControllerOnADevice()
{
    MainWindow *w = m_window.get();
    ModalCloser closer;
    const QString name = QStringLiteral("Synth MIDI 1");
    const QString earlier = QStringLiteral("Synth [20] (playback): Synth MIDI 1");
    AppTest::store()->setValue(QStringLiteral("midi_thru_port"), earlier);
    OtherProgram synth(QStringLiteral("a2j"), QStringLiteral("Synth [24] (capture): Synth MIDI 1"),
                       QStringLiteral("Synth [24] (playback): Synth MIDI 1"));
    QTRY_VERIFY_WITH_TIMEOUT(
        w->settingsThruMenu->findText(name) >= 0 && w->midiSources.contains(name), 5000);
    QCOMPARE(w->thruPortName, name);
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    QCOMPARE(w->settingsThruMenu->currentText(), QStringLiteral("None"));
    const auto opened = [&] {
        return w->settingsThruMenu->currentText() == name && w->thruManager->isOutputOpen()
               && w->thruManager->isInputOpen() && w->thruManager->outputPortName() == name
               && w->thruManager->inputPortName() == name
               && AppTest::store()->value(QStringLiteral("midi_thru_port")).toString() == name;
    };
    const auto off = [&] {
        w->settingsThruMenu->setCurrentIndex(0);
        emit w->settingsThruMenu->activated(0);
        return !w->thruManager->isOutputOpen() && !w->thruManager->isInputOpen()
               && AppTest::store()->value(QStringLiteral("midi_thru_port")).toString()
                      == QLatin1String("None");
    };

    // The controller's connection runs the thru's set-up.
    w->slotUpdateMIDIThru();
    QVERIFY(opened());
    // The first control change from the controller after the thru opened reaches the synth.
    const QByteArray control = QByteArray::fromHex("b1077f");
    QVERIFY(m_sim->send(control));
    QTRY_COMPARE_WITH_TIMEOUT(synth.received(), control, 10000);
    QVERIFY(off());

    // A recall.
    AppTest::store()->setValue(QStringLiteral("midi_thru_port"), earlier);
    w->slotRecallMIDIThru();
    QVERIFY(opened());
    QVERIFY(off());
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowEndToEnd::cvOutputsCalibratedFromTheMenu()
{
    MainWindow *w = m_window.get();
    const int from = int(received().size());
    const int requestsBefore = m_sim->cvRequestsSeen();
    QAction *calibrate = AppTest::menuItem(w, "Hardware", "Calibrate CV Outs");
    QVERIFY(calibrate);
    calibrate->trigger();
    QVERIFY(w->cvCalOverlay->isVisible());
    QVERIFY(w->cvCalDialog->isVisible());

    // The request (category 1, type 4, no payload) goes out; the controller's record fills the fields.
    auto *note7 = w->cvCalDialog->findChild<zelSpinBoxUpDown *>(QStringLiteral("cv2_N_7"));
    QVERIFY(note7);
    // (The connection's request filled them already.)
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->cvRequestsSeen(), requestsBefore + 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(note7->value(), 1000, 5000);
    const QByteArray request = QByteArray::fromHex("f000215c000d000000000001010400046e300000f7");
    QCOMPARE(withoutManufacturer(messagesSince(from, 1)), withoutManufacturer({request}));
    QCOMPARE(w->cvCalDialog->findChild<zelSpinBoxUpDown *>(QStringLiteral("cv1_3v"))->value(), (3 * 23 + 11) % 4096);
    QCOMPARE(w->cvCalDialog->findChild<QComboBox *>()->currentText(), QStringLiteral("Notes"));

    QVERIFY(w->cvCalDialog->close());
    QVERIFY(!w->cvCalOverlay->isVisible());
    // Closing the CV dialog sends nothing.
    QCOMPARE(received().size(), from + request.size());
}

void tst_MainWindowEndToEnd::pedalCalibratedFromTheMenu()
{
    MainWindow *w = m_window.get();
    pedalCal *pedal = w->pedalCalDialog;
    m_clock.advance(1000);
    const int from = int(received().size());
    QAction *calibrate = AppTest::menuItem(w, "Hardware", "Calibrate Expression Pedal");
    QVERIFY(calibrate);
    calibrate->trigger();
    QVERIFY(w->pedalCalOverlay->isVisible());
    QVERIFY(pedal->isVisible());

    // Tether on: four parameter packets, then the controller streams its pedal.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->isTethered(), 5000);
    QList<QByteArray> blocks;
    for (const QByteArray &message : messagesSince(from, 4)) {
        const ZelMessage::Decoded packet = ZelMessage::decode(message);
        QCOMPARE(packet.categoryType, 0x0009);
        blocks << packet.blocks.value(0);
    }
    QCOMPARE(blocks, (QList<QByteArray>{QByteArray::fromHex("00030000"), QByteArray::fromHex("00040200"),
                                        QByteArray::fromHex("00090000"), QByteArray::fromHex("00080000")}));

    // NRPN 86 = 125 with the stored thresholds 30 and 220 (recalled at start).
    auto *out = pedal->findChild<QLabel *>(QStringLiteral("label_out_val"));
    QVERIFY(m_sim->sendPedalValue(125, 0));
    QTRY_COMPARE_WITH_TIMEOUT(out->text(), QStringLiteral("63"), 5000);
    QCOMPARE(pedal->findChild<QLabel *>(QStringLiteral("label_in_val"))->text(), QStringLiteral("125"));
    // The user picks the exponential curve; the next pedal value shows through it.
    pedal->findChild<QComboBox *>(QStringLiteral("dropdown_table"))->setCurrentIndex(3);
    QVERIFY(m_sim->sendPedalValue(125, 0));
    QTRY_COMPARE_WITH_TIMEOUT(out->text(), QStringLiteral("31"), 5000);

    // Save: the settings block with the calibration, then the file, then closing turns the tether off.
    const int beforeSave = int(received().size());
    QTest::mouseClick(pedal->findChild<QPushButton *>(QStringLiteral("button_save")), Qt::LeftButton);
    QVERIFY(!pedal->isVisible());
    QVERIFY(!w->pedalCalOverlay->isVisible());
    const QJsonObject global = fileGlobal();
    QCOMPARE(global.value(QStringLiteral("pedal_calibration_min")), QJsonValue(30));
    QCOMPARE(global.value(QStringLiteral("pedal_calibration_max")), QJsonValue(220));
    QCOMPARE(global.value(QStringLiteral("pedal_calibration_table")), QJsonValue(3));
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim->isTethered() && m_sim->deviceParameter(8) == 1, 5000);
    const QList<QByteArray> afterSave = messagesSince(beforeSave, 5);
    QCOMPARE(afterSave.size(), 5);
    QByteArray block = exampleSettingsBlock();
    block[20] = 47;   // the brightness edited before
    block[18] = 3;    // Exponential
    QCOMPARE(settingsBlockOf(afterSave.at(0)).toHex(' '), block.toHex(' '));
    blocks.clear();
    for (const QByteArray &message : afterSave.mid(1))
        blocks << ZelMessage::decode(message).blocks.value(0);
    QCOMPARE(blocks, (QList<QByteArray>{QByteArray::fromHex("00030100"), QByteArray::fromHex("00040000"),
                                        QByteArray::fromHex("00090100"), QByteArray::fromHex("00080100")}));
    // Without the tether no more pedal values come.
    QVERIFY(!m_sim->sendPedalValue(60, 0));
}

void tst_MainWindowEndToEnd::closeSendsAndSavesTheLastEdit()
{
    ModalCloser closer;
    MainWindow *w = m_window.get();
    m_clock.advance(2000);
    const int from = AppTest::controllerSettled(w->deviceManager, *m_sim, 5000);
    // What the controller gets for a settings map.
    const auto blockFor = [](const QVariantMap &settingsMapGlobal) {
        SysExComposer composer;
        composer.connected = true;
        QByteArray message;
        QObject::connect(
            &composer, &SysExComposer::signalSendSysEx, &composer,
            [&message](uchar *bytes, int length) {
            message = QByteArray(reinterpret_cast<const char *>(bytes), length);
            },
            Qt::DirectConnection);
        composer.composeSettingsNow(settingsMapGlobal, QList<int>());
        return settingsBlockOf(message);
    };
    const QByteArray blockBefore = blockFor(w->settings->settingsMapGlobal);

    // A key's Y increment from 0 to 1, at once a switch to hosted mode, and 150 ms later the
    // window closes, which switches back to standalone mode.
    auto *yaccel = w->settings->settingsWindow()->findChild<QSpinBox *>(
        QStringLiteral("key2_settings_yaccel"));
    QCOMPARE(yaccel->value(), 0);
    yaccel->setValue(1);
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    m_clock.advance(150);
    QCOMPARE(fileGlobal().value(QStringLiteral("key2_settings_yaccel")), QJsonValue(0));
    QVERIFY(w->close());
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    QVERIFY(!w->deviceManager->isOutputOpen());

    // The file holds the edit, and the controller got it before its ports closed: one settings
    // block since the edit, the one the file's settings make.
    QCOMPARE(fileGlobal().value(QStringLiteral("key2_settings_yaccel")), QJsonValue(1));
    QFile file(w->settings->settingsFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray expected =
        blockFor(QJsonDocument::fromJson(file.readAll()).object().toVariantMap());
    QVERIFY(!expected.isEmpty());
    QVERIFY(expected != blockBefore);
    QList<QByteArray> settingsBlocks;
    QVERIFY(QTest::qWaitFor(
        [&] {
        settingsBlocks.clear();
        for (const QByteArray &message : ZelMessage::splitSysEx(received().mid(from))) {
            const QByteArray block = settingsBlockOf(message);
            if (!block.isEmpty())
                settingsBlocks << block;
        }
        return !settingsBlocks.isEmpty();
        },
        10000));
    QCOMPARE(settingsBlocks.size(), 1);
    QCOMPARE(settingsBlocks.first().toHex(' '), expected.toHex(' '));
    QCOMPARE(closer.closed(), 0);
}

QTEST_MAIN(tst_MainWindowEndToEnd)
#include "tst_mainwindowendtoend.moc"
