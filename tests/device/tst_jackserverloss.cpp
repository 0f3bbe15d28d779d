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
};

void tst_JackServerLoss::portsLetGoOfClientsOfAServerThatWentAway()
{
    JackServer server;
    std::string why;
    QVERIFY2(server.start(TREVALON_PRIVATE_JACK_KEY, &why), why.c_str());
    JackMidi::startAfresh();
    QString error;
    MidiBackend &midi = MidiBackend::system();
    const MidiBackend::PortListers listers = midi.createListers(QString(), QString(), &error);
    QVERIFY2(listers.in && listers.out, qPrintable(error));
    QVERIFY(waitFor(
        listers, [] { return JackMidi::serverReachable(); }, 10000));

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
        const int index = indexOf(*out, QStringLiteral("loss-peer"));
        QVERIFY(index >= 0);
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
    const int index = indexOf(*out, QStringLiteral("loss-peer-again"));
    QVERIFY(index >= 0);
    QVERIFY2(out->openPort(unsigned(index), &error), qPrintable(error));
    const unsigned char change[] = {0xC0, 7};
    QVERIFY2(out->sendMessage(change, sizeof change, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(peer.capture.stream(), QByteArray::fromHex("c007"), 5000);
    in->cancelCallback();
    out.reset();
    in.reset();
}

QTEST_GUILESS_MAIN(tst_JackServerLoss)
#include "tst_jackserverloss.moc"
