#pragma once

#include "image/sysexcomposer.h"
#include "tests/image/presetfixtures.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// Stands in for the device's MidiDeviceManager::slotSendSysEx: copies every message it is handed
// and keeps a log of the composer's other signals in the order they came.
class SysExRecorder : public QObject
{
    Q_OBJECT

public:
    explicit SysExRecorder(SysExComposer *composer)
    {
        SysExComposer::connectSendSysEx(composer, this, &SysExRecorder::slotSendSysEx);
        connect(composer, &SysExComposer::signalUpdateComplete, this,
                [this] { events << QStringLiteral("complete"); });
        connect(composer, &SysExComposer::signalStartStandaloneCalibration, this,
                [this] { events << QStringLiteral("calibration"); });
    }

    QList<QByteArray> messages;
    QStringList events; // "sysex <length>", "complete", "calibration"

public slots:
    void slotSendSysEx(uchar *sysEx, int len)
    {
        messages << QByteArray(reinterpret_cast<const char *>(sysEx), len);
        events << QStringLiteral("sysex %1").arg(len);
    }
};

// The settings window's "Global" map of the worked example: key lockout, pedal 30 to 220,
// backlight 48, program changes on channel 10, every key dead zone 6 and thresholds 50 / 45.
inline QVariantMap exampleGlobalSettings()
{
    QVariantMap global{{QStringLiteral("sensorresponse_checkbox"), 0},
                       {QStringLiteral("global_gain"), 1.0},
                       {QStringLiteral("adjacentkeymode"), 0},
                       {QStringLiteral("keylockoutmode"), 1},
                       {QStringLiteral("multiplekeymode"), 0},
                       {QStringLiteral("pedal_calibration_min"), 30},
                       {QStringLiteral("pedal_calibration_max"), 220},
                       {QStringLiteral("pedal_calibration_table"), 0},
                       {QStringLiteral("backlight_slider"), 48},
                       {QStringLiteral("displaymode_checkbox"), 0},
                       {QStringLiteral("progChgCh"), 9},
                       {QStringLiteral("nav_settings_yaccel"), 0}};
    for (int key = 1; key <= 10; ++key) {
        global.insert(QStringLiteral("key%1_settings_xdead").arg(key), 6);
        global.insert(QStringLiteral("key%1_settings_ydead").arg(key), 6);
        global.insert(QStringLiteral("key%1_settings_xaccel").arg(key), 0);
        global.insert(QStringLiteral("key%1_settings_onthresh").arg(key), 50);
        global.insert(QStringLiteral("key%1_settings_offthresh").arg(key), 45);
    }
    for (const char *direction : {"north", "south", "east", "west"}) {
        global.insert(QStringLiteral("nav_%1_settings_onthresh").arg(QLatin1String(direction)), 50);
        global.insert(QStringLiteral("nav_%1_settings_offthresh").arg(QLatin1String(direction)), 45);
    }
    return global;
}

// The settings document as the settings window hands it over.
inline QVariantMap settingsDocument(const QVariantMap &global)
{
    return QVariantMap{{QStringLiteral("Global"), global}};
}

// The settings block the worked example compiles to.
inline QByteArray exampleSettingsBlock()
{
    QByteArray block = QByteArray::fromHex("00010000" "322d322d322d322d" "00000009" "1edc0000" "30000000");
    for (int key = 0; key < 10; ++key)
        block += QByteArray::fromHex("0006000600322d00");
    block += QByteArray(8, '\0');
    return block;
}
