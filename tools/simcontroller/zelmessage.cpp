/*
 * Turns the controller's SysEx messages into checked data and builds replies in the same packed
 * form. A raw stream is split at F0 and F7, then decode() strips the header, unpacks the 7-bit
 * groups and follows a chain of blocks guarded by CRCs. decodeImage() builds on that: the first
 * block is a descriptor and each later one goes through decodeScene(). Failures are reported as
 * text in the returned structure, and nothing is kept between calls.
 */
#include "tools/simcontroller/zelmessage.h"

#include "device/controllerprotocol.h"

namespace ZelMessage {

namespace {

// Unsigned on purpose: a plain char may be negative from 80 up and would spoil comparisons and
// shifts. The index is not checked here, so callers test the size first.
quint8 at(const QByteArray &bytes, int i)
{
    return quint8(bytes.at(i));
}

int bigEndian16(const QByteArray &bytes, int i)
{
    return (at(bytes, i) << 8) | at(bytes, i + 1);
}

quint16 crcOf(const QByteArray &bytes, int from, int count)
{
    std::uint16_t crc = ControllerProtocol::crc16Initial;
    for (int i = from; i < from + count; ++i)
        crc = ControllerProtocol::crc16Update(crc, at(bytes, i));
    return crc;
}

// Works on a copy that keeps whatever was decoded before the failure, so a caller can still look
// at the partial result.
Decoded failed(Decoded d, const QString &why)
{
    d.ok = false;
    d.error = why;
    return d;
}

} // namespace

// Groups of eight: seven bytes without their top bits, then a byte whose bit i is the top bit of
// byte i. 7F 00 00 00 00 00 00 41 gives FF 00 00 00 00 00 80. An incomplete group at the end is
// dropped.
QByteArray unpack(const QByteArray &packed)
{
    QByteArray data;
    for (int g = 0; g + 8 <= packed.size(); g += 8) {
        const quint8 top = at(packed, g + 7);
        for (int i = 0; i < 7; ++i)
            data.append(char(at(packed, g + i) | (((top >> i) & 1) << 7)));
    }
    return data;
}

// Bytes between messages are skipped, and a message without its F7 at the end of the stream is
// left out. An F0 inside a message does not start a new one.
QList<QByteArray> splitSysEx(const QByteArray &stream)
{
    QList<QByteArray> messages;
    int start = stream.indexOf(char(0xF0));
    while (start >= 0) {
        const int end = stream.indexOf(char(0xF7), start + 1);
        if (end < 0)
            break;
        messages.append(stream.mid(start, end - start + 1));
        start = stream.indexOf(char(0xF0), end + 1);
    }
    return messages;
}

namespace {
constexpr int pieceBytes = 48;
constexpr int shortLastPiece = 6;
constexpr int paddingBytes = 10;

// True when cutting the message into 48-byte pieces would leave a last piece of 1 to 5 bytes: 98
// bytes leave 2, while 102 leave 6 and need nothing.
bool padsLastPiece(int size)
{
    return size > pieceBytes && size % pieceBytes != 0 && size % pieceBytes < shortLastPiece;
}
} // namespace

// The zeros go in before F7, so the message stays well formed. A 98-byte message becomes 108,
// whose last piece is 12 bytes, so a second call adds nothing. Only the last message is
// considered, by its own length.
QList<QByteArray> asOneTransfer(QList<QByteArray> messages)
{
    if (!messages.isEmpty() && padsLastPiece(int(messages.last().size()))
        && uchar(messages.last().back()) == 0xF7)
        messages.last().insert(messages.last().size() - 1, QByteArray(paddingBytes, '\0'));
    return messages;
}

// Undoes asOneTransfer(), and must run before decode(), which accepts only whole groups of eight
// and would refuse ten extra bytes. The size test comes first and also keeps back() from being
// called on an empty message.
QByteArray withoutTransferPadding(const QByteArray &message)
{
    const int size = int(message.size());
    if (!padsLastPiece(size - paddingBytes) || uchar(message.back()) != 0xF7
        || message.mid(size - 1 - paddingBytes, paddingBytes) != QByteArray(paddingBytes, '\0'))
        return message;
    QByteArray unpadded = message;
    unpadded.remove(size - 1 - paddingBytes, paddingBytes);
    return unpadded;
}

QList<QByteArray> makerMessages(const QByteArray &stream)
{
    const QByteArray maker(reinterpret_cast<const char *>(ControllerProtocol::manufacturerId), 3);
    QList<QByteArray> messages;
    for (const QByteArray &message : splitSysEx(stream)) {
        if (message.size() > 4 && message.mid(1, 3) == maker)
            messages.append(message);
    }
    return messages;
}

namespace {

// The position after the start marker, or -1 with the reason in `d`. The long header carries
// address groups (identifier bytes 2 and 3, 7A, a target) and eleven zero bytes; the short one a
// two-byte address (00 and a PID, or 7A and a target) and five.
int bodyStart(const QByteArray &message, Decoded &d)
{
    // decode() has already checked the first identifier byte and a size of at least 19, which
    // keeps the fixed positions below in range.
    const auto &id = ControllerProtocol::manufacturerId;
    const auto markerAfterZeros = [&message](int pos, int zeros, QString *why) {
        for (int i = 0; i < zeros; ++i, ++pos) {
            if (pos >= message.size() || at(message, pos) != 0) {
                *why = QStringLiteral("header zero bytes missing");
                return -1;
            }
        }
        if (pos >= message.size() || at(message, pos) != 0x01) {
            *why = QStringLiteral("start marker missing");
            return -1;
        }
        return pos + 1;
    };
    int pos = 2;
    QList<int> targets;
    while (pos + 4 <= message.size() && at(message, pos) == id[1] && at(message, pos + 1) == id[2]
           && at(message, pos + 2) == 0x7A) {
        targets.append(at(message, pos + 3));
        pos += 4;
    }
    QString longWhy = QStringLiteral("no address group");
    // A short header addressed with 7A also looks like one address group. The long form then
    // fails, because the start marker at position 11 stands where a zero is due, and the short
    // form is tried next. The targets are stored only once a form fits.
    if (!targets.isEmpty()) {
        const int body = markerAfterZeros(pos, 11, &longWhy);
        if (body >= 0) {
            d.addressTargets = targets;
            return body;
        }
    }
    QString shortWhy = QStringLiteral("no address group");
    if (at(message, 2) == id[1] && at(message, 3) == id[2]) {
        const int body = markerAfterZeros(6, 5, &shortWhy);
        if (body >= 0) {
            d.addressTargets = {at(message, 5)};
            d.shortHeader = true;
            return body;
        }
    }
    // When an address group was found, the long form's reason is the more telling one.
    d.error = targets.isEmpty() ? shortWhy : longWhy;
    return -1;
}

} // namespace

// The last group is filled up with zeros, so the original length is lost: 10 bytes become 16
// packed ones, which unpack() to 14. The reader needs a length field to tell data from fill.
QByteArray pack(const QByteArray &data)
{
    QByteArray packed;
    for (int g = 0; g < data.size(); g += 7) {
        quint8 top = 0;
        for (int i = 0; i < 7; ++i) {
            const quint8 byte = g + i < data.size() ? at(data, g + i) : 0;
            packed.append(char(byte & 0x7F));
            top = quint8(top | (((byte >> 7) & 1) << i));
        }
        packed.append(char(top));
    }
    return packed;
}

// The length word counts the payload alone, and no next-length word stands before the last CRC, so
// this layout differs from the blocks decode() reads. A 6-byte payload makes a 14-byte stream, 16
// packed bytes and a message of 29.
QByteArray encodeReply(quint8 pid, quint8 category, quint8 type, const QByteArray &payload)
{
    const auto appendWord = [](QByteArray &bytes, int word) {
        bytes.append(char((word >> 8) & 0xFF)).append(char(word & 0xFF));
    };
    QByteArray stream;
    stream.append(char(category)).append(char(type));
    appendWord(stream, int(payload.size()));
    appendWord(stream, crcOf(stream, 0, 4));
    stream.append(payload);
    appendWord(stream, crcOf(payload, 0, int(payload.size())));

    QByteArray message;
    message.append(char(0xF0));
    for (unsigned char b : ControllerProtocol::manufacturerId)
        message.append(char(b));
    message.append(char(0x00)).append(char(pid));
    message.append(QByteArray(5, '\0'));
    message.append(char(ControllerProtocol::packetStartMarker));
    message.append(pack(stream));
    message.append(char(0xF7));
    return message;
}

Decoded decode(const QByteArray &message)
{
    Decoded d;
    const auto &id = ControllerProtocol::manufacturerId;
    if (message.size() < 19 || at(message, 0) != 0xF0 || at(message, message.size() - 1) != 0xF7)
        return failed(d, QStringLiteral("not a SysEx message of at least 19 bytes"));
    if (at(message, 1) != id[0])
        return failed(d, QStringLiteral("wrong manufacturer identifier"));
    int pos = bodyStart(message, d);
    if (pos < 0)
        return failed(d, d.error);
    const QByteArray packed = message.mid(pos, message.size() - 1 - pos);
    if (packed.size() % 8 != 0)
        return failed(d, QStringLiteral("packed part of %1 bytes is not whole groups").arg(packed.size()));
    for (char c : packed) {
        if (quint8(c) & 0x80)
            return failed(d, QStringLiteral("packed byte above 7F"));
    }
    d.data = unpack(packed);
    const QByteArray &data = d.data;
    if (data.size() < 6)
        return failed(d, QStringLiteral("stream too short"));
    d.categoryType = bigEndian16(data, 0);
    // A length field counts the block plus the four bytes after it: the next block's length field
    // and a CRC. A field of 12 therefore means 8 bytes of data, and 0 ends the chain.
    int length = bigEndian16(data, 2);
    if (crcOf(data, 0, 4) != bigEndian16(data, 4))
        return failed(d, QStringLiteral("preamble CRC wrong"));
    pos = 6;
    // A packet without payload is its preamble alone, with the length 4 of an empty block.
    if (length == 4 && data.size() - pos < 4)
        length = 0;
    while (length != 0) {
        if (length < 4)
            return failed(d, QStringLiteral("block length field %1 below 4").arg(length));
        const int blockLength = length - 4;
        // Checked before the trailer is read. Each round moves on by at least four bytes, so the
        // loop ends even on bad data.
        if (pos + blockLength + 4 > data.size())
            return failed(d, QStringLiteral("block %1 runs past the stream").arg(d.blocks.size()));
        d.blocks.append(data.mid(pos, blockLength));
        const int next = bigEndian16(data, pos + blockLength);
        const quint16 sent = quint16(bigEndian16(data, pos + blockLength + 2));
        // The CRC covers the next length field as well, so the link to the following block is
        // verified before it is followed.
        if (crcOf(data, pos, blockLength + 2) != sent)
            return failed(d, QStringLiteral("CRC of block %1 wrong").arg(d.blocks.size() - 1));
        d.blockCrcs.append(sent);
        pos += blockLength + 4;
        length = next;
    }
    // Packing fills the last group of seven, which can add six zeros at most; more means data that
    // no block accounts for.
    d.fillBytes = data.size() - pos;
    if (d.fillBytes >= 7)
        return failed(d, QStringLiteral("%1 bytes after the last block").arg(d.fillBytes));
    for (int i = pos; i < data.size(); ++i) {
        if (at(data, i) != 0)
            return failed(d, QStringLiteral("fill byte not zero"));
    }
    d.ok = true;
    return d;
}

int Scene::modlineCount(int keyIndex) const
{
    return keyIndex >= 0 && keyIndex < keyRecords.size() ? at(keyRecords.at(keyIndex), 0) : -1;
}

// The text runs from `index` to the next zero. Index 0 gives an empty text in a decoded scene,
// since its pool starts with a zero.
QByteArray Scene::poolText(int index) const
{
    if (index < 0 || index >= pool.size())
        return QByteArray();
    const int end = pool.indexOf('\0', index);
    return pool.mid(index, (end < 0 ? pool.size() : end) - index);
}

// Bytes 2 and 3 of a key record are the name's position in the pool.
QByteArray Scene::keyName(int keyIndex) const
{
    if (keyIndex < 0 || keyIndex >= keyRecords.size())
        return QByteArray();
    return poolText(bigEndian16(keyRecords.at(keyIndex), 2));
}

// The indexes are offsets from the start of the block. Its parts follow one another: 21 bytes of
// header fields, eleven 6-byte key records, the 21-byte records, the other-key list, the pedal
// list and the string pool.
Scene decodeScene(const QByteArray &block)
{
    Scene s;
    if (block.size() < 87) {
        s.error = QStringLiteral("scene block shorter than its header");
        return s;
    }
    s.header = block.left(87);
    s.nameIndex = bigEndian16(block, 3);
    s.otherKeyIndex = bigEndian16(block, 5);
    s.pedalIndex = bigEndian16(block, 7);
    s.stringIndex = bigEndian16(block, 9);
    s.endIndex = bigEndian16(block, 11);
    s.cv = block.mid(13, 8);
    int total = 0;
    for (int k = 0; k < 11; ++k) {
        s.keyRecords.append(block.mid(21 + 6 * k, 6));
        // The first byte of each key record says how many 21-byte records belong to that key.
        total += at(block, 21 + 6 * k);
    }
    // These checks keep all the slices below inside the block. With 3 records the other-key list
    // must start at 87 + 63 = 150. Both lists may be empty but need an even length; the pool needs
    // at least one byte.
    if (s.endIndex != block.size() || s.otherKeyIndex != 87 + 21 * total || s.pedalIndex < s.otherKeyIndex
        || s.stringIndex < s.pedalIndex || s.endIndex <= s.stringIndex || (s.pedalIndex - s.otherKeyIndex) % 2
        || (s.stringIndex - s.pedalIndex) % 2) {
        s.error = QStringLiteral("scene indexes do not fit the block");
        return s;
    }
    for (int r = 0; r < total; ++r)
        s.records.append(block.mid(87 + 21 * r, 21));
    s.otherKeyList = block.mid(s.otherKeyIndex, s.pedalIndex - s.otherKeyIndex);
    s.pedalList = block.mid(s.pedalIndex, s.stringIndex - s.pedalIndex);
    s.pool = block.mid(s.stringIndex, s.endIndex - s.stringIndex);
    if (s.pool.isEmpty() || s.pool.at(0) != '\0' || s.pool.back() != '\0') {
        s.error = QStringLiteral("pool does not start and end with a zero");
        return s;
    }
    s.ok = true;
    return s;
}

Image decodeImage(const QByteArray &message)
{
    Image image;
    const Decoded d = decode(message);
    if (!d.ok) {
        image.error = d.error;
        return image;
    }
    if (d.categoryType != 0x0009 || d.blocks.isEmpty() || d.blocks.first().size() != 8) {
        image.error = QStringLiteral("not a download message with a descriptor");
        return image;
    }
    image.descriptor = d.blocks.first();
    if (bigEndian16(image.descriptor, 0) != 0) {
        image.error = QStringLiteral("descriptor kind is not an image");
        return image;
    }
    // The count is a single byte, so it is compared modulo 256: 256 scene blocks match a count of
    // 0.
    if (at(image.descriptor, 5) != (d.blocks.size() - 1) % 256) {
        image.error = QStringLiteral("scene count %1 but %2 scene blocks")
                          .arg(at(image.descriptor, 5))
                          .arg(d.blocks.size() - 1);
        return image;
    }
    // Block 1 is scene 0 in the error text. The first bad scene ends the decoding, with the scenes
    // before it left in the result.
    for (int i = 1; i < d.blocks.size(); ++i) {
        const Scene scene = decodeScene(d.blocks.at(i));
        if (!scene.ok) {
            image.error = QStringLiteral("scene %1: %2").arg(i - 1).arg(scene.error);
            return image;
        }
        image.scenes.append(scene);
    }
    image.ok = true;
    return image;
}

} // namespace ZelMessage
