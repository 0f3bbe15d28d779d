// The controller's packet codec: golden packets from the encoder, golden replies through the
// decoder, every corruption and bound, and the fixed command packets built in advance.
#include "device/controllerprotocol.h"
#include "device/mididevicemanager.h"
#include "device/zel_decode.h"
#include "device/zel_encode.h"
#include "tests/device/fakemidibackend.h"
#include "tests/support/logcapture.h"
#include "tests/support/metamethods.h"

#include <QtTest>

// Checks both directions of the packet format byte by byte. The encoder is given category, type
// and payload, and its signal is compared with fixed packets; the decoder is given whole messages
// and must either emit one packet or stay silent. The helpers below build headers, packed groups
// and checksums, so that a damaged or oversized reply can be wrong in just one respect. The last
// tests compare prepared command bytes and the lists of signals and slots.
class tst_ZelCodec : public QObject
{
    Q_OBJECT

private slots:
    void encode_data();
    void encode();
    void encodeLargestAndTooLarge();
    void encoderRefusesNullPayload();
    void encodedPacketQueuedWithItsEnd();
    void decode_data();
    void decode();
    void enterBootloaderCommands();
    void legacyRequests();
    void signalsAndSlotsInOrder();
};

namespace {
QByteArray id()
{
    return QByteArray(reinterpret_cast<const char *>(ControllerProtocol::manufacturerId), 3);
}

// Twelve bytes: F0, the three identifier bytes, a zero, the PID, five zeros and the start marker
// 01 at index 11. The packed body begins right after it.
QByteArray shortHeader(uchar pid)
{
    return QByteArray(1, char(0xF0)) + id() + QByteArray(1, '\0') + QByteArray(1, char(pid)) + QByteArray(5, '\0')
        + QByteArray(1, '\x01');
}

// Eighteen bytes: the address is 7a 01 and eleven zeros follow it, which puts the start marker at
// index 17. The decoder has to find the marker in both forms, and reports PID 1 for this one.
QByteArray longHeader()
{
    return QByteArray(1, char(0xF0)) + id() + QByteArray::fromHex("7a01") + QByteArray(11, '\0') + QByteArray(1, '\x01');
}

// Packs a stream seven bytes to the group, for building replies the golden rows do not cover.
QByteArray packStream(const QByteArray &stream)
{
    QByteArray out;
    for (int start = 0; start < stream.size(); start += 7) {
        uchar top = 0;
        for (int i = 0; i < 7; ++i) {
            const uchar b = start + i < stream.size() ? uchar(stream.at(start + i)) : 0;
            out += char(b & 0x7F);
            top |= uchar((b >> 7) << i);
        }
        out += char(top);
    }
    return out;
}

// Runs the protocol's own update step over the bytes, so for an empty input the result is the
// initial value.
quint16 crcOf(const QByteArray &bytes)
{
    std::uint16_t crc = ControllerProtocol::crc16Initial;
    for (char c : bytes)
        crc = ControllerProtocol::crc16Update(crc, uchar(c));
    return crc;
}

// High byte first, as the length and checksum fields are stored: 2000 becomes 07 d0.
QByteArray be16(int v)
{
    return QByteArray(1, char(v >> 8)) + QByteArray(1, char(v & 0xFF));
}
} // namespace

void tst_ZelCodec::encode_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("body");
    // The length field is 4 although there is no payload. The last byte, 10, sets bit 4, which
    // turns the fifth byte from 5f into, for this row, df.
    QTest::newRow("reset settings, no payload") << 0 << 14 << QByteArray() << QByteArray::fromHex("000e00045f450010");
    // The preamble takes six bytes of the first group, so the payload starts in its seventh. After
    // the four payload bytes come two zeros and a two-byte checksum, which together give the
    // length field of 8.
    QTest::newRow("write parameter 3") << 0 << 9 << QByteArray::fromHex("00030000")
                                       << QByteArray::fromHex("000900081b590010" "0300000000604260");
    QTest::newRow("backlight on") << 0 << 4 << QByteArray::fromHex("01")
                                  << QByteArray::fromHex("0004000508250120" "00007b2c0000000c");
    // In the second group the last byte, 66, has bits 1, 2, 5 and 6 set. They restore 80 and ff in
    // the payload and 86 ca in the checksum.
    QTest::newRow("payload bytes with top bits") << 0 << 9 << QByteArray::fromHex("000380ff")
                                                 << QByteArray::fromHex("000900081b590010" "03007f0000064a66");
}

void tst_ZelCodec::encode()
{
    QFETCH(int, category);
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, body);
    ZEL_Encode encoder(13);
    QByteArray packet;
    int reported = -1;
    // The signal reaches this lambda directly during the slot call, so the bytes are copied at
    // once and are ready when slotEncodePacket() returns.
    connect(&encoder, &ZEL_Encode::signalSendSysEx, this, [&](uchar *bytes, int len) {
        reported = len;
        // The reported length leaves out the closing F7, which the encoder still writes behind the
        // packet. One byte more is copied so that it can be checked below.
        packet = QByteArray(reinterpret_cast<const char *>(bytes), len + 1);
    });
    LogCapture log;
    encoder.slotEncodePacket(uint8_t(category), uint8_t(type), reinterpret_cast<uint8_t *>(payload.data()),
                             uint16_t(payload.size()));
    QCOMPARE(reported, 12 + int(body.size()));
    QCOMPARE(packet.left(12), shortHeader(13));
    QCOMPARE(packet.mid(12, body.size()).toHex(' '), body.toHex(' '));
    QCOMPARE(uchar(packet.at(reported)), uchar(0xF7));
    QCOMPARE(log.lines().first(), QStringLiteral("slotEncodePacket called - category: %1 type: %2 length: %3")
                                      .arg(category).arg(type).arg(payload.size()));
}

void tst_ZelCodec::encodeLargestAndTooLarge()
{
    ZEL_Encode encoder(13);
    QSignalSpy sent(&encoder, &ZEL_Encode::signalSendSysEx);
    // One byte above the limit. The same buffer serves the accepted call below with 872 bytes.
    QByteArray payload(873, '\x55');
    LogCapture log;
    encoder.slotEncodePacket(1, 5, reinterpret_cast<uint8_t *>(payload.data()), 873);
    QCOMPARE(sent.count(), 0);
    QVERIFY(log.contains(QStringLiteral("does not fit a packet")));
    encoder.slotEncodePacket(1, 5, reinterpret_cast<uint8_t *>(payload.data()), 872);
    QCOMPARE(sent.count(), 1);
    // 872 payload bytes plus 6 of preamble and 4 of zeros and checksum make 882, which is 126
    // groups of seven. Packed, that is 1008 bytes, and the header of 12 brings it to 1020.
    QCOMPARE(sent.first().at(1).toInt(), 1020);
    // The largest value the length type can hold. Adding 4 in sixteen bits would wrap to 3, and
    // the buffer is far shorter, so the encoder has to refuse before it reads or adds up.
    encoder.slotEncodePacket(1, 5, reinterpret_cast<uint8_t *>(payload.data()), 65535);
    QCOMPARE(sent.count(), 1);
}

void tst_ZelCodec::encoderRefusesNullPayload()
{
    ZEL_Encode encoder(13);
    QSignalSpy sent(&encoder, &ZEL_Encode::signalSendSysEx);
    // A null pointer is refused when the length says there are bytes to read. With length 0 it is
    // accepted, because a command without payload is valid.
    encoder.slotEncodePacket(1, 5, nullptr, 4);
    QCOMPARE(sent.count(), 0);
    encoder.slotEncodePacket(1, 4, nullptr, 0);
    QCOMPARE(sent.count(), 1);
}

// The device's manager takes the packet without its F7 and completes it.
void tst_ZelCodec::encodedPacketQueuedWithItsEnd()
{
    // Declared before the manager that holds its address, so that it is destroyed after it.
    FakeMidiBackend midi;
    midi.outputs = {QStringLiteral("Trevalon")};
    MidiDeviceManager device(nullptr, 11, QStringLiteral("Trevalon"), nullptr, &midi);
    QVERIFY(device.slotUpdatePortOut(0));
    ZEL_Encode encoder(13);
    // slotSendSysEx is overloaded, so the version taking a pointer and a length has to be named.
    // That length does not count the F7.
    connect(&encoder, &ZEL_Encode::signalSendSysEx, &device, qOverload<uchar *, int>(&MidiDeviceManager::slotSendSysEx));
    encoder.slotEncodePacket(0, 14, nullptr, 0);
    // No event loop runs in this test, so the queue is emptied by hand before the result is
    // compared.
    device.slotEmptyMIDIBuffer();
    // One message with a single F7 at its end. Its address byte is the encoder's 13, not the 11
    // given to the manager.
    QCOMPARE(midi.sent, QList<QByteArray>({shortHeader(13) + QByteArray::fromHex("000e00045f450010f7")}));
}

void tst_ZelCodec::decode_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("packet"); // "pid category type payload", empty for none
    QTest::addColumn<QString>("line");   // a debug line that must appear, empty for no line at all

    // Unpacks to category 1, type 5, length 3, checksum 29e7, payload 01 02 03 and checksum adad.
    // Unlike the encoder's packets, the length here counts the payload alone.
    const QByteArray reply = QByteArray::fromHex("0105000329670120" "02032d2d0000000c");
    // With length 0 the payload checksum, ff ff, follows the preamble at once and is split: its
    // first byte closes the first group, its second opens the next.
    const QByteArray empty = QByteArray::fromHex("0107000077647f60" "7f00000000000001");
    const QByteArray topBits = QByteArray::fromHex("010500045900" "7f00" "007f001a3c000013");
    const QByteArray f7 = QByteArray(1, char(0xF7));
    // The logged 9 is the six preamble bytes plus three of payload, and 10727 is the checksum 29e7
    // in decimal.
    QTest::newRow("reply with payload") << shortHeader(13) + reply + f7 << "13 1 5 010203" << "msgCategory: 1 msgType: 5 payload.lngth: 3 dataLength_with_preamble: 9 preambleCRC: 10727\n";
    QTest::newRow("reply without payload") << shortHeader(13) + empty + f7 << "13 1 7 " << "";
    QTest::newRow("long header form") << longHeader() + reply + f7 << "1 1 5 010203" << "";
    QTest::newRow("long header, no payload") << longHeader() + empty + f7 << "1 1 7 " << "";
    QTest::newRow("payload bytes with top bits") << shortHeader(13) + topBits + f7 << "13 1 5 7f80ff00" << "";
    QTest::newRow("PID from the second address byte") << shortHeader(0x0B) + reply + f7 << "11 1 5 010203" << "";
    // The length field decides where the packet ends, so another group before the F7 changes
    // nothing.
    QTest::newRow("bytes after the packet ignored") << shortHeader(13) + reply + QByteArray::fromHex("0102030405060708") + f7 << "13 1 5 010203" << "";

    QByteArray wrongId = shortHeader(13) + reply + f7;
    wrongId[3] = char(wrongId.at(3) ^ 0x01);
    QTest::newRow("identifier differs in its third byte") << wrongId << "" << "-";
    // The last payload byte is 04 instead of 03 while the checksum stays, so the preamble passes
    // and just the payload check fails.
    QByteArray badPayload = QByteArray::fromHex("0105000329670120" "02042d2d0000000c");
    QTest::newRow("payload CRC wrong") << shortHeader(13) + badPayload + f7 << "" << "ERROR: Payload CRC Fail!\n";
    // The length says 4 instead of 3 under an unchanged checksum. The preamble has to be rejected
    // before that length is used.
    QByteArray badLength = QByteArray::fromHex("0105000429670120" "02032d2d0000000c");
    QTest::newRow("preamble CRC wrong") << shortHeader(13) + badLength + f7 << "" << "ERROR: preambleCRC fail!\n";
    QTest::newRow("F7 before the start marker") << QByteArray(1, char(0xF0)) + id() + QByteArray::fromHex("000d000000f7") << ""
                                                << "ERROR: unexpected end of sysex, returning\n";
    QTest::newRow("message ends before the start marker") << QByteArray(1, char(0xF0)) + id() + QByteArray::fromHex("000d0000") << ""
                                                          << "ERROR: decodeIndex > length while waiting for decode start, returning\n";
    QTest::newRow("ends after the marker") << shortHeader(13) + f7 << "" << "-";
    QTest::newRow("body cut inside the first group") << shortHeader(13) + reply.left(5) + f7 << "" << "-";
    // The first group is whole, so the preamble is accepted and logged. The rest of the payload
    // and its checksum are not there, and no packet may be emitted.
    QTest::newRow("body cut before the payload CRC") << shortHeader(13) + reply.left(8) + f7 << "" << "msgCategory: 1";
    QTest::newRow("under seven bytes") << QByteArray(1, char(0xF0)) + id() + QByteArray::fromHex("00") << "" << "-";
    QTest::newRow("empty") << QByteArray() << "" << "-";

    // Claims 2000 bytes, 07 d0, under a correct preamble checksum. Enough data follows as well, so
    // the refusal can come from nothing but the size limit.
    QByteArray huge = QByteArray::fromHex("010507d0");
    huge += be16(crcOf(huge));
    QTest::newRow("length beyond the payload buffer") << shortHeader(13) + packStream(huge + QByteArray(2100, '\x01')) + f7 << ""
                                                      << "ERROR: payload length 2000 exceeds 1024 bytes, returning\n";
    // Length 04 00 is 1024, exactly the limit, and must still be accepted. Together with the row
    // above it catches a bound that is off by one.
    QByteArray largest = QByteArray::fromHex("01050400");
    largest += be16(crcOf(largest));
    const QByteArray full(1024, '\x7f');
    QTest::newRow("payload filling the buffer") << shortHeader(13) + packStream(largest + full + be16(crcOf(full))) + f7
                                                << QStringLiteral("13 1 5 ") + QString::fromLatin1(full.toHex()) << "";
}

void tst_ZelCodec::decode()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, packet);
    QFETCH(QString, line);
    ZEL_Decode decoder;
    QStringList seen;
    // Turns each emitted packet into one line of text, copying the payload while the pointer is
    // valid. Collecting them in a list means a packet emitted twice fails too.
    connect(&decoder, &ZEL_Decode::signalRxZELPacket, this, [&](uint8_t pid, uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length) {
        seen << QStringLiteral("%1 %2 %3 %4").arg(pid).arg(category).arg(type)
                    .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(ptr), length).toHex()));
    });
    LogCapture log;
    decoder.slotDecodePacket(message);
    QCOMPARE(seen, packet.isEmpty() ? QStringList() : QStringList{packet});
    // A dash asks that the log hold no ERROR line, other text must appear in the log, and an empty
    // string leaves the log unchecked.
    if (line == QLatin1String("-"))
        QVERIFY2(log.lines().isEmpty() || !log.contains(QStringLiteral("ERROR")), qPrintable(log.lines().join('|')));
    else if (!line.isEmpty())
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('|')));
}

void tst_ZelCodec::enterBootloaderCommands()
{
    struct Command
    {
        QByteArray bytes;
        QByteArray address;
        int length;
        int crc;
    };
    const auto bytes = [](const unsigned char *data, int size) { return QByteArray(reinterpret_cast<const char *>(data), size); };
    // Both commands have the form of an encoded packet with one group: 12 header bytes, 8 packed
    // bytes and the F7 make 21. They differ in address, length field and checksum.
    const QList<Command> framed = {
        {bytes(ControllerProtocol::enterBootloaderTrevalon, 21), QByteArray::fromHex("7a01"), 0x0013, 0x4D62},
        {bytes(ControllerProtocol::enterBootloaderDovrel, 21), QByteArray::fromHex("0014"), 0x0004, 0x2FB4},
    };
    for (const Command &command : framed) {
        QCOMPARE(command.bytes.size(), 21);
        QCOMPARE(uchar(command.bytes.at(0)), uchar(0xF0));
        QCOMPARE(command.bytes.mid(1, 3), id());
        QCOMPARE(command.bytes.mid(4, 2), command.address);
        QCOMPARE(command.bytes.mid(6, 5), QByteArray(5, '\0'));
        QCOMPARE(uchar(command.bytes.at(11)), uchar(0x01));
        QCOMPARE(uchar(command.bytes.at(20)), uchar(0xF7));
        // The group unpacks to category 0, type 5, the length field and its CRC.
        const QByteArray group = command.bytes.mid(12, 8);
        QByteArray stream;
        // The reverse of packStream() for one group: bit i of the eighth byte goes back to the top
        // of byte i.
        for (int i = 0; i < 7; ++i)
            stream += char(uchar(group.at(i)) | (((uchar(group.at(7)) >> i) & 1) << 7));
        QCOMPARE(stream.left(4), QByteArray::fromHex("0005") + be16(command.length));
        // The checksum is worked out afresh from the four preamble bytes and then also compared
        // with the one inside the command, so a length changed without its checksum is noticed.
        QCOMPARE(int(crcOf(stream.left(4))), command.crc);
        QCOMPARE(stream.mid(4, 2), be16(command.crc));
    }
    // These two commands do not have the 21-byte form checked above, so they are compared as whole
    // byte strings.
    QCOMPARE(bytes(ControllerProtocol::enterBootloaderLumetra, 17),
             QByteArray(1, char(0xF0)) + id() + QByteArray::fromHex("7a190001000211005a620030f7"));
    QCOMPARE(bytes(ControllerProtocol::enterBootloaderPandiro, 18),
             QByteArray(1, char(0xF0)) + id() + QByteArray::fromHex("7a1e0001000211005a62003010f7"));
}

void tst_ZelCodec::legacyRequests()
{
    // Both requests share one layout of 67 bytes, so the same checks run on each. Byte 5 and the
    // identifiers, where they differ, are compared after the loop.
    for (const auto *request : {&ControllerProtocol::legacyControllerRequest, &ControllerProtocol::legacyDovrelRequest}) {
        const QByteArray r(reinterpret_cast<const char *>(request->data()), int(request->size()));
        QCOMPARE(r.size(), 67);
        QCOMPARE(uchar(r.at(0)), uchar(0xF0));
        QCOMPARE(uchar(r.at(4)), uchar(0x7A));
        QCOMPARE(r.mid(6, 51), QByteArray(51, '\0'));
        QCOMPARE(r.mid(57, 5), QByteArray::fromHex("0100000000"));
        QCOMPARE(r.mid(62, 5), QByteArray::fromHex("04400030f7"));
        // Between F0 and F7 a system exclusive message may carry only bytes below 80; a higher one
        // would be read as a status byte and cut the message short.
        for (char b : r.mid(1, 65))
            QVERIFY(uchar(b) < 0x80);
    }
    QCOMPARE(uchar(ControllerProtocol::legacyControllerRequest[5]), uchar(0x01));
    QCOMPARE(uchar(ControllerProtocol::legacyDovrelRequest[5]), uchar(0x14));
    QVERIFY(QByteArray(reinterpret_cast<const char *>(ControllerProtocol::legacyControllerId), 3)
            != QByteArray(reinterpret_cast<const char *>(ControllerProtocol::legacyDovrelId), 3));
}

void tst_ZelCodec::signalsAndSlotsInOrder()
{
    // The lists are compared whole and in order, so changing a signature or moving a method in
    // either class has to be repeated here.
    QCOMPARE(ownMethods(ZEL_Encode::staticMetaObject),
             QStringList({"signal signalSendSysExBA(QByteArray)", "signal signalSendSysEx(uchar*,int)",
                          "slotEncodePacket(uint8_t,uint8_t,uint8_t*,uint16_t)"}));
    QCOMPARE(ownMethods(ZEL_Decode::staticMetaObject),
             QStringList({"signal signalRxZELPacket(uint8_t,uint8_t,uint8_t,uint8_t*,uint16_t)",
                          "slotDecodePacket(QByteArray)"}));
}

QTEST_MAIN(tst_ZelCodec)
#include "tst_zel_codec.moc"
