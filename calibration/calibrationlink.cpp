/*
 * Passes on the controller's raw pedal value and CV calibration record, each to its dialog if that
 * exists, and encodes the packets that switch the tether.
 */
#include "calibration/calibrationlink.h"

#include "calibration/calibrationconstants.h"

namespace CalibrationLink {

void nrpnToPedal(pedalCal *pedal, int nrpn, int value)
{
    if (nrpn == Calibration::pedalNrpn && pedal)
        pedal->slotProcessInput(value);
}

void packetToCvDialog(cvCal *cv, uint8_t category, uint8_t type, uint8_t *payload, uint16_t length)
{
    if (category == Calibration::cvPacketCategory && type == Calibration::cvRecordType && cv)
        cv->slotParseDeviceCVCalibration(payload, length);
}

void sendTether(ZEL_Encode *encoder, bool state, bool flag)
{
    // With state true the values are 0, 2, 0, 0 for ids 3, 4, 9, 8; with state false they are 1,
    // 0, 1, 1.
    const uint8_t values[4] = {uint8_t(!state), uint8_t(2 * state), uint8_t(!state),
                               uint8_t(!state)};
    for (int i = 0; i < 4; ++i) {
        uint8_t payload[4] = {0, Calibration::tetherParameterIds[i], values[i], uint8_t(flag)};
        encoder->slotEncodePacket(Calibration::tetherCategory, Calibration::tetherType, payload,
                                  sizeof payload);
    }
}

} // namespace CalibrationLink
