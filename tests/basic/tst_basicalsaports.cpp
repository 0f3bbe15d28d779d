// The Basic Editor on ALSA's sequencer as the fake backend plays it (no sequencer runs here): the
// controller found under the names the kernel gives a USB device, connected by its answer, and a
// THRU port that opens its output and then its input takes the same port both times, although the
// client the first open makes (ALSA gives it the lowest free number) puts the program's own new
// port before it among the sources: the THRU would otherwise read its own output. The THRU as the
// controller connects: the stored port taken once announced, also before its recall is due, the
// user's "None" kept, and a port that does not open told once.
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
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<int>("told");

    const QString synth = QStringLiteral("Synth App in/out");
    QTest::newRow("connected before the stored port is selected")
        << synth << false << false << 1 << "140:0" << synth << 0;
    QTest::newRow("connected after it is selected")
        << synth << false << true << 1 << "140:0" << synth << 0;
    QTest::newRow("None chosen before the connection") << synth << true << false << 1 << ""
                                                       << "None" << 0;
    QTest::newRow("None chosen, then the delayed selection") << synth << true << true << 1 << ""
                                                             << "None" << 0;
    QTest::newRow("a port that does not open, two connections")
        << "Sink Only" << false << false << 2 << ""
        << "None" << 1;
}

void tst_BasicAlsaPorts::thruAsTheControllerConnects()
{
    QFETCH(QString, stored);
    QFETCH(bool, noneChosen);
    QFETCH(bool, selectedFirst);
    QFETCH(int, connections);
    QFETCH(QString, opened);
    QFETCH(QString, storedAfter);
    QFETCH(int, told);

    BasicTestEnv::reset();
    // The window's delayed selection waits for this clock.
    ManualClock clock;
    Clock::Scope scope(&clock);
    FakeMidiBackend midi;
    midi.alsa = true;
    midi.seqClients = {FakeMidiBackend::seqDevice(140, "Synth App", {"Synth App in/out"}),
                       // A port others only write to: the THRU, which opens both ways, fails.
                       {141, "Sink App", {{"Sink Only", false, true}}}};
    MidiBackend::setSystemForTests(&midi);
    QSettings().setValue("midi_thru_port", stored);
    ModalCloser closer;
    auto window = std::make_unique<MainWindow>();
    window->ports->pollTimer()->stop();
    window->ports->slotPollDevices();
    QComboBox *menu = window->ui->midi_thru;
    QVERIFY(menu->findText(stored) > 0);
    QCOMPARE(menu->currentText(), QStringLiteral("None"));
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

QTEST_MAIN(tst_BasicAlsaPorts)
#include "tst_basicalsaports.moc"
