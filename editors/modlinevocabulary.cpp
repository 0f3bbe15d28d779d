/*
 * Supplies the menu items of the modline rows for hosted and standalone mode. Small private lists
 * hold the shared parts, and the public functions join them into full lists. Each list is built on
 * the first call and kept for the rest of the run, so the returned references stay valid. Item
 * order matters: destination codes are positions in the hosted list, and other lists place the
 * same name differently in the two modes.
 */
#include "editors/modlinevocabulary.h"

namespace ModlineVocabulary {

namespace {

// Puts each fill in place of %1 and keeps their order: "MIDI %1" with "A" and "B" gives "MIDI A"
// and "MIDI B". No fills give an empty list.
QStringList numbered(const char *pattern, const QStringList &fills)
{
    QStringList out;
    for (const QString &fill : fills)
        out << QString::fromLatin1(pattern).arg(fill);
    return out;
}

// Key 0 comes after 9, so its position is 9, not 0.
const QStringList &keyPressedSources()
{
    static const QStringList list = numbered("Key %1 Pressed", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"})
                                    << QStringLiteral("Other Key Pressed");
    return list;
}

const QStringList &modlineOutputSources()
{
    static const QStringList list = numbered("Modline %1 Output", {"1", "2", "3", "4", "5", "6"});
    return list;
}

const QStringList &inputLetters()
{
    static const QStringList list{"A", "B", "C", "D", "E", "F", "G", "H"};
    return list;
}

// Thirteen items that open both key source lists, so positions 0 to 12 mean the same in either
// mode.
const QStringList &commonSourceHead()
{
    static const QStringList list{
        "None", "Pressure Live", "X Live", "Y Live", "Pressure Latch", "X Latch", "Y Latch",
        "X Increment", "Y Increment", "Foot On", "Foot Off", "Random", "Random Single"};
    return list;
}

const QStringList &curves()
{
    static const QStringList list{"Linear", "Sine", "Cosine", "Exponential", "Logarithmic"};
    return list;
}

const QStringList &scales()
{
    static const QStringList list{"Major", "Natural Minor", "Harmonic Minor", "Dorian",
                                  "Phrygian", "Lydian", "Mixolydian", "Locrian"};
    return list;
}

} // namespace

// Beyond the common head the positions differ: "Dbl Trig" is at 16 in hosted mode but at 13 in
// standalone. Match a source across modes by name, not by index. The head is copied first because
// << changes the list it is applied to.
const QStringList &SourceList(EditorMode mode)
{
    static const QStringList hosted = QStringList(commonSourceHead())
        << QStringList{"Top", "Bottom", "Fast Trig", "Dbl Trig", "Long Trig", "Off Trig",
                       "Fast Trig Latch", "Dbl Trig Latch", "Long Trig Latch", "Pedal",
                       "Nav Yx10 & Key"}
        << keyPressedSources() << modlineOutputSources()
        << numbered("MIDI %1", inputLetters()) << numbered("OSC %1", inputLetters());
    static const QStringList standalone = QStringList(commonSourceHead())
        << QStringList{"Dbl Trig", "Long Trig", "Pedal", "Init", "Nav Yx10 & Key"}
        << keyPressedSources() << modlineOutputSources();
    return mode == EditorMode::Hosted ? hosted : standalone;
}

// codeOf returns a position in the hosted list, and emitDestination switches on it, so the order
// must agree with the Dest codes. The standalone list is the part before "OSC", ending with "MMC",
// which keeps the codes of the shared names equal. Inserting a name in the middle would shift the
// later ones.
const QStringList &DestinationList(EditorMode mode)
{
    static const QStringList hosted{"None", "Note Set", "Note Live", "CC", "Bank", "Program",
                                    "Pitch Bend", "MMC", "OSC", "Aftertouch", "Poly Aftertouch",
                                    "Y Inc Set", "X Inc Set"};
    static const QStringList standalone = hosted.mid(0, DestOSC);
    return mode == EditorMode::Hosted ? hosted : standalone;
}

// The curves and "Toggle" have equal positions in both modes, but without the counter items
// "Random" moves from 9 to 6 and the scales move with it.
const QStringList &TableList(EditorMode mode)
{
    static const QStringList hosted = QStringList(curves())
        << QStringList{"Toggle", "Counter Inc", "Counter Dec", "Counter Set", "Random"} << scales();
    static const QStringList standalone = QStringList(curves())
        << QStringList{"Toggle", "Random"} << scales();
    return mode == EditorMode::Hosted ? hosted : standalone;
}

// "Nav Y Inc-Dec" is at 3 in hosted mode and at 1 in standalone, so an index does not carry over.
const QStringList &NavSourceList(EditorMode mode)
{
    static const QStringList hosted = QStringList{
        "None", "Nav Y", "Nav Y Decade", "Nav Y Inc-Dec", "Nav N Foot On", "Nav S Foot On",
        "Nav N Foot Off", "Nav S Foot Off", "Nav N Trig", "Nav N Trig Fast", "Nav N Trig Dbl",
        "Nav N Trig Long", "Nav S Trig", "Nav S Trig Fast", "Nav S Trig Dbl", "Nav S Trig Long",
        "Pedal"} << numbered("MIDI %1", inputLetters());
    static const QStringList standalone{"None", "Nav Y Inc-Dec", "Pedal", "Init"};
    return mode == EditorMode::Hosted ? hosted : standalone;
}

// Standalone nav rows share the key rows' table list, with "Random" and the scales; hosted ones
// get just the curves and "Toggle". Changing the standalone key list therefore changes this one
// too.
const QStringList &NavTableList(EditorMode mode)
{
    static const QStringList hosted = QStringList(curves()) << QStringLiteral("Toggle");
    return mode == EditorMode::Hosted ? hosted : TableList(EditorMode::Standalone);
}

// "Once" exists only in hosted mode, which puts "Initial/Return" at 3 there and at 2 in
// standalone.
const QStringList &DisplayModeList(EditorMode mode)
{
    static const QStringList hosted{"None", "Always", "Once", "Initial/Return", "Immed Param"};
    static const QStringList standalone{"None", "Always", "Initial/Return", "Immed Param"};
    return mode == EditorMode::Hosted ? hosted : standalone;
}

} // namespace ModlineVocabulary
