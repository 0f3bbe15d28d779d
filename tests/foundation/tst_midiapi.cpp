/*
 * Tests the choice between ALSA and JACK, the port names derived from raw ones, and MIDI clients
 * that have no server to talk to. The choice is tested by handing the chooser a probe function, so
 * a table row decides whether ALSA works whatever the machine offers; a separate test passes the
 * real probe. Each _data function fills the table for the test of the same name, which Qt Test
 * runs once per row. The last test changes environment variables and leaves them changed; Qt Test
 * runs slots in declaration order, so the tests before it don't see them.
 */
#include "device/midi/midiapi.h"
#include "device/midi/midiport.h"

#include <QtTest>

namespace {
bool alsaWorks(QString *) { return true; }
// Keeps the contract that the real probe is held to below: a false result comes with a reason in
// the error text.
bool alsaBroken(QString *error)
{
    *error = QStringLiteral("error creating ALSA sequencer client object");
    return false;
}
} // namespace

class tst_MidiApi : public QObject
{
    Q_OBJECT

private slots:
    void choose_data();
    void choose();
    void realAlsaProbeFailsCleanly();
    void agreedName_data();
    void agreedName();
    void noServerMeansNoPorts();
};

void tst_MidiApi::choose_data()
{
    QTest::addColumn<QString>("forced");
    QTest::addColumn<bool>("alsaOk");
    QTest::addColumn<int>("expected");
    // Empty is a check too: choose() then requires that no message was given. Otherwise a part of
    // the message is enough.
    QTest::addColumn<QString>("messagePart");

    QTest::newRow("default, ALSA works") << QString() << true << int(MidiSystemApi::Alsa) << QString();
    // Without a forced value a failing probe switches to JACK, and the message says so.
    QTest::newRow("default, no sequencer") << QString() << false << int(MidiSystemApi::Jack) << "using JACK";
    QTest::newRow("forced jack") << "jack" << true << int(MidiSystemApi::Jack) << QString();
    // Spaces around the value and its case don't matter.
    QTest::newRow("forced JACK, any case") << " JACK " << true << int(MidiSystemApi::Jack) << QString();
    QTest::newRow("forced alsa, works") << "alsa" << true << int(MidiSystemApi::Alsa) << QString();
    // A forced ALSA stays chosen although the probe fails; only the message tells of the problem.
    QTest::newRow("forced alsa, no sequencer") << "alsa" << false << int(MidiSystemApi::Alsa)
                                               << "ALSA does not work here";
    // An unknown value is reported and then treated as if none were set: the probe decides, so
    // this row gets ALSA and the next one JACK.
    QTest::newRow("unknown value") << "winmm" << true << int(MidiSystemApi::Alsa)
                                   << "accepted values are \"alsa\" and \"jack\"";
    QTest::newRow("unknown value, no sequencer") << "coreaudio" << false << int(MidiSystemApi::Jack)
                                                 << "accepted values are \"alsa\" and \"jack\"";
}

void tst_MidiApi::choose()
{
    QFETCH(QString, forced);
    QFETCH(bool, alsaOk);
    QFETCH(int, expected);
    QFETCH(QString, messagePart);

    QString message;
    const MidiSystemApi api = MidiApiChooser::choose(forced, alsaOk ? &alsaWorks : &alsaBroken, &message);
    QCOMPARE(int(api), expected);
    if (messagePart.isEmpty())
        QVERIFY2(message.isEmpty(), qPrintable(message));
    else
        QVERIFY2(message.contains(messagePart), qPrintable(message));
}

// This machine has no ALSA sequencer: the real probe must report it, not throw.
void tst_MidiApi::realAlsaProbeFailsCleanly()
{
    QString error;
    // Either result passes, so the test also holds on a machine with a sequencer.
    const bool works = MidiApiChooser::probeAlsa(&error);
    if (!works)
        QVERIFY(!error.isEmpty());
    QString message;
    const MidiSystemApi api = MidiApiChooser::choose(QStringLiteral("alsa"), &MidiApiChooser::probeAlsa, &message);
    QCOMPARE(api, MidiSystemApi::Alsa);
    // The message is empty exactly when the probe succeeded, which relies on both probe runs
    // giving the same answer.
    QCOMPARE(message.isEmpty(), works);
}

void tst_MidiApi::agreedName_data()
{
    QTest::addColumn<int>("api");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<uint>("index");
    QTest::addColumn<QString>("agreed");

    // The agreed name is the port's part after the client's colon, then a space and the index:
    // "Trevalon" at index 0 gives "Trevalon 0".
    QTest::newRow("jack simulator") << int(MidiSystemApi::Jack) << "trevalon-sim-out-main:Trevalon" << 0u << "Trevalon 0";
    QTest::newRow("jack expander") << int(MidiSystemApi::Jack) << "sim:MIDIIN2 (Trevalon)" << 3u << "MIDIIN2 (Trevalon) 3";
    QTest::newRow("jack system port") << int(MidiSystemApi::Jack) << "system:midi_capture_1" << 12u << "midi_capture_1 12";
    // Other programs that use RtMidi name their ports after it: they are listed like any port.
    QTest::newRow("jack other RtMidi program") << int(MidiSystemApi::Jack) << "RtMidi Input Client:RtMidi Input" << 1u
                                               << "RtMidi Input 1";
    // An empty result marks a port of the program itself, known by its client name; the row above
    // has a similar port name but another client.
    QTest::newRow("jack own output") << int(MidiSystemApi::Jack) << "Trevalon Advanced Editor:RtMidi Output" << 2u << "";
    // ALSA's raw names end in the client and port number, here "14:0". That tail is dropped, and
    // its colon must not be taken for the one after the client name.
    QTest::newRow("alsa through") << int(MidiSystemApi::Alsa) << "Midi Through:Midi Through Port-0 14:0" << 0u << "Midi Through Port-0 0";
    // The controller's first port under its device's name, as the port list expects it.
    QTest::newRow("alsa controller") << int(MidiSystemApi::Alsa) << "Trevalon:Trevalon MIDI 1 24:0" << 1u << "Trevalon 1";
    QTest::newRow("alsa other RtMidi program") << int(MidiSystemApi::Alsa) << "RtMidi Output Client:RtMidi Output 129:0"
                                               << 4u << "RtMidi Output 4";
    QTest::newRow("no colon") << int(MidiSystemApi::Jack) << "Loose" << 5u << "Loose 5";
    // The program's own virtual pair is its own port; a loopback of another program is not.
    QTest::newRow("jack own virtual port") << int(MidiSystemApi::Jack) << "Trevalon Advanced Editor:Trevalon Share" << 6u << "";
    // JACK may add a number to a client name already in use, so "-01" still counts as the program
    // itself. The "-x" in the last row does not.
    QTest::newRow("jack own virtual, renamed client") << int(MidiSystemApi::Jack)
                                                      << "Trevalon Advanced Editor-01:Trevalon Share" << 7u << "";
    QTest::newRow("alsa own virtual port") << int(MidiSystemApi::Alsa)
                                           << "Trevalon Advanced Editor:Trevalon Share 130:0" << 2u << "";
    QTest::newRow("jack loopback") << int(MidiSystemApi::Jack) << "trevalon-share-loop-out:Trevalon Share" << 8u
                                   << "Trevalon Share 8";
    QTest::newRow("jack client only named alike") << int(MidiSystemApi::Jack)
                                                  << "Trevalon Advanced Editor-x:Trevalon Share" << 9u << "Trevalon Share 9";
}

void tst_MidiApi::agreedName()
{
    QFETCH(int, api);
    QFETCH(QString, raw);
    QFETCH(uint, index);
    QFETCH(QString, agreed);
    QCOMPARE(MidiPortNames::agreedName(MidiSystemApi(api), raw, index), agreed);
}

// Without a JACK server the clients still come up, see no ports and refuse to open any.
void tst_MidiApi::noServerMeansNoPorts()
{
    qputenv("TREVALON_MIDI_API", "jack");
    // Names a server that does not run and forbids starting one; otherwise a JACK server on this
    // machine could supply ports and break the zero counts.
    qputenv("JACK_DEFAULT_SERVER", "trevalon-no-such-server");
    qputenv("JACK_NO_START_SERVER", "1");
    QString error;
    auto in = MidiBackend::system().createIn(QStringLiteral("probe in"), &error);
    auto out = MidiBackend::system().createOut(QStringLiteral("probe out"), &error);
    QVERIFY(in);
    QVERIFY(out);
    QCOMPARE(in->portCount(), 0u);
    QCOMPARE(out->portCount(), 0u);
    QVERIFY(in->portName(0).isEmpty());
    QVERIFY(!out->openPort(0, &error));
    QVERIFY(!error.isEmpty());
    // Cleared so that the next check sees the text of openVirtualPort, not the one left by
    // openPort.
    error.clear();
    QVERIFY(!in->openVirtualPort(QStringLiteral("nowhere"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!out->sendMessage(nullptr, 0, &error));
}

QTEST_GUILESS_MAIN(tst_MidiApi)
#include "tst_midiapi.moc"
