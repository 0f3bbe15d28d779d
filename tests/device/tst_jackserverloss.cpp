// A JACK server that goes away while ports are open: once it has gone, libjack frees every client
// of the program when the next one fails to open, so the ports must let go of their clients
// without a call into them, and make new ones once a server answers again. On a private server
// of this test's own, which it stops and starts.
#include "bench/support/jackserver.h"
#include "device/jacklisting.h"
#include "device/midiport.h"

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

// The index by which an output client opens the port `name` ("" when it is not listed).
int indexOf(MidiOutPort &out, const QString &name)
{
    for (unsigned i = 0; i < out.portCount(); ++i) {
        if (out.portName(i).startsWith(name + QLatin1Char(' ')))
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
    const QByteArray self = QCoreApplication::applicationFilePath().toLocal8Bit();
    QVERIFY2(server.start(self.constData(), &why), why.c_str());
    JackListing::startAfresh();
    QString error;
    MidiBackend &midi = MidiBackend::system();
    const MidiBackend::PortListers listers =
        midi.createListers(QStringLiteral("loss list in"), QStringLiteral("loss list out"), &error);
    QVERIFY2(listers.in && listers.out, qPrintable(error));
    QVERIFY(waitFor(
        listers, [] { return JackListing::serverReachable(); }, 10000));

    std::unique_ptr<MidiInPort> in = midi.createIn(QStringLiteral("loss in"), &error);
    QVERIFY2(in && in->openVirtualPort(QStringLiteral("Loss"), &error), qPrintable(error));
    std::unique_ptr<MidiOutPort> out = midi.createDeferredOut(QStringLiteral("loss out"), &error);
    QVERIFY(out);
    const int index = indexOf(*out, QStringLiteral("Loss"));
    QVERIFY(index >= 0);
    QVERIFY2(out->openPort(unsigned(index), &error), qPrintable(error));

    const unsigned losses = JackListing::serverLosses();
    server.stop();
    QVERIFY(waitFor(
        listers, [losses] { return JackListing::serverLosses() != losses; }, 10000));
    // Another client of the program tries the server in vain, and libjack frees the others.
    try {
        RtMidiIn late(RtMidi::UNIX_JACK, "loss late");
        late.getPortCount();
    } catch (const RtMidiError &) {
    }

    const unsigned char note[] = {0x90, 60, 100};
    QVERIFY(!out->sendMessage(note, sizeof note, &error));
    QCOMPARE(error, QStringLiteral("no MIDI client"));
    QVERIFY(!out->isPortOpen());
    QVERIFY(out->closePort(&error));
    QVERIFY(in->closePort(&error));
    QVERIFY(!in->isPortOpen());
    out.reset();

    // With a server again, the input kept whole makes a new client and opens its port.
    QVERIFY2(server.start(self.constData(), &why), why.c_str());
    QVERIFY(waitFor(
        listers, [] { return JackListing::serverReachable(); }, 15000));
    QVERIFY2(in->openVirtualPort(QStringLiteral("Loss again"), &error), qPrintable(error));
    QVERIFY(in->isPortOpen());
    in.reset();
}

QTEST_GUILESS_MAIN(tst_JackServerLoss)
#include "tst_jackserverloss.moc"
