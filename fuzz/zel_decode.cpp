// The controller's packet decoder: one SysEx message, F0 to F7, as the device's manager passes
// it on. Every packet it reports must lie whole inside the decoder's buffer.
//
// Input: the message.
#include "device/zel_decode.h"
#include "fuzz/support/fuzzsupport.h"

namespace {

// Every log line is formatted, with what the input brought in it, and then dropped.
const FuzzSupport::SetUp logLines(&FuzzSupport::formatLogLines);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ZEL_Decode decoder;
    QObject::connect(&decoder, &ZEL_Decode::signalRxZELPacket, &decoder,
                     [](uint8_t, uint8_t, uint8_t, uint8_t *payload, uint16_t length) {
                         if (length > ZEL_Decode::payloadBufferSize)
                             FuzzSupport::fail("a packet longer than the decoder's buffer was reported");
                         // Reads every reported byte, so the sanitizer sees a payload that is not there.
                         volatile unsigned sum = 0;
                         for (int i = 0; i < length; ++i)
                             sum = sum + payload[i];
                     });
    decoder.slotDecodePacket(FuzzSupport::bytes(data, size));
    return 0;
}
