// jackd's own MIDI driver names its ports "system:midi_capture_N" and puts the device behind them
// in the ports' aliases. On a real JACK server (the private one), another program's ports aliased
// as the driver aliases the controller's are found by the port list through their aliases
// (jack_port_get_aliases) and taken for the controller's; messages cross both ways through them.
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
    void controllerFoundByItsAliases();
};

void tst_JackAliases::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
}

void tst_JackAliases::controllerFoundByItsAliases()
{
    const QString controller = QStringLiteral("Trevalon Control Surface");
    // Named as the driver names its ports (the server's own client "system" is taken already).
    OtherProgram driver(QStringLiteral("jackd-driver-stand-in"), QStringLiteral("midi_capture_1"),
                        QStringLiteral("midi_playback_1"));
    QVERIFY(driver.setAliases(QStringLiteral("alsa_pcm:Trevalon/midi_capture_1"),
                              QStringLiteral("alsa_pcm:Trevalon/midi_playback_1")));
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

QTEST_MAIN(tst_JackAliases)
#include "tst_jackaliases.moc"
