#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Test equipment: reads the controller's framed SysEx messages (header, 7-in-8 packed block
// chain) the way the controller does, checking every length and CRC, takes a preset image's
// scene blocks apart, and writes the controller's own replies.
namespace ZelMessage {

struct Decoded
{
    bool ok = false;
    QString error;               // what was wrong, when not ok
    QList<int> addressTargets;   // target byte of each address group (01, 14, 19)
    bool shortHeader = false;    // one two-byte address and five zero bytes (the editor's codec)
    int categoryType = -1;       // category and type as one 16-bit value
    QList<QByteArray> blocks;    // the chain's blocks, in order
    QList<quint16> blockCrcs;    // each block's CRC as sent
    QByteArray data;             // the whole unpacked data stream, fill included
    int fillBytes = 0;           // zero bytes that completed the last group
};

// Decodes one message from F0 to F7, in the long or the short header form.
Decoded decode(const QByteArray &message);

// Packs a stream 7-in-8, the last group filled with zero bytes.
QByteArray pack(const QByteArray &data);

// A packet as the controller sends it: short header with address 00 and its PID, then category,
// type, the payload length, the preamble CRC, the payload and its CRC.
QByteArray encodeReply(quint8 pid, quint8 category, quint8 type, const QByteArray &payload);

// Splits a received byte stream into its F0 .. F7 messages (bytes outside them are dropped).
QList<QByteArray> splitSysEx(const QByteArray &stream);

// The messages of splitSysEx that carry the maker's identifier (bytes 1 to 3) and more.
QList<QByteArray> makerMessages(const QByteArray &stream);

// The editors send a SysEx message of over 48 bytes to the controller in 48-byte pieces; where the
// last piece of a transfer (the one that empties their queue) is shorter than 6 bytes and ends in
// F7, ten zero bytes go before that F7. What the controller receives of `messages` handed over at
// once: the last one padded where that rule says so.
QList<QByteArray> asOneTransfer(QList<QByteArray> messages);
// `message` without that padding, where it carries it (a message that happens to end in ten zero
// bytes at such a length is taken for padded).
QByteArray withoutTransferPadding(const QByteArray &message);

// Unpacks 7-in-8 groups (each group: seven low-7-bit bytes and one byte of top bits).
QByteArray unpack(const QByteArray &packed);

// One scene block of a preset image.
struct Scene
{
    bool ok = false;
    QString error;
    QByteArray header;            // 87 bytes
    int nameIndex = 0;
    int otherKeyIndex = 0;
    int pedalIndex = 0;
    int stringIndex = 0;
    int endIndex = 0;
    QByteArray cv;                // header bytes 13-20
    QList<QByteArray> keyRecords; // 11 records of 6 bytes, key index 0 (key 10) to 10 (nav)
    QList<QByteArray> records;    // the written 21-byte modline records
    QByteArray otherKeyList;
    QByteArray pedalList;
    QByteArray pool;

    int modlineCount(int keyIndex) const;
    QByteArray poolText(int index) const;   // the zero-terminated text at a pool position
    QByteArray keyName(int keyIndex) const;
    QByteArray name() const { return poolText(nameIndex); }
};

Scene decodeScene(const QByteArray &block);

// A whole preset image message: descriptor and scenes; ok only when every part checks.
struct Image
{
    bool ok = false;
    QString error;
    QByteArray descriptor;
    QList<Scene> scenes;
};
Image decodeImage(const QByteArray &message);

} // namespace ZelMessage
