#pragma once

#include "editors/key.h"
#include "editors/navkey.h"
#include "engine/alphanummanager.h"
#include "engine/datacooker.h"
#include "engine/displaysink.h"
#include "engine/ledmanager.h"
#include "engine/midiformatoutput.h"
#include "engine/navdatacooker.h"
#include "preset/presetkeys.h"

#include <QList>
#include <QObject>

#include <type_traits>

// Connections the main window makes for the key and nav pad editors, stated once so that the
// editors' test rig wires its stand-in window the same way. An editor is a Key or the NavKey;
// a library is the preset library or a test's stand-in with the same signals and slots.
namespace EditorWiring {

// A library's preset recall to an editor (its values, then its shown rows), then to its rows in
// order.
template<typename Library, typename Editor>
void recallToEditor(Library *library, Editor *editor)
{
    QObject::connect(library, &Library::signalRecallPreset, editor, &Editor::slotRecallPreset);
    QObject::connect(library, &Library::signalRecallPreset, editor,
                     &Editor::slotRecallShowModlines);
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i) {
        auto *row = editor->modline(i);
        using Row = std::remove_pointer_t<decltype(row)>;
        QObject::connect(library, &Library::signalRecallPreset, row, &Row::slotRecallPreset);
    }
}

// An editor's removal of its last shown rows to each of its rows.
template<typename Editor>
void deletesToRows(Editor *editor)
{
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i) {
        auto *row = editor->modline(i);
        using Row = std::remove_pointer_t<decltype(row)>;
        QObject::connect(editor, &Editor::signalDeleteModline, row, &Row::slotDeleteModline);
    }
}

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

// An editor's own edits and dirty checks to the library, then each row's (rowToPresetLibrary).
template<typename Editor, typename Library>
void editorToPresetLibrary(Editor *editor, Library *library)
{
    QObject::connect(editor, &Editor::signalStoreValue, library, &Library::slotStoreValue);
    QObject::connect(editor, &Editor::signalCheckSavedState, library, &Library::slotCheckSaveState);
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i)
        rowToPresetLibrary(editor->modline(i), library);
}

// What the displays send towards the controller: each key's display characters straight to the
// device and its LED commands through the display sink; the nav pad's display text through the
// sink (at once: the sink copies it) and its other messages straight; then the sink's paced
// output. `device` is the controller's MIDI manager, or a test's recorder.
template<typename Device>
void displaysToController(const QList<Key *> &keys, AlphaNumManager *navDisplay, DisplaySink *sink,
                          Device *device, void (Device::*send)(uchar, uchar, uchar))
{
    for (Key *q : keys) {
        QObject::connect(&q->displayManager(), &AlphaNumManager::signalSendPacket, device, send);
        QObject::connect(&q->ledManager(), &LEDManager::signalSendLEDControl, sink,
                         &DisplaySink::slotAddLEDPacket);
    }
    if (navDisplay) {
        QObject::connect(navDisplay, &AlphaNumManager::signalSendDisplayVals, sink,
                         &DisplaySink::slotAddAlphaPacket, Qt::DirectConnection);
        QObject::connect(navDisplay, &AlphaNumManager::signalSendPacket, device, send);
    }
    QObject::connect(sink, &DisplaySink::signalSendPacket, device, send);
}

// The nav pad's release to its own display. The window connects it before the sensor stream
// and the press (navPressToDisplay) after the nav rows.
inline void navReleaseToDisplay(NavKey *nav)
{
    QObject::connect(&nav->cooker(), &NavDataCooker::signalThisKeyOff, &nav->displayManager(),
                     &AlphaNumManager::slotKeyOff);
}

// The nav pad's press to its own display.
inline void navPressToDisplay(NavKey *nav)
{
    QObject::connect(&nav->cooker(), &NavDataCooker::signalThisKeyPressed, &nav->displayManager(),
                     &AlphaNumManager::slotDisplayKeyName);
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
