#pragma once

#include "editors/modlinerowwidgets.h"
#include "editors/modlinevocabulary.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>

#include <algorithm>

// The destination output shared by the key and nav modline rows: one value becomes the signal of
// the row's destination, with the port, channel and fields read from the destination widgets.
namespace ModlineOutput {

// Emits the row's destination signal for value v, reading the port and fields from the row's
// destination widgets at this moment. With releaseMarker, a value of -1 (a key's "Random Single"
// release) reaches only "Note Live", as the new note -1, and stops there.
template<typename Row>
void emitDestination(Row *row, int code, int v, const ModlineRowWidgets &f, int &lastLiveNote, bool releaseMarker)
{
    using namespace ModlineVocabulary;
    const QString port = f.dest_device->currentText();
    const int b1 = f.dest_b1->value();
    const int b2 = f.dest_b2->value();
    const int channel = f.dest_b3->value();
    const bool release = releaseMarker && v == -1;
    switch (code) {
    case DestNoteLive:
        if (b1 != 0 && !release)
            v = std::clamp(v + b1, 0, 127);
        emit row->hosted_signalNoteLive(port, channel, lastLiveNote, v, b2);
        lastLiveNote = v;
        return;
    default:
        break;
    }
    if (release)
        return;
    switch (code) {
    case DestNoteSet:
        emit row->hosted_signalNoteSet(port, channel, b1, v != 0 ? b2 : 0);
        break;
    case DestCC:
        emit row->hosted_signalCC(port, channel, b2, v);
        break;
    case DestBank:
        emit row->hosted_signalBank(port, channel, b2, v);
        break;
    case DestProgram:
        emit row->hosted_signalProgram(port, channel, v);
        break;
    case DestPitchBend:
        emit row->hosted_signalPitchBend(port, channel, 0, v);
        break;
    case DestMMC:
        if (v != 0)
            emit row->hosted_signalMMC(port, b1, f.dest_mmcfunction->currentText());
        break;
    case DestOSC:
        emit row->hosted_signalOSC(f.dest_oscroute->text(), v);
        break;
    case DestAftertouch:
        emit row->hosted_signalAftertouch(port, channel, v);
        break;
    case DestPolyAftertouch:
        emit row->hosted_signalPolyAftertouch(port, channel, b2, v);
        break;
    case DestYIncSet:
        emit row->hosted_signalYIncSet(v);
        break;
    case DestXIncSet:
        emit row->hosted_signalXIncSet(v);
        break;
    default:
        break;   // "None" and names no destination knows
    }
}

// The destination code a destination name stands for; -1 for a name no destination has.
inline int codeOf(const QString &destinationName)
{
    return int(ModlineVocabulary::DestinationList(EditorMode::Hosted).indexOf(destinationName));
}

} // namespace ModlineOutput
