// A JACK server that goes away under open ports and comes back under the same name, on a private
// server of this test's own: once it has gone, libjack frees every client of the program when the
// next one fails to open, so the program's ports must let go of its clients without a call into
// them, and carry messages again once the port list has reached the new server.
#include "bench/support/jackserver.h"
#include "device/midi/midiconstants.h"
#include "device/midi/jack/jackmidi.h"
#include "device/midi/midiport.h"
#include "tests/device/heldperiod.h"
#include "tests/support/manualclock.h"
#include "tests/support/midicapture.h"
#include "tests/support/otherprogram.h"

#include <RtMidi.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <jack/jack.h>

namespace {

// The program's clients bear its application name (the test's), so that the test's own clients of
// the MIDI library, which leave out ports of clients named as the editors, list them.
QString program()
{
    return QCoreApplication::applicationName();
}
const QString share = QStringLiteral("Trevalon Share");

// The checks of notices of the server's end (on PipeWire's libjack), as the MIDI layer's thread
// reaches their answers: counted; while asked, each is given another notice as it has its answer
// (as notices that keep coming give them); and once armed, the next is held at its end until the
// test lets it go (20 s at most).
std::atomic<int> g_holdingAnswers{0};
std::atomic<int> g_goneAnswers{0};
std::atomic<bool> g_noticeEachCheck{false};
std::atomic<bool> g_holdNextCheck{false};
std::atomic<bool> g_checkHeld{false};
std::atomic<bool> g_checkLetGo{false};
std::atomic<bool> g_heldCheckAnswer{false};

void onLossCheck(bool serverHolds)
{
    ++(serverHolds ? g_holdingAnswers : g_goneAnswers);
    if (g_noticeEachCheck.load())
        JackMidi::noticeServerEndForTests();
    if (!g_holdNextCheck.exchange(false))
        return;
    g_heldCheckAnswer.store(serverHolds);
    g_checkHeld.store(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g_checkLetGo.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_checkHeld.store(false);
}

// What a program outside sees of this one (the server's own listing, jack_lsp -p, 10 s at most):
// the clients that bear the program's name, in the server's order, and the "Trevalon Share" ports
// other programs read from and write to.
struct SeenFromOutside
{
    bool listed = false;
    QStringList clients;
    int shareSources = 0;
    int shareSinks = 0;
    // Ports of the program's named as a second "Trevalon Share" ("Trevalon Share 2", or numbered by
    // PipeWire where two bear the name, "Trevalon Share-1347").
    int numberedShares = 0;
    QString text;
};

SeenFromOutside seenFromOutside()
{
    SeenFromOutside seen;
    QProcess lsp;
    lsp.start(QStringLiteral("timeout"),
              {QStringLiteral("-k"), QStringLiteral("1"), QStringLiteral("10"),
               QStringLiteral("jack_lsp"), QStringLiteral("-p")});
    if (!lsp.waitForFinished(15000) || lsp.exitStatus() != QProcess::NormalExit
        || lsp.exitCode() != 0)
        return seen;
    seen.listed = true;
    seen.text = QString::fromLocal8Bit(lsp.readAllStandardOutput());
    const QRegularExpression ours(QLatin1Char('^') + QRegularExpression::escape(program())
                                  + QStringLiteral("(-\\d+)?$"));
    const QRegularExpression numberedShare(QLatin1Char(':') + share + QStringLiteral("[ -]\\d+$"));
    QString port;
    for (const QString &line : seen.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1Char('\t')) && !line.startsWith(QLatin1Char(' '))) {
            port = line;
            const QString client = port.section(QLatin1Char(':'), 0, 0);
            if (ours.match(client).hasMatch() && !seen.clients.contains(client))
                seen.clients.append(client);
            if (ours.match(client).hasMatch() && numberedShare.match(port).hasMatch())
                ++seen.numberedShares;
            continue;
        }
        if (!line.contains(QLatin1String("properties:"))
            || !port.endsWith(QLatin1Char(':') + share))
            continue;
        if (line.contains(QLatin1String("output")))
            ++seen.shareSources;
        else if (line.contains(QLatin1String("input")))
            ++seen.shareSinks;
    }
    return seen;
}

// Whether a program outside lists the program's clients once each, as the program names them, and
// its "Trevalon Share" pair once (and no "Trevalon Share 2" or "Trevalon Share-<n>"); the listing
// in `why` otherwise. The port list is asked for its ports first, as its timer asks (it registers
// the program's own pair again once it has reached a server anew).
bool listedOnceEach(const MidiBackend::PortListers &listers, QString *why)
{
    listers.in->portCount();
    const SeenFromOutside seen = seenFromOutside();
    QStringList clients = JackMidi::clientNames();
    QStringList listed = seen.clients;
    clients.sort();
    listed.sort();
    if (seen.listed && listed == clients && seen.shareSources == 1 && seen.shareSinks == 1
        && seen.numberedShares == 0)
        return true;
    *why = QStringLiteral("the program holds %1; jack_lsp -p lists:\n%2")
               .arg(clients.join(QStringLiteral(", ")), seen.text);
    return false;
}

// Whether a program outside (jack_lsp -c, 10 s at most) sees the program's "Trevalon Share" pair
// linked both ways to the ports "sink" and "source" of the client `other`; the listing in `why`
// otherwise.
bool pairLinkedTo(const QString &other, QString *why)
{
    QProcess lsp;
    lsp.start(QStringLiteral("timeout"),
              {QStringLiteral("-k"), QStringLiteral("1"), QStringLiteral("10"),
               QStringLiteral("jack_lsp"), QStringLiteral("-c")});
    if (!lsp.waitForFinished(15000) || lsp.exitCode() != 0) {
        *why = QStringLiteral("jack_lsp -c did not answer");
        return false;
    }
    const QString text = QString::fromLocal8Bit(lsp.readAllStandardOutput());
    const QRegularExpression ours(QLatin1Char('^') + QRegularExpression::escape(program())
                                  + QStringLiteral("(-\\d+)?:") + share + QLatin1Char('$'));
    bool toSink = false;
    bool fromSource = false;
    QString port;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1Char(' ')) && !line.startsWith(QLatin1Char('\t'))) {
            port = line;
            continue;
        }
        if (!ours.match(port).hasMatch())
            continue;
        const QString linked = line.trimmed();
        toSink = toSink || linked == other + QStringLiteral(":sink");
        fromSource = fromSource || linked == other + QStringLiteral(":source");
    }
    if (toSink && fromSource)
        return true;
    *why = QStringLiteral("the pair is not linked both ways to %1; jack_lsp -c lists:\n%2")
               .arg(other, text);
    return false;
}

// The program's own "Trevalon Share" pair, as hosted mode opens it (an input on the program's
// client, the output on the second one), with another program reading and writing it.
struct SharePair
{
    ~SharePair()
    {
        if (in)
            in->cancelCallback();
    }

    bool open(QString *error)
    {
        MidiBackend &midi = MidiBackend::system();
        in = midi.createDeferredIn(QStringLiteral("share in"), error);
        out = midi.createDeferredOut(QStringLiteral("share out"), error);
        if (!in || !out)
            return false;
        in->setCallback(&MidiCapture::callback, &received);
        return in->openVirtualPort(share, error) && out->openVirtualPort(share, error);
    }

    // The other program leaves the server while it runs, as a whole (its client closes here: one
    // left on a server that is killed would be freed by libjack under the next open).
    void leaveOther() { other.reset(); }

    // Another program connects to the pair (again, once the pair is there under its name).
    bool connectOther(QString *error, const QString &name = QStringLiteral("share-user"))
    {
        leaveOther();
        received.clear();
        other = std::make_unique<OtherProgram>(name);
        const QRegularExpression ours(QLatin1Char('^') + QRegularExpression::escape(program())
                                      + QStringLiteral("(-\\d+)?:") + share + QLatin1Char('$'));
        int source = -1;
        int sink = -1;
        if (!QTest::qWaitFor(
                [&] {
            return (source = OtherProgram::onlyMatch(other->sources(), ours)) >= 0
                   && (sink = OtherProgram::onlyMatch(other->sinks(), ours)) >= 0;
                },
                5000)) {
            *error = QStringLiteral("another program does not see the pair once: %1")
                         .arg((other->sources() + other->sinks()).join(QStringLiteral(", ")));
            return false;
        }
        other->listenTo(source);
        other->writeTo(sink);
        return true;
    }

    // A message each way arrives. The server may lose a period's MIDI on a busy machine (jackd
    // skips a client's cycle, PipeWire drops an event without a word): a message not yet arrived
    // after a second is sent again, and said so, within the 5 s.
    bool carries(int n, QString *error)
    {
        const QByteArray toProgram = QByteArray::fromHex("b10a") + char(n & 0x7F);
        const QByteArray fromProgram = QByteArray::fromHex("b20b") + char(n & 0x7F);
        const auto arrivedIn = [&] { return received.messages().contains(toProgram); };
        const auto arrivedOut = [&] { return other->messages().contains(fromProgram); };
        const QDeadlineTimer deadline(5000);
        for (bool again = false;; again = true) {
            const bool toSend = !arrivedIn();
            const bool fromSend = !arrivedOut();
            if (toSend)
                other->send(toProgram);
            if (fromSend
                && !out->sendMessage(reinterpret_cast<const unsigned char *>(fromProgram.constData()),
                                     3, error))
                return false;
            if (again)
                qInfo("message %d sent again%s%s: it had not arrived a second after it was sent", n,
                      toSend ? " to the program" : "", fromSend ? " from the program" : "");
            if (QTest::qWaitFor([&] { return arrivedIn() && arrivedOut(); },
                                std::min<qint64>(1000, deadline.remainingTime())))
                return true;
            if (deadline.hasExpired())
                break;
        }
        const bool in = arrivedIn();
        const bool out = arrivedOut();
        *error = QStringLiteral("the pair did not carry message %1 both ways (%2 reached the "
                                "program, %3 reached the other program)")
                     .arg(n)
                     .arg(in ? QStringLiteral("it") : QStringLiteral("none"),
                          out ? QStringLiteral("it") : QStringLiteral("none"));
        return false;
    }

    std::unique_ptr<MidiInPort> in;
    std::unique_ptr<MidiOutPort> out;
    MidiCapture received;
    std::unique_ptr<OtherProgram> other;
};

// Waits until `done` holds, asking the port list for its ports meanwhile (which is when it tries
// to reach a server again); false when `ms` pass first.
bool waitFor(const MidiBackend::PortListers &listers, const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        listers.in->portCount();
        QTest::qWait(50);
    }
    return true;
}

// Starts a private server and lets the program reach it, listing through `listers` as the port
// list does; false, with the reason in `why`, when it cannot.
bool reachNewServer(JackServer &server, MidiBackend::PortListers *listers, QString *why)
{
    std::string started;
    if (!server.start(TREVALON_PRIVATE_JACK_KEY, &started)) {
        *why = QString::fromStdString(started);
        return false;
    }
    JackMidi::startAfresh();
    *listers = MidiBackend::system().createListers(QString(), QString(), why);
    if (!listers->in || !listers->out)
        return false;
    if (!waitFor(*listers, [] { return JackMidi::serverReachable(); }, 10000)) {
        *why = QStringLiteral("the program did not reach the new server within 10 s");
        return false;
    }
    return true;
}

// A private server the program reaches, with the share pair open on it, connected to the test's
// client and carrying a first message; false, with the reason in `error`, when any step fails.
bool reachWithCarryingPair(JackServer &server, MidiBackend::PortListers *listers, SharePair *pair,
                           QString *error)
{
    return reachNewServer(server, listers, error) && pair->open(error) && pair->connectOther(error)
           && pair->carries(1, error);
}

// Has the port list try to reach the server once more, on the test's clock, and waits until the
// try has ended (10 s at most); whether the program reached the server.
bool triedOnceMore(ManualClock &clock, const MidiBackend::PortListers &listers, QString *why)
{
    clock.advance(MidiConstants::listingRetryIntervalMs);
    listers.in->portCount();
    if (!QTest::qWaitFor([] { return JackMidi::triesRunning() == 0; }, 10000)) {
        *why = QStringLiteral("a try to reach the server did not end within 10 s");
        return false;
    }
    return JackMidi::serverReachable();
}

// Another program whose ports come and go (tools/jackchurn --ports): `ports` MIDI ports on one
// client, registered and unregistered again and again, with no pause or living `lifeMs` each, for
// `seconds`.
struct PortChurn
{
    bool start(int ports, int lifeMs, int seconds, QString *why)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(TREVALON_JACKCHURN),
                      {QStringLiteral("--ports"), QString::number(ports),
                       QStringLiteral("--port-life"), QString::number(lifeMs),
                       QStringLiteral("--seconds"), QString::number(seconds),
                       QStringLiteral("--name"), QStringLiteral("port churn")});
        if (!process.waitForStarted(5000)) {
            *why = QStringLiteral("trevalon-jackchurn did not start");
            return false;
        }
        if (QTest::qWaitFor(
                [this] {
            said += process.readAll();
            return said.contains("jackchurn: running");
                },
                10000))
            return true;
        *why = QStringLiteral("trevalon-jackchurn did not run within 10 s: ")
               + QString::fromLocal8Bit(said);
        return false;
    }
    bool running() const { return process.state() != QProcess::NotRunning; }
    // Waits for its end (it ends by itself); whether it ended well, its output in `why` otherwise.
    bool finish(QString *why)
    {
        const bool ended = !running() || process.waitForFinished(10000);
        said += process.readAll();
        if (ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return true;
        *why =
            QStringLiteral("trevalon-jackchurn did not end well: ") + QString::fromLocal8Bit(said);
        return false;
    }
    // Its last line: how many ports came and went.
    QByteArray summary() const { return said.trimmed().split('\n').last(); }

    QProcess process;
    QByteArray said;
};

// The index by which a port opens the port `name` (-1 when it is not listed).
template<typename Port>
int indexOf(Port &port, const QString &name)
{
    const unsigned count = port.portCount();
    for (unsigned i = 0; i < count; ++i) {
        if (port.portName(i).startsWith(name + QLatin1Char(' ')))
            return int(i);
    }
    return -1;
}

} // namespace

class tst_JackServerLoss : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void portsLetGoOfClientsOfAServerThatWentAway();
    void aKilledServerIsNoticedAndReachedAgain();
    void aServerThatStallsIsTheSameServer();
    void aServerThatEndsDuringACheckIsNoticed();
    void aStrayNoticeLeavesTheSessionAsItWas();
    void noticesThatKeepComingHoldNoOpenUp();
    void aClientTakenOffTheGraphIsNoticed_data();
    void aClientTakenOffTheGraphIsNoticed();
    void aNeighbourWhosePortsComeAndGoLeavesTheSession_data();
    void aNeighbourWhosePortsComeAndGoLeavesTheSession();
    void hostedSpellsBesideANeighbourWhosePortsComeAndGo();
    void aServerHeldStillDuringACheckKeepsTheSession();
    void aClientOfALostSessionLeavesOnceItsThreadHas();
    void aTryRefusedHalfwayLeavesNoClientBehind();
};

void tst_JackServerLoss::initTestCase()
{
    JackMidi::setLossCheckHookForTests(&onLossCheck);
}

void tst_JackServerLoss::portsLetGoOfClientsOfAServerThatWentAway()
{
    JackServer server;
    MidiBackend::PortListers listers;
    QString error;
    QVERIFY2(reachNewServer(server, &listers, &error), qPrintable(error));
    MidiBackend &midi = MidiBackend::system();
    std::string why;

    // Another program's port, and the program's own ports: a virtual input and an output to it.
    std::unique_ptr<MidiInPort> in = midi.createDeferredIn(QStringLiteral("loss in"), &error);
    QVERIFY(in);
    QVERIFY2(in->openVirtualPort(QStringLiteral("Loss"), &error), qPrintable(error));
    std::unique_ptr<MidiOutPort> out = midi.createDeferredOut(QStringLiteral("loss out"), &error);
    QVERIFY(out);
    {
        TestPort peer;
        QString why2;
        QVERIFY2(peer.open(QStringLiteral("loss-peer"), true, false, &why2), qPrintable(why2));
        // PipeWire tells its clients of another client's new port a moment later.
        int index = -1;
        QTRY_VERIFY_WITH_TIMEOUT((index = indexOf(*out, QStringLiteral("loss-peer"))) >= 0, 5000);
        QVERIFY2(out->openPort(unsigned(index), &error), qPrintable(error));
        const unsigned char note[] = {0x90, 60, 100};
        QVERIFY2(out->sendMessage(note, sizeof note, &error), qPrintable(error));
        QTRY_COMPARE_WITH_TIMEOUT(peer.capture.stream(), QByteArray::fromHex("903c64"), 5000);

        // A port closes as the server stops: its disconnection and rename wait on the MIDI
        // layer's own thread while the server goes, and are never made on the lost clients.
        std::unique_ptr<MidiInPort> closing = midi.createDeferredIn(QStringLiteral("closing in"), &error);
        QVERIFY(closing);
        QVERIFY2(closing->openVirtualPort(QStringLiteral("Closing"), &error), qPrintable(error));
        QVERIFY(closing->closePort(&error));

        const unsigned losses = JackMidi::serverLosses();
        server.stop();
        QVERIFY(waitFor(
            listers, [losses] { return JackMidi::serverLosses() != losses; }, 10000));
        // Another client of the process tries the server in vain, and libjack frees the others.
        // (The program itself opens clients only on the MIDI layer's own thread, never while it
        // is inside a call: the port that closed above has been handled first.)
        QVERIFY(JackMidi::finish(5000));
        try {
            RtMidiIn late(RtMidi::UNIX_JACK, "loss late");
            late.getPortCount();
        } catch (const RtMidiError &) {
        }

        // The ports let go, without a call into the freed clients.
        QVERIFY(!out->isPortOpen());
        QVERIFY(!in->isPortOpen());
        QVERIFY(!out->sendMessage(note, sizeof note, &error));
        QCOMPARE(error, QStringLiteral("the JACK server went away"));
        QVERIFY(out->closePort(&error));
        QVERIFY(in->closePort(&error));
        // No port opens until the port list has reached a server again: the open says why.
        error.clear();
        QVERIFY(!out->openVirtualPort(QStringLiteral("Loss again"), &error));
        QVERIFY2(error.contains(QStringLiteral("JACK server")), qPrintable(error));
    }

    // With a server of the same name again, the port list reaches it at its next try, and the
    // ports open on the program's new clients and carry messages.
    QVERIFY2(server.start(TREVALON_PRIVATE_JACK_KEY, &why), why.c_str());
    QVERIFY(waitFor(
        listers, [] { return JackMidi::serverReachable(); }, 15000));
    MidiCapture capture;
    in->setCallback(&MidiCapture::callback, &capture);
    QVERIFY2(in->openVirtualPort(QStringLiteral("Loss again"), &error), qPrintable(error));
    TestPort writer;
    QVERIFY2(writer.writeTo(QStringLiteral("Loss again"), &error), qPrintable(error));
    QVERIFY(writer.send(QByteArray::fromHex("b00102")));
    QTRY_COMPARE_WITH_TIMEOUT(capture.stream(), QByteArray::fromHex("b00102"), 5000);

    TestPort peer;
    QVERIFY2(peer.open(QStringLiteral("loss-peer-again"), true, false, &error), qPrintable(error));
    int index = -1;
    QTRY_VERIFY_WITH_TIMEOUT((index = indexOf(*out, QStringLiteral("loss-peer-again"))) >= 0, 5000);
    QVERIFY2(out->openPort(unsigned(index), &error), qPrintable(error));
    const unsigned char change[] = {0xC0, 7};
    QVERIFY2(out->sendMessage(change, sizeof change, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(peer.capture.stream(), QByteArray::fromHex("c007"), 5000);
    in->cancelCallback();
    out.reset();
    in.reset();
}

// A server killed outright (as `kill -9`, or a crash) says nothing to its clients; the program
// notices that it went away (PipeWire's libjack gives no notice jackd's would, and gives the same
// notice for lesser errors: see jacklibquirks.h), and once a server answers again it carries
// messages again. Both moments are printed: within 3 s each on an idle machine.
void tst_JackServerLoss::aKilledServerIsNoticedAndReachedAgain()
{
    JackServer server;
    MidiBackend::PortListers listers;
    QString error;
    QVERIFY2(reachNewServer(server, &listers, &error), qPrintable(error));
    MidiBackend &midi = MidiBackend::system();
    std::string why;
    std::unique_ptr<MidiInPort> in = midi.createDeferredIn(QStringLiteral("killed in"), &error);
    QVERIFY(in);
    MidiCapture capture;
    in->setCallback(&MidiCapture::callback, &capture);

    for (int round = 0; round < 2; ++round) {
        const QString name = QStringLiteral("Killed %1").arg(round);
        QVERIFY2(in->openVirtualPort(name, &error), qPrintable(error));
        {
            TestPort writer;
            QVERIFY2(writer.writeTo(name, &error), qPrintable(error));
            QVERIFY(writer.send(QByteArray::fromHex("b00100") + char(round)));
            QTRY_COMPARE_WITH_TIMEOUT(capture.stream(), QByteArray::fromHex("b00100") + char(round), 5000);
            capture.clear();

            const unsigned losses = JackMidi::serverLosses();
            QElapsedTimer noticed;
            noticed.start();
            server.killNow();
            QVERIFY(waitFor(listers, [losses] { return JackMidi::serverLosses() != losses; }, 10000));
            qInfo("round %d: the killed server was noticed after %lld ms", round, noticed.elapsed());
            QVERIFY(!in->isPortOpen());
            QVERIFY(in->closePort(&error));
        }
        QVERIFY2(server.start(TREVALON_PRIVATE_JACK_KEY, &why), why.c_str());
        QElapsedTimer reached;
        reached.start();
        QVERIFY(waitFor(listers, [] { return JackMidi::serverReachable(); }, 10000));
        qInfo("round %d: the server that answers again was reached after %lld ms", round, reached.elapsed());
        QVERIFY2(in->openVirtualPort(name, &error), qPrintable(error));
        TestPort writer;
        QVERIFY2(writer.writeTo(name, &error), qPrintable(error));
        QVERIFY(writer.send(QByteArray::fromHex("b00200") + char(round)));
        QTRY_COMPARE_WITH_TIMEOUT(capture.stream(), QByteArray::fromHex("b00200") + char(round), 5000);
        capture.clear();
        QVERIFY(in->closePort(&error));
    }
    in->cancelCallback();
}

// A server held still for longer than a lost one takes to be noticed (as a synchronous server is
// held by a client that does not end its period) is not taken for one that went away: afterwards
// the program holds the same clients, and its ports carry messages again.
void tst_JackServerLoss::aServerThatStallsIsTheSameServer()
{
    JackServer server;
    MidiBackend::PortListers listers;
    QString error;
    QVERIFY2(reachNewServer(server, &listers, &error), qPrintable(error));
    MidiBackend &midi = MidiBackend::system();
    std::unique_ptr<MidiInPort> in = midi.createDeferredIn(QStringLiteral("stalled in"), &error);
    QVERIFY(in);
    MidiCapture capture;
    in->setCallback(&MidiCapture::callback, &capture);
    QVERIFY2(in->openVirtualPort(QStringLiteral("Stalled"), &error), qPrintable(error));
    TestPort writer;
    QVERIFY2(writer.writeTo(QStringLiteral("Stalled"), &error), qPrintable(error));
    QVERIFY(writer.send(QByteArray::fromHex("b00301")));
    QTRY_COMPARE_WITH_TIMEOUT(capture.stream(), QByteArray::fromHex("b00301"), 5000);
    capture.clear();

    const unsigned losses = JackMidi::serverLosses();
    const QStringList clients = JackMidi::clientNames();
    server.pause();
    // Longer than a lost server takes to be noticed; the port list asks meanwhile, as it does.
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 5000) {
        listers.in->portCount();
        QTest::qWait(50);
    }
    const auto periods = [] {
        const QList<JackMidi::ProcessThread> threads = JackMidi::processThreads();
        return threads.isEmpty() ? 0u : threads.first().periods;
    };
    const unsigned heldAt = periods();
    server.resume();
    QVERIFY(waitFor(listers, [&] { return periods() > heldAt + 2; }, 5000));
    QCOMPARE(JackMidi::serverLosses(), losses);
    QCOMPARE(JackMidi::clientNames(), clients);
    QVERIFY(in->isPortOpen());
    QVERIFY(writer.send(QByteArray::fromHex("b00302")));
    QTRY_COMPARE_WITH_TIMEOUT(capture.stream(), QByteArray::fromHex("b00302"), 5000);
    in->cancelCallback();
}

// A server that ends while a check of an earlier notice runs (on PipeWire, where a notice may come
// at a lesser error and is checked first: the check found the server there, and is held at its
// end by a test hook while the server is killed, until every client of the program has told of
// the end): the notices that came meanwhile make another check, and the program learns that its
// server went away. On jackd, whose notice the program takes as it comes, the server is killed
// alone. The port list tries to reach a server on the test's clock: a try made while none answers
// fails, and the first try made once the server answers again reaches it (the program makes one
// at most a second after the last: within 3 s of the server's return), with its share pair under
// its name once.
void tst_JackServerLoss::aServerThatEndsDuringACheckIsNoticed()
{
    JackServer server;
    ManualClock clock;
    const Clock::Scope onClock(&clock);
    MidiBackend::PortListers listers;
    QString error;
    SharePair pair;
    QVERIFY2(reachWithCarryingPair(server, &listers, &pair, &error), qPrintable(error));
    pair.leaveOther();
    const int checksBefore = g_holdingAnswers.load() + g_goneAnswers.load();
    const unsigned losses = JackMidi::serverLosses();
    const unsigned clients = unsigned(JackMidi::clientNames().size());
    std::string why;
    {
        if (JackServer::onPipeWire()) {
            // However the test ends, a held check goes on.
            struct LetGo
            {
                ~LetGo()
                {
                    g_holdNextCheck.store(false);
                    g_checkLetGo.store(true);
                }
            } letGo;
            g_checkLetGo.store(false);
            g_holdNextCheck.store(true);
            JackMidi::noticeServerEndForTests();
            QVERIFY2(QTest::qWaitFor([] { return g_checkHeld.load(); }, 10000),
                     "no check of the notice began");
            QVERIFY2(g_heldCheckAnswer.load(), "the check did not find the server that runs");
            // The check is at its end, and the server ends: PipeWire's libjack tells each of the
            // program's clients, and every notice comes while the check is there.
            const unsigned notices = JackMidi::serverEndNoticesForTests();
            server.killNow();
            const bool noticed = QTest::qWaitFor(
                [notices, clients] {
                return JackMidi::serverEndNoticesForTests() - notices >= clients;
                },
                10000);
            const unsigned told = JackMidi::serverEndNoticesForTests() - notices;
            const bool lostMeanwhile = JackMidi::serverLosses() != losses;
            g_checkLetGo.store(true);
            QVERIFY2(noticed,
                     qPrintable(QStringLiteral("libjack gave %1 notices of the killed server to "
                                               "the program's %2 clients within 10 s")
                                    .arg(told)
                                    .arg(clients)));
            QVERIFY(!lostMeanwhile);
        } else {
            server.killNow();
        }
        QVERIFY2(waitFor(
                     listers, [losses] { return JackMidi::serverLosses() != losses; }, 10000),
                 "the killed server was not noticed");
        QVERIFY(!pair.in->isPortOpen());
        QVERIFY(!pair.out->isPortOpen());
    }
    if (!JackServer::onPipeWire())
        QCOMPARE(g_holdingAnswers.load() + g_goneAnswers.load(), checksBefore);

    error.clear();
    QVERIFY2(!triedOnceMore(clock, listers, &error) && error.isEmpty(),
             error.isEmpty() ? "a try reached a server that had been killed" : qPrintable(error));
    QVERIFY2(server.start(TREVALON_PRIVATE_JACK_KEY, &why), why.c_str());
    QElapsedTimer reached;
    reached.start();
    QVERIFY2(triedOnceMore(clock, listers, &error),
             error.isEmpty() ? "the first try after the server answered again did not reach it"
                             : qPrintable(error));
    qInfo("the first try after the server answered again reached it %lld ms after it answered",
          reached.elapsed());
    // The pair is there again under its name, and the program's clients are there once each.
    QTRY_VERIFY2_WITH_TIMEOUT(listedOnceEach(listers, &error), qPrintable(error), 5000);
    QVERIFY2(pair.connectOther(&error), qPrintable(error));
    QVERIFY2(pair.carries(2, &error), qPrintable(error));
}

// A notice of the server's end that comes while the server runs on (PipeWire's libjack gives one at
// a lesser error on the client's connection; here two at once, while another program holds a
// client of the program's very name, as a second copy of the editor does as it starts): the check
// finds both of the program's clients by their uuids, and the session goes on as it was: the same
// clients, the ports open and carrying, nothing told. Afterwards a program outside lists the
// program's clients once each. (PipeWire's libjack numbers a name that two clients bear in the
// view of each client that looks, "<name>-<node id>" for the one the server made later: the
// program's client, which takes only a name no other client bears as it opens, keeps its name in a
// fresh client's view, and the namesake is the one numbered.)
void tst_JackServerLoss::aStrayNoticeLeavesTheSessionAsItWas()
{
    if (!JackServer::onPipeWire())
        QSKIP(
            "jackd's libjack tells of its server's end only at the end, and the program takes the notice as it comes");
    JackServer server;
    MidiBackend::PortListers listers;
    QString error;
    SharePair pair;
    QVERIFY2(reachWithCarryingPair(server, &listers, &pair, &error), qPrintable(error));
    const QStringList clients = JackMidi::clientNames();
    QCOMPARE(clients, (QStringList{program(), program() + QStringLiteral("-01")}));
    const unsigned losses = JackMidi::serverLosses();

    // Another program's client of the program's name.
    QProcess namesake;
    namesake.setProcessChannelMode(QProcess::ForwardedChannels);
    namesake.start(QStringLiteral("jack_metro"),
                   {QStringLiteral("-n"), program(), QStringLiteral("-b"), QStringLiteral("60")});
    QVERIFY2(namesake.waitForStarted(5000), "jack_metro (Debian package jackd2) did not start");
    QTRY_VERIFY_WITH_TIMEOUT(seenFromOutside().text.contains(QStringLiteral("_bpm")), 10000);

    const int holding = g_holdingAnswers.load();
    const int gone = g_goneAnswers.load();
    JackMidi::noticeServerEndForTests();
    JackMidi::noticeServerEndForTests();
    QVERIFY2(QTest::qWaitFor([holding] { return g_holdingAnswers.load() > holding; }, 10000)
                 || g_goneAnswers.load() > gone,
             "no check of the notices ended");
    // The MIDI layer's own thread has nothing more to do: every check has ended.
    QVERIFY(JackMidi::finish(10000));
    QCOMPARE(g_goneAnswers.load(), gone);
    QCOMPARE(JackMidi::serverLosses(), losses);
    QCOMPARE(JackMidi::clientNames(), clients);
    QVERIFY(pair.in->isPortOpen());
    QVERIFY(pair.out->isPortOpen());
    QVERIFY2(pair.carries(2, &error), qPrintable(error));

    namesake.terminate();
    if (!namesake.waitForFinished(5000)) {
        namesake.kill();
        namesake.waitForFinished(5000);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(listedOnceEach(listers, &error), qPrintable(error), 5000);
}

// Notices of the server's end that keep coming while the server runs on (on PipeWire's libjack a
// notice may come at a lesser error; here each check is given another as it has its answer): the
// MIDI layer's own thread opens a port between the checks, which go on meanwhile, and once the
// notices stop the checks end, with nothing lost.
void tst_JackServerLoss::noticesThatKeepComingHoldNoOpenUp()
{
    if (!JackServer::onPipeWire())
        QSKIP(
            "jackd's libjack tells of its server's end only at the end, and the program takes the notice as it comes");
    JackServer server;
    MidiBackend::PortListers listers;
    QString error;
    SharePair pair;
    QVERIFY2(reachWithCarryingPair(server, &listers, &pair, &error), qPrintable(error));
    const unsigned losses = JackMidi::serverLosses();
    const int gone = g_goneAnswers.load();

    // However the test ends, the notices stop.
    struct StopNotices
    {
        ~StopNotices() { g_noticeEachCheck.store(false); }
    } stopNotices;
    const int before = g_holdingAnswers.load();
    g_noticeEachCheck.store(true);
    JackMidi::noticeServerEndForTests();
    QVERIFY2(QTest::qWaitFor([before] { return g_holdingAnswers.load() >= before + 2; }, 10000),
             "the checks did not go on while notices came");
    std::unique_ptr<MidiInPort> in =
        MidiBackend::system().createDeferredIn(QStringLiteral("between in"), &error);
    QVERIFY(in);
    QVERIFY2(in->openVirtualPort(QStringLiteral("Between checks"), &error), qPrintable(error));
    const QRegularExpression opened(QLatin1Char('^') + QRegularExpression::escape(program())
                                    + QStringLiteral(":Between checks$"));
    QVERIFY2(QTest::qWaitFor(
                 [&] { return OtherProgram::onlyMatch(pair.other->sinks(), opened) >= 0; }, 10000),
             "the port did not open within 10 s while the notices kept coming");
    const int whileOpen = g_holdingAnswers.load();
    QVERIFY2(QTest::qWaitFor([whileOpen] { return g_holdingAnswers.load() > whileOpen; }, 10000),
             "the checks stopped while notices kept coming");
    g_noticeEachCheck.store(false);
    QVERIFY2(JackMidi::finish(10000), "the checks did not end once the notices stopped");
    QCOMPARE(g_goneAnswers.load(), gone);
    QCOMPARE(JackMidi::serverLosses(), losses);
    QVERIFY(in->isPortOpen());
    QVERIFY2(pair.carries(2, &error), qPrintable(error));
    QVERIFY(in->closePort(&error));
}

namespace {
// The PipeWire nodes, by their names (pw-dump, 10 s at most; none when it does not answer), with
// their ids.
QList<QPair<QString, int>> pipeWireNodes()
{
    QList<QPair<QString, int>> nodes;
    QProcess dump;
    dump.start(QStringLiteral("timeout"), {QStringLiteral("-k"), QStringLiteral("1"),
                                           QStringLiteral("10"), QStringLiteral("pw-dump")});
    if (!dump.waitForFinished(15000))
        return nodes;
    const QJsonArray objects = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
    for (const QJsonValue &object : objects) {
        const QJsonObject node = object.toObject();
        if (node.value(QStringLiteral("type")).toString()
            != QStringLiteral("PipeWire:Interface:Node"))
            continue;
        nodes.append({node.value(QStringLiteral("info"))
                          .toObject()
                          .value(QStringLiteral("props"))
                          .toObject()
                          .value(QStringLiteral("node.name"))
                          .toString(),
                      node.value(QStringLiteral("id")).toInt(-1)});
    }
    return nodes;
}

// The PipeWire node of the JACK client `client`; -1 when there is none.
int pipeWireNode(const QString &client)
{
    for (const auto &[name, id] : pipeWireNodes()) {
        if (name == client)
            return id;
    }
    return -1;
}

// The names of the PipeWire nodes that bear the program's name, numbered or not, sorted.
QStringList programNodes()
{
    const QRegularExpression ours(QLatin1Char('^') + QRegularExpression::escape(program())
                                  + QStringLiteral("(-\\d+)?$"));
    QStringList names;
    for (const auto &[name, id] : pipeWireNodes()) {
        if (ours.match(name).hasMatch())
            names.append(name);
    }
    names.sort();
    return names;
}

// "<program>", "<program>-01", ...: the names JACK gives clients of one name, in order.
QString programClient(int n)
{
    return n == 0 ? program() : program() + QStringLiteral("-%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Another program's JACK clients, each under a name of its own, closed as it goes.
struct HeldNames
{
    ~HeldNames() { closeAll(); }
    bool hold(const QString &name, QString *why)
    {
        jack_status_t status = jack_status_t(0);
        jack_client_t *client =
            jack_client_open(name.toUtf8().constData(),
                             jack_options_t(JackNoStartServer | JackUseExactName), &status);
        if (!client) {
            *why = QStringLiteral("no client named %1 opened (status 0x%2)")
                       .arg(name)
                       .arg(unsigned(status), 0, 16);
            return false;
        }
        clients.push_back(client);
        return true;
    }
    void closeAll()
    {
        for (jack_client_t *client : clients)
            jack_client_close(client);
        clients.clear();
    }
    std::vector<jack_client_t *> clients;
};
} // namespace

// One of the program's clients taken off the graph while the server runs on (a user removes its
// node in a patchbay; PipeWire tells that client through its notice of the server's end), the
// pair's or the first one: the check asks for both of the program's clients, finds one gone, and
// gives the session up, saying which client was taken (not that the server went away); its other
// client leaves the server (on PipeWire a client may close while the program runs), the program
// reaches the server anew, and a program outside lists its clients and its share pair once each,
// and the pair carries messages.
void tst_JackServerLoss::aClientTakenOffTheGraphIsNoticed_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("the pair's client") << QStringLiteral("-01");
    QTest::newRow("the first client") << QString();
}

void tst_JackServerLoss::aClientTakenOffTheGraphIsNoticed()
{
    if (!JackServer::onPipeWire())
        QSKIP("PipeWire's graph lets a client's node be removed from outside");
    QFETCH(QString, suffix);
    JackServer server;
    MidiBackend::PortListers listers;
    QString error;
    SharePair pair;
    QVERIFY2(reachWithCarryingPair(server, &listers, &pair, &error), qPrintable(error));
    const unsigned losses = JackMidi::serverLosses();
    const QString removed = program() + suffix;
    const int node = pipeWireNode(removed);
    QVERIFY2(node >= 0,
             "pw-dump (Debian package pipewire-bin) lists no node of the program's client");
    QCOMPARE(QProcess::execute(QStringLiteral("timeout"),
                               {QStringLiteral("-k"), QStringLiteral("1"), QStringLiteral("10"),
                                QStringLiteral("pw-cli"), QStringLiteral("destroy"),
                                QString::number(node)}),
             0);
    QVERIFY2(waitFor(
                 listers, [losses] { return JackMidi::serverLosses() != losses; }, 10000),
             "the client taken off the graph was not noticed");
    // The pair's ports are of the session given up: they say what happened to it.
    const unsigned char note[] = {0x90, 60, 100};
    error.clear();
    QVERIFY(!pair.out->sendMessage(note, sizeof note, &error));
    QCOMPARE(error, QStringLiteral("the JACK server took the program's client \"%1\" off its graph")
                        .arg(removed));
    QVERIFY2(waitFor(
                 listers, [] { return JackMidi::serverReachable(); }, 5000),
             "the program did not reach the server again");
    QTRY_VERIFY2_WITH_TIMEOUT(listedOnceEach(listers, &error), qPrintable(error), 5000);
    QVERIFY2(pair.connectOther(&error), qPrintable(error));
    QVERIFY2(pair.carries(2, &error), qPrintable(error));
}

// Another program whose ports come and go faster than the server's clients bind them (one port or
// eight registered and unregistered with no pause, or eight living 20 ms each), while the program
// holds its share pair with another program linked to it: PipeWire gives the program's clients
// stray notices of the server's end, and refuses many of the fresh clients that check them
// (JackFailure|JackInitFailure, not JackServerFailed). The session stays: the same clients, no
// loss, the links the other program made before still there, and the pair carrying messages both
// ways (a session given up would have dropped them; the other program itself takes the stray
// notices for its server's end and stops, so a fresh one checks that the pair carries). The port
// list asks for its ports meanwhile, as its scan does.
void tst_JackServerLoss::aNeighbourWhosePortsComeAndGoLeavesTheSession_data()
{
    QTest::addColumn<int>("ports");
    QTest::addColumn<int>("lifeMs");
    QTest::addColumn<int>("seconds");
    // Whether the churn is fast enough to give notices (ports that live 20 ms are bound in time:
    // measured, none came).
    QTest::addColumn<bool>("notices");
    QTest::newRow("eight ports, no pause") << 8 << 0 << 10 << true;
    QTest::newRow("one port, no pause") << 1 << 0 << 5 << true;
    QTest::newRow("eight ports living 20 ms") << 8 << 20 << 5 << false;
}

void tst_JackServerLoss::aNeighbourWhosePortsComeAndGoLeavesTheSession()
{
    if (!JackServer::onPipeWire())
        QSKIP("jackd tells a client nothing of another client's ports coming and going: no notice "
              "to check");
    QFETCH(int, ports);
    QFETCH(int, lifeMs);
    QFETCH(int, seconds);
    QFETCH(bool, notices);
    JackServer server;
    MidiBackend::PortListers listers;
    QString error;
    SharePair pair;
    QVERIFY2(reachWithCarryingPair(server, &listers, &pair, &error), qPrintable(error));
    const unsigned losses = JackMidi::serverLosses();
    const QStringList clients = JackMidi::clientNames();
    const unsigned noticesBefore = JackMidi::serverEndNoticesForTests();
    const unsigned refusedBefore = JackMidi::refusedLossLooksForTests();
    const int gone = g_goneAnswers.load();

    PortChurn churn;
    QVERIFY2(churn.start(ports, lifeMs, seconds, &error), qPrintable(error));
    // The churn's own time and then some: it ends by itself.
    QElapsedTimer churning;
    churning.start();
    unsigned firstLossAfterMs = 0;
    while (churn.running() && churning.elapsed() < (seconds + 30) * 1000) {
        listers.in->portCount();
        if (!firstLossAfterMs && JackMidi::serverLosses() != losses)
            firstLossAfterMs = unsigned(churning.elapsed());
        QTest::qWait(50);
    }
    QVERIFY2(churn.finish(&error), qPrintable(error));
    // The checks of the notices have ended.
    QVERIFY2(JackMidi::finish(10000), "the checks of the notices did not end within 10 s");
    const unsigned given = JackMidi::serverEndNoticesForTests() - noticesBefore;
    const unsigned refused = JackMidi::refusedLossLooksForTests() - refusedBefore;
    qInfo("%s; the program was given %u notices of the server's end, and %u of its looks for its "
          "clients were refused",
          churn.summary().constData(), given, refused);
    QVERIFY2(
        JackMidi::serverLosses() == losses,
        qPrintable(
            QStringLiteral("the session was given up %1 ms into the churn").arg(firstLossAfterMs)));
    QCOMPARE(g_goneAnswers.load(), gone);
    QCOMPARE(JackMidi::clientNames(), clients);
    QVERIFY(pair.in->isPortOpen());
    QVERIFY(pair.out->isPortOpen());
    // The links the other program made before the churn are there (it took the stray notices for
    // its server's end, as libjack tells them, and sends no more), and the pair carries messages
    // to and from another program.
    QVERIFY2(pairLinkedTo(QStringLiteral("share-user"), &error), qPrintable(error));
    QVERIFY2(pair.connectOther(&error, QStringLiteral("share-user-after")), qPrintable(error));
    QVERIFY2(pair.carries(2, &error), qPrintable(error));
    QTRY_VERIFY2_WITH_TIMEOUT(listedOnceEach(listers, &error), qPrintable(error), 5000);
    if (notices && given == 0)
        QSKIP("the churn gave the program no notice of the server's end: nothing was checked");
}

// Hosted spells one after the other (the share pair closed and opened again four times a second)
// while another program's eight ports come and go with no pause: on PipeWire the pair is
// unregistered at each close and registered at each open, and the server refuses some of those
// calls although it makes them (a refused registration leaves the port, a refused unregistration
// has freed it). No spell uses a port the server freed, none leaves a second "Trevalon Share" (or
// a "Trevalon Share 2") behind, an open that the server refuses says so, the session stays, and
// once the churn has ended a last spell opens the pair once under its name, carrying messages. (The
// port list does not list meanwhile: PipeWire's own jack_get_ports can crash on a client whose
// ports came and went during such a churn, see jacklibquirks.h.) After calls it refused, PipeWire's
// library may lose track of a port its server keeps for the program's client, and nothing the
// program can call takes that port off: where the last listing shows more than the pair and the
// server refused some of the program's port calls, the test ends as a skip that says so.
void tst_JackServerLoss::hostedSpellsBesideANeighbourWhosePortsComeAndGo()
{
    if (!JackServer::onPipeWire())
        QSKIP("jackd refuses no call for another client's ports coming and going, and the pair is "
              "renamed there, not unregistered");
    JackServer server;
    MidiBackend::PortListers listers;
    QString error;
    SharePair pair;
    QVERIFY2(reachWithCarryingPair(server, &listers, &pair, &error), qPrintable(error));
    pair.leaveOther();
    const unsigned losses = JackMidi::serverLosses();
    const QStringList clients = JackMidi::clientNames();
    const unsigned noticesBefore = JackMidi::serverEndNoticesForTests();
    const unsigned portCallsRefusedBefore = JackMidi::refusedPortCallsForTests();

    PortChurn churn;
    QVERIFY2(churn.start(8, 0, 5, &error), qPrintable(error));
    int spells = 0;
    int refusedOpens = 0;
    QString refusal;
    QElapsedTimer churning;
    churning.start();
    while (churn.running() && churning.elapsed() < 35000) {
        QVERIFY(pair.in->closePort(&error));
        QVERIFY(pair.out->closePort(&error));
        QString why;
        const bool opened =
            pair.in->openVirtualPort(share, &why) && pair.out->openVirtualPort(share, &why);
        if (!opened) {
            ++refusedOpens;
            QVERIFY2(!why.isEmpty(), "an open failed without saying why");
            refusal = why;
        }
        ++spells;
        QTest::qWait(250);
    }
    QVERIFY2(churn.finish(&error), qPrintable(error));
    QVERIFY2(JackMidi::finish(10000), "the MIDI layer's calls did not end within 10 s");
    qInfo("%s; %d spells, %d opens refused%s%s; the program was given %u notices of the server's "
          "end",
          churn.summary().constData(), spells, refusedOpens,
          refusal.isEmpty() ? "" : ", the last: ", qPrintable(refusal),
          JackMidi::serverEndNoticesForTests() - noticesBefore);
    QCOMPARE(JackMidi::serverLosses(), losses);
    QCOMPARE(JackMidi::clientNames(), clients);

    QVERIFY(pair.in->closePort(&error));
    QVERIFY(pair.out->closePort(&error));
    QVERIFY2(pair.in->openVirtualPort(share, &error), qPrintable(error));
    QVERIFY2(pair.out->openVirtualPort(share, &error), qPrintable(error));
    const bool listedOnce =
        waitFor(listers, [&] { return listedOnceEach(listers, &error); }, 5000);
    const unsigned portCallsRefused = JackMidi::refusedPortCallsForTests() - portCallsRefusedBefore;
    if (!listedOnce && portCallsRefused > 0)
        QSKIP(qPrintable(
            QStringLiteral("the server refused %1 of the program's port calls during the "
                           "spells, and PipeWire's library lost track of a port it "
                           "keeps for the program's client, which no call can take "
                           "off (%2)")
                .arg(portCallsRefused)
                .arg(error)));
    QVERIFY2(listedOnce, qPrintable(error));
    QVERIFY2(pair.connectOther(&error, QStringLiteral("share-user-after")), qPrintable(error));
    QVERIFY2(pair.carries(2, &error), qPrintable(error));
}

// A server held still (SIGSTOP) while a check of a notice runs: the fresh client that looks for
// the program's clients waits for it, and once the server goes on (SIGCONT) the check finds both:
// the same clients, nothing lost, the pair carrying.
void tst_JackServerLoss::aServerHeldStillDuringACheckKeepsTheSession()
{
    if (!JackServer::onPipeWire())
        QSKIP("jackd's libjack tells of its server's end only at the end: nothing is checked");
    JackServer server;
    MidiBackend::PortListers listers;
    QString error;
    SharePair pair;
    QVERIFY2(reachWithCarryingPair(server, &listers, &pair, &error), qPrintable(error));
    const unsigned losses = JackMidi::serverLosses();
    const QStringList clients = JackMidi::clientNames();
    const int holding = g_holdingAnswers.load();
    const int gone = g_goneAnswers.load();

    server.pause();
    JackMidi::noticeServerEndForTests();
    // Held still for a while, as the port list asks meanwhile: no check can have its answer.
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 2000) {
        listers.in->portCount();
        QTest::qWait(50);
    }
    const bool answeredWhileHeld =
        g_holdingAnswers.load() != holding || g_goneAnswers.load() != gone;
    server.resume();
    QVERIFY2(!answeredWhileHeld, "a check had its answer while the server was held still");
    QVERIFY2(QTest::qWaitFor([holding] { return g_holdingAnswers.load() > holding; }, 10000),
             "the check did not find the server's clients once it went on");
    QVERIFY(JackMidi::finish(10000));
    QCOMPARE(g_goneAnswers.load(), gone);
    QCOMPARE(JackMidi::serverLosses(), losses);
    QCOMPARE(JackMidi::clientNames(), clients);
    QVERIFY2(pair.carries(2, &error), qPrintable(error));
}

// A session given up while a thread of the program is inside one of its clients for longer than
// the MIDI layer waits for it (a process thread held in its period by a test hook, as a stalled
// graph holds it; PipeWire's graph has the other client taken off by `pw-cli destroy`): the client
// the server still lists does not leave while the thread is inside, and leaves once it has come
// out (the leave is tried again each second), rather than staying on the server for good. The
// program reaches the server anew meanwhile.
void tst_JackServerLoss::aClientOfALostSessionLeavesOnceItsThreadHas()
{
    if (!JackServer::onPipeWire())
        QSKIP("jackd's libjack frees the clients of a lost session itself: none is closed");
    JackServer server;
    MidiBackend::PortListers listers;
    QString error;
    SharePair pair;
    QVERIFY2(reachWithCarryingPair(server, &listers, &pair, &error), qPrintable(error));
    pair.leaveOther();
    const unsigned losses = JackMidi::serverLosses();

    // However the test ends, the held period goes on.
    struct LetGo
    {
        ~LetGo()
        {
            HeldPeriod::holdNext.store(false);
            HeldPeriod::letGo.store(true);
            JackMidi::setProcessHookForTests(nullptr);
        }
    } letGoAtEnd;
    HeldPeriod::letGo.store(false);
    HeldPeriod::held.store(false);
    HeldPeriod::holdNext.store(true);
    JackMidi::setProcessHookForTests(&HeldPeriod::hold);
    QVERIFY2(QTest::qWaitFor([] { return HeldPeriod::held.load(); }, 5000),
             "no period of the program's took the pair's ports");
    QString heldClient;
    for (const JackMidi::ProcessThread &thread : JackMidi::processThreads()) {
        if (thread.inside)
            heldClient = thread.client;
    }
    QVERIFY2(!heldClient.isEmpty(), "no process thread of the program's is inside its period");
    const QString removed = heldClient == program() ? program() + QStringLiteral("-01") : program();
    const int node = pipeWireNode(removed);
    QVERIFY2(node >= 0,
             "pw-dump (Debian package pipewire-bin) lists no node of the program's client");
    QCOMPARE(QProcess::execute(QStringLiteral("timeout"),
                               {QStringLiteral("-k"), QStringLiteral("1"), QStringLiteral("10"),
                                QStringLiteral("pw-cli"), QStringLiteral("destroy"),
                                QString::number(node)}),
             0);
    QVERIFY2(QTest::qWaitFor([losses] { return JackMidi::serverLosses() != losses; }, 10000),
             "the client taken off the graph was not noticed");
    // The leave waited for the held thread in vain, and is to be tried again.
    QVERIFY2(QTest::qWaitFor([] { return JackMidi::leavesWaitingForTests() > 0; }, 10000),
             "no leave of the held client waits to be tried again");
    QVERIFY(HeldPeriod::held.load());
    QVERIFY2(programNodes().contains(heldClient),
             "the client left the server while a thread of the program was inside it");

    HeldPeriod::letGo.store(true);
    QVERIFY(QTest::qWaitFor([] { return !HeldPeriod::held.load(); }, 5000));
    JackMidi::setProcessHookForTests(nullptr);
    QTRY_VERIFY2_WITH_TIMEOUT(!programNodes().contains(heldClient)
                                  || JackMidi::clientNames().contains(heldClient),
                              "the client of the session given up stayed on the server", 10000);
    QVERIFY2(waitFor(
                 listers, [] { return JackMidi::serverReachable(); }, 10000),
             "the program did not reach the server again");
    QTRY_VERIFY2_WITH_TIMEOUT(listedOnceEach(listers, &error), qPrintable(error), 5000);
}

// A try that opens the program's first client and is refused its second (every name the second
// could take is borne by another program's client: 31 of them, from "<program>" on, so that the
// first opens as "<program>-31" and the second finds no name left): the client that opened leaves
// the server (on PipeWire a client may close while the program runs), so that the server lists
// none of the program's; a notice of the server's end that the try was given is checked on a
// session the program never used, and tells of no loss. Once the names are free again, the next
// try reaches the server, and the program's two clients are there once each.
void tst_JackServerLoss::aTryRefusedHalfwayLeavesNoClientBehind()
{
    if (!JackServer::onPipeWire())
        QSKIP(
            "jackd numbers a taken name itself, and where one of its opens is refused libjack frees "
            "the process's other clients: the program closes none of them");
    JackServer server;
    std::string why;
    QVERIFY2(server.start(TREVALON_PRIVATE_JACK_KEY, &why), why.c_str());
    HeldNames held;
    QString error;
    for (int n = 0; n <= 30; ++n)
        QVERIFY2(held.hold(programClient(n), &error), qPrintable(error));
    QStringList heldNames;
    for (int n = 0; n <= 30; ++n)
        heldNames.append(programClient(n));
    heldNames.sort();
    QTRY_COMPARE_WITH_TIMEOUT(programNodes(), heldNames, 10000);

    ManualClock clock;
    const Clock::Scope onClock(&clock);
    JackMidi::startAfresh();
    const MidiBackend::PortListers listers =
        MidiBackend::system().createListers(QString(), QString(), &error);
    QVERIFY2(listers.in && listers.out, qPrintable(error));
    QVERIFY2(JackMidi::finish(30000), "the try did not end within 30 s");
    QVERIFY(!JackMidi::serverReachable());
    QVERIFY(JackMidi::clientNames().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(programNodes(), heldNames, 5000);

    const unsigned losses = JackMidi::serverLosses();
    JackMidi::noticeServerEndForTests();
    QVERIFY(JackMidi::finish(10000));
    QCOMPARE(JackMidi::serverLosses(), losses);

    held.closeAll();
    QTRY_VERIFY_WITH_TIMEOUT(programNodes().isEmpty(), 10000);
    QVERIFY2(triedOnceMore(clock, listers, &error),
             error.isEmpty() ? "the try after the names were free did not reach the server"
                             : qPrintable(error));
    QCOMPARE(JackMidi::clientNames(), (QStringList{programClient(0), programClient(1)}));
    QTRY_COMPARE_WITH_TIMEOUT(programNodes(), (QStringList{programClient(0), programClient(1)}),
                              5000);
}

QTEST_GUILESS_MAIN(tst_JackServerLoss)
#include "tst_jackserverloss.moc"
