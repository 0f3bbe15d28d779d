#pragma once

#include <cstdint>

// Fixed bytes of the controller's MIDI protocol. Header-only and free of Qt so that the image
// compiler, which the Basic Editor links too, shares the one definition.
namespace ControllerProtocol {

// The maker's three-byte SysEx manufacturer identifier (each byte below 0x80).
inline constexpr unsigned char manufacturerId[3] = {0x00, 0x21, 0x5C};

// Universal non-real-time identity request to all devices.
inline constexpr unsigned char identityRequest[6] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};

// Identity reply: F0 7E 00 06 02, then the manufacturer identifier and the fields below.
inline constexpr unsigned char identityReplyHeader[5] = {0xF0, 0x7E, 0x00, 0x06, 0x02};
inline constexpr int identityReplyPidByte = 8;
inline constexpr int identityReplyBootloaderByte = 9;
inline constexpr int identityReplyBootloaderVersion = 12; // major, minor, patch
inline constexpr int identityReplyFirmwareVersion = 15;   // major, minor, patch
inline constexpr int identityReplyLength = 19;

// One step of the controller's 16-bit CRC (polynomial 0x1021, no reflection, no final XOR),
// started at 0xFFFF. The byte is sign-extended before it is mixed in, as the controller does:
// for bytes below 0x80 this is CRC-16/CCITT-FALSE, for the others it differs.
constexpr std::uint16_t crc16Update(std::uint16_t crc, unsigned char byte)
{
    const std::uint16_t s = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(byte)));
    std::uint16_t x = static_cast<std::uint16_t>((crc >> 8) ^ s);
    x = static_cast<std::uint16_t>(x ^ (x >> 4));
    return static_cast<std::uint16_t>((crc << 8) ^ (x << 12) ^ (x << 5) ^ x);
}

inline constexpr std::uint16_t crc16Initial = 0xFFFF;

} // namespace ControllerProtocol
