/*
 * Turns the global settings, alone or followed by a setlist's presets, into device messages. Both
 * composes feed a fresh compiler context, run download, take the finished messages into member
 * pointers and emit them while connected. A settings compose ends there; a setlist compose goes on
 * through slotSettingsSent, which sends the image, and slotPresetsSent, which reports completion.
 * The mode slots bypass the compiler and emit fixed packets.
 */
#include "image/sysexcomposer.h"

#include "image/compiler/attributemessages.h"
#include "image/compiler/commandpackets.h"
#include "image/compiler/presetimagecompiler.h"
#include "image/imageconstants.h"
#include "image/imagelog.h"
#include "preset/presetvalue.h"

using namespace PresetImageCompiler;
using PresetValue::intOf;

SysExComposer::SysExComposer(QWidget *parent)
    : QWidget(parent)
{
    // Never shown: it must not cover any part of its parent.
    hide();
    // Counts from construction, so a slotComposeSettings call in the first 500 ms is dropped too.
    settingsGate.start();
}

SysExComposer::~SysExComposer()
{
    releaseSettings();
    releaseImage();
}

// The array type carries the length N into the signal. The copy dies when the call returns, so the
// receiver must have read it by then.
template <std::size_t N>
void SysExComposer::sendPacket(const std::array<unsigned char, N> &packet)
{
    std::array<unsigned char, N> copy = packet;
    emit signalSendSysEx(copy.data(), int(N));
}

// Clearing the pointer with the release keeps the sends, which test it for null, from handing out
// a released message.
void SysExComposer::releaseSettings()
{
    releaseMessage(m_settingsMessage);
    m_settingsMessage = nullptr;
    m_settingsLength = 0;
}

void SysExComposer::releaseImage()
{
    releaseMessage(m_imageMessage);
    m_imageMessage = nullptr;
    m_imageLength = 0;
}

void SysExComposer::composeSettingsSequence(t_trevalon *x, const QVariantMap &global)
{
    setLong(x, "Key_Response", intOf(global, QStringLiteral("sensorresponse_checkbox")));
    setFloat(x, "Global_Gain", PresetValue::floatOf(global, QStringLiteral("global_gain")));
    // The first flag set wins: with adjacentkeymode and multiplekeymode both nonzero no Key_Mode
    // message goes out, with multiplekeymode alone it carries 1.
    if (intOf(global, QStringLiteral("adjacentkeymode")) != 0) {
        // key_mode stays 0
    } else if (intOf(global, QStringLiteral("keylockoutmode")) != 0) {
        setLong(x, "Key_Mode", 0);
    } else if (intOf(global, QStringLiteral("multiplekeymode")) != 0) {
        setLong(x, "Key_Mode", 1);
    }
    // uchar keeps the low 8 bits: a stored 300 would be written as 44.
    writeSettingsPedal(x, uchar(intOf(global, QStringLiteral("pedal_calibration_min"))),
                       uchar(intOf(global, QStringLiteral("pedal_calibration_max"))),
                       uchar(intOf(global, QStringLiteral("pedal_calibration_table"))));
    const uchar brightness = uchar(intOf(global, QStringLiteral("backlight_slider")));
    writeSettingsBrightness(x, brightness);
    // The threshold sees the narrowed value: 23 passes true, 24 passes false, and a stored 256 has
    // become 0 and passes true.
    writeSettingsElOffOn(x, brightness < 24);
    setLong(x, "prog_change_display_offset", intOf(global, QStringLiteral("displaymode_checkbox")));
    setLong(x, "progchg_rx_channel", intOf(global, QStringLiteral("progChgCh")));

    static const char *const keyMessages[][2] = {
        {"Dead_X", "key%1_settings_xdead"},   {"Accel_X", "key%1_settings_xaccel"},
        {"Dead_Y", "key%1_settings_ydead"},   {"Accel_Y", "key%1_settings_yaccel"},
        {"On_Sens", "key%1_settings_onthresh"}, {"Off_Sens", "key%1_settings_offthresh"}};
    // Key 3 reads key3_settings_xdead and so on. The message names are the same for each key, so
    // the selection has to come first.
    for (int key = 1; key <= 10; ++key) {
        selectKeySettings(x, key);
        for (const auto &message : keyMessages)
            setLong(x, message[0], intOf(global, QString::fromLatin1(message[1]).arg(key)));
    }
    // The nav pad takes selector 11, after the ten keys. Accel_Y below is a name the keys use too,
    // so this selection must precede it.
    selectKeySettings(x, 11);
    static const char *const navMessages[][2] = {
        {"North_On_Thresh", "nav_north_settings_onthresh"}, {"North_Off_Thresh", "nav_north_settings_offthresh"},
        {"South_On_Thresh", "nav_south_settings_onthresh"}, {"South_Off_Thresh", "nav_south_settings_offthresh"},
        {"East_On_Thresh", "nav_east_settings_onthresh"},   {"East_Off_Thresh", "nav_east_settings_offthresh"},
        {"West_On_Thresh", "nav_west_settings_onthresh"},   {"West_Off_Thresh", "nav_west_settings_offthresh"}};
    for (const auto &message : navMessages)
        setLong(x, message[0], intOf(global, QString::fromLatin1(message[1])));
    setLong(x, "Accel_Y", intOf(global, QStringLiteral("nav_settings_yaccel")));
}

void SysExComposer::slotComposeSettings(QVariantMap settingsMapGlobal, QList<int> pedalTable)
{
    // Exactly 500 ms passes. A dropped call does not restart the gate, so a steady stream of calls
    // still gets one through from time to time.
    if (settingsGate.elapsed() < ImageConstants::SettingsGateMs)
        return;
    composeSettingsNow(settingsMapGlobal, pedalTable);
}

void SysExComposer::composeSettingsNow(const QVariantMap &settingsMapGlobal,
                                       const QList<int> &pedalTable)
{
    // The gate restarts before the context is made, so a compose that gets no context also holds
    // back the next one.
    Q_UNUSED(pedalTable)
    settingsGate.restart();
    t_trevalon *x = newContext();
    if (!x)
        return;
    composeSettingsSequence(x, settingsMapGlobal.value(ImageConstants::GlobalSettingsKey).toMap());
    download(x);
    releaseSettings();
    m_settingsMessage = takeSettingsMessage(&m_settingsLength);
    // While disconnected the message is composed and taken all the same, then released unsent.
    if (connected && m_settingsMessage)
        emit signalSendSysEx(m_settingsMessage, m_settingsLength);
    releaseSettings();
    releaseContext(x);
}

// Neither reads nor restarts the settings gate, so a setlist is composed however recently the
// settings were.
void SysExComposer::slotComposeAttributeListFromSetlist(QList<QVariantMap> setlist, QVariantMap settingsMapGlobal,
                                                        QList<int> pedalTable)
{
    Q_UNUSED(pedalTable)
    qCDebug(lcImage) << "slotComposeAttributeListFromSetlist";
    t_trevalon *x = newContext();
    if (!x) {
        // Completion is reported on this path too, so a listener waiting for it is not left
        // hanging.
        emit signalUpdateComplete();
        return;
    }
    composeSettingsSequence(x, settingsMapGlobal.value(ImageConstants::GlobalSettingsKey).toMap());
    for (int scene = 0; scene < setlist.size(); ++scene)
        composeScene(x, scene, setlist.at(scene));
    download(x);
    // Both pointers are about to be overwritten; an older message still held would be lost without
    // these releases.
    releaseSettings();
    releaseImage();
    m_settingsMessage = takeSettingsMessage(&m_settingsLength);
    // Without scenes the download built no image: whatever the compiler still holds is not ours.
    if (!setlist.isEmpty())
        m_imageMessage = takeImageMessage(&m_imageLength);
    releaseContext(x);
    if (connected && m_settingsMessage)
        emit signalSendSysEx(m_settingsMessage, m_settingsLength);
    // A direct call, not an answer from the device: the image follows as soon as the settings
    // emission returns.
    slotSettingsSent();
}

void SysExComposer::slotSettingsSent()
{
    qCDebug(lcImage) << "freeing settings";
    releaseSettings();
    // connected is read again here, so a disconnect recorded during the settings emission holds
    // the image back.
    if (connected && m_imageMessage)
        emit signalSendSysEx(m_imageMessage, m_imageLength);
    slotPresetsSent();
}

void SysExComposer::slotPresetsSent()
{
    qCDebug(lcImage) << "SysEx Composer -- Presets Sent";
    qCDebug(lcImage) << "freeing image";
    releaseImage();
    // Emitted whether or not anything was sent, and after the image is released.
    emit signalUpdateComplete();
}

void SysExComposer::slotHostedOnOff(bool onOff)
{
    qCDebug(lcImage).nospace() << "slotHostedOnOff called - connected: " << connected;
    if (!connected)
        return;
    // Switching on sends P4_1 last and switching off sends P4_0 first; P8_11 and P9_11 go out both
    // ways.
    if (onOff) {
        sendPacket(CommandPackets::P3_0);
        sendPacket(CommandPackets::P8_11);
        sendPacket(CommandPackets::P9_11);
        sendPacket(CommandPackets::P4_1);
    } else {
        sendPacket(CommandPackets::P4_0);
        sendPacket(CommandPackets::P3_1);
        sendPacket(CommandPackets::P8_11);
        sendPacket(CommandPackets::P9_11);
    }
}

void SysExComposer::slotTetherOnOffInStandalone(bool onOff)
{
    qCDebug(lcImage) << "slotTetherOnOffInStandalone called";
    if (!connected)
        return;
    if (onOff) {
        sendPacket(CommandPackets::P8_11);
        sendPacket(CommandPackets::P4_1);
        sendPacket(CommandPackets::P3_0);
        sendPacket(CommandPackets::P9_00);
        // Comes after the four packets, so a directly connected receiver acts once they have been
        // handed out.
        emit signalStartStandaloneCalibration();
    } else {
        sendPacket(CommandPackets::P4_0);
        sendPacket(CommandPackets::P3_1);
        sendPacket(CommandPackets::P9_11);
        sendPacket(CommandPackets::P9_10);
    }
}

void SysExComposer::slotRequestPedalCalibration()
{
    qCDebug(lcImage).nospace() << "slotRequestPedalCalibration called - connected: " << connected;
}

void SysExComposer::slotSceneChangeOnOff(bool onOff)
{
    qCDebug(lcImage).nospace() << "scene change on/off - connected: " << connected;
    if (connected)
        sendPacket(onOff ? CommandPackets::P8_11 : CommandPackets::P8_01);
}

void SysExComposer::slotBackLightOnOff(bool onOff)
{
    qCDebug(lcImage).nospace() << "slotBackLightOnOff called - connected: " << connected;
    if (connected)
        sendPacket(onOff ? CommandPackets::BacklightOn : CommandPackets::BacklightOff);
}
