#pragma once

#include <array>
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

// Device identifiers, as the identity reply carries them, of the families whose bootloader the
// firmware update can enter.
inline constexpr int pidTrevalon1 = 10;
inline constexpr int pidTrevalon2 = 11;
inline constexpr int pidTrevalon3 = 13;
inline constexpr int pidDovrel1 = 20;
inline constexpr int pidDovrel2 = 22;
inline constexpr int pidLumetra = 25;
inline constexpr int pidPandiro = 30;

// The Pandiro's identity reply keeps its versions in a layout of its own: the bootloader version
// as two bytes, minor before major; the firmware's major and minor as the two nibbles of one
// byte, its patch in the byte before.
inline constexpr int pandiroReplyBootloaderMinor = 12;
inline constexpr int pandiroReplyBootloaderMajor = 13;
inline constexpr int pandiroReplyFirmwarePatch = 14;
inline constexpr int pandiroReplyFirmwareMajorMinor = 15;

// The two legacy three-byte manufacturer identifiers: one of the controller's old firmware
// (which has no bootloader), one of the Dovrel family.
inline constexpr unsigned char legacyControllerId[3] = {0x00, 0x21, 0x5D};
inline constexpr unsigned char legacyDovrelId[3] = {0x00, 0x21, 0x5E};

// Legacy version request: F0, legacy identifier, 7A, device code, 51 zero bytes, 01, four zero
// bytes, 04 40 00 30, F7. Replies carry the firmware version as one number at byte 68.
inline constexpr int legacyRequestLength = 67;
inline constexpr unsigned char legacyControllerDeviceCode = 0x01;
inline constexpr unsigned char legacyDovrelDeviceCode = 0x14;
inline constexpr int legacyReplyVersionByte = 68;

constexpr std::array<unsigned char, legacyRequestLength> legacyRequest(const unsigned char (&id)[3],
                                                                       unsigned char deviceCode)
{
    std::array<unsigned char, legacyRequestLength> request{};
    request[0] = 0xF0;
    request[1] = id[0];
    request[2] = id[1];
    request[3] = id[2];
    request[4] = 0x7A;
    request[5] = deviceCode;
    request[57] = 0x01;
    request[62] = 0x04;
    request[63] = 0x40;
    request[64] = 0x00;
    request[65] = 0x30;
    request[66] = 0xF7;
    return request;
}

inline constexpr std::array<unsigned char, legacyRequestLength> legacyControllerRequest =
    legacyRequest(legacyControllerId, legacyControllerDeviceCode);
inline constexpr std::array<unsigned char, legacyRequestLength> legacyDovrelRequest =
    legacyRequest(legacyDovrelId, legacyDovrelDeviceCode);

// The program's own feedback probe: a universal non-real-time message to all devices whose two
// sub-identifiers no device uses. Seeing it come back on an input means the ports are looped.
inline constexpr unsigned char feedbackProbe[6] = {0xF0, 0x7E, 0x7F, 0x5A, 0x51, 0xF7};

// Enter-bootloader commands. The Trevalon and Dovrel ones are framed packets of category 0,
// type 5 without payload (addressed 7A 01 and 00 14); the other two keep an older layout.
inline constexpr unsigned char enterBootloaderTrevalon[21] = {
    0xF0, manufacturerId[0], manufacturerId[1], manufacturerId[2],
    0x7A, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x05, 0x00, 0x13, 0x4D, 0x62, 0x00, 0x00, 0xF7};
inline constexpr unsigned char enterBootloaderDovrel[21] = {
    0xF0, manufacturerId[0], manufacturerId[1], manufacturerId[2],
    0x00, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x05, 0x00, 0x04, 0x2F, 0x34, 0x00, 0x20, 0xF7};
inline constexpr unsigned char enterBootloaderLumetra[17] = {
    0xF0, manufacturerId[0], manufacturerId[1], manufacturerId[2],
    0x7A, 0x19, 0x00, 0x01, 0x00, 0x02, 0x11, 0x00, 0x5A, 0x62, 0x00, 0x30, 0xF7};
inline constexpr unsigned char enterBootloaderPandiro[18] = {
    0xF0, manufacturerId[0], manufacturerId[1], manufacturerId[2],
    0x7A, 0x1E, 0x00, 0x01, 0x00, 0x02, 0x11, 0x00, 0x5A, 0x62, 0x00, 0x30, 0x10, 0xF7};

// Framed packets (header, start marker, 7-in-8 packed stream).
inline constexpr int packetShortHeaderLength = 12;  // F0, identifier, 2 address bytes, 5 zeros, 01
inline constexpr int packetStartMarkerShort = 11;
inline constexpr int packetStartMarkerLong = 17;
inline constexpr unsigned char packetStartMarker = 0x01;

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
