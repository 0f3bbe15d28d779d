// The share port "Trevalon Share" on real MIDI ports (the private JACK server): the manager's own
// virtual pair as another program sees and uses it, and the loopback that stands in for a
// virtual-port driver.
#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/jack/jackmidi.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/device/jackopenprobe.h"
#include "tests/support/midicapture.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/shareloopback.h"

#include <QRegularExpression>
#include <QtTest>

#include <jack/jack.h>

#include <atomic>
#include <thread>

namespace {

const QString share = QStringLiteral("Trevalon Share");

QByteArray sysEx(int size, int seed)
{
    QByteArray message(size, '\0');
    message[0] = char(0xF0);
    for (int i = 1; i < size - 1; ++i)
        message[i] = char((i * 7 + seed) % 0x80);
    message[size - 1] = char(0xF7);
    return message;
}

struct RawMessage
{
    uchar status, d1, d2, chan;
    bool operator==(const RawMessage &o) const
    {
        return status == o.status && d1 == o.d1 && d2 == o.d2 && chan == o.chan;
    }
};

// What a manager receives, as its parser reports it.
class Received : public QObject
{
public:
    explicit Received(MidiDeviceManager *manager)
    {
        connect(manager, &MidiDeviceManager::signalRxMidi_raw, this,
                [this](uchar status, uchar d1, uchar d2, uchar chan) { raw.append({status, d1, d2, chan}); });
        connect(manager, &MidiDeviceManager::signalRxSysExBA, this,
                [this](QByteArray message) { sysEx.append(message); });
    }
    QList<RawMessage> raw;
    QList<QByteArray> sysEx;
};

// Another client that connects two ports of its own and disconnects them again as fast as it can:
// every connection made or undone anywhere on the server sends every client a latency notification,
// for which libjack walks the client's port list. Its own ports stay registered until its client
// leaves as a whole.
class ConnectionChurn
{
public:
    ~ConnectionChurn() { stop(); }

    bool start(QString *error)
    {
        jack_status_t status = jack_status_t(0);
        m_client = jack_client_open("connection-churn", JackNoStartServer, &status);
        if (!m_client) {
            *error = QStringLiteral("no JACK client (status 0x%1)").arg(unsigned(status), 0, 16);
            return false;
        }
        jack_port_t *out = jack_port_register(m_client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_port_t *in = jack_port_register(m_client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (!out || !in || jack_activate(m_client) != 0) {
            *error = QStringLiteral("the churn's ports did not register");
            return false;
        }
        const std::string source = jack_port_name(out);
        const std::string destination = jack_port_name(in);
        m_thread = std::thread([this, source, destination] {
            while (!m_stop.load()) {
                if (jack_connect(m_client, source.c_str(), destination.c_str()) == 0)
                    ++m_changes;
                if (jack_disconnect(m_client, source.c_str(), destination.c_str()) == 0)
                    ++m_changes;
            }
        });
        return true;
    }

    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        if (m_client) {
            jack_deactivate(m_client);
            jack_client_close(m_client);
            m_client = nullptr;
        }
    }

    long changes() const { return m_changes.load(); }

private:
    jack_client_t *m_client = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_changes{0};
};

} // namespace

class tst_SharePort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void ownVirtualPairSeenFromAnotherProgram();
    void loopbackHandsEverythingBack();
    void pairOpenedAndClosedBesideConnectionChurn();
};

void tst_SharePort::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
    JackMidi::setProgram(QStringLiteral("Trevalon Advanced Editor"), true);
}

void tst_SharePort::ownVirtualPairSeenFromAnotherProgram()
{
    ZEL_Ports ports;
    MidiDeviceManager manager(nullptr, 0, share, &ports);
    QSignalSpy connected(&manager, &MidiDeviceManager::signalConnected);
    QVERIFY(manager.slotOpenVirtualPorts(share));
    QVERIFY(manager.hasVirtualPorts());
    QCOMPARE(manager.inputPortName(), share);
    QCOMPARE(manager.outputPortName(), share);
    QCOMPARE(connected.count(), 1);

    {
        OtherProgram other;
        // Another program sees the pair under the program's name and the port's.
        const QRegularExpression ours(QStringLiteral("^Trevalon Advanced Editor(-\\d+)?:Trevalon Share$"));
        int source = -1;
        int sink = -1;
        QTRY_VERIFY_WITH_TIMEOUT((source = OtherProgram::onlyMatch(other.sources(), ours)) >= 0
                                     && (sink = OtherProgram::onlyMatch(other.sinks(), ours)) >= 0,
                                 5000);
        // The program's own port list leaves its own ports out.
        QCOMPARE(ports.inputPortIndex(share), -1);
        QCOMPARE(ports.outputPortIndex(share), -1);
        ports.slotPollDevices();
        QVERIFY(!ports.inputMap().contains(share));
        QVERIFY(!ports.outputMap().contains(share));

        // From the editor to the other program, byte for byte.
        other.listenTo(source);
        other.writeTo(sink);
        manager.slotSendMIDI(0xB0, 7, 100, 2);
        manager.slotSendMIDI(0xC0, 5, 0, 9);
        QTRY_COMPARE_WITH_TIMEOUT(other.received(), QByteArray::fromHex("b20764c905"), 5000);
        // A long message leaves whole, as one message.
        const QByteArray longMessage = sysEx(300, 3);
        manager.slotSendSysExBA(longMessage);
        QTRY_COMPARE_WITH_TIMEOUT(other.received(), QByteArray::fromHex("b20764c905") + longMessage, 5000);

        // From the other program to the editor, through the manager's parser.
        Received received(&manager);
        const QByteArray shortSysEx = sysEx(200, 11);
        // Only the controller's manager reads SysEx: the share port lets it go, and what follows
        // it still arrives.
        other.send(QByteArray::fromHex("b2077f"));
        other.send(QByteArray::fromHex("c905"));
        other.send(shortSysEx);
        other.send(QByteArray::fromHex("b20801"));
        QTRY_COMPARE_WITH_TIMEOUT(received.raw.size(), 3, 5000);
        QCOMPARE(received.raw, (QList<RawMessage>{{0xB0, 7, 0x7F, 2}, {0xC0, 5, 0, 9}, {0xB0, 8, 1, 2}}));
        QVERIFY(received.sysEx.isEmpty());

        // Closed as the switch to standalone closes it: silently, and gone from the system, with
        // every link that other programs made to it.
        const QString otherSink = QStringLiteral("other-program:sink");
        const QString otherSource = QStringLiteral("other-program:source");
        QCOMPARE(other.connections(otherSink), 1);
        QCOMPARE(other.connections(otherSource), 1);
        QVERIFY(manager.slotCloseMidiIn(false));
        QVERIFY(manager.slotCloseMidiOut(false));
        QVERIFY(!manager.hasVirtualPorts());
        QCOMPARE(connected.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(other.sources().filter(ours).isEmpty() && other.sinks().filter(ours).isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(other.connections(otherSink), 0, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(other.connections(otherSource), 0, 5000);

        // The next hosted spell: the pair is there under its name again, and carries messages.
        QVERIFY(manager.slotOpenVirtualPorts(share));
        QTRY_VERIFY_WITH_TIMEOUT((source = OtherProgram::onlyMatch(other.sources(), ours)) >= 0
                                     && (sink = OtherProgram::onlyMatch(other.sinks(), ours)) >= 0,
                                 5000);
        other.clearReceived();
        other.listenTo(source);
        manager.slotSendMIDI(0xB0, 7, 101, 2);
        QTRY_COMPARE_WITH_TIMEOUT(other.received(), QByteArray::fromHex("b20765"), 5000);
        QVERIFY(manager.slotCloseMidiIn(false));
        QVERIFY(manager.slotCloseMidiOut(false));
        QTRY_VERIFY_WITH_TIMEOUT(other.sources().filter(ours).isEmpty() && other.sinks().filter(ours).isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(other.connections(otherSink), 0, 5000);
    }
}

void tst_SharePort::loopbackHandsEverythingBack()
{
    ShareLoopback loopback;
    QString error;
    QVERIFY2(loopback.start(&error), qPrintable(error));
    ZEL_Ports ports;
    QStringList reports;
    connect(&ports, &ZEL_Ports::signalPortUpdated, this, [&](QString name, uchar direction, uchar event, int) {
        reports << QStringLiteral("%1 %2 %3").arg(ports.directionNames().at(direction), ports.eventNames().at(event), name);
    });
    ports.pollTimer()->start(100);
    QTRY_VERIFY2_WITH_TIMEOUT(reports.contains(QStringLiteral("IN CONNECT Trevalon Share"))
                                  && reports.contains(QStringLiteral("OUT CONNECT Trevalon Share")),
                              qPrintable(reports.join(QStringLiteral(", "))), 5000);

    // Opened as the mode switch opens a share port the system has.
    MidiDeviceManager manager(nullptr, 0, share, &ports);
    Received echoed(&manager);
    QVERIFY(manager.slotUpdatePortIn(ports.inputPortIndex(share)));
    QVERIFY(manager.slotUpdatePortOut(ports.outputPortIndex(share)));
    QVERIFY(!manager.hasVirtualPorts());
    QCOMPARE(manager.outputPortName(), share);

    // A second reader of the loopback, as another program would be.
    MidiCapture capture;
    std::unique_ptr<MidiInPort> reader = MidiBackend::system().createIn(QStringLiteral("second-reader"), &error);
    QVERIFY2(reader, qPrintable(error));
    reader->setCallback(&MidiCapture::callback, &capture);
    QVERIFY2(reader->openPort(unsigned(MidiTestPorts::findInput(*reader, share)), &error), qPrintable(error));

    // What the editor writes comes back to the editor and to every other reader (the editor's
    // share manager reads no SysEx: other readers get it).
    manager.slotSendMIDI(0xC0, 3, 0, 9);
    QTRY_COMPARE_WITH_TIMEOUT(echoed.raw.size(), 1, 5000);
    QCOMPARE(echoed.raw.first(), (RawMessage{0xC0, 3, 0, 9}));
    const QByteArray message = sysEx(120, 5);
    manager.slotSendSysExBA(message);
    QTRY_COMPARE_WITH_TIMEOUT(capture.stream(), QByteArray::fromHex("c903") + message, 5000);
    QVERIFY(echoed.sysEx.isEmpty());
    QCOMPARE(echoed.raw.size(), 1);

    // What another program writes reaches the editor as well.
    std::unique_ptr<MidiOutPort> writer = MidiBackend::system().createOut(QStringLiteral("other-writer"), &error);
    QVERIFY2(writer, qPrintable(error));
    QVERIFY2(writer->openPort(unsigned(MidiTestPorts::findOutput(*writer, share)), &error), qPrintable(error));
    MidiTestPorts::settleNewConnection();
    const QByteArray noteOn = QByteArray::fromHex("913c40");
    QVERIFY2(writer->sendMessage(reinterpret_cast<const unsigned char *>(noteOn.constData()), 3, &error),
             qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(echoed.raw.size(), 2, 5000);
    QCOMPARE(echoed.raw.last(), (RawMessage{0x90, 0x3C, 0x40, 1}));

    reader->cancelCallback();
}

// Hosted mode begins and ends 500 times while another client makes and breaks connections as fast
// as it can: on jackd's libjack, whose notification thread walks a client's ports unlocked, the
// pair never leaves the server while the program's clients live (it is renamed away from its name
// and takes it back); on a libjack without that walk, where a rename does not show (PipeWire's),
// it leaves and comes back. Nothing crashes, and the pair carries messages at the end.
void tst_SharePort::pairOpenedAndClosedBesideConnectionChurn()
{
    const int unregisteredPerSpell = JackQuirks::unregisterLeaves() ? 2 : 0;
    const std::string program = "Trevalon Advanced Editor";
    const int unregisteredBefore = JackOpenProbe::unregistersOf(program);
    ZEL_Ports ports;
    MidiDeviceManager manager(nullptr, 0, share, &ports);
    ConnectionChurn churn;
    QString error;
    QVERIFY2(churn.start(&error), qPrintable(error));
    for (int i = 0; i < 500; ++i) {
        QVERIFY2(manager.slotOpenVirtualPorts(share), qPrintable(QStringLiteral("open %1").arg(i)));
        QVERIFY(manager.slotCloseMidiIn(false));
        QVERIFY(manager.slotCloseMidiOut(false));
    }
    const long changes = churn.changes();
    churn.stop();
    QVERIFY(JackMidi::finish(5000));
    QVERIFY2(changes >= 500, qPrintable(QStringLiteral("the churn made only %1 connection changes").arg(changes)));
    qInfo("500 hosted spells beside %ld connection changes of another client", changes);
    QCOMPARE(JackOpenProbe::unregistersOf(program), unregisteredBefore + 500 * unregisteredPerSpell);

    // Closed, no port bears the name; the spares it left behind did not pile up; open again, the
    // pair is there under its name and carries messages.
    OtherProgram other;
    const QRegularExpression ours(QStringLiteral("^Trevalon Advanced Editor(-\\d+)?:Trevalon Share$"));
    QTRY_VERIFY_WITH_TIMEOUT(other.sources().filter(ours).isEmpty() && other.sinks().filter(ours).isEmpty(), 5000);
    const QRegularExpression spares(QStringLiteral("^Trevalon Advanced Editor(-\\d+)?:closed \\d+$"));
    QVERIFY2(other.sources().filter(spares).size() + other.sinks().filter(spares).size() <= 8,
             qPrintable((other.sources() + other.sinks()).filter(spares).join(QStringLiteral(", "))));
    QVERIFY(manager.slotOpenVirtualPorts(share));
    int source = -1;
    QTRY_VERIFY_WITH_TIMEOUT((source = OtherProgram::onlyMatch(other.sources(), ours)) >= 0
                                 && OtherProgram::onlyMatch(other.sinks(), ours) >= 0,
                             5000);
    other.listenTo(source);
    manager.slotSendMIDI(0xB0, 9, 1, 3);
    QTRY_COMPARE_WITH_TIMEOUT(other.received(), QByteArray::fromHex("b30901"), 5000);
    QVERIFY(manager.slotCloseMidiIn(false));
    QVERIFY(manager.slotCloseMidiOut(false));
    // A close hands its calls to the MIDI layer's own thread.
    QVERIFY(JackMidi::finish(5000));
    QCOMPARE(JackOpenProbe::unregistersOf(program), unregisteredBefore + 501 * unregisteredPerSpell);
}

QTEST_MAIN(tst_SharePort)
#include "tst_shareport.moc"
