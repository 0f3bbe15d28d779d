#pragma once

#include <QString>

// The source names the cookers produce and the rules by which outside inputs (auxiliary MIDI,
// OSC) find the modlines that named them.
namespace CookerSources {

// What a modline's source name asks of a cooker's dispatch; resolved once, when the modline
// reports its source, so a sensor update compares no texts.
enum class Kind {
    Other,
    PressureLive,
    XLive,
    YLive,
    PressureLatch,
    XLatch,
    YLatch,
    FootOn,
    FootOff,
    Random,
    RandomSingle,
    XIncrement,
    YIncrement,
    Top,
    Bottom,
    FastTrig,
    DblTrig,
    LongTrig,
    OffTrig,
    FastTrigLatch,
    DblTrigLatch,
    LongTrigLatch,
    Pedal,
    NavY,
    NavYDecade,
    NavYIncDec,
    NavNFootOn,
    NavSFootOn,
    NavNFootOff,
    NavSFootOff,
    NavNTrig,
    NavNTrigFast,
    NavNTrigDbl,
    NavNTrigLong,
    NavSTrig,
    NavSTrigFast,
    NavSTrigDbl,
    NavSTrigLong,
};

// Exact-text lookup; names the cookers do not produce give Kind::Other.
Kind kindOf(const QString &name);
// The exact name of a kind (empty for Kind::Other).
const QString &name(Kind kind);

// "MIDI %1" with the input's letter ("MIDI A" to "MIDI H" are made once, not per value).
QString midiSourceName(const QString &instance);
// The OSC source of input 0 to 7 ("OSC A" to "OSC H"), or an empty text for other numbers.
const QString &oscSourceName(int inputNum);

} // namespace CookerSources
