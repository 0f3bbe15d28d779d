// End to end on the bench: the simulated controller's ports appear through the project's MIDI
// layer, and messages of every size cross in both directions complete and in order.
#include "device/controllerprotocol.h"
#include "device/midi/midiport.h"
#include "tests/support/midicapture.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"

#include <QtTest>

// Drives the simulated controller and a pair of editor-side ports against each other and compares
// the bytes that reach the far end. QtTest runs init() before each test, so each one gets a new
// simulator and new ports, which openEditorSide() joins to one of the simulator's port pairs.
// Bytes given to send() are then looked up in the simulator's received(), while what the simulator
// sends lands in m_capture. Delivery takes time, so the tests wait for a count or a size before
// they compare contents.
class tst_SimController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void portsAppear();
    void identityRequestGetsReply();
    void largeSysExArrivesWhole();
    void controlChangesArriveInOrder();
    void burstIsPacedNotLost();

private:
    bool openEditorSide(SimController::Port port);
    bool send(const QByteArray &bytes);

    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<MidiInPort> m_in;
    std::unique_ptr<MidiOutPort> m_out;
    MidiCapture m_capture;
};

void tst_SimController::initTestCase()
{
    QString why;
    // A failure here keeps QtTest from running the test functions, and `why` becomes the message.
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
}

void tst_SimController::init()
{
    m_sim = std::make_unique<SimController>();
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_in = MidiBackend::system().createIn(QStringLiteral("editor in"), &error);
    m_out = MidiBackend::system().createOut(QStringLiteral("editor out"), &error);
    QVERIFY(m_in && m_out);
    m_capture.clear();
}

void tst_SimController::cleanup()
{
    // The callback stops before its port goes, and both ports go before the simulator. m_capture,
    // whose address openPair() was given, is declared after the ports and would be destroyed
    // before them, so they must be gone when a test ends.
    if (m_in)
        m_in->cancelCallback();
    m_in.reset();
    m_out.reset();
    m_sim.reset();
}

bool tst_SimController::openEditorSide(SimController::Port port)
{
    // The names cross over: the editor's input listens to the simulator's output, and the editor's
    // output feeds the simulator's input.
    return MidiTestPorts::openPair(*m_in, SimController::outputPortName(port), *m_out,
                                   SimController::inputPortName(port), &m_capture);
}

bool tst_SimController::send(const QByteArray &bytes)
{
    QString error;
    return m_out->sendMessage(reinterpret_cast<const unsigned char *>(bytes.constData()),
                              std::size_t(bytes.size()), &error);
}

void tst_SimController::portsAppear()
{
    auto names = [](auto &port) {
        QStringList list;
        for (unsigned i = 0; i < port.portCount(); ++i)
            list << port.portName(i);
        return list;
    };
    QTRY_VERIFY_WITH_TIMEOUT(MidiTestPorts::findInput(*m_in, QStringLiteral("Trevalon")) >= 0, 5000);
    const QStringList inputs = names(*m_in);
    const QStringList outputs = names(*m_out);
    // The space after the name is part of the match, which starts at the front: an entry beginning
    // "MIDIIN2 (Trevalon) " does not pass for "Trevalon".
    auto hasPort = [](const QStringList &list, const QString &name) {
        for (const QString &entry : list)
            if (entry.startsWith(name + QLatin1Char(' ')) && entry.mid(name.size() + 1).toInt() >= 0)
                return true;
        return false;
    };
    QVERIFY2(hasPort(inputs, QStringLiteral("Trevalon")), qPrintable(inputs.join(", ")));
    QVERIFY2(hasPort(inputs, QStringLiteral("MIDIIN2 (Trevalon)")), qPrintable(inputs.join(", ")));
    QVERIFY2(hasPort(outputs, QStringLiteral("Trevalon")), qPrintable(outputs.join(", ")));
    QVERIFY2(hasPort(outputs, QStringLiteral("MIDIOUT2 (Trevalon)")), qPrintable(outputs.join(", ")));
    // The project's own client ports never show up in the lists.
    for (const QString &name : inputs + outputs)
        QVERIFY2(!name.isEmpty() && !name.startsWith(QLatin1String("RtMidi")), qPrintable(name));
}

void tst_SimController::identityRequestGetsReply()
{
    SimController::Identity identity;
    identity.pid = 11;
    identity.bootloaderVersion = {1, 2, 3};
    identity.firmwareVersion = {2, 0, 4};
    m_sim->setIdentity(identity);
    QVERIFY(openEditorSide(SimController::Main));

    const QByteArray request(reinterpret_cast<const char *>(ControllerProtocol::identityRequest), 6);
    QVERIFY(send(request));
    QTRY_COMPARE_WITH_TIMEOUT(m_capture.count(), 1, 5000);
    // F0 7E 00 06 02, the manufacturer identifier, PID 11, application firmware, two zero bytes,
    // bootloader 1.2.3, firmware 2.0.4, F7.
    QByteArray expected = QByteArray::fromHex("f07e000602");
    expected += QByteArray(reinterpret_cast<const char *>(ControllerProtocol::manufacturerId), 3);
    expected += QByteArray::fromHex("0b000000010203020004f7");
    QCOMPARE(m_capture.messages().first(), expected);
    QCOMPARE(m_sim->received(SimController::Main), request);
    QCOMPARE(m_sim->identityRequestsSeen(), 1);
}

void tst_SimController::largeSysExArrivesWhole()
{
    QVERIFY(openEditorSide(SimController::Expander));
    QByteArray sysex(20 * 1024, '\0');
    sysex[0] = char(0xF0);
    // Data bytes inside a SysEx must stay below 0x80, since a higher one is a status byte and
    // would break the message: i = 127 gives 127, i = 128 gives 0.
    for (int i = 1; i < sysex.size() - 1; ++i)
        sysex[i] = char(i % 0x80);
    sysex[sysex.size() - 1] = char(0xF7);
    QVERIFY(send(sysex));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->received(SimController::Expander).size(), sysex.size(), 5000);
    QCOMPARE(m_sim->received(SimController::Expander), sysex);
}

void tst_SimController::controlChangesArriveInOrder()
{
    QVERIFY(openEditorSide(SimController::Main));
    QByteArray expected;
    for (int i = 0; i < 1000; ++i) {
        // The length is explicit because the literal holds zero bytes. fromRawData() does not copy
        // it; the first write through message[1] detaches, so the literal stays as it is.
        const QByteArray cc = QByteArray::fromRawData("\xB0\x00\x00", 3);
        QByteArray message(cc);
        // Controllers stay within 0 to 119, as MIDI reserves 120 to 127 for channel mode messages.
        // Message 500 carries controller 20, value 116; a pair would repeat only after 1920
        // messages, so all 1000 differ and a swap shows.
        message[1] = char(i % 0x78);
        message[2] = char(i % 0x80);
        QVERIFY(m_sim->send(message));
        expected += message;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_capture.count(), 1000, 5000);
    QCOMPARE(m_capture.stream(), expected);
}

// Far more short messages than one JACK period carries: the layer paces them, none is lost.
void tst_SimController::burstIsPacedNotLost()
{
    QVERIFY(openEditorSide(SimController::Main));
    QByteArray expected;
    for (int i = 0; i < 6000; ++i) {
        QByteArray message = QByteArray::fromHex("b10000");
        message[1] = char(i % 0x78);
        // The value steps once per 120 controllers: message 250 carries controller 10, value 2.
        // Values reach 49 at most, so all 6000 messages are distinct.
        message[2] = char((i / 0x78) % 0x80);
        QVERIFY(send(message));
        expected += message;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->received(SimController::Main).size(), expected.size(), 10000);
    QCOMPARE(m_sim->received(SimController::Main), expected);
}

QTEST_GUILESS_MAIN(tst_SimController)
#include "tst_simcontroller.moc"
