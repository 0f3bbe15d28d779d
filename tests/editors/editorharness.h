#pragma once

#include "editors/key.h"
#include "engine/displaysink.h"
#include "engine/keysafetylockout.h"
#include "tests/support/manualclock.h"
#include "engine/midiformatoutput.h"
#include "presetlibrarystub.h"

#include <QList>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>


class NavKey;

// The indexes of the rows of a key or nav key whose display link is on.
template<typename Editor>
QList<int> displayLinkedRows(Editor *editor)
{
    QList<int> out;
    for (int i = 0; i < 6; ++i) {
        if (editor->modline(i)->displayLinkButton()->isChecked())
            out << i;
    }
    return out;
}

// The key and nav pad editors without the main window, which the editors' tests cannot link:
// creates the ten keys (and the nav key) as the window does, wires them with the window's own
// editor and cooker wiring to a stand-in preset library, a MIDI formatter and a display sink,
// runs the mode switch in the window's order and records what would go to the controller and
// to the MIDI outputs. The engine clock is a ManualClock the test advances.
class EditorHarness : public QWidget, public KeySafetyLockout
{
    Q_OBJECT

public:
    // keyCount keys from index 0 (the main window has ten; fewer keep a test quick).
    explicit EditorHarness(bool withNav = false, int keyCount = 10);
    ~EditorHarness() override;

    ManualClock &clock() { return m_clock; }
    Key *key(int index) const { return m_keys.at(index); }
    NavKey *navKey() const { return m_nav; }

    PresetLibraryStub library;
    MidiFormatOutput *formatter = nullptr;
    DisplaySink *sink = nullptr;
    // Preset names the hosted mode switch hands to every key's state store.
    QStringList presetNames;
    // "hh hh hh @ms" for every message to the controller (display characters and LED commands).
    QStringList device;
    // "port hh hh hh ch" for every short message the formatter produced.
    QStringList midi;
    QList<int> selectedKeys;

    // The mode switch in the main window's order.
    void setMode(EditorMode mode);
    // One preset recall as the preset library emits it.
    void recall(const QVariantMap &preset) { emit signalRecallPreset(preset, QVariantMap()); }
    // One control change of the sensor stream.
    void feed(int cc, int val) { emit signalUpdateSensor(uchar(cc), uchar(val)); }
    // All four sensors of a key.
    void feedKey(int index, int s0, int s1 = 0, int s2 = 0, int s3 = 0);

    void slotLockoutKeyPressedReleased(int keyNumber, bool pressedReleased) override;

signals:
    void signalUpdateSensor(uchar cc, uchar val);
    void signalRecallPreset(const QVariantMap &preset, const QVariantMap &masterMap);

private:
    void wireNav();
    void deviceMessage(uchar status, uchar d1, uchar d2);

    ManualClock m_clock;
    Clock::Scope m_scope{&m_clock};
    QList<Key *> m_keys;
    NavKey *m_nav = nullptr;
    EditorMode m_mode = EditorMode::Unset;
};
