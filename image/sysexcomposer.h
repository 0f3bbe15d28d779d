#pragma once

#include "foundation/clock.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <array>

namespace PresetImageCompiler {
struct t_trevalon;
}

// Feeds the image compiler from the global settings and the setlist's presets, hands the
// compiled settings and image messages to the device, and sends the fixed command packets that
// switch the controller's modes. A widget that draws nothing.
//
// signalSendSysEx hands out a pointer that is released as soon as the emission returns, so it
// must be connected with Qt::DirectConnection to a receiver on the GUI thread that copies the
// bytes before it returns (the device's MidiDeviceManager::slotSendSysEx does); connectSendSysEx
// makes that connection.
class SysExComposer : public QWidget
{
    Q_OBJECT

public:
    // The settings gate reads the clock current at construction.
    explicit SysExComposer(QWidget *parent = nullptr);
    ~SysExComposer() override;

    template <class Receiver>
    static QMetaObject::Connection connectSendSysEx(SysExComposer *composer, Receiver *receiver,
                                                    void (Receiver::*slot)(uchar *, int))
    {
        return connect(composer, &SysExComposer::signalSendSysEx, receiver, slot, Qt::DirectConnection);
    }

    // True while the controller is connected; written by the main window.
    bool connected = false;

    // Sends the settings block as slotComposeSettings does, whatever the time since the last:
    // the last settings before the program ends, which no later send would carry.
    void composeSettingsNow(const QVariantMap &settingsMapGlobal, const QList<int> &pedalTable);

signals:
    void signalSendSysEx(uchar *message, int messageLength);
    void signalUpdateComplete();
    void signalStartStandaloneCalibration();
    // Declared for the wiring; never emitted.
    void hosted_signalParsePacket(QByteArray *packet);

public slots:
    void slotComposeSettings(QVariantMap settingsMapGlobal, QList<int> pedalTable);
    void slotComposeAttributeListFromSetlist(QList<QVariantMap> setlist, QVariantMap settingsMapGlobal,
                                             QList<int> pedalTable);
    void slotSettingsSent();
    void slotPresetsSent();
    void slotHostedOnOff(bool onOff);
    void slotTetherOnOffInStandalone(bool onOff);
    void slotRequestPedalCalibration();
    void slotSceneChangeOnOff(bool onOff);
    void slotBackLightOnOff(bool onOff);

private:
    // The settings messages of the global map, without "download".
    static void composeSettingsSequence(PresetImageCompiler::t_trevalon *x, const QVariantMap &global);
    static void composeScene(PresetImageCompiler::t_trevalon *x, int scene, const QVariantMap &preset);
    static void composeKeys(PresetImageCompiler::t_trevalon *x, const QVariantMap &preset);
    static void composeModline(PresetImageCompiler::t_trevalon *x, const QVariantMap &preset,
                               const QString &prefix, int modline, bool nav);
    // Emits a fixed packet from a copy, so no receiver can reach the constant.
    template <std::size_t N>
    void sendPacket(const std::array<unsigned char, N> &packet);
    void releaseImage();
    void releaseSettings();

    // Time since the last accepted settings compose.
    ClockElapsedTimer settingsGate;
    // Messages taken from the compiler and not yet released.
    uchar *m_settingsMessage = nullptr;
    int m_settingsLength = 0;
    uchar *m_imageMessage = nullptr;
    int m_imageLength = 0;
};
