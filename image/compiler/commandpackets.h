/*
 * Builds the controller's fixed packets as constants, so that none has to be framed at run time.
 * Both packet makers fill a small block and hand it to framedPacket, which takes a ZelWriter
 * through one header, one stream and one block. The array sizes come from the writer's own
 * singleBlockLength, and the static_assert stops the build if a framing change alters them.
 */
#pragma once

#include "image/compiler/imagecompilerconstants.h"
#include "image/compiler/zelwriter.h"

#include <array>
#include <cstdint>

// The controller's fixed command packets, framed at compile time by the image compiler's writer:
// parameter packets (category 0, type 9, block 00 id value second 00 00 00) and backlight packets
// (category 0, type 4, one byte).
namespace CommandPackets {

inline constexpr int ParameterPacketLength = PresetImageCompiler::ZelWriter::singleBlockLength(7);
inline constexpr int BacklightPacketLength = PresetImageCompiler::ZelWriter::singleBlockLength(1);
static_assert(ParameterPacketLength == 43 && BacklightPacketLength == 35, "fixed packet sizes");

// N must be the framed length for blockLength: the copy at the end takes N bytes without asking
// the writer how many it wrote.
template <std::size_t N>
constexpr std::array<unsigned char, N> framedPacket(std::uint16_t categoryType,
                                                    const unsigned char *block, int blockLength)
{
    // One byte longer than the packet, and zeroed so that every byte copied below has a value
    // during constant evaluation.
    unsigned char work[N + 1] = {};
    const int firstAddressOnly[3] = {1, 0, 0};
    PresetImageCompiler::ZelWriter writer(work, int(N) + 1);
    writer.header(firstAddressOnly);
    writer.openStream(categoryType, blockLength);
    writer.beginBlock(block, blockLength);
    // The argument is the size of the block that follows; 0 marks the last one.
    writer.closeBlock(0);
    writer.flush();
    writer.end();
    std::array<unsigned char, N> packet = {};
    for (std::size_t i = 0; i < N; ++i)
        packet[i] = work[i];
    return packet;
}

using ParameterPacket = std::array<unsigned char, ParameterPacketLength>;
using BacklightPacket = std::array<unsigned char, BacklightPacketLength>;

constexpr ParameterPacket parameterPacket(unsigned char id, unsigned char value, unsigned char second)
{
    // For P8_11 the block is 00 08 01 01 00 00 00.
    const unsigned char block[7] = {0x00, id, value, second, 0x00, 0x00, 0x00};
    return framedPacket<ParameterPacketLength>(PresetImageCompiler::CategoryTypeDownload, block, 7);
}

constexpr BacklightPacket backlightPacket(bool on)
{
    const unsigned char block[1] = {static_cast<unsigned char>(on ? 0x01 : 0x00)};
    return framedPacket<BacklightPacketLength>(PresetImageCompiler::CategoryTypeBacklight, block, 1);
}

// Named by parameter id, value and (where it varies) second value.
inline constexpr ParameterPacket P3_0 = parameterPacket(3, 0, 0);
inline constexpr ParameterPacket P3_1 = parameterPacket(3, 1, 0);
inline constexpr ParameterPacket P4_0 = parameterPacket(4, 0, 0);
inline constexpr ParameterPacket P4_1 = parameterPacket(4, 1, 0);
inline constexpr ParameterPacket P8_01 = parameterPacket(8, 0, 1);
inline constexpr ParameterPacket P8_11 = parameterPacket(8, 1, 1);
inline constexpr ParameterPacket P9_00 = parameterPacket(9, 0, 0);
inline constexpr ParameterPacket P9_10 = parameterPacket(9, 1, 0);
inline constexpr ParameterPacket P9_11 = parameterPacket(9, 1, 1);
inline constexpr BacklightPacket BacklightOn = backlightPacket(true);
inline constexpr BacklightPacket BacklightOff = backlightPacket(false);

} // namespace CommandPackets
