#pragma once

#include <cstdint>

// Texts, keys, sizes and resource paths of the calibration dialogs.
namespace Calibration {

// Settings-store key read by every widget that gates its own tool tips (absent reads false).
constexpr char toolTipsEnabledKey[] = "toolTipsEnabled";

// Built-in resources.
constexpr char cvCalStyleSheet[] = ":/stylesheets/cvCalStyleWin.qss";
constexpr char pedalCalStyleSheet[] = ":/stylesheets/pedalCalStylesWin.qss";
constexpr char arrowUpPath[] = ":/ui/images/arrow-up.svg";
constexpr char arrowUpPressedPath[] = ":/ui/images/arrow-up_pressed.svg";
constexpr char arrowDownPath[] = ":/ui/images/arrow-down.svg";
constexpr char arrowDownPressedPath[] = ":/ui/images/arrow-down_pressed.svg";
constexpr char tableDocument[] = "qrc:/CalibrationTable.qml";

// The arrow spin box.
constexpr int arrowIconSize = 9;
constexpr int arrowRightInset = 15;  // both buttons stand this far from the right edge
constexpr int arrowUpAbove = 10;     // the up button's top lies this far above the middle
constexpr int arrowDownBelow = 1;    // the down button's top lies this far below it
constexpr int shiftStepFactor = 10;
constexpr int controlStepFactor = 10;

// The CV calibration dialog.
constexpr int cvCalWidth = 800;
constexpr int cvCalHeight = 370;
constexpr uint8_t cvDefaultNrpnChannel = 9;
// The settings window's program-change channel box: "Disabled" is the index after "Channel 16",
// and the CV messages then go on the last channel.
constexpr int nrpnChannelDisabledIndex = 16;
constexpr uint8_t nrpnChannelWhenDisabled = 15;
constexpr int cvFieldMaximum = 4095;
constexpr int cvFieldFontPointSize = 12;

// CV calibration packets: category 1, type 4 request, 5 the record (both ways), 6 restore.
constexpr uint8_t cvPacketCategory = 1;
constexpr uint8_t cvRequestType = 4;
constexpr uint8_t cvRecordType = 5;
constexpr uint8_t cvRestoreType = 6;
constexpr uint8_t cvRecordVersion = 1;
constexpr uint8_t cvModeFactory = 0;
constexpr uint8_t cvModeOctaves = 1;
constexpr uint8_t cvModeNotes = 2;

// The controller's tether: four parameter packets, ids in sending order. While tethered the
// controller streams its raw pedal value as this NRPN.
constexpr uint8_t tetherCategory = 0;
constexpr uint8_t tetherType = 9;
constexpr uint8_t tetherParameterIds[4] = {3, 4, 9, 8};
constexpr int pedalNrpn = 86;

// The expression pedal calibration dialog.
constexpr int pedalCalWidth = 640;
constexpr int pedalCalHeight = 369;
constexpr int pedalDefaultMin = 50;
constexpr int pedalDefaultMax = 233;
constexpr int pedalDefaultCurve = 0;
constexpr int pedalOutputMaximum = 127;
constexpr int pedalInputMaximum = 255;
constexpr char pedalMinKey[] = "pedal_calibration_min";
constexpr char pedalMaxKey[] = "pedal_calibration_max";
constexpr char pedalTableKey[] = "pedal_calibration_table";

// The calibration table view.
constexpr int tableViewSize = 114;

} // namespace Calibration
