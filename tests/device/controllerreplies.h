#pragma once

#include "device/controllerprotocol.h"

#include <QByteArray>

// Replies the controller family sends, built byte by byte for tests.
namespace ControllerReplies {

inline QByteArray identity(int pid, bool bootloader, QByteArray bl, QByteArray fw)
{
    QByteArray reply = QByteArray::fromHex("f07e000602");
    reply += QByteArray(reinterpret_cast<const char *>(ControllerProtocol::manufacturerId), 3);
    reply += char(pid);
    reply += char(bootloader ? 1 : 0);
    reply += QByteArray(2, '\0');
    reply += bl + fw;
    reply += char(0xF7);
    return reply;
}

inline QByteArray version(int major, int minor, int patch)
{
    QByteArray v(3, '\0');
    v[0] = char(major);
    v[1] = char(minor);
    v[2] = char(patch);
    return v;
}

// A legacy reply: F0, the identifier, 7A, the device code, zero bytes, the version number N at
// byte 68, F7.
inline QByteArray legacy(const unsigned char (&id)[3], unsigned char deviceCode, int n)
{
    QByteArray reply(70, '\0');
    reply[0] = char(0xF0);
    for (int i = 0; i < 3; ++i)
        reply[1 + i] = char(id[i]);
    reply[4] = char(0x7A);
    reply[5] = char(deviceCode);
    reply[68] = char(n);
    reply[69] = char(0xF7);
    return reply;
}

inline QByteArray oldFirmware(int n)
{
    return legacy(ControllerProtocol::legacyControllerId, ControllerProtocol::legacyControllerDeviceCode, n);
}

inline QByteArray dovrel(int n)
{
    return legacy(ControllerProtocol::legacyDovrelId, ControllerProtocol::legacyDovrelDeviceCode, n);
}

inline QByteArray bytes(const unsigned char *data, int size)
{
    return QByteArray(reinterpret_cast<const char *>(data), size);
}

} // namespace ControllerReplies
