#pragma once

#include "foundation/editormode.h"

#include <QStringList>

// The fixed menu vocabulary of the key and nav pad editors, by editor mode: sources, destinations,
// tables and display modes. The rows store the chosen texts in presets and the hosted engine and
// the composer dispatch on them, so every text and the destination order are fixed.
namespace ModlineVocabulary {

// Every mode but Hosted, an editor's Unset before its first mode included, gets the standalone
// list.

// Key modline sources: hosted 57, standalone 35.
const QStringList &SourceList(EditorMode mode);
// Destinations in menu order; the position is the destination code. Standalone is the first 8.
const QStringList &DestinationList(EditorMode mode);
// Key modline tables: hosted 18, standalone 15 (no counters).
const QStringList &TableList(EditorMode mode);
// Nav modline sources: hosted 25, standalone 4.
const QStringList &NavSourceList(EditorMode mode);
// Nav modline tables: hosted the five curves and "Toggle"; standalone has no list of its own and
// gives the standalone TableList, which is what the nav rows get in that mode.
const QStringList &NavTableList(EditorMode mode);
// Display modes of the key and nav pad editors: hosted 5, standalone 4 (no "Once").
const QStringList &DisplayModeList(EditorMode mode);

// Destination codes: the positions in DestinationList.
enum DestinationCode {
    DestNone = 0,
    DestNoteSet = 1,
    DestNoteLive = 2,
    DestCC = 3,
    DestBank = 4,
    DestProgram = 5,
    DestPitchBend = 6,
    DestMMC = 7,
    DestOSC = 8,
    DestAftertouch = 9,
    DestPolyAftertouch = 10,
    DestYIncSet = 11,
    DestXIncSet = 12
};

} // namespace ModlineVocabulary
