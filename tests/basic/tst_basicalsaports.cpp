// The Basic Editor on ALSA's sequencer as the fake backend plays it (no sequencer runs here): the
// controller found under the names the kernel gives a USB device, connected by its answer, and a
// THRU port that opens its output and then its input takes the same port both times, although the
// client the first open makes (ALSA gives it the lowest free number) puts the program's own new
// port before it among the sources: the THRU would otherwise read its own output. The THRU as the
// controller connects: the stored port taken once announced, also before its recall is due, or
// kept while its device is away and opened once it is back, the user's "None" kept, and a port
// that does not open told once.
#include "basic/Mainwindow.h"
#include "device/controllerprotocol.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"
#include "tests/basic/basictestenv.h"
#include "tests/device/controllerreplies.h"
#include "tests/device/fakemidibackend.h"
#include "tests/support/manualclock.h"
#include "tests/support/modalcloser.h"
#include "ui_Mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

using namespace basic;

class tst_BasicAlsaPorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void controllerAndThruTakeTheirPorts();
    void thruAsTheControllerConnects_data();
    void thruAsTheControllerConnects();
    void thruKeptWhileItsPortIsAway_data();
    void thruKeptWhileItsPortIsAway();
};

namespace {

// The controller's identity answer with the firmware the window carries.
QByteArray identityReply(const QByteArray &firmware)
{
    return ControllerReplies::identity(11, false, ControllerReplies::version(1, 0, 0),
                                       firmware.left(3));
}

// The controller's open input, or null.
FakeInPort *controllerInput(const FakeMidiBackend &midi)
{
    for (FakeInPort *port : std::as_const(midi.liveInputs))
        if (port->isPortOpen() && port->clientName == QLatin1String("Trevalon"))
            return port;
    return nullptr;
}

} // namespace

void tst_BasicAlsaPorts::initTestCase()
{
    BasicTestEnv::setUp();
    BasicTestEnv::reset();
}

void tst_BasicAlsaPorts::cleanupTestCase()
{
    MidiBackend::setSystemForTests(nullptr);
}

void tst_BasicAlsaPorts::controllerAndThruTakeTheirPorts()
{
    FakeMidiBackend midi;
    midi.alsa = true;
    // The controller is a kernel client; a software synth a user-space one, above the numbers the
    // program's own clients take.
    midi.seqClients = {FakeMidiBackend::seqDevice(14, "Midi Through", {"Midi Through Port-0"}),
                       FakeMidiBackend::seqDevice(24, "Trevalon", {"Trevalon MIDI 1", "Trevalon MIDI 2"}),
                       FakeMidiBackend::seqDevice(140, "Synth App", {"Synth App in/out"})};
    MidiBackend::setSystemForTests(&midi);
    ModalCloser closer;
    auto window = std::make_unique<MainWindow>();
    window->ports->pollTimer()->stop();
    window->ports->slotPollDevices();

    QCOMPARE(window->ui->connectedLabel->text(), QStringLiteral("DETECTED"));
    QCOMPARE(midi.openAddress(true, QStringLiteral("Trevalon")), QStringLiteral("24:0"));
    QCOMPARE(midi.openAddress(false, QStringLiteral("Trevalon")), QStringLiteral("24:0"));
    // The expander port is a THRU choice like any other port; the controller's own is not.
    QVERIFY(window->ui->midi_thru->findText(QStringLiteral("Trevalon Expander")) >= 0);
    QCOMPARE(window->ui->midi_thru->findText(QStringLiteral("Trevalon Control Surface")), -1);
    window->ui->midi_thru->setCurrentText(QStringLiteral("Synth App in/out"));

    // The controller answers with the firmware the program carries.
    FakeInPort *controller = controllerInput(midi);
    QVERIFY(controller);
    QVERIFY(controller->deliver(identityReply(window->appFirmwareVersion)));
    QTRY_COMPARE(window->ui->connectedLabel->text(), QStringLiteral("CONNECTED"));

    QCOMPARE(midi.openAddress(false, QStringLiteral("MIDI THRU")), QStringLiteral("140:0"));
    QCOMPARE(midi.openAddress(true, QStringLiteral("MIDI THRU")), QStringLiteral("140:0"));
    QCOMPARE(closer.closed(), 0);
    window.reset();
}

// The stored THRU port is selected half a second after the port list announces it; the controller
// may connect before that, while the menu shows "None": the stored port is taken then. A "None" the
// user chose meanwhile is kept (and stored at the connection), also when the delayed selection
// comes first; a port that does not open is told once, and not taken again at the next connection.
void tst_BasicAlsaPorts::thruAsTheControllerConnects_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("noneChosen");
    QTest::addColumn<bool>("selectedFirst");
    QTest::addColumn<int>("connections");
    QTest::addColumn<bool>("absentAtConnection");
    QTest::addColumn<int>("absences"); // the device gone and back while connected
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<int>("told");

    const QString synth = QStringLiteral("Synth App in/out");
    QTest::newRow("connected before the stored port is selected")
        << synth << false << false << 1 << false << 0 << "140:0" << synth << 0;
    QTest::newRow("connected after it is selected")
        << synth << false << true << 1 << false << 0 << "140:0" << synth << 0;
    QTest::newRow("None chosen before the connection")
        << synth << true << false << 1 << false << 0 << ""
        << "None" << 0;
    QTest::newRow("None chosen, then the delayed selection")
        << synth << true << true << 1 << false << 0 << ""
        << "None" << 0;
    QTest::newRow("a port that does not open, two connections")
        << "Sink Only" << false << false << 2 << false << 0 << ""
        << "None" << 1;
    QTest::newRow("the stored port absent at the connection, then present")
        << synth << false << false << 1 << true << 0 << "140:0" << synth << 0;
    QTest::newRow("the stored port absent at two connections, then present")
        << synth << false << false << 2 << true << 0 << "140:0" << synth << 0;
    QTest::newRow("the stored port gone and back ten times while connected")
        << synth << false << true << 1 << false << 10 << "140:0" << synth << 0;
}

void tst_BasicAlsaPorts::thruAsTheControllerConnects()
{
    QFETCH(QString, stored);
    QFETCH(bool, noneChosen);
    QFETCH(bool, selectedFirst);
    QFETCH(int, connections);
    QFETCH(bool, absentAtConnection);
    QFETCH(int, absences);
    QFETCH(QString, opened);
    QFETCH(QString, storedAfter);
    QFETCH(int, told);

    BasicTestEnv::reset();
    // The window's delayed selection waits for this clock.
    ManualClock clock;
    Clock::Scope scope(&clock);
    FakeMidiBackend midi;
    midi.alsa = true;
    const FakeMidiBackend::SeqClient synthApp =
        FakeMidiBackend::seqDevice(140, "Synth App", {"Synth App in/out"});
    midi.seqClients = {// A port others only write to: the THRU, which opens both ways, fails.
                       {141, "Sink App", {{"Sink Only", false, true}}}};
    if (!absentAtConnection)
        midi.seqClients.prepend(synthApp);
    MidiBackend::setSystemForTests(&midi);
    QSettings().setValue("midi_thru_port", stored);
    ModalCloser closer;
    auto window = std::make_unique<MainWindow>();
    window->ports->pollTimer()->stop();
    window->ports->slotPollDevices();
    QComboBox *menu = window->ui->midi_thru;
    QCOMPARE(menu->findText(stored) > 0, !absentAtConnection);
    QCOMPARE(menu->currentText(), QStringLiteral("None"));
    const auto unplugSynth = [&] {
        midi.removeClient(140);
        window->ports->slotPollDevices();
    };
    // The port is selected, and the THRU opened, half a second after the port list announces it.
    const auto plugInSynth = [&] {
        midi.seqClients.prepend(synthApp);
        window->ports->slotPollDevices();
        clock.advance(500);
    };
    // Away at the connection: the choice is kept and shown as not there, nothing opens.
    const auto keptWhileAway = [&] {
        QCOMPARE(QSettings().value("midi_thru_port").toString(), stored);
        QCOMPARE(menu->currentText(), stored + QStringLiteral(" (not present)"));
        QVERIFY(!window->thruManager->isOutputOpen() && !window->thruManager->isInputOpen());
        QCOMPARE(midi.openAddress(false, QStringLiteral("MIDI THRU")), QString());
    };
    if (noneChosen) {
        menu->setCurrentIndex(0);
        emit menu->activated(0);
        // The ports announced again (as after a refresh) leave the choice as it is.
        window->ports->slotRefreshPortMaps();
        window->ports->slotPollDevices();
    }
    if (selectedFirst)
        clock.advance(500);

    for (int connection = 0; connection < connections; ++connection) {
        if (connection > 0) {
            midi.removeClient(24);
            window->ports->slotPollDevices();
            QTRY_VERIFY_WITH_TIMEOUT(!window->deviceManager->isConnected(), 5000);
        }
        midi.seqClients.append(
            FakeMidiBackend::seqDevice(24, "Trevalon", {"Trevalon MIDI 1", "Trevalon MIDI 2"}));
        window->ports->slotPollDevices();
        FakeInPort *controller = controllerInput(midi);
        QVERIFY(controller);
        QVERIFY(controller->deliver(identityReply(window->appFirmwareVersion)));
        QTRY_VERIFY_WITH_TIMEOUT(window->deviceManager->isConnected(), 5000);
        // The scans after a failed open announce every port again.
        for (int scan = 0; scan < 3; ++scan)
            window->ports->slotPollDevices();
        if (absentAtConnection)
            keptWhileAway();
    }
    if (absentAtConnection)
        plugInSynth();
    for (int absence = 0; absence < absences; ++absence) {
        QCOMPARE(midi.openAddress(false, QStringLiteral("MIDI THRU")), opened);
        unplugSynth();
        keptWhileAway();
        plugInSynth();
    }
    QCOMPARE(midi.openAddress(false, QStringLiteral("MIDI THRU")), opened);
    QCOMPARE(midi.openAddress(true, QStringLiteral("MIDI THRU")), opened);
    QCOMPARE(menu->currentText(), opened.isEmpty() ? QStringLiteral("None") : stored);
    QCOMPARE(QSettings().value("midi_thru_port").toString(), storedAfter);
    QCOMPARE(closer.closed(), told);
    if (told > 0)
        QVERIFY(closer.texts().first().contains(QStringLiteral("\"Sink Only\"")));
    window.reset();
    MidiBackend::setSystemForTests(nullptr);
}

// The chosen port is away while the controller is connected, on two paths that could lose its
// item: another program's port that bears the item's text ("<port> (not present)") comes and goes
// (its own item goes, not the chosen port's), or the port failed to open when it came (told once,
// "None" shown, not tried again while it stays) and then went (shown as not there again). Either
// way the stored choice stands, also across a reconnection, and the THRU opens when the port is
// back.
void tst_BasicAlsaPorts::thruKeptWhileItsPortIsAway_data()
{
    QTest::addColumn<bool>("namesake");
    QTest::addColumn<int>("told");
    QTest::newRow("a namesake of its item comes and goes") << true << 0;
    QTest::newRow("its open failed, then it went") << false << 1;
}

void tst_BasicAlsaPorts::thruKeptWhileItsPortIsAway()
{
    QFETCH(bool, namesake);
    QFETCH(int, told);
    BasicTestEnv::reset();
    ManualClock clock;
    Clock::Scope scope(&clock);
    FakeMidiBackend midi;
    midi.alsa = true;
    MidiBackend::setSystemForTests(&midi);
    const QString stored = QStringLiteral("Synth App in/out");
    const QString shown = stored + QStringLiteral(" (not present)");
    const FakeMidiBackend::SeqClient synthApp =
        FakeMidiBackend::seqDevice(140, "Synth App", {stored});
    QSettings().setValue("midi_thru_port", stored);
    ModalCloser closer;
    auto window = std::make_unique<MainWindow>();
    window->ports->pollTimer()->stop();
    QComboBox *menu = window->ui->midi_thru;
    // A scan, and the half second after which an announced THRU port is selected.
    const auto scan = [&] {
        window->ports->slotPollDevices();
        clock.advance(500);
    };
    const auto connectController = [&] {
        midi.seqClients.append(
            FakeMidiBackend::seqDevice(24, "Trevalon", {"Trevalon MIDI 1", "Trevalon MIDI 2"}));
        window->ports->slotPollDevices();
        FakeInPort *controller = controllerInput(midi);
        QVERIFY(controller);
        QVERIFY(controller->deliver(identityReply(window->appFirmwareVersion)));
        QTRY_VERIFY_WITH_TIMEOUT(window->deviceManager->isConnected(), 5000);
        scan();
    };
    connectController();
    QCOMPARE(menu->currentText(), shown);
    if (namesake) {
        midi.seqClients.append(FakeMidiBackend::seqDevice(150, "Odd App", {shown}));
        scan();
        midi.removeClient(150);
        scan();
    } else {
        midi.openError = QStringLiteral("Device or resource busy");
        midi.seqClients.prepend(synthApp);
        scan();
        midi.openError.clear();
        scan();
        QCOMPARE(menu->currentText(), QStringLiteral("None"));
        QVERIFY(!window->thruManager->isOutputOpen() && !window->thruManager->isInputOpen());
        midi.removeClient(140);
        scan();
    }
    QCOMPARE(menu->currentText(), shown);
    midi.removeClient(24);
    window->ports->slotPollDevices();
    QTRY_VERIFY_WITH_TIMEOUT(!window->deviceManager->isConnected(), 5000);
    connectController();
    QCOMPARE(QSettings().value("midi_thru_port").toString(), stored);
    QCOMPARE(menu->currentText(), shown);

    midi.seqClients.prepend(synthApp);
    scan();
    QCOMPARE(midi.openAddress(false, QStringLiteral("MIDI THRU")), QStringLiteral("140:0"));
    QCOMPARE(midi.openAddress(true, QStringLiteral("MIDI THRU")), QStringLiteral("140:0"));
    QCOMPARE(menu->currentText(), stored);
    QCOMPARE(QSettings().value("midi_thru_port").toString(), stored);
    QCOMPARE(closer.closed(), told);
    if (told > 0)
        QVERIFY(closer.texts().first().contains(QStringLiteral("\"Synth App in/out\"")));
    window.reset();
    MidiBackend::setSystemForTests(nullptr);
}

QTEST_MAIN(tst_BasicAlsaPorts)
#include "tst_basicalsaports.moc"
