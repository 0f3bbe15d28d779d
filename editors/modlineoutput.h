#pragma once

#include "editors/modlinevocabulary.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>

#include <algorithm>

// The destination output shared by the key and nav modline rows: one value becomes the signal of
// the row's destination, with the port, channel and fields read from the destination widgets.
namespace ModlineOutput {

// What the output reads from a row's destination section at the moment of output.
struct Fields
{
    const QComboBox *device;
    const QSpinBox *b1;
    const QSpinBox *b2;
    const QSpinBox *b3;
    const QComboBox *mmcFunction;
    const QLineEdit *oscRoute;
};

// Emits the row's destination signal for value v. With releaseMarker, a value of -1 (a key's
// "Random Single" release) reaches only "Note Live", as the new note -1, and stops there.
template<typename Row>
void emitDestination(Row *row, int code, int v, const Fields &f, int &lastLiveNote, bool releaseMarker)
{
    using namespace ModlineVocabulary;
    const QString port = f.device->currentText();
    const int b1 = f.b1->value();
    const int b2 = f.b2->value();
    const int channel = f.b3->value();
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
            emit row->hosted_signalMMC(port, b1, f.mmcFunction->currentText());
        break;
    case DestOSC:
        emit row->hosted_signalOSC(f.oscRoute->text(), v);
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
    return int(ModlineVocabulary::DestinationList(ModlineVocabulary::Mode::Hosted).indexOf(destinationName));
}

} // namespace ModlineOutput
