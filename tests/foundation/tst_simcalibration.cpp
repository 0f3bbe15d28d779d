// The simulated controller as a third-revision controller on the bench: its CV calibration record
// asked for, replaced and restored, and the tether that streams the pedal as NRPN 86. Bytes on
// the wire are compared whole against vectors worked out by hand.
#include "device/controllerprotocol.h"
#include "device/midi/midiport.h"
#include "device/zel_decode.h"
#include "device/zel_encode.h"
#include "tests/support/midicapture.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"

#include <QtTest>

namespace {
// fromHex() skips characters that are not hex digits, so the spaces in the vectors below only mark
// groups and add no bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The editor's packets to the controller, short header with target 13.
const char header[] = "f000215c000d000000000001";
// The body must already be in its wire form: groups of seven data bytes with their top bits
// cleared, then an eighth byte whose bit k is the top bit of byte k. In "000900081b590010" the
// last byte, 10, has bit 4 set, so 1b stands for 9b.
QByteArray packet(const char *body)
{
    return hex(header) + hex(body) + hex("f7");
}

// Tether on and off: category 0, type 9, payload {0, id, value, 0}.
const QList<QByteArray> tetherOn = {
    packet("000900081b590010 03000000006042 60"), packet("000900081b590010 04020000006a7e 00"),
    packet("000900081b590010 0900000000266c 20"), packet("000900081b590010 08000000000c3d 00")};
// The values differ from those of tetherOn: parameter 3 goes from 0 to 1, 4 from 2 to 0, 9 from 0
// to 1 and 8 from 0 to 1. Parameter 8 comes last, which the tether test relies on when it waits.
const QList<QByteArray> tetherOff = {
    packet("000900081b590010 03010000001676 20"), packet("000900081b590010 04000000000716 20"),
    packet("000900081b590010 09010000005058 60"), packet("000900081b590010 0801000000 7a09 40")};
// Category 1, type 4, with no payload. The length field here is 4, while the tether packets with
// four payload bytes have 8; replies count the payload alone.
const QByteArray cvRequest = packet("010400046e300000");
const QByteArray cvRestore = packet("0106000400500000");

// A record that is recognisable by its seed: two leading bytes, then 134 twelve-bit words, high
// byte first, which fill 2 + 2 * 134 = 270 bytes. With seed 3 the words run 3, 32, 61 and so on.
// Low bytes above 7F occur too (word 5 is 148, or 00 94), so the packing of top bits is exercised.
QByteArray patternRecord(int seed)
{
    QByteArray record(SimController::cvCalibrationSize, '\0');
    record[0] = 1;
    // The factory record has 0 here, so a pattern record can't be mistaken for it.
    record[1] = 2;
    for (int k = 0; k < 134; ++k) {
        const int word = (k * 29 + seed) % 4096;
        record[2 + 2 * k] = char(word >> 8);
        record[3 + 2 * k] = char(word & 0xFF);
    }
    return record;
}
} // namespace

class tst_SimCalibration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void repliesAreFramedAsTheControllerFramesThem();
    void cvRecordIsAskedForReplacedAndRestored();
    void onlyAThirdRevisionAnswers();
    void tetherStreamsThePedalAsNrpn86();

private:
    bool openEditorSide();
    bool send(const QByteArray &bytes);
    // Sends one packet through the editor's own encoder.
    bool sendEncoded(uint8_t category, uint8_t type, QByteArray payload);
    // Waits for the next message from the controller.
    QByteArray nextMessage();

    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<MidiInPort> m_in;
    std::unique_ptr<MidiOutPort> m_out;
    MidiCapture m_capture;
    // Index in m_capture of the next message nextMessage() hands out; it must go back to 0
    // whenever the capture is cleared.
    int m_taken = 0;
};

void tst_SimCalibration::initTestCase()
{
    QString why;
    // A failure here keeps the test functions from running at all.
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
}

void tst_SimCalibration::init()
{
    m_sim = std::make_unique<SimController>();
    SimController::Identity identity;
    identity.pid = SimController::thirdRevisionPid;
    m_sim->setIdentity(identity);
    QString error;
    // The controller has to run before openEditorSide(), which opens its ports by name.
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_in = MidiBackend::system().createIn(QStringLiteral("editor in"), &error);
    m_out = MidiBackend::system().createOut(QStringLiteral("editor out"), &error);
    QVERIFY(m_in && m_out);
    m_capture.clear();
    m_taken = 0;
    QVERIFY(openEditorSide());
}

void tst_SimCalibration::cleanup()
{
    // The ports go before the members do: m_capture is declared after m_in, so it would be
    // destroyed first while the port still had its address. m_in is null if it could not be
    // created.
    if (m_in)
        m_in->cancelCallback();
    m_in.reset();
    m_out.reset();
    m_sim.reset();
}

bool tst_SimCalibration::openEditorSide()
{
    // The directions cross: the editor's input opens the controller's output, and the editor's
    // output its input.
    return MidiTestPorts::openPair(*m_in, SimController::outputPortName(SimController::Main), *m_out,
                                   SimController::inputPortName(SimController::Main), &m_capture);
}

bool tst_SimCalibration::send(const QByteArray &bytes)
{
    QString error;
    return m_out->sendMessage(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()), &error);
}

bool tst_SimCalibration::sendEncoded(uint8_t category, uint8_t type, QByteArray payload)
{
    ZEL_Encode encoder(SimController::thirdRevisionPid);
    QByteArray message;
    // Encoder and test live in one thread, so the connection is direct and message is filled when
    // slotEncodePacket() returns. The length is taken as the index of the last byte, hence the +
    // 1.
    connect(&encoder, &ZEL_Encode::signalSendSysEx, this, [&message](uchar *bytes, int length) {
        message = QByteArray(reinterpret_cast<const char *>(bytes), length + 1);
    });
    encoder.slotEncodePacket(category, type, reinterpret_cast<uint8_t *>(payload.data()), uint16_t(payload.size()));
    return !message.isEmpty() && send(message);
}

QByteArray tst_SimCalibration::nextMessage()
{
    // Waiting runs the event loop. After 5 s without a message the result is empty and m_taken
    // stays where it was.
    if (!QTest::qWaitFor([this] { return m_capture.count() > m_taken; }, 5000))
        return QByteArray();
    return m_capture.messages().at(m_taken++);
}

void tst_SimCalibration::repliesAreFramedAsTheControllerFramesThem()
{
    // The controller's reply layout: the length counts the payload alone, its CRC follows it.
    QCOMPARE(ZelMessage::encodeReply(13, 1, 5, hex("010203")).toHex(' '),
             (hex(header) + hex("0105000329670120 02032d2d0000000c f7")).toHex(' '));
    // An empty payload still carries a CRC, FFFF: the 7f at the end of the first group and the 7f
    // after it both get their top bit back from the group's last byte.
    QCOMPARE(ZelMessage::encodeReply(13, 1, 7, QByteArray()).toHex(' '),
             (hex(header) + hex("0107000077647f60 7f00000000000001 f7")).toHex(' '));
    // The editor's short header decodes like the long one.
    const ZelMessage::Decoded tether = ZelMessage::decode(tetherOn.first());
    QVERIFY2(tether.ok, qPrintable(tether.error));
    QVERIFY(tether.shortHeader);
    QCOMPARE(tether.addressTargets, QList<int>({13}));
    QCOMPARE(tether.categoryType, 0x0009);
    QCOMPARE(tether.blocks, QList<QByteArray>({hex("00030000")}));
    // A packet without payload is its preamble alone.
    const ZelMessage::Decoded request = ZelMessage::decode(cvRequest);
    QVERIFY2(request.ok, qPrintable(request.error));
    QCOMPARE(request.categoryType, 0x0104);
    QVERIFY(request.blocks.isEmpty());
}

void tst_SimCalibration::cvRecordIsAskedForReplacedAndRestored()
{
    const QByteArray first = patternRecord(3);
    m_sim->setCvCalibration(first);
    QVERIFY(send(cvRequest));
    const QByteArray reply = nextMessage();
    // 12 header bytes, 40 groups for category, type, length 270, preamble CRC CB7B, the record
    // and its CRC, and F7.
    QCOMPARE(reply.size(), 333);
    // The seventh byte, 01, is already the first byte of the record, as the preamble takes six.
    // The 10 after it restores 4b to cb.
    QCOMPARE(reply.left(20).toHex(' '), (hex(header) + hex("0105010e4b7b0110")).toHex(' '));
    QCOMPARE(quint8(reply.back()), quint8(0xF7));
    ZEL_Decode decoder;
    QList<QVariantList> packets;
    connect(&decoder, &ZEL_Decode::signalRxZELPacket, this,
            [&packets](uint8_t pid, uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length) {
                packets << QVariantList{int(pid), int(category), int(type), QByteArray(reinterpret_cast<const char *>(ptr), length)};
            });
    decoder.slotDecodePacket(reply);
    QCOMPARE(packets, QList<QVariantList>({{13, 1, 5, first}}));
    QCOMPARE(m_sim->cvRequestsSeen(), 1);

    // A record sent by the editor replaces it; one of the wrong length does not.
    const QByteArray second = patternRecord(1000);
    QVERIFY(sendEncoded(1, 5, second));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->cvRecordsSeen(), 1, 5000);
    QCOMPARE(m_sim->cvCalibration(), second);
    QVERIFY(sendEncoded(1, 5, second.left(269)));
    // The counter rises for a rejected record too, so reaching 2 shows that the short one was
    // handled before the stored record is compared.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->cvRecordsSeen(), 2, 5000);
    QCOMPARE(m_sim->cvCalibration(), second);
    QVERIFY(send(cvRequest));
    packets.clear();
    decoder.slotDecodePacket(nextMessage());
    QCOMPARE(packets, QList<QVariantList>({{13, 1, 5, second}}));

    // Restore brings the factory record back.
    QVERIFY(send(cvRestore));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->cvRestoresSeen(), 1, 5000);
    const QByteArray factory = SimController::factoryCvCalibration();
    QCOMPARE(factory.size(), 270);
    QCOMPARE(factory.left(4).toHex(' '), QByteArray("01 00 00 44"));   // version 1, Factory, 68
    QCOMPARE(m_sim->cvCalibration(), factory);
    // Only the two requests brought a message; neither the records nor the restore was answered.
    QCOMPARE(m_capture.count(), 2);
}

void tst_SimCalibration::onlyAThirdRevisionAnswers()
{
    SimController::Identity identity;
    identity.pid = 11;
    m_sim->setIdentity(identity);
    QVERIFY(send(cvRequest));
    // The identity reply comes after anything the request would have brought.
    QVERIFY(send(QByteArray(reinterpret_cast<const char *>(ControllerProtocol::identityRequest), 6)));
    const QByteArray reply = nextMessage();
    QCOMPARE(reply, m_sim->identityReply());
    QCOMPARE(quint8(reply[ControllerProtocol::identityReplyPidByte]), quint8(11));
    // The request was received and counted, though it went unanswered.
    QCOMPARE(m_sim->cvRequestsSeen(), 1);
    QCOMPARE(m_capture.count(), 1);
}

void tst_SimCalibration::tetherStreamsThePedalAsNrpn86()
{
    QString error;
    QVERIFY(!m_sim->isTethered());
    QVERIFY(!m_sim->sendPedalValue(125, 9, &error));
    QCOMPARE(error, QStringLiteral("the tether is off"));
    QVERIFY(send(tetherOn.first()));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->deviceParameter(3), 0, 5000);
    // One of the four parameters is not enough to switch the tether on.
    QVERIFY(!m_sim->isTethered());
    for (const QByteArray &message : tetherOn.mid(1))
        QVERIFY(send(message));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->isTethered(), 5000);
    QCOMPARE(m_sim->deviceParameter(4), 2);

    QVERIFY2(m_sim->sendPedalValue(125, 9, &error), qPrintable(error));
    QVERIFY2(m_sim->sendPedalValue(16383, 0, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(m_capture.count(), 8, 5000);
    // Each value takes four control changes on its channel: 63 and 62 select parameter 0 * 128 +
    // 86, then 06 and 26 carry the high and low seven bits. 125 gives 00 7d on channel 9 (b9);
    // 16383 gives 7f 7f on channel 0 (b0).
    QCOMPARE(m_capture.stream().toHex(' '), hex("b96300 b96256 b90600 b9267d b06300 b06256 b0067f b0267f").toHex(' '));

    for (const QByteArray &message : tetherOff)
        QVERIFY(send(message));
    // Parameter 8 is in the last packet sent, so once it reads 1 the other three have been
    // handled.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->deviceParameter(8), 1, 5000);
    QVERIFY(!m_sim->isTethered());
    QCOMPARE(m_sim->deviceParameter(3), 1);
    QCOMPARE(m_sim->deviceParameter(4), 0);
    QVERIFY(!m_sim->sendPedalValue(125, 9));
    QCOMPARE(m_sim->received(SimController::Main), tetherOn.join() + tetherOff.join());
}

QTEST_MAIN(tst_SimCalibration)
#include "tst_simcalibration.moc"
