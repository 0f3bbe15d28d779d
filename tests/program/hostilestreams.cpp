#include "tests/program/hostilestreams.h"

#include "device/controllerprotocol.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"

namespace {

// The programs refuse input messages of this size and more.
constexpr int longMessage = 999;
// How often a random stream carries a message of that size.
constexpr int overlongEvery = 4096;

} // namespace

QByteArray HostileStreams::dataBytes(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += dataByte();
    return bytes;
}

QByteArray HostileStreams::anyBytes(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += anyByte();
    return bytes;
}

QByteArray HostileStreams::controllerMessage()
{
    const QByteArray maker(reinterpret_cast<const char *>(ControllerProtocol::manufacturerId), 3);
    // A framed packet as the controller sends one, of any category and type.
    const auto packet = [this](int category, int type, int payloadLength) {
        return ZelMessage::encodeReply(SimController::thirdRevisionPid, quint8(category), quint8(type),
                                       dataBytes(payloadLength));
    };
    switch (below(10)) {
    case 0:
        return anyBytes(1 + below(40));
    case 1: // SysEx that never ends, sometimes cut by a status byte
        return QByteArray(1, char(0xF0)) + maker + dataBytes(below(300))
            + (below(2) ? QByteArray(1, char(0x80 + below(0x70))) : QByteArray());
    case 2: // the maker's SysEx with bytes no SysEx may carry
        return QByteArray(1, char(0xF0)) + maker + anyBytes(1 + below(200)) + char(0xF7);
    case 3: { // a framed packet with one byte after its header changed
        QByteArray message = packet(below(4), below(16), below(80));
        const int at = 8 + below(int(message.size()) - 9);
        message[at] = char((quint8(message.at(at)) + 1 + below(126)) & 0x7F);
        return message;
    }
    case 4: { // a framed packet cut short, with or without its end byte
        const QByteArray message = packet(below(4), below(16), below(80));
        return message.left(1 + below(int(message.size()) - 1)) + (below(2) ? QByteArray(1, char(0xF7)) : QByteArray());
    }
    case 5: { // a CV calibration reply of the wrong length
        int length = below(2 * SimController::cvCalibrationSize);
        if (length == SimController::cvCalibrationSize)
            ++length;
        return packet(1, 5, length);
    }
    case 6: // longer than the programs take
        return QByteArray(1, char(0xF0)) + maker + dataBytes(longMessage + below(1000)) + char(0xF7);
    case 7: // an NRPN at random, the pedal's number among them
        return QByteArray::fromHex("b063") + dataByte() + QByteArray::fromHex("b062") + (below(2) ? char(86) : dataByte())
            + QByteArray::fromHex("b006") + dataByte() + QByteArray::fromHex("b026") + dataByte();
    default: // the sensors' controllers (keys, nav pad, pedal) at random values
        return QByteArray(1, char(0xB0 | below(16))) + char(40 + below(47)) + dataByte();
    }
}

QByteArray HostileStreams::midiMessage()
{
    if (m_midiMessages++ % overlongEvery == 0)
        return QByteArray(1, char(0x90 | below(16))) + dataBytes(longMessage + below(100));
    switch (below(8)) {
    case 0:
        return anyBytes(1 + below(16));
    case 1: // running status: data bytes only
        return dataBytes(1 + below(6));
    case 2: // system common and real-time
        return QByteArray(1, char(0xF1 + below(15))) + dataBytes(below(3));
    case 3: // SysEx junk, ended or not
        return QByteArray(1, char(0xF0)) + anyBytes(below(100)) + (below(2) ? QByteArray(1, char(0xF7)) : QByteArray());
    case 4: // a program change on any channel
        return QByteArray(1, char(0xC0 | below(16))) + dataByte();
    default: // a channel message of any kind, with one data byte too few at times
        return QByteArray(1, char(0x80 + below(0x70))) + dataBytes(below(2) ? 2 : 1);
    }
}
