// The Basic Editor end to end on real MIDI ports (the private JACK server) with the simulated
// controller: it is detected, connected by its version answer and sent the standalone-on
// packets; SAVE + SEND delivers the settings block and then the preset image; a factory slot
// reaches the image; a THRU output that cannot be opened is reported once; unplugging shows
// the disconnection. The controller found under the names a2jmidid and PipeWire's bridge give a
// USB device on JACK as well (also on a private PipeWire). The THRU repeats the controller on a
// USB device as a2jmidid shows it, its choice stored in the form earlier releases gave it, when the
// controller connects before the stored port's delayed selection.
#include "basic/Mainwindow.h"
#include "basic/presetinterface.h"
#include "basic/sysexcomposer.h"
#include "device/fwupdate.h"
#include "device/midi/midiport.h"
#include "device/mididevicemanager.h"
#include "image/compiler/presetimagecompiler.h"
#include "tests/basic/basictestenv.h"
#include "tests/support/launchrecorder.h"
#include "tests/support/manualclock.h"
#include "tests/support/modalcloser.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"
#include "ui_Mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QtTest>

#include <array>

using namespace basic;

namespace {

// Runs the event loop in short real slices (the output queue's 1 ms timer needs them) until
// `done` holds; false once the deadline has passed.
bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}


// What a composer of the test's own sends while `run` drives it.
QList<QByteArray> referenceSend(const std::function<void(SysExComposer &)> &run)
{
    SysExComposer composer;
    QList<QByteArray> sent;
    QObject::connect(&composer, &SysExComposer::signalSendSysEx, &composer,
                     [&](uchar *data, int length) { sent << QByteArray(reinterpret_cast<const char *>(data), length); });
    run(composer);
    return sent;
}

} // namespace

class tst_BasicEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectSaveAndSend();
    void closeRightAfterSendDeliversAllOfIt();
    void connectUnderLinuxNames_data();
    void connectUnderLinuxNames();
    void factorySlotReachesTheImage();
    void failingThruPortReportedOnce();
    void thruRepeatsTheController();
    void thruRepeatsTheControllerOnADevice();
    void oldFirmwareOffersUpdate();
    void bootloaderAsksForUpdate();
    void forcedUpdateWithoutFirmware();

private:
    void startAndConnect(SimController::Naming naming = SimController::Naming::Windows);
    // The window reads `clock` (when given) for its timed steps.
    void startWindow(SimController::Mode mode, std::array<unsigned char, 3> firmware,
                     SimController::Naming naming = SimController::Naming::Windows,
                     Clock *clock = nullptr);
    QAction *menuAction(const QString &text) const;

    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<ModalCloser> m_closer;
    // Outlives the window that reads it.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_indicator;
    QStringList m_questions;
};

void tst_BasicEndToEnd::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    BasicTestEnv::setUp();
    PresetImageCompiler::setDiagnosticStream(std::fopen("/dev/null", "w"));
}

void tst_BasicEndToEnd::init()
{
    BasicTestEnv::reset();
    m_indicator.clear();
    m_questions.clear();
}

void tst_BasicEndToEnd::cleanup()
{
    m_window.reset();
    m_clock.reset();
    m_sim.reset();
    m_closer.reset();
    QTest::qWait(100);
}

QAction *tst_BasicEndToEnd::menuAction(const QString &text) const
{
    return BasicTestEnv::menuAction(m_window->menuBar, text);
}

// Starts the simulated controller in `mode` and the window, with the confirmation question
// answered OK and recorded.
void tst_BasicEndToEnd::startWindow(SimController::Mode mode, std::array<unsigned char, 3> firmware,
                                    SimController::Naming naming, Clock *clock)
{
    m_sim = std::make_unique<SimController>();
    m_sim->setNaming(naming);
    SimController::Identity identity;
    identity.firmwareVersion = firmware;
    identity.bootloader = mode == SimController::Mode::Bootloader;
    m_sim->setIdentity(identity);
    m_sim->setMode(mode);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_closer = std::make_unique<ModalCloser>();
    {
        const Clock::Scope scope(clock ? clock : Clock::current());
        m_window = std::make_unique<MainWindow>();
    }
    m_window->launcher = std::make_unique<LaunchRecorder>();
    m_window->confirm = [this](const QString &text) {
        m_questions << text;
        return true;
    };
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Starts the simulated controller with the firmware the editor carries and the window, and waits
// for the connection and the standalone-on packets.
void tst_BasicEndToEnd::startAndConnect(SimController::Naming naming)
{
    startWindow(SimController::Mode::Application, {2, 0, 3}, naming);
    QVERIFY(m_window);
    QVERIFY(waitUntil([this] {
        const QString text = m_window->ui->connectedLabel->text();
        if (m_indicator.isEmpty() || m_indicator.last() != text)
            m_indicator << text;
        return text == QLatin1String("CONNECTED");
    }, 30000));
    QVERIFY2(m_indicator.contains("DETECTED"), qPrintable(m_indicator.join(", ")));
    QCOMPARE(m_indicator.last(), QStringLiteral("CONNECTED"));
    QCOMPARE(m_window->ui->update->text(), QStringLiteral("SAVE + SEND"));
    QVERIFY(m_window->presetInterface->deviceConnected);
    QVERIFY(waitUntil([this] { return ZelMessage::makerMessages(m_sim->received()).size() >= 5; }, 5000));
    // The controller's own port is never a THRU choice; its expander port is.
    QVERIFY(waitUntil([this] { return m_window->ui->midi_thru->findText("Trevalon Expander") >= 0; }, 5000));
    QCOMPARE(m_window->ui->midi_thru->findText("Trevalon Control Surface"), -1);
}

void tst_BasicEndToEnd::connectSaveAndSend()
{
    startAndConnect();
    QVERIFY(menuAction("Force Firmware Update...")->isEnabled());
    // Exactly the five standalone-on packets reached the controller.
    const QList<QByteArray> packets = referenceSend([](SysExComposer &c) { c.slotStandaloneOn(); });
    QCOMPARE(ZelMessage::makerMessages(m_sim->received()), packets);

    m_sim->clearReceived();
    const QByteArray before = BasicTestEnv::readFile(BasicTestEnv::presetFilePath());
    m_window->ui->midiChannel->setValue(5);
    QTest::mouseClick(m_window->ui->update, Qt::LeftButton);
    QVERIFY(waitUntil([this] { return ZelMessage::makerMessages(m_sim->received()).size() >= 2; }, 10000));
    const QList<QByteArray> sent = ZelMessage::makerMessages(m_sim->received());
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).size(), 179); // the settings block first
    QVERIFY(sent.at(1).size() > 179); // then the preset image
    QVERIFY(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()) != before);
    QVERIFY(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()).contains("\"midiChannel\": 5"));

    // A second click works again: the button was given back after the send.
    m_sim->clearReceived();
    QTest::mouseClick(m_window->ui->update, Qt::LeftButton);
    QVERIFY(waitUntil([this] { return ZelMessage::makerMessages(m_sim->received()).size() >= 2; }, 10000));

    m_sim->stop();
    QVERIFY(waitUntil([this] { return m_window->ui->update->text() == QLatin1String("SAVE"); }, 10000));
    QCOMPARE(m_window->ui->connectedLabel->text(), QStringLiteral("NOT CONNECTED"));
    QVERIFY(!m_window->presetInterface->deviceConnected);
    QVERIFY(!menuAction("Force Firmware Update...")->isEnabled());
}

// The window closed at once after SAVE + SEND, while the settings and the presets' image still wait
// in the controller's queue, and while the THRU still holds a burst of the controller's notes it
// repeats, the note-offs last: both queues reach their ports whole, side by side, and only then do
// the ports close.
void tst_BasicEndToEnd::closeRightAfterSendDeliversAllOfIt()
{
    startAndConnect();
    const int item = m_window->ui->midi_thru->findText("Trevalon Expander");
    m_window->ui->midi_thru->setCurrentIndex(item);
    emit m_window->ui->midi_thru->activated(item);
    QVERIFY(m_window->thruManager->isOutputOpen());
    QVERIFY(waitUntil([this] { return m_window->thruManager->isOutputLive(); }, 5000));
    m_sim->clearReceived();
    m_sim->clearReceived(SimController::Expander);
    QList<QByteArray> queued;
    QObject::connect(m_window->composer, &SysExComposer::signalSendSysEx, m_window.get(),
                     [&](uchar *data, int length) {
        queued << QByteArray(reinterpret_cast<const char *>(data), length);
    });
    QTest::mouseClick(m_window->ui->update, Qt::LeftButton);
    QCOMPARE(queued.size(), 2);
    QByteArray notes;
    for (int n = 0; n < 40; ++n) {
        m_window->thruManager->slotSendMIDI(0x90, uchar(40 + n), 100, 0);
        notes += QByteArray::fromHex("90") + char(40 + n) + char(100);
    }
    for (int n = 0; n < 40; ++n) {
        m_window->thruManager->slotSendMIDI(0x80, uchar(40 + n), 0, 0);
        notes += QByteArray::fromHex("80") + char(40 + n) + char(0);
    }
    QVERIFY(m_window->deviceManager->pendingOutputBytes() > 0);
    // More than a chunk: a single pass at the close would cut the note-offs.
    QVERIFY(m_window->thruManager->pendingOutputBytes() > 48);
    QVERIFY(m_window->close());
    QCOMPARE(m_window->deviceManager->pendingOutputBytes(), 0);
    QCOMPARE(m_window->thruManager->pendingOutputBytes(), 0);
    QVERIFY(!m_window->deviceManager->isOutputOpen());
    QVERIFY(!m_window->thruManager->isOutputOpen());
    QVERIFY(waitUntil([this] { return ZelMessage::makerMessages(m_sim->received()).size() >= 2; },
                      10000));
    QCOMPARE(ZelMessage::makerMessages(m_sim->received()), queued);
    QVERIFY(waitUntil(
        [&] { return m_sim->received(SimController::Expander).size() >= notes.size(); }, 10000));
    QCOMPARE(m_sim->received(SimController::Expander).toHex(' '), notes.toHex(' '));
}

// The controller as a USB device shows on JACK under Linux: its ports are the controller's and its
// expander, it connects by its answer, and what the editor sends reaches it.
void tst_BasicEndToEnd::connectUnderLinuxNames_data()
{
    QTest::addColumn<int>("naming");
    QTest::newRow("a2jmidid") << int(SimController::Naming::A2j);
    QTest::newRow("a2jmidid with port ids") << int(SimController::Naming::A2jPortIds);
    QTest::newRow("PipeWire's bridge") << int(SimController::Naming::PipeWire);
    QTest::newRow("PipeWire's bridge, long names") << int(SimController::Naming::PipeWireLongName);
}

void tst_BasicEndToEnd::connectUnderLinuxNames()
{
    QFETCH(int, naming);
    startAndConnect(SimController::Naming(naming));
    QVERIFY(m_window);
    QCOMPARE(m_window->deviceManager->inputPortName(), QStringLiteral("Trevalon Control Surface"));
    QCOMPARE(m_window->deviceManager->outputPortName(), QStringLiteral("Trevalon Control Surface"));
    m_sim->clearReceived();
    QTest::mouseClick(m_window->ui->update, Qt::LeftButton);
    QVERIFY(waitUntil([this] { return ZelMessage::makerMessages(m_sim->received()).size() >= 2; }, 10000));
    QCOMPARE(ZelMessage::makerMessages(m_sim->received()).at(0).size(), 179);
}

void tst_BasicEndToEnd::factorySlotReachesTheImage()
{
    startAndConnect();
    m_window->ui->currentPreset->setCurrentIndex(1);
    menuAction("Line6 Pod Control")->trigger();
    QVERIFY(m_window->keyOverlay->isVisible());

    // The image the controller receives equals the one composed from the same saved presets.
    QVariantMap master = m_window->presetInterface->savedMasterMap;
    master.insert("Preset_001", m_window->presetInterface->workingCurrentPreset());
    const QList<QByteArray> expected =
        referenceSend([&](SysExComposer &c) { c.slotComposeAttributeListFromPreset({}, master, 1); });
    QCOMPARE(expected.size(), 2);

    m_sim->clearReceived();
    QTest::mouseClick(m_window->ui->update, Qt::LeftButton);
    QVERIFY(waitUntil([this] { return ZelMessage::makerMessages(m_sim->received()).size() >= 2; }, 10000));
    QCOMPARE(ZelMessage::makerMessages(m_sim->received()), expected);
    QVariantMap custom = master;
    custom.insert("Preset_001", m_window->presetInterface->savedMasterMap.value("Preset_000"));
    const QList<QByteArray> other =
        referenceSend([&](SysExComposer &c) { c.slotComposeAttributeListFromPreset({}, custom, 1); });
    QVERIFY(expected.at(1) != other.at(1));
}

void tst_BasicEndToEnd::failingThruPortReportedOnce()
{
    // An output with no input of the same name: the THRU manager opens both, so it fails.
    QString error;
    std::unique_ptr<MidiInPort> outputOnly = MidiBackend::system().createIn(QStringLiteral("thru-only"), &error);
    QVERIFY2(outputOnly && outputOnly->openVirtualPort(QStringLiteral("ThruOnly"), &error), qPrintable(error));
    startAndConnect();
    QVERIFY(waitUntil([this] { return m_window->ui->midi_thru->findText("ThruOnly") >= 0; }, 5000));
    const int dialogs = m_closer->closed();
    const int item = m_window->ui->midi_thru->findText("ThruOnly");
    m_window->ui->midi_thru->setCurrentIndex(item);
    emit m_window->ui->midi_thru->activated(item);
    QCOMPARE(m_closer->closed(), dialogs + 1);
    QVERIFY(m_closer->texts().last().contains("ThruOnly"));
    QCOMPARE(m_window->ui->midi_thru->currentText(), QStringLiteral("None"));
    // The failed opening refreshes the port list: every port is announced again, the stored
    // choice is recalled and the controller answers its version request again. Through seconds
    // of scans and that reconnection, no further dialog.
    QTest::qWait(3000);
    QVERIFY(waitUntil([this] { return m_window->ui->connectedLabel->text() == QLatin1String("CONNECTED"); }, 15000));
    QTest::qWait(1000);
    QCOMPARE(m_closer->closed(), dialogs + 1);
    QString closeError;
    outputOnly->closePort(&closeError);
}

void tst_BasicEndToEnd::thruRepeatsTheController()
{
    startAndConnect();
    // The controller's own expander port is an ordinary THRU output.
    QVERIFY(waitUntil([this] { return m_window->ui->midi_thru->findText("Trevalon Expander") >= 0; }, 5000));
    const int item = m_window->ui->midi_thru->findText("Trevalon Expander");
    m_window->ui->midi_thru->setCurrentIndex(item);
    emit m_window->ui->midi_thru->activated(item);
    QCOMPARE(QSettings().value("midi_thru_port").toString(), QStringLiteral("Trevalon Expander"));
    m_sim->clearReceived(SimController::Expander);
    QVERIFY(m_sim->send(QByteArray::fromHex("b1077f"), SimController::Main));
    QVERIFY(waitUntil([this] { return m_sim->received(SimController::Expander).contains(QByteArray::fromHex("b1077f")); }, 5000));

    // "None" stops the repetition and is stored.
    m_window->ui->midi_thru->setCurrentIndex(0);
    emit m_window->ui->midi_thru->activated(0);
    QCOMPARE(QSettings().value("midi_thru_port").toString(), QStringLiteral("None"));
    m_sim->clearReceived(SimController::Expander);
    QVERIFY(m_sim->send(QByteArray::fromHex("b10740"), SimController::Main));
    QTest::qWait(300);
    QVERIFY(!m_sim->received(SimController::Expander).contains(QByteArray::fromHex("b10740")));
}

// A USB synthesiser as a2jmidid shows it on JACK, plugged in again since the THRU was chosen (its
// ALSA client id moved from 20 to 24), the choice stored as earlier releases named the port. The
// synth is plugged in just before the controller answers: the controller connects while the
// stored port's selection (half a second after the port list announced it) is still to come. The
// port is taken as "Synth MIDI 1" all the same, opened both ways and stored under that name; what
// the controller plays reaches the synth.
void tst_BasicEndToEnd::thruRepeatsTheControllerOnADevice()
{
    QSettings().setValue("midi_thru_port", QStringLiteral("Synth [20] (playback): Synth MIDI 1"));
    // The version poll and the delayed selection run on a clock the test moves; the port scan and
    // MIDI in real time.
    m_clock = std::make_unique<ManualClock>();
    startWindow(SimController::Mode::Application, {2, 0, 3}, SimController::Naming::Windows,
                m_clock.get());
    QVERIFY(m_window);
    QVERIFY(waitUntil(
        [this] {
        return m_window->deviceManager->isInputOpen() && m_window->deviceManager->isOutputOpen();
        },
        30000));
    // Just before the version poll's first tick.
    m_clock->advance(999);
    OtherProgram synth(QStringLiteral("a2j"), QStringLiteral("Synth [24] (capture): Synth MIDI 1"),
                       QStringLiteral("Synth [24] (playback): Synth MIDI 1"));
    const QString name = QStringLiteral("Synth MIDI 1");
    QVERIFY(
        waitUntil([this, &name] { return m_window->ui->midi_thru->findText(name) >= 0; }, 5000));
    QCOMPARE(m_window->ui->midi_thru->currentText(), QStringLiteral("None"));
    // The poll asks for the version; the answer connects the controller, with the selection still
    // 499 ms away on the window's clock.
    m_clock->advance(1);
    QVERIFY(waitUntil([this] { return m_window->controllerConnected; }, 30000));
    QCOMPARE(m_window->ui->midi_thru->currentText(), name);
    QVERIFY(m_window->thruManager->isOutputOpen() && m_window->thruManager->isInputOpen());
    QCOMPARE(m_window->thruManager->outputPortName(), name);
    QCOMPARE(m_window->thruManager->inputPortName(), name);
    QCOMPARE(QSettings().value("midi_thru_port").toString(), name);
    QCOMPARE(m_closer->closed(), 0);

    // The first control change from the controller after the THRU opened reaches the synth.
    const QByteArray control = QByteArray::fromHex("b1077f");
    QVERIFY(m_sim->send(control, SimController::Main));
    QVERIFY(waitUntil([&] { return synth.received() == control; }, 10000));
}

void tst_BasicEndToEnd::oldFirmwareOffersUpdate()
{
    // Firmware without a bootloader: its port is "TVCOM", it answers only the old version
    // request, and that answer cannot match the firmware the editor carries.
    startWindow(SimController::Mode::OldFirmware, {1, 0, 0});
    QVERIFY(waitUntil([this] { return m_window->ui->connectedLabel->text() == QLatin1String("FIRMWARE OUT OF DATE"); },
                      30000));
    QCOMPARE(m_window->deviceManager->deviceName(), QStringLiteral("TVCOM"));
    QVERIFY(m_window->fwUpdateWindow->isVisible());
    // Not connected: nothing was sent to the controller and the button still only saves.
    QCOMPARE(m_window->ui->update->text(), QStringLiteral("SAVE"));
    QVERIFY(!m_window->presetInterface->deviceConnected);
    QVERIFY(ZelMessage::makerMessages(m_sim->received()).size() <= 1); // at most the version request
    // Every output but the controller's current-firmware port is a THRU choice, old ones too.
    QVERIFY(m_window->ui->midi_thru->findText("TVCOM") >= 0);
}

void tst_BasicEndToEnd::bootloaderAsksForUpdate()
{
    startWindow(SimController::Mode::Bootloader, {2, 0, 3});
    QVERIFY(waitUntil([this] { return !m_questions.isEmpty(); }, 30000));
    QCOMPARE(m_questions, QStringList{"Your device is in bootloader mode. Click OK to attempt a firmware update."});
    // OK with the controller's output open opens the update dialog and notes the forced update.
    QVERIFY(m_window->fwUpdateWindow->isVisible());
    QVERIFY(m_window->forcedUpdatePending);
    QCOMPARE(m_window->ui->update->text(), QStringLiteral("SAVE"));
    QVERIFY(!m_window->controllerConnected);
}

// This build carries no controller firmware: Force Firmware Update... says so on its first page
// and offers only closing; the connection stays as it was, and SAVE + SEND still reaches the
// controller.
void tst_BasicEndToEnd::forcedUpdateWithoutFirmware()
{
    startAndConnect();
    fwUpdate *window = m_window->fwUpdateWindow;
    QVERIFY(!window->firmwareCarried());
    const bool polling = m_window->deviceManager->pollingStatus();
    const int dialogs = m_closer->closed();
    m_sim->clearReceived();

    menuAction("Force Firmware Update...")->trigger();
    QVERIFY(window->isVisible());
    QVERIFY(m_window->windowOverlay->isVisible());
    auto *text = window->findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
    QVERIFY(text->toPlainText().contains(
        QStringLiteral("This build of the editor carries no controller firmware")));
    QVERIFY(window->findChild<QPushButton *>(QStringLiteral("butt_ok"))->isHidden());
    QPushButton *close = window->findChild<QPushButton *>(QStringLiteral("butt_cancel"));
    QVERIFY(close->isVisible());
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(m_window->ui->connectedLabel->text(), QStringLiteral("CONNECTED"));

    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QVERIFY(!m_window->windowOverlay->isVisible());
    QVERIFY(menuAction("Force Firmware Update...")->isEnabled());
    // Nothing about the connection changed, and no dialog came.
    QCOMPARE(m_window->ui->connectedLabel->text(), QStringLiteral("CONNECTED"));
    QCOMPARE(m_window->ui->update->text(), QStringLiteral("SAVE + SEND"));
    QVERIFY(m_window->controllerConnected);
    QVERIFY(m_window->presetInterface->deviceConnected);
    QVERIFY(m_window->deviceManager->isConnected());
    QCOMPARE(m_window->deviceManager->pollingStatus(), polling);
    QCOMPARE(m_closer->closed(), dialogs);
    QTest::qWait(300);
    QCOMPARE(ZelMessage::makerMessages(m_sim->received()).size(), 0);
    QCOMPARE(m_window->ui->connectedLabel->text(), QStringLiteral("CONNECTED"));

    QTest::mouseClick(m_window->ui->update, Qt::LeftButton);
    QVERIFY(waitUntil([this] { return ZelMessage::makerMessages(m_sim->received()).size() >= 2; },
                      10000));
    const QList<QByteArray> sent = ZelMessage::makerMessages(m_sim->received());
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).size(), 179); // the settings block, then the preset image
}

QTEST_MAIN(tst_BasicEndToEnd)
#include "tst_basicendtoend.moc"
