// jackd's own MIDI driver names its ports "system:midi_capture_N" and puts the device behind them
// in the ports' aliases; PipeWire's bridge gives each port the alias "<device>:<port>". On a real
// JACK server (the private one), another program's ports named and aliased as the driver, or the
// bridge in a form of its names the port list does not read, alias the controller's are found by
// the port list through their aliases (jack_port_get_aliases) and taken for the controller's;
// messages cross both ways through them, also where the alias is in the second of the port's two
// slots. A port's aliases are read once while it lives: the scan does not read them again (each
// read walks the server's ports).
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"

#include <QtTest>

class tst_JackAliases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controllerFoundByItsAliases_data();
    void controllerFoundByItsAliases();
    void aliasesReadOncePerPort();
};

void tst_JackAliases::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
}

void tst_JackAliases::controllerFoundByItsAliases_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QStringList>("names");   // source, sink
    QTest::addColumn<QStringList>("aliases"); // source's, sink's
    // Set before the aliases and taken off after them: those are then in the second slot.
    QTest::addColumn<QStringList>("unset");

    // Named as the driver names its ports (the server's own client "system" is taken already).
    QTest::newRow("jackd's driver")
        << "jackd-driver-stand-in" << QStringList{"midi_capture_1", "midi_playback_1"}
        << QStringList{"alsa_pcm:Trevalon/midi_capture_1", "alsa_pcm:Trevalon/midi_playback_1"}
        << QStringList();
    QTest::newRow("PipeWire's bridge")
        << "Midi-Bridge" << QStringList{"client 24 port 0 [out]", "client 24 port 0 [in]"}
        << QStringList{"Trevalon:Trevalon MIDI 1", "Trevalon:Trevalon MIDI 1"} << QStringList();
    QTest::newRow("jackd's driver, the alias in the second slot")
        << "jackd-driver-stand-in" << QStringList{"midi_capture_1", "midi_playback_1"}
        << QStringList{"alsa_pcm:Trevalon/midi_capture_1", "alsa_pcm:Trevalon/midi_playback_1"}
        << QStringList{"gone:capture", "gone:playback"};
}

void tst_JackAliases::controllerFoundByItsAliases()
{
    QFETCH(QString, client);
    QFETCH(QStringList, names);
    QFETCH(QStringList, aliases);
    QFETCH(QStringList, unset);
    const QString controller = QStringLiteral("Trevalon Control Surface");
    OtherProgram driver(client, names.at(0), names.at(1));
    if (!unset.isEmpty())
        QVERIFY(driver.setAliases(unset.at(0), unset.at(1)));
    QVERIFY(driver.setAliases(aliases.at(0), aliases.at(1)));
    if (!unset.isEmpty())
        QVERIFY(driver.unsetAliases(unset.at(0), unset.at(1)));
    ZEL_Ports ports;
    const auto found = [&] {
        ports.slotPollDevices();
        return ports.inputMap().contains(controller) && ports.outputMap().contains(controller);
    };
    QTRY_VERIFY_WITH_TIMEOUT(found(), 5000);

    MidiDeviceManager device(nullptr, 11, QStringLiteral("Trevalon"), &ports);
    QVERIFY(device.openInputPort(controller, ports.inputMap().value(controller)));
    QVERIFY(device.openOutputPort(controller, ports.outputMap().value(controller)));

    const QByteArray sysEx = QByteArray::fromHex("f07d010203f7");
    QTRY_VERIFY_WITH_TIMEOUT(device.isOutputLive(), 5000);
    device.slotSendSysExBA(sysEx);
    QTRY_COMPARE_WITH_TIMEOUT(driver.received(), sysEx, 5000);

    // The input's connection enters JACK's graph at a period of its own: the message is sent again
    // until it is heard.
    QSignalSpy controlChanges(&device, &MidiDeviceManager::signalRxMidi_controlChange);
    QDeadlineTimer deadline(5000);
    while (controlChanges.isEmpty() && !deadline.hasExpired()) {
        driver.send(QByteArray::fromHex("b2107f"));
        controlChanges.wait(100);
    }
    QVERIFY(!controlChanges.isEmpty());
    QCOMPARE(controlChanges.first().at(0).value<uchar>(), uchar(2));
}

// A bridge's port in a form the port list does not read takes its name from its alias, read at the
// port's first scan only: an alias changed later shows in a port list that starts afresh, not in
// the one that read it already.
void tst_JackAliases::aliasesReadOncePerPort()
{
    OtherProgram bridge(QStringLiteral("Midi-Bridge"), QStringLiteral("client 20 port 0 [out]"),
                        QStringLiteral("client 20 port 0 [in]"));
    QVERIFY(bridge.setAliases(QStringLiteral("Synth:Synth MIDI 1"),
                              QStringLiteral("Synth:Synth MIDI 1")));
    const QString synth = QStringLiteral("Synth MIDI 1");
    const QString keys = QStringLiteral("Keys MIDI 1");
    ZEL_Ports ports;
    const auto listed = [](ZEL_Ports &list, const QString &name) {
        list.slotPollDevices();
        return list.inputMap().contains(name) && list.outputMap().contains(name);
    };
    QTRY_VERIFY_WITH_TIMEOUT(listed(ports, synth), 5000);

    bridge.clearAliases();
    QVERIFY(
        bridge.setAliases(QStringLiteral("Keys:Keys MIDI 1"), QStringLiteral("Keys:Keys MIDI 1")));
    ZEL_Ports fresh;
    QTRY_VERIFY_WITH_TIMEOUT(listed(fresh, keys), 5000);
    for (int scan = 0; scan < 20; ++scan)
        QVERIFY(listed(ports, synth));
    QVERIFY(!ports.inputMap().contains(keys));
}

QTEST_MAIN(tst_JackAliases)
#include "tst_jackaliases.moc"
