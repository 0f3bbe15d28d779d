#pragma once

#include <QString>
#include <QVariantMap>

// A standalone preset whose every modline (ten keys and the nav pad) is enabled, with names.
inline QVariantMap fullPreset(const QString &name)
{
    QVariantMap preset{{QStringLiteral("preset_name"), name}, {QStringLiteral("preset_displayname"), name},
                       {QStringLiteral("nav_name"), QStringLiteral("NAV")}, {QStringLiteral("nav_modlinemode"), 0}};
    for (int key = 1; key <= 10; ++key) {
        preset.insert(QStringLiteral("%1_key_name").arg(key), QStringLiteral("%1KEY").arg(key % 10));
        preset.insert(QStringLiteral("%1_key_displaymode").arg(key), QStringLiteral("Always"));
    }
    auto modline = [&preset](const QString &prefix, int m) {
        preset.insert(prefix + QStringLiteral("enable"), 1);
        preset.insert(prefix + QStringLiteral("source"), m == 1 ? QStringLiteral("Pressure Live") : QStringLiteral("Modline 1 Output"));
        preset.insert(prefix + QStringLiteral("gain"), 1.0);
        preset.insert(prefix + QStringLiteral("offset"), 0.0);
        preset.insert(prefix + QStringLiteral("table"), QStringLiteral("Linear"));
        preset.insert(prefix + QStringLiteral("min"), 0);
        preset.insert(prefix + QStringLiteral("max"), 127);
        preset.insert(prefix + QStringLiteral("slew"), 0);
        preset.insert(prefix + QStringLiteral("destination"), QStringLiteral("CC"));
        preset.insert(prefix + QStringLiteral("cc"), 20 + m);
        preset.insert(prefix + QStringLiteral("channel"), 1);
        preset.insert(prefix + QStringLiteral("device"), QStringLiteral("Trevalon USB MIDI"));
        preset.insert(prefix + QStringLiteral("ledgreen"), QStringLiteral("True"));
        preset.insert(prefix + QStringLiteral("ledred"), QStringLiteral("None"));
        preset.insert(prefix + QStringLiteral("displaylinked"), 0);
    };
    for (int key = 1; key <= 10; ++key) {
        for (int m = 1; m <= 6; ++m)
            modline(QStringLiteral("key%1_modline%2_").arg(key).arg(m), m);
    }
    for (int m = 1; m <= 6; ++m)
        modline(QStringLiteral("nav_modline%1_").arg(m), m);
    return preset;
}

// The n-th preset of a setlist that reaches every path of the composer: every menu text of each
// field and some that no menu offers, absent keys, values of the wrong kind, references between
// modlines, the pedal and other-key lists, foreign names and, in some presets, more than 50
// enabled modlines. The same n always gives the same preset.
inline QVariantMap variedPreset(int n)
{
    quint32 state = 2166136261u ^ quint32(n * 7919);
    // A small deterministic generator: the next pick among `count` choices.
    auto pick = [&state](int count) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % quint32(count));
    };
    // Absent in about one case of `count`.
    auto present = [&pick](int count) { return pick(count) != 0; };
    static const char *const cvTexts[] = {"Keys/USB", "Keys", "USB", "Gate", "Pitch", "Velocity", "Pitch Bend",
                                          "Mod Wheel", "Aftertouch", "Disabled", "Ch. 1", "Ch. 9", "Ch. 16",
                                          "Off", ""};
    static const char *const cvKeys[] = {"cv1_sources", "cv1_notes", "cv1_control", "cv1_ch",
                                         "cv2_sources", "cv2_notes", "cv2_control", "cv2_ch"};
    static const char *const displayModes[] = {"None", "Always", "Once", "Initial/Return", "Immed Param",
                                               "Sometimes", ""};
    static const char *const prefixes[] = {"P", "\"Q", "\"", "", "Pre", "\"\"x"};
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
    auto text = [&pick](const auto &list) {
        return QString::fromUtf8(list[pick(int(sizeof list / sizeof list[0]))]);
    };

    QVariantMap preset{{QStringLiteral("preset_name"), QStringLiteral("Preset_%1").arg(n, 3, 10, QLatin1Char('0'))}};
    if (n % 5 != 4)
        preset.insert(QStringLiteral("preset_displayname"),
                      n % 3 == 1 ? QStringLiteral("Bühne %1 ♪").arg(n) : QStringLiteral("Scene %1").arg(n));
    for (const char *key : cvKeys) {
        if (present(4))
            preset.insert(QLatin1String(key), text(cvTexts));
    }
    // Some presets enable nearly everything, so the 50-modline limit drops the last ones.
    const bool crowded = n % 4 == 2;
    auto modline = [&](const QString &prefix, bool nav) {
        if (present(8))
            preset.insert(prefix + QStringLiteral("enable"),
                          crowded || pick(3) != 0 ? (pick(2) ? QVariant(1) : QVariant(true))
                                                  : (pick(2) ? QVariant(0) : QVariant(false)));
        if (present(10))
            preset.insert(prefix + QStringLiteral("source"), text(sources));
        if (present(6))
            preset.insert(prefix + QStringLiteral("gain"), (pick(2001) - 1000) / 64.0);
        if (present(6))
            preset.insert(prefix + QStringLiteral("offset"), pick(9) == 0 ? 40000.0 : (pick(255) - 127) / 8.0);
        if (present(8))
            preset.insert(prefix + QStringLiteral("table"), text(tables));
        if (present(8))
            preset.insert(prefix + QStringLiteral("min"), pick(300) - 20);
        if (present(8))
            preset.insert(prefix + QStringLiteral("max"), pick(320));
        if (present(8))
            preset.insert(prefix + QStringLiteral("slew"), pick(4) == 0 ? 2560 : pick(200));
        if (present(12))
            preset.insert(prefix + QStringLiteral("destination"), text(destinations));
        preset.insert(prefix + QStringLiteral("note"), pick(128));
        preset.insert(prefix + QStringLiteral("velocity"), pick(130));
        if (present(8))
            preset.insert(prefix + QStringLiteral("channel"), 1 + pick(16));
        preset.insert(prefix + QStringLiteral("transpose"), pick(49) - 24);
        preset.insert(prefix + QStringLiteral("cc"), pick(128));
        preset.insert(prefix + QStringLiteral("bankmsb"), pick(128));
        preset.insert(prefix + QStringLiteral("mmcid"), pick(128));
        preset.insert(prefix + QStringLiteral("mmcfunction"), text(mmcFunctions));
        if (present(8))
            preset.insert(prefix + QStringLiteral("device"), text(devices));
        // The nav key sends no LED messages, whatever its preset holds.
        if (!nav || pick(3) == 0) {
            preset.insert(prefix + QStringLiteral("ledred"), text(ledStates));
            preset.insert(prefix + QStringLiteral("ledgreen"), text(ledStates));
        }
        if (present(4))
            preset.insert(prefix + QStringLiteral("displaylinked"), pick(5) == 0 ? 300 : pick(18));
    };
    for (int key = 1; key <= 10; ++key) {
        if (present(5))
            preset.insert(QStringLiteral("%1_key_name").arg(key),
                          key == 7 ? QStringLiteral("Ä%1").arg(n) : QStringLiteral("K%1N%2").arg(key).arg(n));
        if (present(3))
            preset.insert(QStringLiteral("%1_key_prefix").arg(key), text(prefixes));
        if (present(4))
            preset.insert(QStringLiteral("%1_key_displaymode").arg(key), text(displayModes));
        for (int m = 1; m <= 6; ++m)
            modline(QStringLiteral("key%1_modline%2_").arg(key).arg(m), false);
    }
    if (present(3))
        preset.insert(QStringLiteral("nav_modlinemode"), pick(2));
    if (present(4))
        preset.insert(QStringLiteral("nav_name"), QStringLiteral("NAV%1").arg(n));
    if (present(4))
        preset.insert(QStringLiteral("nav_displaymode"), text(displayModes));
    if (present(4))
        preset.insert(QStringLiteral("nav_prefix"), text(prefixes));
    for (int m = 1; m <= 6; ++m)
        modline(QStringLiteral("nav_modline%1_").arg(m), true);
    return preset;
}
