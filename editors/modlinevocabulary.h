#pragma once

#include <QString>
#include <QStringList>

// The fixed menu vocabulary of the key and nav pad editors, by editor mode: sources, destinations,
// tables and display modes. The rows store the chosen texts in presets and the hosted engine and
// the composer dispatch on them, so every text and the destination order are fixed.
namespace ModlineVocabulary {

enum class Mode { Standalone, Hosted };

// "hosted" gives Hosted; every other text (the editor starts with none) gives Standalone.
Mode modeOf(const QString &editorMode);

// Key modline sources: hosted 57, standalone 35.
const QStringList &SourceList(Mode mode);
// Destinations in menu order; the position is the destination code. Standalone is the first 8.
const QStringList &DestinationList(Mode mode);
// Key modline tables: hosted 18, standalone 15 (no counters).
const QStringList &TableList(Mode mode);
// Nav modline sources: hosted 25, standalone 4.
const QStringList &NavSourceList(Mode mode);
// Nav modline tables: hosted the five curves and "Toggle"; standalone has no list of its own and
// gives the standalone TableList, which is what the nav rows get in that mode.
const QStringList &NavTableList(Mode mode);
// Display modes of the key and nav pad editors: hosted 5, standalone 4 (no "Once").
const QStringList &DisplayModeList(Mode mode);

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
