#pragma once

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

} // namespace ControllerProtocol
