/*
 * Builds a test image as a run of SysEx messages and checks such a run as it arrives. build() cuts
 * the requested size into 256-byte messages plus a last one that takes the remainder, and the
 * first also carries the version and the message count. Receiver::feed() takes the messages one at
 * a time and keeps its place in its members between calls. Both sides rely on patternByte() and
 * the same head layout, so a change to either must be made in both.
 */
#include "tools/simcontroller/standinfirmware.h"

namespace StandInFirmware {

namespace {
// F0, 7D, "TVS", kind (0x40 marks the last message), sequence number in two 7-bit bytes.
constexpr int headLength = 8;
constexpr int messageLength = 256;
constexpr int minLastLength = 16;
constexpr unsigned char lastFlag = 0x40;
const QByteArray mark = QByteArray::fromHex("f07d545653");

// Masked to 7 bits, so filler can never look like F0 or F7. `index` counts from the start of the
// message, head included.
char patternByte(int sequence, int index, Kind kind)
{
    return char((sequence * 31 + index * 7 + int(kind)) & 0x7F);
}
} // namespace

QByteArray build(Kind kind, const Version &version, int size)
{
    if (size < messageLength + minLastLength)
        return QByteArray();
    // Holding back 16 bytes leaves the last message 16 to 271 bytes long, enough for its head and
    // F7. For 1000 bytes, 984 / 256 gives 3 full messages and a last one of 232.
    const int fullMessages = (size - minLastLength) / messageLength;
    const int lastLength = size - fullMessages * messageLength;
    const int count = fullMessages + 1;
    QByteArray image;
    image.reserve(size);
    for (int sequence = 0; sequence < count; ++sequence) {
        const bool last = sequence == count - 1;
        const int length = last ? lastLength : messageLength;
        QByteArray message = mark;
        message += char(uchar(kind) | (last ? lastFlag : 0));
        message += char((sequence >> 7) & 0x7F);
        message += char(sequence & 0x7F);
        if (sequence == 0) {
            for (unsigned char v : version)
                message += char(v);
            message += char((count >> 14) & 0x7F);
            message += char((count >> 7) & 0x7F);
            message += char(count & 0x7F);
        }
        while (message.size() < length - 1)
            message += patternByte(sequence, int(message.size()), kind);
        message += char(0xF7);
        image += message;
    }
    return image;
}

void Receiver::reset()
{
    m_active = false;
    m_next = 0;
    m_count = 0;
}

Receiver::Result Receiver::feed(const QByteArray &message)
{
    // A foreign message returns here without touching the progress of an image under way.
    if (!message.startsWith(mark) || message.size() < headLength + 1)
        return Result::NotStandIn;
    const uchar kindByte = uchar(message.at(5));
    const Kind kind = Kind(kindByte & ~lastFlag);
    const bool last = kindByte & lastFlag;
    const int sequence = (uchar(message.at(6)) << 7) | uchar(message.at(7));
    // Sequence 0 starts over even in the middle of another image. It needs 15 bytes: head,
    // version, count and F7.
    if (sequence == 0) {
        if (message.size() < headLength + 7)
            return Result::Broken;
        m_active = true;
        m_kind = kind;
        m_version = {uchar(message.at(8)), uchar(message.at(9)), uchar(message.at(10))};
        m_count = (uchar(message.at(11)) << 14) | (uchar(message.at(12)) << 7) | uchar(message.at(13));
        m_next = 0;
    }
    if (!m_active || kind != m_kind || sequence != m_next) {
        reset();
        return Result::Broken;
    }
    // The last message may carry padding; every other one is checked byte for byte.
    if (!last) {
        const int dataFrom = sequence == 0 ? headLength + 6 : headLength;
        bool intact = message.size() == messageLength;
        for (int i = dataFrom; intact && i < message.size() - 1; ++i)
            intact = message.at(i) == patternByte(sequence, i, kind);
        if (!intact) {
            reset();
            return Result::Broken;
        }
    }
    ++m_next;
    // reset() clears only the progress, so kind() and version() still describe the image after
    // Complete.
    if (last) {
        const bool whole = m_next == m_count;
        reset();
        return whole ? Result::Complete : Result::Broken;
    }
    return Result::InProgress;
}

} // namespace StandInFirmware
