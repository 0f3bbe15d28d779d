// The SysEx RtMidi's ALSA input holds, as the program counts it from the same events: the joining
// rule over events built by hand (no sequencer needed), for a device's port and for the program's
// own "Trevalon Share" input that other programs write to, and the writers to that input followed
// from the sequencer's announcements (hand-made too), each source subscribed once however many
// counts read it; the controller's manager and the share
// manager opening their ALSA port again when the count stays beyond the bound (through the fake
// backend); and the watch as this machine has it: without a sequencer its start fails, told once;
// with one, it counts a real source.
#include "device/midi/alsa/alsasysexmonitor.h"
#include "device/deviceconstants.h"
#include "device/mididevicemanager.h"
#include "device/midi/portnames.h"
#include "device/zel_ports.h"
#include "tests/device/fakemidibackend.h"
#include "tests/support/logcapture.h"
#include "tests/support/manualclock.h"

#include <QFileInfo>
#include <QtTest>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>

class tst_AlsaSysExMonitor : public QObject
{
    Q_OBJECT

private slots:
    void counting_data();
    void counting();
    void countingWhatIsWrittenToOwnPort();
    void followingWhoWritesToOwnPort_data();
    void followingWhoWritesToOwnPort();
    void managerOpensTheAlsaPortAgain_data();
    void managerOpensTheAlsaPortAgain();
    void sharePairOpenedAgain();
    void watchOnThisMachine();
};

namespace {

// One event of a sequence: from source 0 (client 24) or 1 (client 25), or 2 (client 26, never
// watched); and the bytes its source's count holds after it.
enum class Kind {
    Piece,      // a SysEx event of `bytes` bytes, none of them F7
    Start,      // the same, starting with F0
    End,        // the same, ending with F7
    Whole,      // F0 .. F7 in one event
    EmptySysEx, // a SysEx event of no bytes
    Clock,
    Note,
    Subscribed, // a sequencer notice, not MIDI
};

struct Step
{
    int source;
    Kind kind;
    int bytes;
    qsizetype held;
};

using Steps = QList<Step>;

QByteArray bytesOf(Kind kind, int size)
{
    QByteArray data(size, 0x11);
    if ((kind == Kind::Start || kind == Kind::Whole) && size > 0)
        data[0] = char(0xF0);
    if ((kind == Kind::End || kind == Kind::Whole) && size > 0)
        data[size - 1] = char(0xF7);
    return data;
}

// The event as the sequencer hands it over; `data` holds a SysEx event's bytes while it is used.
snd_seq_event_t eventOf(const Step &step, QByteArray *data)
{
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    event.source.client = static_cast<unsigned char>(24 + step.source);
    event.source.port = 0;
    switch (step.kind) {
    case Kind::Piece:
    case Kind::Start:
    case Kind::End:
    case Kind::Whole:
    case Kind::EmptySysEx:
        *data = bytesOf(step.kind, step.kind == Kind::EmptySysEx ? 0 : step.bytes);
        snd_seq_ev_set_sysex(&event, unsigned(data->size()), data->data());
        break;
    case Kind::Clock:
        event.type = SND_SEQ_EVENT_CLOCK;
        snd_seq_ev_set_fixed(&event);
        break;
    case Kind::Note:
        snd_seq_ev_set_noteon(&event, 0, 60, 100);
        break;
    case Kind::Subscribed:
        event.type = SND_SEQ_EVENT_PORT_SUBSCRIBED;
        snd_seq_ev_set_fixed(&event);
        break;
    }
    return event;
}

// `count` pieces of 256 bytes from source 0, the first starting with F0, none ending.
Steps piecesWithoutEnd(int count)
{
    Steps steps;
    for (int i = 0; i < count; ++i)
        steps.append({0, i == 0 ? Kind::Start : Kind::Piece, 256, qsizetype(i + 1) * 256});
    return steps;
}

} // namespace

Q_DECLARE_METATYPE(Step)

namespace {

// What the sequencer announces (or the program does) in the tests of who writes to the program's
// own port.
struct Announced
{
    enum Kind {
        Subscribed,
        Unsubscribed,
        Exit,          // the sender's port went away
        Release,       // the program stops reading the sender for an input port of its own
        FromElsewhere, // a subscription notice some other client sent
    } kind;
    AlsaSysExCounts::Address sender;
    AlsaSysExCounts::Address destination = {130, 0};
};

using Announcements = QList<Announced>;
using Writers = std::vector<AlsaSysExCounts::Address>;

snd_seq_event_t announcement(const Announced &step)
{
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_fixed(&event);
    event.source.client = step.kind == Announced::FromElsewhere ? 64 : SND_SEQ_CLIENT_SYSTEM;
    event.source.port = SND_SEQ_PORT_SYSTEM_ANNOUNCE;
    const auto address = [](AlsaSysExCounts::Address a) {
        return snd_seq_addr_t{static_cast<unsigned char>(a.first),
                              static_cast<unsigned char>(a.second)};
    };
    if (step.kind == Announced::Exit) {
        event.type = SND_SEQ_EVENT_PORT_EXIT;
        event.data.addr = address(step.sender);
    } else {
        event.type = step.kind == Announced::Unsubscribed ? SND_SEQ_EVENT_PORT_UNSUBSCRIBED
                                                          : SND_SEQ_EVENT_PORT_SUBSCRIBED;
        event.data.connect.sender = address(step.sender);
        event.data.connect.dest = address(step.destination);
    }
    return event;
}

} // namespace

Q_DECLARE_METATYPE(Announced)
Q_DECLARE_METATYPE(Writers)

void tst_AlsaSysExMonitor::counting_data()
{
    QTest::addColumn<Steps>("steps");

    // The sequencer carries SysEx in events of at most 256 bytes.
    const int beyond = int(DeviceConstants::maxHeldSysExBytes) / 256 + 1;
    QTest::newRow("pieces without end, beyond 64 KB") << piecesWithoutEnd(beyond);

    Steps clock = piecesWithoutEnd(3);
    // The library hands the clock over joined onto the pieces; what follows starts a new count.
    clock << Step{0, Kind::Clock, 0, 0} << Step{0, Kind::Piece, 256, 256} << Step{0, Kind::Piece, 256, 512};
    QTest::newRow("a clock inside ends it") << clock;

    Steps ended = piecesWithoutEnd(2);
    ended << Step{0, Kind::End, 100, 0} << Step{0, Kind::Whole, 40, 0} << Step{0, Kind::Start, 256, 256};
    QTest::newRow("a piece ending in F7 ends it") << ended;

    Steps note = piecesWithoutEnd(4);
    note << Step{0, Kind::Note, 0, 0} << Step{0, Kind::Note, 0, 0};
    QTest::newRow("a note ends it") << note;

    QTest::newRow("events that decode to nothing leave it")
        << Steps{{0, Kind::Start, 256, 256}, {0, Kind::Subscribed, 0, 256}, {0, Kind::EmptySysEx, 0, 256},
                 {0, Kind::Piece, 256, 512}};

    QTest::newRow("two sources interleaved")
        << Steps{{0, Kind::Start, 256, 256}, {1, Kind::Start, 256, 256}, {0, Kind::Piece, 256, 512},
                 {1, Kind::End, 10, 0},      {0, Kind::Piece, 256, 768}, {1, Kind::Note, 0, 0},
                 {1, Kind::Piece, 256, 256}, {0, Kind::Clock, 0, 0},     {1, Kind::Piece, 256, 512}};

    // A source nobody watches has no count: its events change nobody's.
    QTest::newRow("a source not watched") << Steps{{0, Kind::Start, 256, 256}, {2, Kind::Start, 256, -1},
                                                    {2, Kind::Note, 0, -1}, {0, Kind::Piece, 256, 512}};
}

void tst_AlsaSysExMonitor::counting()
{
    QFETCH(Steps, steps);
    AlsaSysExCounts counts;
    const std::shared_ptr<AlsaSysExCounts::Source> sources[] = {counts.add(24, 0), counts.add(25, 0)};
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        QByteArray data;
        counts.feed(eventOf(step, &data));
        if (step.source < 2)
            QVERIFY2(qsizetype(sources[step.source]->held.load()) == step.held,
                     qPrintable(QStringLiteral("step %1: %2 held, not %3")
                                    .arg(i)
                                    .arg(sources[step.source]->held.load())
                                    .arg(step.held)));
    }

    // Events lost by the sequencer leave no count trusted.
    counts.resetAll();
    QCOMPARE(sources[0]->held.load() + sources[1]->held.load(), std::size_t(0));

    // A second user of a source shares its count; the source goes with its last.
    QCOMPARE(counts.add(24, 0), sources[0]);
    QVERIFY(!counts.remove(24, 0));
    QVERIFY(counts.remove(24, 0));
    QVERIFY(!counts.remove(24, 0));
}

// The program's own "Trevalon Share" input on ALSA: RtMidi joins what every program writing there
// sends into one message, whoever sent it. The port's count is fed by each sender connected to it
// (the device watched for itself as well keeps its own count), from its connection to its
// disconnection.
void tst_AlsaSysExMonitor::countingWhatIsWrittenToOwnPort()
{
    AlsaSysExCounts counts;
    const AlsaSysExCounts::Address share{130, 0};
    const std::shared_ptr<AlsaSysExCounts::Source> device = counts.add(24, 0);
    const std::shared_ptr<AlsaSysExCounts::Source> own =
        counts.addDestination(share.first, share.second);
    QVERIFY(counts.forward({24, 0}, share, true));
    QVERIFY(counts.forward({25, 0}, share, true));
    QVERIFY(!counts.forward({25, 0}, share, true));
    QVERIFY(!counts.forward({26, 0}, {131, 0}, true)); // no such port of the program's
    QCOMPARE(counts.sendersOf(share), (std::vector<AlsaSysExCounts::Address>{{24, 0}, {25, 0}}));

    struct Fed
    {
        Step step;
        std::size_t own;
        std::size_t device;
    };
    // Source 0 is client 24, 1 is 25, 2 is 26 (not connected to the port).
    const QList<Fed> fed{
        {{0, Kind::Start, 256, 0}, 256, 256},
        {{1, Kind::Piece, 256, 0},
         512,
         256}, // joined onto the other sender's piece, as RtMidi does
        {{2, Kind::Start, 256, 0}, 512, 256},
        {{0, Kind::Piece, 256, 0}, 768, 512},
        {{1, Kind::Clock, 0, 0}, 0, 512}, // another sender's clock ends the port's message
        {{0, Kind::Piece, 256, 0}, 256, 768},
        {{1, Kind::End, 10, 0}, 0, 768},
    };
    for (qsizetype i = 0; i < fed.size(); ++i) {
        QByteArray data;
        counts.feed(eventOf(fed.at(i).step, &data));
        QVERIFY2(own->held.load() == fed.at(i).own && device->held.load() == fed.at(i).device,
                 qPrintable(QStringLiteral("step %1: %2 and %3 held")
                                .arg(i)
                                .arg(own->held.load())
                                .arg(device->held.load())));
    }

    // A sender that disconnected counts no more for the port.
    QVERIFY(counts.forward({25, 0}, share, false));
    QByteArray data;
    counts.feed(eventOf({1, Kind::Start, 256, 0}, &data));
    QCOMPARE(own->held.load(), std::size_t(0));
    counts.resetAll();
    QCOMPARE(device->held.load() + own->held.load(), std::size_t(0));
    // The port closed: who fed it is handed back, and its senders feed nothing.
    QCOMPARE(counts.removeDestination(share.first, share.second),
             (std::vector<AlsaSysExCounts::Address>{{24, 0}}));
    QVERIFY(!counts.isDestination(share));
    QVERIFY(counts.destinationsOf({24, 0}).empty());
    counts.feed(eventOf({0, Kind::Start, 256, 0}, &data));
    QCOMPARE(device->held.load(), std::size_t(256));
}

// Who writes to the program's own port (130:0), from what the sequencer announces: each writer is
// subscribed to the watch's port once, however often it is announced and however many counts
// read it (client 24 is also read for an input port of the program's own), and unsubscribed when
// no count reads it any more. Notices of other clients, subscriptions to other ports, the watch's
// own client (129) and a writer the sequencer refuses to subscribe (27, told) are passed over.
void tst_AlsaSysExMonitor::followingWhoWritesToOwnPort_data()
{
    using Address = AlsaSysExCounts::Address;
    QTest::addColumn<Announcements>("steps");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<Writers>("writers");
    QTest::addColumn<int>("deviceUsers");

    const Address device{24, 0};
    const Address synth{25, 0};
    const Address other{26, 0};
    using A = Announced;
    QTest::newRow("a writer connects") << Announcements{{A::Subscribed, synth}}
                                       << QStringList{"+25:0"} << std::vector<Address>{synth} << 1;
    QTest::newRow("announced twice")
        << Announcements{{A::Subscribed, synth}, {A::Subscribed, synth}} << QStringList{"+25:0"}
        << std::vector<Address>{synth} << 1;
    QTest::newRow("connects and disconnects")
        << Announcements{{A::Subscribed, synth}, {A::Unsubscribed, synth}, {A::Unsubscribed, synth}}
        << QStringList{"+25:0", "-25:0"} << std::vector<Address>{} << 1;
    QTest::newRow("a writer's port goes away")
        << Announcements{{A::Subscribed, synth}, {A::Subscribed, other}, {A::Exit, synth}}
        << QStringList{"+25:0", "+26:0", "-25:0"} << std::vector<Address>{other} << 1;
    QTest::newRow("a device read for itself writes there too")
        << Announcements{{A::Subscribed, device}, {A::Unsubscribed, device}} << QStringList{}
        << std::vector<Address>{} << 1;
    QTest::newRow("a device writing there is no longer read for itself")
        << Announcements{{A::Subscribed, device}, {A::Release, device}} << QStringList{}
        << std::vector<Address>{device} << 1;
    QTest::newRow("... and then leaves")
        << Announcements{{A::Subscribed, device}, {A::Release, device}, {A::Exit, device}}
        << QStringList{"-24:0"} << std::vector<Address>{} << 0;
    QTest::newRow("a device read for itself only, no longer")
        << Announcements{{A::Release, device}} << QStringList{"-24:0"} << std::vector<Address>{}
        << 0;
    QTest::newRow("passed over") << Announcements{{A::FromElsewhere, synth},
                                                  {A::Subscribed, synth, {131, 0}},
                                                  {A::Subscribed, {129, 0}},
                                                  {A::Exit, other}}
                                 << QStringList{} << std::vector<Address>{} << 1;
    QTest::newRow("a writer that cannot be read")
        << Announcements{{A::Subscribed, {27, 0}}, {A::Subscribed, synth}}
        << QStringList{"+27:0 refused", "+25:0"} << std::vector<Address>{synth} << 1;
}

void tst_AlsaSysExMonitor::followingWhoWritesToOwnPort()
{
    using Address = AlsaSysExCounts::Address;
    QFETCH(Announcements, steps);
    QFETCH(QStringList, links);
    QFETCH(Writers, writers);
    QFETCH(int, deviceUsers);

    LogCapture log;
    AlsaSysExCounts counts;
    QStringList made;
    AlsaSysExLinks watched(counts, [&made](Address source, bool subscribed) {
        const bool refused = subscribed && source.first == 27;
        made << QStringLiteral("%1%2:%3%4")
                    .arg(subscribed ? '+' : '-')
                    .arg(source.first)
                    .arg(source.second)
                    .arg(refused ? " refused" : "");
        return refused ? -EPERM : 0;
    });
    watched.setOwnClient(129);
    // Client 24 is read for an input port of the program's own; 130:0 is the program's own port.
    const Address device{24, 0};
    counts.add(device.first, device.second);
    QCOMPARE(watched.acquire(device), 0);
    counts.addDestination(130, 0);
    made.clear();

    for (const Announced &step : std::as_const(steps)) {
        if (step.kind == Announced::Release) {
            if (counts.remove(step.sender.first, step.sender.second))
                watched.release(step.sender);
        } else {
            watched.announced(announcement(step));
        }
    }
    QCOMPARE(made, links);
    QCOMPARE(counts.sendersOf({130, 0}), writers);
    QCOMPARE(watched.users(device), deviceUsers);
    QCOMPARE(watched.users({27, 0}), 0);
    QCOMPARE(log.matching(QStringLiteral("27:0 writes to the program is not watched")).size(),
             links.contains(QStringLiteral("+27:0 refused")) ? 1 : 0);
    // The program's own port closes: its writers are read no more, the device still for itself.
    for (const Address &sender : counts.removeDestination(130, 0))
        watched.release(sender);
    const bool deviceWrites = std::find(writers.cbegin(), writers.cend(), device) != writers.cend();
    QCOMPARE(watched.users(device), deviceUsers - (deviceWrites ? 1 : 0));
    for (const Address &writer : writers)
        if (writer != device)
            QCOMPARE(watched.users(writer), 0);
}

// The controller's manager on ALSA, the fake backend reporting what the library holds at each of
// its polls: the port is opened again, at the same source, only when two polls in a row find the
// figure at or beyond the bound; a port that has gone by then is closed.
void tst_AlsaSysExMonitor::managerOpensTheAlsaPortAgain_data()
{
    QTest::addColumn<QList<qsizetype>>("heldAtPolls");
    QTest::addColumn<int>("restarts");
    QTest::addColumn<bool>("deviceGone");

    const qsizetype bound = qsizetype(DeviceConstants::maxHeldSysExBytes);
    QTest::newRow("beyond at two polls") << QList<qsizetype>{bound + 2048, bound + 4096} << 1 << false;
    QTest::newRow("at the bound at two polls") << QList<qsizetype>{bound, bound} << 1 << false;
    QTest::newRow("just below") << QList<qsizetype>{bound - 1, bound - 1, bound - 1} << 0 << false;
    QTest::newRow("beyond, then the message ended")
        << QList<qsizetype>{bound + 256, 0, bound + 512, 0} << 0 << false;
    QTest::newRow("beyond for four polls") << QList<qsizetype>{bound, bound, bound, bound} << 2 << false;
    QTest::newRow("the device gone when it is opened again") << QList<qsizetype>{bound, bound} << 1 << true;
}

void tst_AlsaSysExMonitor::managerOpensTheAlsaPortAgain()
{
    QFETCH(QList<qsizetype>, heldAtPolls);
    QFETCH(int, restarts);
    QFETCH(bool, deviceGone);

    ManualClock clock;
    Clock::Scope scope(&clock);
    FakeMidiBackend midi;
    midi.alsa = true;
    midi.seqClients = {FakeMidiBackend::seqDevice(20, QStringLiteral("USB Synth"), {QStringLiteral("USB Synth MIDI 1")}),
                       FakeMidiBackend::seqDevice(24, QStringLiteral("Trevalon"), {QStringLiteral("Trevalon MIDI 1")})};
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    const QString controller = QStringLiteral("Trevalon Control Surface");
    MidiDeviceManager manager(nullptr, 11, QStringLiteral("Trevalon"), &ports, &midi);
    QVERIFY(manager.openInputPort(controller, ports.inputPortIndex(controller)));
    FakeInPort *in = midi.openInput();
    QVERIFY(in);
    QCOMPARE(in->openAddress(), QStringLiteral("24:0"));
    // Another source comes before the controller's by the time the port is opened again: it is
    // found by its address, not at its old index.
    midi.seqClients.append(FakeMidiBackend::seqDevice(14, QStringLiteral("Midi Through"), {QStringLiteral("Midi Through Port-0")}));
    if (deviceGone)
        midi.removeClient(24);

    LogCapture log;
    for (const qsizetype held : std::as_const(heldAtPolls)) {
        // A port that could not be opened again is closed, and its client made anew.
        if (midi.liveInputs.contains(in))
            in->heldSysEx = std::size_t(held);
        clock.advance(DeviceConstants::pollIntervalMs);
    }
    QCOMPARE(log.matching(QStringLiteral("a SysEx message without end grows in the MIDI library")).size(), restarts);
    if (deviceGone) {
        QVERIFY(!midi.liveInputs.contains(in));
        QVERIFY(!midi.openInput());
        QVERIFY(!manager.isInputOpen());
        QCOMPARE(log.matching(QStringLiteral("OPEN MIDI IN ERR:fake: port 24:0 does not exist any more")).size(), 1);
    } else {
        QCOMPARE(in->restarts, restarts);
        QVERIFY(manager.isInputOpen());
        QCOMPARE(midi.openInput(), in);
        QCOMPARE(in->openAddress(), QStringLiteral("24:0"));
        QCOMPARE(in->openIndex(), restarts > 0 ? 2 : 1);
    }
}

// The program's own "Trevalon Share" pair on ALSA, the fake backend reporting what the library
// holds of what other programs wrote to its input: beyond the bound at two polls, the input is made
// anew under its name (the library lets go of what it held), and goes on receiving.
void tst_AlsaSysExMonitor::sharePairOpenedAgain()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    FakeMidiBackend midi;
    midi.alsa = true;
    ZEL_Ports ports(nullptr, &midi);
    MidiDeviceManager share(nullptr, 0, QStringLiteral("Trevalon Share"), &ports, &midi);
    QVERIFY(share.slotOpenVirtualPorts(QStringLiteral("Trevalon Share")));
    FakeInPort *in = midi.openInput();
    QVERIFY(in);
    QCOMPARE(in->virtualName(), QStringLiteral("Trevalon Share"));

    LogCapture log;
    const std::size_t bound = DeviceConstants::maxHeldSysExBytes;
    in->heldSysEx = bound - 1;
    clock.advance(DeviceConstants::pollIntervalMs);
    in->heldSysEx = bound + 256;
    clock.advance(DeviceConstants::pollIntervalMs);
    QCOMPARE(in->restarts, 0);
    in->heldSysEx = bound + 512;
    clock.advance(DeviceConstants::pollIntervalMs);
    QCOMPARE(in->restarts, 1);
    QCOMPARE(log.matching(QStringLiteral("a SysEx message without end grows in the MIDI library"))
                 .size(),
             1);
    QCOMPARE(midi.openInput(), in);
    QCOMPARE(in->virtualName(), QStringLiteral("Trevalon Share"));
    QVERIFY(share.hasVirtualPorts() && share.isInputOpen() && share.isOutputOpen());

    QSignalSpy received(&share, &MidiDeviceManager::signalRxMidi_raw);
    QVERIFY(in->deliver(QByteArray::fromHex("903c64")));
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
    clock.advance(DeviceConstants::pollIntervalMs);
    QCOMPARE(in->restarts, 1);
}

// The watch as this machine has it. Without a sequencer (here and in CI) its start is a real
// libasound call that fails: the system's reason comes back, no watch is made, and the process is
// told once. With one, a sender of the test's own is watched: its pieces are counted until a note
// ends them, and the monitor's client goes with the last watch.
void tst_AlsaSysExMonitor::watchOnThisMachine()
{
    LogCapture log;
    if (!QFileInfo::exists(QStringLiteral("/dev/snd/seq"))) {
        qInfo("no ALSA sequencer here (/dev/snd/seq is absent): the watch's start is checked to fail");
        QString error;
        QVERIFY(!AlsaSysExMonitor::start(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!AlsaSysExMonitor::watch(24, 0));
        QVERIFY(!AlsaSysExMonitor::watch(24, 0));
        const QStringList told = log.matching(QStringLiteral("the SysEx watch did not start"));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(error), qPrintable(told.first()));
        return;
    }

    qInfo("an ALSA sequencer runs here: a source of the test's own is watched");
    snd_seq_t *sender = nullptr;
    QCOMPARE(snd_seq_open(&sender, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    const auto closeSender = qScopeGuard([sender] { snd_seq_close(sender); });
    const int port = snd_seq_create_simple_port(sender, "SysEx source", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    QVERIFY(port >= 0);
    const int client = snd_seq_client_id(sender);
    const auto send = [&](const Step &step) {
        QByteArray data;
        snd_seq_event_t event = eventOf(step, &data);
        snd_seq_ev_set_source(&event, port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        return snd_seq_event_output_direct(sender, &event) >= 0;
    };

    std::unique_ptr<AlsaSysExMonitor::Watch> watch = AlsaSysExMonitor::watch(client, port);
    QVERIFY(watch);
    // In batches the watch's queue holds whole, so that none is dropped on a busy machine.
    const Steps pieces = piecesWithoutEnd(int(DeviceConstants::maxHeldSysExBytes) / 256 + 1);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QVERIFY(send(pieces.at(i)));
        if (i % 64 == 63 || i == pieces.size() - 1)
            QTRY_COMPARE_WITH_TIMEOUT(watch->held(), std::size_t(pieces.at(i).held), 5000);
    }
    QVERIFY(watch->held() >= DeviceConstants::maxHeldSysExBytes);
    QVERIFY(send({0, Kind::Note, 0, 0}));
    QTRY_COMPARE_WITH_TIMEOUT(watch->held(), std::size_t(0), 5000);
    QVERIFY(send({0, Kind::Start, 256, 256}));
    QTRY_COMPARE_WITH_TIMEOUT(watch->held(), std::size_t(256), 5000);
    watch->reset();
    QCOMPARE(watch->held(), std::size_t(0));

    // The last watch ends the monitor: its reader is joined and its client closed.
    watch.reset();
    snd_seq_client_info_t *info = nullptr;
    snd_seq_client_info_alloca(&info);
    snd_seq_client_info_set_client(info, -1);
    const QByteArray programName = MidiPortNames::programClientName().toUtf8();
    while (snd_seq_query_next_client(sender, info) >= 0)
        QVERIFY(programName != snd_seq_client_info_get_name(info));
    QVERIFY(log.matching(QStringLiteral("SysEx watch")).isEmpty());
}

QTEST_MAIN(tst_AlsaSysExMonitor)
#include "tst_alsasysexmonitor.moc"
