#pragma once

#include "preset/presetkeys.h"

#include <QJsonObject>
#include <QString>

// Settings under which every key may be down at once and the lightest touch counts, written into
// a settings file's "Global" map: multiple-key mode, on and off thresholds of 1 for every key, and
// "Maximum" sensor response (checked: in hosted mode the largest sensor is the key's value).
inline void applySensitiveKeys(QJsonObject &global)
{
    global.insert(QStringLiteral("multiplekeymode"), 1);
    global.insert(QStringLiteral("keylockoutmode"), 0);
    global.insert(QStringLiteral("adjacentkeymode"), 0);
    global.insert(QStringLiteral("sensorresponse_checkbox"), 1);
    for (int key = 1; key <= PresetKeys::keyCount; ++key) {
        global.insert(QStringLiteral("key%1_settings_onthresh").arg(key), 1);
        global.insert(QStringLiteral("key%1_settings_offthresh").arg(key), 1);
    }
}
