// The Basic Editor on ALSA's sequencer as the fake backend plays it (no sequencer runs here): the
// controller found under the names the kernel gives a USB device, connected by its answer, and a
// THRU port that opens its output and then its input takes the same port both times, although the
// client the first open makes (ALSA gives it the lowest free number) puts the program's own new
// port before it among the sources: the THRU would otherwise read its own output.
#include "basic/Mainwindow.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"
#include "tests/basic/basictestenv.h"
#include "tests/device/fakemidibackend.h"
#include "tests/support/modalcloser.h"
#include "ui_Mainwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace basic;

class tst_BasicAlsaPorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void controllerAndThruTakeTheirPorts();
};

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
    QByteArray reply(19, '\0');
    reply[0] = char(0xF0);
    reply[1] = char(0x7E);
    reply[3] = char(0x06);
    reply[4] = char(0x02);
    reply[8] = char(11);
    reply[12] = char(1);
    for (int i = 0; i < 3; ++i)
        reply[15 + i] = window->appFirmwareVersion.at(i);
    reply[18] = char(0xF7);
    FakeInPort *controller = nullptr;
    for (FakeInPort *port : std::as_const(midi.liveInputs))
        if (port->isPortOpen() && port->clientName == QLatin1String("Trevalon"))
            controller = port;
    QVERIFY(controller);
    QVERIFY(controller->deliver(reply));
    QTRY_COMPARE(window->ui->connectedLabel->text(), QStringLiteral("CONNECTED"));

    QCOMPARE(midi.openAddress(false, QStringLiteral("MIDI THRU")), QStringLiteral("140:0"));
    QCOMPARE(midi.openAddress(true, QStringLiteral("MIDI THRU")), QStringLiteral("140:0"));
    QCOMPARE(closer.closed(), 0);
    window.reset();
}

QTEST_MAIN(tst_BasicAlsaPorts)
#include "tst_basicalsaports.moc"
