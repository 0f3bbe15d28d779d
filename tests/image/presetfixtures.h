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
