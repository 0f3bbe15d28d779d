// A JACK server that goes away under open ports and comes back under the same name, on a private
// server of this test's own: once it has gone, libjack frees every client of the program when the
// next one fails to open, so the program's ports must let go of its clients without a call into
// them, and carry messages again once the port list has reached the new server.
#include "bench/support/jackserver.h"
#include "device/jackmidi.h"
#include "device/midiport.h"
#include "tests/support/midicapture.h"

#include <RtMidi.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QtTest>

#include <functional>

namespace {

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
    void portsLetGoOfClientsOfAServerThatWentAway();
    void aKilledServerIsNoticedAndReachedAgain();
    void aServerThatStallsIsTheSameServer();
};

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

QTEST_GUILESS_MAIN(tst_JackServerLoss)
#include "tst_jackserverloss.moc"
