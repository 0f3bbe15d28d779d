/*
 * Builds preset maps in memory for tests that need known input. Both builders fill one QVariantMap
 * through local lambdas that hold it by reference, joining a key or nav modline prefix with a
 * field name to form each map key. The fixed builder writes the same set of fields for each
 * modline, while the varied one draws its choices from a small number generator seeded by n. Each
 * draw moves that generator on, so the order of the calls is part of the result. The
 * PresetFixtures namespace holds shared name shortcuts that each function pulls in locally.
 */
#pragma once

#include "preset/presetcv.h"
#include "preset/presetkeys.h"

#include <QString>
#include <QVariantMap>

namespace PresetFixtures {
namespace F = PresetField;
using namespace PresetKeys;
} // namespace PresetFixtures

// A standalone preset whose every modline (ten keys and the nav pad) is enabled, with names.
inline QVariantMap fullPreset(const QString &name)
{
    using namespace PresetFixtures;
    QVariantMap preset{{QLatin1String(presetName), name}, {QLatin1String(presetDisplayName), name},
                       {navField(QLatin1String(F::name)), QStringLiteral("NAV")},
                       {navField(QLatin1String(F::modlineMode)), 0}};
    for (int key = 1; key <= 10; ++key) {
        // The remainder gives key 10 the label 0KEY, while keys 1 to 9 become 1KEY to 9KEY; the
        // map key still uses 10.
        preset.insert(keyField(key, QLatin1String(F::name)), QStringLiteral("%1KEY").arg(key % 10));
        preset.insert(keyField(key, QLatin1String(F::displayMode)), QStringLiteral("Always"));
    }
    auto modline = [&preset](const QString &prefix, int m) {
        preset.insert(prefix + QLatin1String(F::enable), 1);
        // Modline 1 takes a live source and modlines 2 to 6 take its output, so no modline refers
        // to itself or to a later one.
        preset.insert(prefix + QLatin1String(F::source),
                      m == 1 ? QStringLiteral("Pressure Live") : QStringLiteral("Modline 1 Output"));
        preset.insert(prefix + QLatin1String(F::gain), 1.0);
        preset.insert(prefix + QLatin1String(F::offset), 0.0);
        preset.insert(prefix + QLatin1String(F::table), QStringLiteral("Linear"));
        preset.insert(prefix + QLatin1String(F::min), 0);
        preset.insert(prefix + QLatin1String(F::max), 127);
        preset.insert(prefix + QLatin1String(F::slew), 0);
        preset.insert(prefix + QLatin1String(F::destination), QStringLiteral("CC"));
        preset.insert(prefix + QLatin1String(F::cc), 20 + m);
        preset.insert(prefix + QLatin1String(F::channel), 1);
        preset.insert(prefix + QLatin1String(F::device), QStringLiteral("Trevalon USB MIDI"));
        preset.insert(prefix + QLatin1String(F::ledGreen), QStringLiteral("True"));
        preset.insert(prefix + QLatin1String(F::ledRed), QStringLiteral("None"));
        preset.insert(prefix + QLatin1String(F::displayLinked), 0);
    };
    for (int key = 1; key <= 10; ++key) {
        for (int m = 1; m <= 6; ++m)
            modline(keyModlinePrefix(key, m), m);
    }
    // With the sixty key modlines these six make 66 enabled modlines, more than the 50 that the
    // comment on variedPreset mentions.
    for (int m = 1; m <= 6; ++m)
        modline(navModlinePrefix(m), m);
    return preset;
}

// The n-th preset of a setlist that reaches every path of the composer: every menu text of each
// field and some that no menu offers, absent keys, values of the wrong kind, references between
// modlines, the pedal and other-key lists, foreign names and, in some presets, more than 50
// enabled modlines. The same n always gives the same preset.
inline QVariantMap variedPreset(int n)
{
    using namespace PresetFixtures;
    // The product is computed as an int before the cast, so n must stay at or below 271181 to keep
    // it in range. n = 0 leaves the constant itself as the seed.
    quint32 state = 2166136261u ^ quint32(n * 7919);
    // A small deterministic generator: the next pick among `count` choices.
    auto pick = [&state](int count) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after few steps, so they are shifted out before
        // the remainder is taken. The count must be above zero, and the result runs from 0 to
        // count - 1.
        return int((state >> 8) % quint32(count));
    };
    // Absent in about one case of `count`.
    auto present = [&pick](int count) { return pick(count) != 0; };
    static const char *const cvTexts[] = {"Keys/USB", "Keys", "USB", "Gate", "Pitch", "Velocity", "Pitch Bend",
                                          "Mod Wheel", "Aftertouch", "Disabled", "Ch. 1", "Ch. 9", "Ch. 16",
                                          "Off", ""};
    // In the order of the scene header's CV bytes.
    static const QString cvKeys[] = {PresetCv::key(1, PresetCv::sources), PresetCv::key(1, PresetCv::notes),
                                     PresetCv::key(1, PresetCv::control), PresetCv::key(1, PresetCv::channel),
                                     PresetCv::key(2, PresetCv::sources), PresetCv::key(2, PresetCv::notes),
                                     PresetCv::key(2, PresetCv::control), PresetCv::key(2, PresetCv::channel)};
    static const char *const displayModes[] = {"None", "Always", "Once", "Initial/Return", "Immed Param",
                                               "Sometimes", ""};
    // A lone quote and an empty text stand beside ordinary prefixes, because the compiler stores
    // no index for either of them.
    static const char *const prefixes[] = {"P", "\"Q", "\"", "", "Pre", "\"\"x"};
    // Some entries differ from another one only in case or in blanks and underscores, which the
    // compiler's name matching ignores; the last two match no source name.
    static const char *const sources[] = {
        "None", "Knob", "Pressure Latch", "X Latch", "Y Latch", "Pressure Live", "X Live", "Y Live",
        "X Increment", "Y Increment", "Foot On", "Foot Off", "Preset", "Pedal", "Wait Trig", "Fast Trig",
        "Dbl Trig", "Long Trig", "Off Trig", "Wait Trig Latch", "Fast Trig Latch", "Long Trig Latch", "Nav Y",
        "Nav Yx10 & Key", "Any Key Value", "Prev Key Value", "This Key Value", "Key 0 Pressed", "Key 7 Pressed",
        "Other Key Pressed", "Modline 1 Output", "Modline 2 Output", "Modline 3 Output", "Modline 4 Output",
        "Modline 5 Output", "Modline 6 Output", "Random", "Random Single", "Init", "Nav Y Inc-Dec",
        "Nav_Y_Inc-Dec", "PEDAL", "pressure_live", "Unknown Source", ""};
    static const char *const tables[] = {"Off", "Linear", "Sine", "Cosine", "Exponential", "Logarithmic",
                                         "Toggle1", "Toggle", "Random", "Major", "Natural Minor",
                                         "Harmonic Minor", "Dorian", "Phrygian", "Lydian", "Mixolydian",
                                         "Locrian", "linear", ""};
    static const char *const destinations[] = {"None", "Note Set", "Note Live", "CC", "Bank", "Program",
                                               "Pitch Bend", "MMC", "OSC", "Aftertouch", "Poly Aftertouch",
                                               "cc", ""};
    static const char *const mmcFunctions[] = {"None", "Stop", "Play", "Deferred Play", "Fast_Forward",
                                               "Rewind", "Punch In", "Punch Out", "Pause", "Eject"};
    static const char *const devices[] = {"TVCOM Port 1", "Trevalon USB MIDI", "Trevalon Control Surface",
                                          "TVCOM Port 2", "Trevalon Expander", "Trevalon TRS MIDI Out",
                                          "Trevalon CV Out", "Trevalon Share", ""};
    static const char *const ledStates[] = {"None", "True", "False", "Flash True", "Flash False",
                                            "Flash Fast True", "Flash_Fast_False", "Blink True", "Blink_False",
                                            "Off", "Dim"};
    // The list must arrive as an array, not a pointer, because sizeof derives the number of
    // choices from it. Each call costs one draw.
    auto text = [&pick](const auto &list) {
        return QString::fromUtf8(list[pick(int(sizeof list / sizeof list[0]))]);
    };

    QVariantMap preset{{QLatin1String(presetName), QStringLiteral("Preset_%1").arg(n, 3, 10, QLatin1Char('0'))}};
    // The two remainders are independent: n = 4 and n = 9 carry no display name, n = 7 gets the
    // text with characters outside ASCII, and n = 2 the plain one.
    if (n % 5 != 4)
        preset.insert(QLatin1String(presetDisplayName),
                      n % 3 == 1 ? QStringLiteral("Bühne %1 ♪").arg(n) : QStringLiteral("Scene %1").arg(n));
    for (const QString &key : cvKeys) {
        // One draw decides whether the key exists, and the text is drawn only if it does. Adding
        // or removing a draw anywhere therefore changes the values that follow it.
        if (present(4))
            preset.insert(key, text(cvTexts));
    }
    // Some presets enable nearly everything, so the 50-modline limit drops the last ones.
    const bool crowded = n % 4 == 2;
    auto modline = [&](const QString &prefix, bool nav) {
        // In a crowded preset the state is on whenever the field exists, which is about seven in
        // eight of the 66 modlines, or near 58. Other presets enable two in three of those, near
        // 38. The short circuit also skips the pick(3) draw when crowded. On and off each appear
        // either as a number or as a bool.
        if (present(8))
            preset.insert(prefix + QLatin1String(F::enable),
                          crowded || pick(3) != 0 ? (pick(2) ? QVariant(1) : QVariant(true))
                                                  : (pick(2) ? QVariant(0) : QVariant(false)));
        if (present(10))
            preset.insert(prefix + QLatin1String(F::source), text(sources));
        // Gains run from -15.625 to 15.625 in steps of 1/64, which binary floating point holds
        // exactly.
        if (present(6))
            preset.insert(prefix + QLatin1String(F::gain), (pick(2001) - 1000) / 64.0);
        // About one offset in nine is 40000, outside the signed 16.16 range, so saturation is
        // reached; the rest lie between -15.875 and 15.875.
        if (present(6))
            preset.insert(prefix + QLatin1String(F::offset), pick(9) == 0 ? 40000.0 : (pick(255) - 127) / 8.0);
        if (present(8))
            preset.insert(prefix + QLatin1String(F::table), text(tables));
        // Both limits go past a single byte: min runs from -20 to 279 and max from 0 to 319, and
        // min may exceed max.
        if (present(8))
            preset.insert(prefix + QLatin1String(F::min), pick(300) - 20);
        if (present(8))
            preset.insert(prefix + QLatin1String(F::max), pick(320));
        if (present(8))
            preset.insert(prefix + QLatin1String(F::slew), pick(4) == 0 ? 2560 : pick(200));
        if (present(12))
            preset.insert(prefix + QLatin1String(F::destination), text(destinations));
        // Fields without a present() test are written for each modline, whatever its destination.
        // Velocity reaches 129, two above the 7-bit maximum.
        preset.insert(prefix + QLatin1String(F::note), pick(128));
        preset.insert(prefix + QLatin1String(F::velocity), pick(130));
        if (present(8))
            preset.insert(prefix + QLatin1String(F::channel), 1 + pick(16));
        preset.insert(prefix + QLatin1String(F::transpose), pick(49) - 24);
        preset.insert(prefix + QLatin1String(F::cc), pick(128));
        preset.insert(prefix + QLatin1String(F::bankMsb), pick(128));
        preset.insert(prefix + QLatin1String(F::mmcId), pick(128));
        preset.insert(prefix + QLatin1String(F::mmcFunction), text(mmcFunctions));
        if (present(8))
            preset.insert(prefix + QLatin1String(F::device), text(devices));
        // The nav key sends no LED messages, whatever its preset holds.
        if (!nav || pick(3) == 0) {
            // Key modlines get here without a draw, since the test stops at !nav. Nav modlines do
            // so about once in three, which leaves LED fields for the composer to ignore.
            preset.insert(prefix + QLatin1String(F::ledRed), text(ledStates));
            preset.insert(prefix + QLatin1String(F::ledGreen), text(ledStates));
        }
        // 300 lies far above the 0 to 17 of the usual draw, so the value's upper limit is
        // exercised too.
        if (present(4))
            preset.insert(prefix + QLatin1String(F::displayLinked), pick(5) == 0 ? 300 : pick(18));
    };
    for (int key = 1; key <= 10; ++key) {
        if (present(5))
            preset.insert(keyField(key, QLatin1String(F::name)),
                          key == 7 ? QStringLiteral("Ä%1").arg(n) : QStringLiteral("K%1N%2").arg(key).arg(n));
        if (present(3))
            preset.insert(keyField(key, QLatin1String(F::prefix)), text(prefixes));
        if (present(4))
            preset.insert(keyField(key, QLatin1String(F::displayMode)), text(displayModes));
        for (int m = 1; m <= 6; ++m)
            modline(keyModlinePrefix(key, m), false);
    }
    if (present(3))
        preset.insert(navField(QLatin1String(F::modlineMode)), pick(2));
    if (present(4))
        preset.insert(navField(QLatin1String(F::name)), QStringLiteral("NAV%1").arg(n));
    if (present(4))
        preset.insert(navField(QLatin1String(F::displayMode)), text(displayModes));
    if (present(4))
        preset.insert(navField(QLatin1String(F::prefix)), text(prefixes));
    for (int m = 1; m <= 6; ++m)
        modline(navModlinePrefix(m), true);
    return preset;
}
