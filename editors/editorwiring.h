#pragma once

#include "editors/key.h"
#include "engine/alphanummanager.h"
#include "engine/datacooker.h"
#include "engine/midiformatoutput.h"

#include <QList>
#include <QObject>

// Connections the main window makes for the key and nav pad editors, stated once so that the
// editors' test rig wires its stand-in window the same way.
namespace EditorWiring {

// A key or nav row's hosted MIDI output to the formatter.
template<typename Row>
void rowOutputToFormatter(Row *row, MidiFormatOutput *formatter)
{
    QObject::connect(row, &Row::hosted_signalNoteLive, formatter, &MidiFormatOutput::slotNoteLive);
    QObject::connect(row, &Row::hosted_signalNoteSet, formatter, &MidiFormatOutput::slotNoteSet);
    QObject::connect(row, &Row::hosted_signalCC, formatter, &MidiFormatOutput::slotCC);
    QObject::connect(row, &Row::hosted_signalBank, formatter, &MidiFormatOutput::slotBank);
    QObject::connect(row, &Row::hosted_signalProgram, formatter, &MidiFormatOutput::slotProgram);
    QObject::connect(row, &Row::hosted_signalPitchBend, formatter, &MidiFormatOutput::slotPitchBend);
    QObject::connect(row, &Row::hosted_signalMMC, formatter, &MidiFormatOutput::slotMMC);
    QObject::connect(row, &Row::hosted_signalAftertouch, formatter, &MidiFormatOutput::slotAftertouch);
    QObject::connect(row, &Row::hosted_signalPolyAftertouch, formatter, &MidiFormatOutput::slotPolyAftertouch);
}

// A row's edits and modline enables to the preset library, and the library's modline switch-off
// back to the row.
template<typename Row, typename Library>
void rowToPresetLibrary(Row *row, Library *library)
{
    QObject::connect(row, &Row::signalStoreValue, library, &Library::slotStoreValue);
    QObject::connect(row, &Row::signalCheckSavedState, library, &Library::slotCheckSaveState);
    QObject::connect(row, &Row::signalModlineEnabled, library, &Library::slotModlineWarning);
    QObject::connect(library, &Library::signalDisableModline, row, &Row::slotDisableModline);
}

// Key after key: its press and release to the display managers of all keys, its release then to
// its own editor and, when there is one, to the nav pad's display.
inline void keyPressesToDisplays(const QList<Key *> &keys, AlphaNumManager *navDisplay)
{
    for (Key *q : keys) {
        for (Key *j : keys) {
            QObject::connect(q->cooker(), &DataCooker::signalThisKeyPressed, &j->displayManager(),
                             &AlphaNumManager::slotDisplayKeyName);
            QObject::connect(q->cooker(), &DataCooker::signalThisKeyOff, &j->displayManager(),
                             &AlphaNumManager::slotKeyOff);
        }
        QObject::connect(q->cooker(), &DataCooker::signalThisKeyOff, q, &Key::slotResetModlinesLastVal);
        if (navDisplay)
            QObject::connect(q->cooker(), &DataCooker::signalThisKeyOff, navDisplay,
                             &AlphaNumManager::slotCloseParamDisplay);
    }
}

// The key cookers of the editors, in key order.
inline QList<DataCooker *> cookersOf(const QList<Key *> &keys)
{
    QList<DataCooker *> cookers;
    for (Key *key : keys)
        cookers << key->cooker();
    return cookers;
}

} // namespace EditorWiring
