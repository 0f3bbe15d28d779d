// The endpoint managers on real MIDI ports (the private JACK server): each joins the MIDI system
// only while one of its ports is open, so managers that are not in use cost the server nothing,
// and a port still opens, carries messages and closes as before.
#include "device/mididevicemanager.h"
#include "tests/support/testenv.h"

#include <RtMidi.h>

#include <QMutex>
#include <QRegularExpression>
#include <QtTest>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Another program: JACK clients of its own with a source and a sink other programs connect to,
// and a lister that sees every port by the name JACK gives it.
class OtherProgram
{
public:
    OtherProgram()
        : m_source(RtMidi::UNIX_JACK, "clients-test-source")
        , m_sink(RtMidi::UNIX_JACK, "clients-test-sink")
        , m_lister(RtMidi::UNIX_JACK, "clients-test-lister")
    {
        m_sink.ignoreTypes(false, false, false);
        m_sink.setCallback(&OtherProgram::onInput, this);
        m_source.openVirtualPort("source");
        m_sink.openVirtualPort("sink");
    }

    ~OtherProgram()
    {
        m_sink.cancelCallback();
        m_sink.closePort();
        m_source.closePort();
        // A JACK client destroyed right after its port closed can crash in JACK's thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // Every JACK port that takes MIDI in, as "client:port".
    QStringList sinks()
    {
        QStringList names;
        const unsigned count = m_lister.getPortCount();
        for (unsigned i = 0; i < count; ++i)
            names << QString::fromStdString(m_lister.getPortName(i));
        return names;
    }

    void send(const QByteArray &bytes)
    {
        m_source.sendMessage(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()));
    }

    QByteArray received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }

private:
    static void onInput(double, std::vector<unsigned char> *message, void *user)
    {
        auto *self = static_cast<OtherProgram *>(user);
        QMutexLocker lock(&self->m_mutex);
        self->m_received.append(reinterpret_cast<const char *>(message->data()), qsizetype(message->size()));
    }

    RtMidiOut m_source;
    RtMidiIn m_sink;
    RtMidiOut m_lister;
    mutable QMutex m_mutex;
    QByteArray m_received;
};

// The index of `name` among the ports a fresh client of the direction lists; -1 when absent.
template<typename Client>
int portIndex(const char *name)
{
    Client lister(RtMidi::UNIX_JACK, "clients-test-finder");
    const unsigned count = lister.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (lister.getPortName(i) == name)
            return int(i);
    }
    return -1;
}

} // namespace

class tst_MidiClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void managersJoinOnlyWhileAPortIsOpen();
};

void tst_MidiClients::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
}

void tst_MidiClients::managersJoinOnlyWhileAPortIsOpen()
{
    try {
        OtherProgram other;
        // As many managers as the Advanced Editor keeps. JACK renames a client whose name is
        // taken ("RtMidi Input Client-01", ...), so the first port one of them opens carries the
        // plain client name only if none of the others has joined the server.
        std::vector<std::unique_ptr<MidiDeviceManager>> managers;
        for (int i = 0; i < 12; ++i)
            managers.push_back(std::make_unique<MidiDeviceManager>(nullptr, 0, QStringLiteral("m%1").arg(i)));
        MidiDeviceManager &last = *managers.back();
        MidiDeviceManager &first = *managers.front();

        // A failed open leaves no client behind either.
        QVERIFY(!first.slotUpdatePortIn(4000));
        QVERIFY(!first.slotUpdatePortOut(4000));
        QTest::qWait(500); // well past the grace period before a given-up client is destroyed

        const int source = portIndex<RtMidiIn>("clients-test-source:source");
        const int sink = portIndex<RtMidiOut>("clients-test-sink:sink");
        QVERIFY(source >= 0 && sink >= 0);
        QVERIFY(last.slotUpdatePortIn(source));
        QVERIFY(last.slotUpdatePortOut(sink));
        QTRY_VERIFY_WITH_TIMEOUT(other.sinks().contains(QStringLiteral("RtMidi Input Client:RtMidi Input")), 5000);
        QVERIFY2(other.sinks().filter(QRegularExpression(QStringLiteral("^RtMidi Input Client-"))).isEmpty(),
                 qPrintable(other.sinks().join(QStringLiteral(", "))));

        // Messages flow both ways through the clients made at the open.
        QSignalSpy cc(&last, &MidiDeviceManager::signalRxMidi_controlChange);
        other.send(QByteArray::fromHex("b10740"));
        QTRY_COMPARE_WITH_TIMEOUT(cc.count(), 1, 5000);
        last.slotSendMIDI(0xB0, 7, 100, 2);
        QTRY_COMPARE_WITH_TIMEOUT(other.received(), QByteArray::fromHex("b20764"), 5000);

        // A close takes the client away; the next open makes a new one that works as well.
        QVERIFY(last.slotCloseMidiIn(true));
        QTRY_VERIFY_WITH_TIMEOUT(other.sinks().filter(QStringLiteral("RtMidi Input")).isEmpty(), 5000);
        QVERIFY(first.slotUpdatePortIn(source));
        QSignalSpy firstCc(&first, &MidiDeviceManager::signalRxMidi_controlChange);
        other.send(QByteArray::fromHex("b20801"));
        QTRY_COMPARE_WITH_TIMEOUT(firstCc.count(), 1, 5000);
        QCOMPARE(cc.count(), 1);
        QCOMPARE(other.sinks().filter(QStringLiteral("RtMidi Input")).size(), 1);
    } catch (const RtMidiError &e) {
        QFAIL(e.what());
    }
}

QTEST_MAIN(tst_MidiClients)
#include "tst_midiclients.moc"
