#pragma once

#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "device/mididevicemanager.h"
#include "device/zel_decode.h"
#include "device/zel_encode.h"

#include <QObject>

#include <cstdint>

// How the calibration dialogs meet the controller: the main window wires them to the
// controller's MIDI manager and packet codec with these, and hands them what the controller
// sends through them, so that whoever else drives the dialogs against a controller does the same.
namespace CalibrationLink {

// The controller's NRPNs to the receiver's slotProcessNRPN, the CV dialog's NRPNs and packet
// requests out through the manager and the encoder, the manager's SysEx into the decoder, the
// decoded packets to the receiver's slotProcessZELPacket and the encoded packets out. The
// receiver is the main window (or a test's stand-in for it), whose slots hand the dialogs their
// share with nrpnToPedal and packetToCvDialog.
template<typename Receiver>
void toController(MidiDeviceManager *device, cvCal *cv, ZEL_Encode *encoder, ZEL_Decode *decoder,
                  Receiver *receiver)
{
    QObject::connect(device, &MidiDeviceManager::signalRxMidi_NRPN, receiver,
                     &Receiver::slotProcessNRPN);
    QObject::connect(cv, &cvCal::signalSendNRPN, device, &MidiDeviceManager::slotSendMIDI_NRPN);
    // The request's payload lives only while the signal is delivered.
    QObject::connect(cv, &cvCal::signalSendTrevSXPacket, encoder, &ZEL_Encode::slotEncodePacket,
                     Qt::DirectConnection);
    QObject::connect(device, &MidiDeviceManager::signalRxSysExBA, decoder,
                     &ZEL_Decode::slotDecodePacket);
    QObject::connect(decoder, &ZEL_Decode::signalRxZELPacket, receiver,
                     &Receiver::slotProcessZELPacket);
    // Each packet lives in the encoder's buffer only until the next one is encoded.
    QObject::connect(encoder, &ZEL_Encode::signalSendSysEx, device,
                     &MidiDeviceManager::slotSendSysEx, Qt::DirectConnection);
}

// The live pedal value (NRPN 86, streamed while tethered) to the pedal dialog, when there is
// one; other NRPNs are not the dialog's.
void nrpnToPedal(pedalCal *pedal, int nrpn, int value);

// The controller's CV calibration record to the CV dialog, when there is one; other packets are
// not the dialog's.
void packetToCvDialog(cvCal *cv, uint8_t category, uint8_t type, uint8_t *payload, uint16_t length);

// Tethers the controller (state on) or lets it go: four parameter packets through the encoder.
// While tethered the controller streams its raw pedal value.
void sendTether(ZEL_Encode *encoder, bool state, bool flag);

} // namespace CalibrationLink
