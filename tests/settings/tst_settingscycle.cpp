// The edit cycle of the settings window: store, save a second after the last edit, send 100 ms
// later; recall and emit-all into real cookers; the mode table; the reset buttons; connections
// made more than once.
#include "tests/settings/settingsrig.h"
#include "tests/support/logcapture.h"

#include "engine/cookermath.h"
#include "engine/cookerwiring.h"
#include "engine/datacooker.h"
#include "engine/navdatacooker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

// Each test builds its own SettingsRig, finds widgets through it by object name, edits them as a
// user would or recalls a settings map, and moves time with rig.clock.advance. What Settings does
// is read back from its signals through spies, from its maps and from the file on disk.
class tst_SettingsCycle : public QObject
{
    Q_OBJECT

private slots:
    void saveFollowsTheLastEdit();
    // Qt Test runs a slot ending in _data first and then calls the slot of the same name once for
    // each row, so the columns and the QFETCH lines of a pair must agree in name and type.
    void pendingSaveAtTheEnd_data();
    void pendingSaveAtTheEnd();
    void editsConvertByClass_data();
    void editsConvertByClass();
    void programChannelReachesTheCvDialog();
    void recallConvertsByClass_data();
    void recallConvertsByClass();
    void keyRowsReachTheirCookers();
    void keySafetyAndOscAddress_data();
    void keySafetyAndOscAddress();
    void modeTable_data();
    void modeTable();
    void standaloneTurnsAdjacentIntoMultiple();
    void connectionsAreMadeOnce();
    void resetButtons();
};

namespace {

// What a sequence of signalStoreValue emissions left: the last value per key.
QVariantMap lastStored(const QSignalSpy &spy)
{
    // The map keeps one value per key, so a later store of the same key replaces the earlier one.
    // The number of emissions is lost here, and tests that care about it compare the spy's count
    // as well.
    QVariantMap stored;
    for (const QList<QVariant> &args : spy)
        stored.insert(args.at(0).toString(), args.at(1));
    return stored;
}

// Builds a complete settings map: freshly constructed defaults with the given changes laid over
// them. The overlay goes into a copy, so settingsMapDefault keeps the plain defaults.
QVariantMap defaultsWith(Settings *settings, const QVariantMap &changes)
{
    settings->slotConstructSettingsDefaultMap();
    QVariantMap map = settings->settingsMapDefault;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Replaces the whole "Global" entry in memory and then lets Settings recall from it. The map
// should therefore be complete, which is why callers pass the result of defaultsWith.
void recall(Settings *settings, const QVariantMap &global)
{
    settings->settingsMapGlobal.insert(QStringLiteral("Global"), global);
    settings->slotRecallSettings();
}

} // namespace

// Stores, emit-alls and sends go into one list, so a single comparison checks their order as well
// as their content. With edits at 0, 300 and 600 ms, the save is due at 1600 ms and the send at
// 1700 ms.
void tst_SettingsCycle::saveFollowsTheLastEdit()
{
    SettingsRig rig;
    Settings *settings = rig.startUp();
    QStringList events;
    connect(settings, &Settings::signalStoreValue, this,
            [&](const QString &name, const QVariant &value) { events << name + "=" + value.toString(); });
    // The first signal of every emit-all, with what the file holds by then.
    connect(settings, &Settings::signalSetKeyOnThresh, this, [&](int key, int) {
        // An emit-all sends this signal for every key; picking one key leaves one entry per
        // emit-all. Key 9 belongs to row key1, the row being edited. Reading the file inside the
        // handler shows that it was written before the values were handed out.
        if (key == 9)
            events << QStringLiteral("emit, file has %1").arg(rig.fileGlobal().value("key1_settings_onthresh").toInt());
    });
    connect(settings, &Settings::signalUpdateSettings, this, [&] { events << QStringLiteral("send"); });
    QSpinBox *box = rig.widget<QSpinBox>("key1_settings_onthresh");

    // The box starts at the default 50, so each of the three values is a real change; setValue
    // with the value already shown would emit nothing.
    box->setValue(60);
    rig.clock.advance(300);
    box->setValue(61);
    rig.clock.advance(300);
    box->setValue(62);
    const QStringList stores{"key1_settings_onthresh=60", "key1_settings_onthresh=61", "key1_settings_onthresh=62"};
    QCOMPARE(events, stores);
    // This reaches 1599 ms. The first two edits alone would have been saved at 1000 and 1300 ms,
    // so the unchanged list shows that each edit starts the wait anew.
    rig.clock.advance(999);
    QCOMPARE(events, stores);
    QCOMPARE(rig.fileGlobal().value("key1_settings_onthresh").toInt(), 50);
    rig.clock.advance(1);
    QCOMPARE(events, stores + QStringList{"emit, file has 62"});
    // One millisecond short of the send: the four entries are the three stores and the emit-all.
    rig.clock.advance(99);
    QCOMPARE(events.size(), 4);
    rig.clock.advance(1);
    QCOMPARE(events, (stores + QStringList{"emit, file has 62", "send"}));
    // Neither the save nor the send repeats without a new edit.
    rig.clock.advance(10000);
    QCOMPARE(events.size(), 5);
}

// sendDue and writes are separate columns because the save and the send wait on different delays:
// after a save the file is up to date while the controller may still be owed its settings.
void tst_SettingsCycle::pendingSaveAtTheEnd_data()
{
    // What happened before the program's end: "set NAME VALUE" (a spin box or slider of the
    // window), "wait MS", "reset" (the defaults written, as the main window's reset does).
    QTest::addColumn<QStringList>("steps");
    // Whether the controller is to get the settings now.
    QTest::addColumn<bool>("sendDue");
    // Whether the end writes the file.
    QTest::addColumn<bool>("writes");
    // What the file then holds.
    QTest::addColumn<QVariantMap>("file");

    // Default values of three settings, for the rows in which the file must end up with the
    // defaults.
    const QVariantMap untouched{
        {"key1_settings_yaccel", 0}, {"key1_settings_onthresh", 50}, {"backlight_slider", 48}};
    QTest::newRow("nothing pending") << QStringList() << false << false << untouched;
    QTest::newRow("an edit 150 ms before")
        << QStringList{"set key1_settings_yaccel 1", "wait 150"} << true << true
        << QVariantMap{{"key1_settings_yaccel", 1}, {"key1_settings_onthresh", 50}};
    QTest::newRow("an edit and at once the end")
        << QStringList{"set key1_settings_yaccel 1"} << true << true
        << QVariantMap{{"key1_settings_yaccel", 1}};
    // At 300 ms neither edit has been saved yet, so one write at the end must carry both.
    QTest::newRow("a second edit")
        << QStringList{"set key1_settings_yaccel 1", "wait 150", "set key1_settings_onthresh 60",
                       "wait 150"}
        << true << true << QVariantMap{{"key1_settings_yaccel", 1}, {"key1_settings_onthresh", 60}};
    // The backlight asks for a send 100 ms after the change, and the save a second after.
    QTest::newRow("a send of its own on its way")
        << QStringList{"set backlight_slider 20", "wait 50"} << true << true
        << QVariantMap{{"backlight_slider", 20}};
    // The backlight's own send went out at 100 ms, but the save due at 1000 ms would be followed
    // by another, so a send is due again.
    QTest::newRow("its own send made, the save to come")
        << QStringList{"set backlight_slider 20", "wait 150"} << true << true
        << QVariantMap{{"backlight_slider", 20}};
    // The save ran at 1000 ms and its send is due at 1100 ms. At 1050 ms the file needs no further
    // write, but the controller still needs the settings.
    QTest::newRow("saved, the send to come")
        << QStringList{"set key1_settings_yaccel 1", "wait 1050"} << true << false
        << QVariantMap{{"key1_settings_yaccel", 1}};
    // Exactly 1000 + 100 ms, the moment at which the send has gone out and nothing is left to do.
    QTest::newRow("saved and sent") << QStringList{"set key1_settings_yaccel 1", "wait 1100"}
                                    << false << false << QVariantMap{{"key1_settings_yaccel", 1}};
    // The reset has already written the file during the steps, so the end finds only the send
    // outstanding.
    QTest::newRow("the defaults written, the send to come")
        << QStringList{"reset", "wait 50"} << true << false << untouched;
}

// Plays the steps, then calls savePending as the program's end would. It writes an outstanding
// save itself, but only reports through its return value that a send is due; signalUpdateSettings
// is not emitted, so sending is left to the caller.
void tst_SettingsCycle::pendingSaveAtTheEnd()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, sendDue);
    QFETCH(bool, writes);
    QFETCH(QVariantMap, file);

    SettingsRig rig;
    Settings *settings = rig.startUp();
    QSignalSpy sends(settings, &Settings::signalUpdateSettings);
    // A step is split at its spaces into a verb and up to two arguments. For "set", the name is
    // first looked up as a spin box and, if there is none, as a slider.
    for (const QString &step : std::as_const(steps)) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (words.at(0) == QLatin1String("wait")) {
            rig.clock.advance(words.at(1).toInt());
        } else if (words.at(0) == QLatin1String("reset")) {
            settings->slotWriteDefaultSettings();
        } else if (auto *spin = rig.widget<QSpinBox>(words.at(1))) {
            spin->setValue(words.at(2).toInt());
        } else {
            // A name that is neither a spin box nor a slider fails the row here, with the step as
            // message, before the pointer is used.
            QVERIFY2(rig.widget<QSlider>(words.at(1)), qPrintable(step));
            rig.widget<QSlider>(words.at(1))->setValue(words.at(2).toInt());
        }
    }
    // Both snapshots are taken after the steps, so sends and writes made during them do not count
    // towards the end. In the row whose own send is already made, sentBefore is 1.
    const int sentBefore = int(sends.count());
    const QByteArray before = readFileBytes(rig.filePath());
    // The save hands every setting on, as the timer's would.
    QSignalSpy handedOn(settings, &Settings::signalSetKeyYAccel);

    // This call does the work that the next checks examine, so it has to come before them and must
    // run only once up to there.
    QCOMPARE(settings->savePending(), sendDue);
    QCOMPARE(readFileBytes(rig.filePath()) != before, writes);
    // The signal stands for the whole emit-all: it is expected even in the rows that change only
    // the backlight, and must be absent when no save was outstanding.
    QCOMPARE(handedOn.isEmpty(), !writes);
    const QVariantMap fileGlobal = rig.fileGlobal().toVariantMap();
    // Only the keys a row names are compared. Numbers read from JSON may have another type than
    // the int in the row, and QVariant compares them by value.
    for (auto it = file.cbegin(); it != file.cend(); ++it)
        QVERIFY2(fileGlobal.value(it.key()) == it.value(), qPrintable(it.key()));
    // The end took over what was to come: no save and no send follow.
    const QByteArray after = readFileBytes(rig.filePath());
    // Five seconds is well beyond the 1100 ms that a save and its send take, so a timer left
    // running would show up here.
    rig.clock.advance(5000);
    QCOMPARE(int(sends.count()), sentBefore);
    QCOMPARE(readFileBytes(rig.filePath()), after);
    // Asked again, nothing is pending.
    QVERIFY(!settings->savePending());
    QCOMPARE(readFileBytes(rig.filePath()), after);
}

// Each row gives one edit and its full effect: what is stored under which key, the label, and
// which of the two delayed actions follow. A widget can start a save without storing anything, or
// ask for a send without a save.
void tst_SettingsCycle::editsConvertByClass_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("widget");
    // A value to set, or for buttons anything (they are clicked), or for line editors the text typed.
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariantMap>("stored");      // last value stored per key
    QTest::addColumn<int>("stores");              // how many stores
    QTest::addColumn<QString>("label");           // label_sensitivity afterwards
    QTest::addColumn<bool>("immediate");          // a settings send 100 ms after the change
    QTest::addColumn<bool>("saves");              // the save a second later

    const QString unchanged = QStringLiteral("Sensitivity Gain x1");
    QTest::newRow("spin box") << "standalone" << "key1_settings_onthresh" << QVariant(77)
                              << QVariantMap{{"key1_settings_onthresh", 77}} << 1 << unchanged << false << true;
    QTest::newRow("program channel") << "standalone" << "progChgCh" << QVariant(3) << QVariantMap{{"progChgCh", 3}} << 1 << unchanged
                                     << true << true;
    // Index 16 is the combo's entry for no channel and is stored as -1; the other indexes are
    // stored as they are, such as 3 above.
    QTest::newRow("program channel disabled") << "standalone" << "progChgCh" << QVariant(16) << QVariantMap{{"progChgCh", -1}} << 1
                                              << unchanged << true << true;
    // The slider counts hundredths, so 125 is stored as 125 / 100 = 1.25, and under the key
    // global_gain rather than under the widget's own name.
    QTest::newRow("gain 125") << "standalone" << "global_gain_slider" << QVariant(125) << QVariantMap{{"global_gain", 1.25}} << 1
                              << "Sensitivity Gain x1.25" << true << true;
    QTest::newRow("gain 0") << "standalone" << "global_gain_slider" << QVariant(0) << QVariantMap{{"global_gain", 0.0}} << 1
                            << "Sensitivity Gain x0" << true << true;
    // The slider of the other mode still stores its value, but it leaves the label alone and asks
    // for no immediate send, since standalone mode does not use this gain.
    QTest::newRow("hosted gain in standalone") << "standalone" << "global_gain_slider_hosted" << QVariant(30)
                                               << QVariantMap{{"global_gain_hosted", 0.3}} << 1 << unchanged << false
                                               << true;
    QTest::newRow("backlight") << "standalone" << "backlight_slider" << QVariant(20) << QVariantMap{{"backlight_slider", 20}} << 1
                               << unchanged << true << true;
    // The default is checked, so one click stores false. The display mode box below starts
    // unchecked and stores true.
    QTest::newRow("scene change box") << "standalone" << "scenechange_enable" << QVariant() << QVariantMap{{"scenechange_enable", false}}
                                      << 1 << unchanged << true << true;
    QTest::newRow("display mode box") << "standalone" << "displaymode_checkbox" << QVariant()
                                      << QVariantMap{{"displaymode_checkbox", true}} << 1 << unchanged << true << true;
    QTest::newRow("input enable box") << "hosted" << "midib_settings_enable" << QVariant()
                                      << QVariantMap{{"midib_settings_enable", true}} << 1 << unchanged << false << true;
    // The radio buttons exclude each other: checking one unchecks another, and both changes are
    // stored, hence two stores for one click.
    QTest::newRow("key safety") << "standalone" << "multiplekeymode" << QVariant()
                                << QVariantMap{{"keylockoutmode", false}, {"multiplekeymode", true}} << 2 << unchanged
                                << true << true;
    // A combo of this kind stores the text of the chosen item, not its index.
    QTest::newRow("message type") << "standalone" << "midia_settings_messagetype" << QVariant(2)
                                  << QVariantMap{{"midia_settings_messagetype", "Program Change"}} << 1 << unchanged
                                  << false << true;
    // Each key pressed stores the text so far, first "/" and then "/a", which makes two stores
    // with "/a" as the last value.
    QTest::newRow("OSC prefix typed") << "hosted" << "osca_input_route" << QVariant("/a")
                                      << QVariantMap{{"osca_input_route", "/a"}} << 2 << unchanged << false << true;
    QTest::newRow("OSC port") << "standalone" << "osc_in_port" << QVariant(65535) << QVariantMap{{"osc_in_port", 65535}} << 1
                              << unchanged << false << true;
    // The box takes no more than a UDP port.
    QTest::newRow("OSC port past the last") << "standalone" << "osc_out_port" << QVariant(65536)
                                            << QVariantMap{{"osc_out_port", 65535}} << 1
                              << unchanged << false << true;
    // The digits being typed store nothing yet, but they do start the delay of the save.
    QTest::newRow("typing in a spin box") << "standalone" << "qt_spinbox_lineedit" << QVariant("7") << QVariantMap() << 0 << unchanged
                                          << false << true;
    // The gain is already at 100, so the reset moves no slider and nothing is stored or saved; the
    // send comes from the button itself.
    QTest::newRow("gain reset button") << "standalone" << "global_gain_resetbutton" << QVariant() << QVariantMap() << 0 << unchanged
                                       << true << false;
    // The live values only show what comes in. Setting them must neither store nor save, or
    // incoming data would keep the file being written.
    QTest::newRow("live input value") << "standalone" << "midia_settings_inputvalue" << QVariant(9) << QVariantMap() << 0 << unchanged
                                      << false << false;
    QTest::newRow("live OSC value") << "standalone" << "oscc_input_value" << QVariant(9) << QVariantMap() << 0 << unchanged << false
                                    << false;
    QTest::newRow("pedal smoothing") << "standalone" << "pedalsmoothing" << QVariant(40) << QVariantMap() << 0 << unchanged << false
                                     << true;
    QTest::newRow("live pedal value") << "standalone" << "livepedalvalue" << QVariant(40) << QVariantMap() << 0 << unchanged << false
                                      << false;
}

void tst_SettingsCycle::editsConvertByClass()
{
    QFETCH(QString, mode);
    QFETCH(QString, widget);
    QFETCH(QVariant, input);
    QFETCH(QVariantMap, stored);
    QFETCH(int, stores);
    QFETCH(QString, label);
    QFETCH(bool, immediate);
    QFETCH(bool, saves);

    SettingsRig rig;
    Settings *settings = rig.startUp(mode);
    settings->slotOpenSettings();
    QSignalSpy store(settings, &Settings::signalStoreValue);
    QSignalSpy update(settings, &Settings::signalUpdateSettings);
    QSignalSpy emitAll(settings, &Settings::signalSetGlobalGain);

    // The widget is looked up by its base class, and the casts below choose the kind of edit, so
    // the rows need no column for the class.
    QWidget *w = rig.widget<QWidget>(widget);
    QVERIFY2(w, qPrintable(widget));
    if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        spin->setValue(input.toInt());
    } else if (auto *slider = qobject_cast<QSlider *>(w)) {
        slider->setValue(input.toInt());
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        combo->setCurrentIndex(input.toInt());
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        // Input is ignored here. A click toggles check boxes, selects radio buttons and triggers
        // plain tool buttons, so one branch serves all three.
        button->click();
    } else if (widget.startsWith(QLatin1String("qt_"))) {
        // What a spin box's own line editor reports while the user types.
        emit static_cast<QLineEdit *>(w)->textEdited(input.toString());
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        // The text is typed key by key because textEdited reports only the user's edits; setText
        // would not emit it. The branch for a spin box's inner editor must stay ahead of this one,
        // since that editor is a QLineEdit too.
        edit->setFocus();
        QTest::keyClicks(edit, input.toString());
    }
    QCOMPARE(store.count(), stores);
    QCOMPARE(lastStored(store), stored);
    QCOMPARE(rig.widget<QLabel>("label_sensitivity")->text(), label);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        QCOMPARE(rig.global().value(it.key()), it.value());

    // At 100 ms only a send asked for by the widget itself can have happened; the one that follows
    // a save is not due before 1100 ms.
    rig.clock.advance(100);
    QCOMPARE(update.count(), immediate ? 1 : 0);
    rig.clock.advance(900);
    // The global gain is emitted once per emit-all, so its count tells how many saves ran. For the
    // gain sliders it also shows that the edit alone does not emit it.
    QCOMPARE(emitAll.count(), saves ? 1 : 0);
    rig.clock.advance(100);
    // The two sends add up: a gain edit gives 1 + 1, an ordinary spin box 0 + 1, the gain reset
    // button 1 + 0 and a live value none.
    QCOMPARE(update.count(), (immediate ? 1 : 0) + (saves ? 1 : 0));
}

void tst_SettingsCycle::programChannelReachesTheCvDialog()
{
    SettingsRig rig;
    Settings *settings = rig.startUp();
    QSignalSpy channel(settings, &Settings::signalUpdateNRPNChannel);
    rig.widget<QComboBox>("progChgCh")->setCurrentIndex(4);
    QCOMPARE(channel.count(), 1);
    // takeFirst also removes the entry, so each later count starts from zero.
    QCOMPARE(channel.takeFirst().at(0).toInt(), 4);

    // A recall reaches it once, at its end, with the combo's index.
    recall(settings, defaultsWith(settings, {{"progChgCh", -1}}));
    QCOMPARE(channel.count(), 1);
    QCOMPARE(channel.takeFirst().at(0).toInt(), 16);
    recall(settings, defaultsWith(settings, {{"progChgCh", 7}}));
    QCOMPARE(channel.count(), 1);
    QCOMPARE(channel.takeFirst().at(0).toInt(), 7);
    // Without a selection there is no channel to hand on.
    recall(settings, defaultsWith(settings, {{"progChgCh", 40}}));
    // 40 matches no entry, so the combo is left at index -1 and no signal goes out.
    QCOMPARE(channel.count(), 0);
}

// The reverse of the edit table: a stored value is recalled and the widget must show it. An index
// of -1 means that the combo has no selection.
void tst_SettingsCycle::recallConvertsByClass_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QVariant>("shows");   // value, position, index, check state or text

    // In double arithmetic 0.29 * 100 is slightly below 29, so cutting off the fraction would give
    // 28; the position has to be rounded.
    QTest::newRow("gain 0.29") << "global_gain" << QVariant(0.29) << "global_gain_slider" << QVariant(29);
    // The slider can show only 123, but the label is checked against the recalled 1.234, so it
    // must not be derived from the slider's position.
    QTest::newRow("gain 1.234") << "global_gain" << QVariant(1.234) << "global_gain_slider" << QVariant(123);
    // 0.1 would be position 10, but the hosted slider is expected to stop at 20.
    QTest::newRow("hosted gain 0.1") << "global_gain_hosted" << QVariant(0.1) << "global_gain_slider_hosted"
                                     << QVariant(20);
    QTest::newRow("channel -1") << "progChgCh" << QVariant(-1) << "progChgCh" << QVariant(16);
    QTest::newRow("channel 9") << "progChgCh" << QVariant(9) << "progChgCh" << QVariant(9);
    // Values beyond the combo's entries, 17 here and -2 below, clear the selection. Only -1 has
    // the special meaning of index 16.
    QTest::newRow("channel 17") << "progChgCh" << QVariant(17) << "progChgCh" << QVariant(-1);
    QTest::newRow("channel -2") << "progChgCh" << QVariant(-2) << "progChgCh" << QVariant(-1);
    QTest::newRow("text of an item") << "midia_settings_messagetype" << QVariant("CC") << "midia_settings_messagetype"
                                     << QVariant(1);
    // Item texts are matched with their case, so "cc" does not select "CC".
    QTest::newRow("text in other case") << "midia_settings_messagetype" << QVariant("cc")
                                        << "midia_settings_messagetype" << QVariant(-1);
    QTest::newRow("device not present") << "midia_settings_device" << QVariant("IAC Driver Bus")
                                        << "midia_settings_device" << QVariant(-1);
    QTest::newRow("on/off as boolean") << "displaymode_checkbox" << QVariant(true) << "displaymode_checkbox"
                                       << QVariant(true);
    QTest::newRow("on/off as integer") << "displaymode_checkbox" << QVariant(1) << "displaymode_checkbox"
                                       << QVariant(true);
    QTest::newRow("line edit") << "oscb_input_route" << QVariant("/b") << "oscb_input_route" << QVariant("/b");
}

void tst_SettingsCycle::recallConvertsByClass()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, widget);
    QFETCH(QVariant, shows);

    SettingsRig rig;
    Settings *settings = rig.startUp();
    recall(settings, defaultsWith(settings, {{key, value}}));
    QWidget *w = rig.widget<QWidget>(widget);
    QVariant actual;
    // If the widget is of none of these classes, or was not found, actual stays an invalid
    // QVariant and the comparison fails.
    if (auto *slider = qobject_cast<QSlider *>(w))
        actual = slider->value();
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        actual = combo->currentIndex();
    else if (auto *box = qobject_cast<QCheckBox *>(w))
        actual = box->isChecked();
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        actual = edit->text();
    QCOMPARE(actual, shows);
    if (key == QLatin1String("global_gain"))
        QCOMPARE(rig.widget<QLabel>("label_sensitivity")->text(), QStringLiteral("Sensitivity Gain x%1").arg(value.toDouble()));
}

void tst_SettingsCycle::keyRowsReachTheirCookers()
{
    SettingsRig rig;
    Settings *settings = rig.startUp(QStringLiteral("standalone"));

    // The ten key cookers and the nav cooker, wired as the main window wires them.
    std::vector<std::unique_ptr<DataCooker>> cookers;
    // The vector owns the cookers and this list only borrows them in key order for the wiring.
    // Both are declared after the rig, so the cookers are destroyed before the settings they are
    // connected to.
    QList<DataCooker *> keyCookers;
    for (int index = 0; index < 10; ++index) {
        cookers.push_back(std::make_unique<DataCooker>(index));
        keyCookers << cookers.back().get();
    }
    NavDataCooker nav;
    // The wiring has to be in place before the recall, because the cookers get their values
    // through the signals it emits.
    CookerWiring::keySettingsToCookers(settings, keyCookers);
    CookerWiring::navSettingsToCooker(settings, &nav);
    QSignalSpy westOn(settings, &Settings::signalSetNavWestOnThresh);
    QSignalSpy westOff(settings, &Settings::signalSetNavWestOffThresh);
    QSignalSpy northOn(settings, &Settings::signalSetNavNorthOnThresh);

    // Every row distinct: row keyN has thresholds 10 + N / N, dead zones 20 + N / 30 + N,
    // speeds 40 + N / 70 + N.
    QVariantMap changes{{"global_gain", 2.5}, {"global_gain_hosted", 0.5}, {"keylockoutmode", 0},
                        {"multiplekeymode", 1}, {"sensorresponse_checkbox", 1},
                        {"nav_north_settings_onthresh", 61}, {"nav_west_settings_onthresh", 67},
                        {"nav_west_settings_offthresh", 68}, {"nav_settings_yaccel", 100}};
    // With a different number in every field, a value that reaches the wrong cooker or the wrong
    // setter cannot pass by coincidence.
    for (int n = 1; n <= 10; ++n) {
        changes.insert(QStringLiteral("key%1_settings_onthresh").arg(n), 10 + n);
        changes.insert(QStringLiteral("key%1_settings_offthresh").arg(n), n);
        changes.insert(QStringLiteral("key%1_settings_xdead").arg(n), 20 + n);
        changes.insert(QStringLiteral("key%1_settings_ydead").arg(n), 30 + n);
        changes.insert(QStringLiteral("key%1_settings_xaccel").arg(n), 40 + n);
        changes.insert(QStringLiteral("key%1_settings_yaccel").arg(n), 70 + n);
    }
    const QByteArray fileBefore = readFileBytes(rig.filePath());
    QSignalSpy store(settings, &Settings::signalStoreValue);
    recall(settings, defaultsWith(settings, changes));

    for (int n = 1; n <= 10; ++n) {
        // Row key1 belongs to cooker 9 and rows key2 to key10 to cookers 0 to 8: n = 1 gives 9 %
        // 10 = 9, n = 2 gives 10 % 10 = 0 and n = 10 gives 18 % 10 = 8.
        const DataCooker *c = cookers[std::size_t((n + 8) % 10)].get();
        QCOMPARE(c->onThreshold(), 10 + n);
        QCOMPARE(c->offThreshold(), n);
        QCOMPARE(c->xDeadZone(), 20 + n);
        QCOMPARE(c->yDeadZone(), 30 + n);
        // The speeds arrive as increment intervals, not as the slider's number, so the expected
        // value goes through the same CookerMath conversion.
        QCOMPARE(c->xIncrementInterval(), CookerMath::incrementInterval(40 + n));
        QCOMPARE(c->yIncrementInterval(), CookerMath::incrementInterval(70 + n));
        // Standalone mode passes on global_gain, 2.5, and not the hosted 0.5.
        QCOMPARE(c->globalGain(), 2.5f);
        QCOMPARE(c->keySafetyMode(), 2);
        QCOMPARE(c->sensorResponse(), 1);
    }
    QCOMPARE(cookers[0]->onThreshold(), 12);   // row key2: the key labelled 1
    QCOMPARE(cookers[9]->onThreshold(), 11);   // row key1: the key labelled 0
    QCOMPARE(nav.globalGain(), 2.5f);
    QCOMPARE(nav.incDecInterval(), CookerMath::incrementInterval(100));
    QCOMPARE(westOn.last().at(0).toInt(), 67);
    QCOMPARE(westOff.last().at(0).toInt(), 68);
    QCOMPARE(northOn.last().at(0).toInt(), 61);

    // A recall stores nothing and starts no save.
    QCOMPARE(store.count(), 0);
    rig.clock.advance(5000);
    QCOMPARE(readFileBytes(rig.filePath()), fileBefore);
}

void tst_SettingsCycle::keySafetyAndOscAddress_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("safety");

    QTest::newRow("single key") << "keylockoutmode" << 0;
    QTest::newRow("adjacent key lockout") << "adjacentkeymode" << 1;
    QTest::newRow("multiple keys") << "multiplekeymode" << 2;
}

void tst_SettingsCycle::keySafetyAndOscAddress()
{
    QFETCH(QString, button);
    QFETCH(int, safety);

    SettingsRig rig;
    // Hosted mode is needed here because standalone disables the adjacent-key button and turns
    // that choice into multiple keys.
    Settings *settings = rig.startUp(QStringLiteral("hosted"));
    QVariantMap changes{{"osc_ip_1", 192}, {"osc_ip_2", 168}, {"osc_ip_3", 1}, {"osc_ip_4", 20},
                        {"keylockoutmode", 0}, {"adjacentkeymode", 0}, {"multiplekeymode", 0}};
    // All three buttons are 0 in the map, so this leaves exactly one of them on.
    changes.insert(button, 1);
    QSignalSpy safetySpy(settings, &Settings::signalSetKeySafetyMode);
    QSignalSpy address(settings, &Settings::signalSetOscIP);
    recall(settings, defaultsWith(settings, changes));
    // A recall changes several radio buttons and four address boxes, yet the safety mode and the
    // joined address each go out only once.
    QCOMPARE(safetySpy.count(), 1);
    QCOMPARE(safetySpy.at(0).at(0).toInt(), safety);
    QCOMPARE(address.count(), 1);
    QCOMPARE(address.at(0).at(0).toString(), QStringLiteral("192.168.1.20"));
}

void tst_SettingsCycle::modeTable_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("hosted");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QVariantList>("sceneChanging");    // what emit-all sends, nothing before the first mode
    QTest::addColumn<QVariantList>("sensorResponse");   // with the box checked ("Maximum")
    QTest::addColumn<float>("gain");

    // Hosted mode sends scene changing as off and the sensor response as 0, although both boxes
    // are recalled as checked.
    QTest::newRow("hosted") << "hosted" << true << "Sensitivity Gain x0.8" << QVariantList{false} << QVariantList{0}
                            << 0.8f;
    QTest::newRow("standalone") << "standalone" << false << "Sensitivity Gain x1.5" << QVariantList{true}
                                << QVariantList{1} << 1.5f;
    // Without a mode, the scene and response signals are withheld. The label shows the standalone
    // gain 1.5, while the gain sent is the hosted 0.8.
    QTest::newRow("before the first mode") << "" << false << "Sensitivity Gain x1.5" << QVariantList()
                                           << QVariantList() << 0.8f;
}

void tst_SettingsCycle::modeTable()
{
    QFETCH(QString, mode);
    QFETCH(bool, hosted);
    QFETCH(QString, label);
    QFETCH(QVariantList, sceneChanging);
    QFETCH(QVariantList, sensorResponse);
    QFETCH(float, gain);

    SettingsRig rig;
    Settings *settings = rig.startUp(QString());
    // The recall comes before the spies are created, so what it emits is not counted.
    recall(settings, defaultsWith(settings, {{"global_gain", 1.5}, {"global_gain_hosted", 0.8},
                                             {"scenechange_enable", 1}, {"sensorresponse_checkbox", 1}}));
    QSignalSpy scene(settings, &Settings::signalSetSceneChanging);
    QSignalSpy response(settings, &Settings::signalSetSensorResponse);
    QSignalSpy gains(settings, &Settings::signalSetGlobalGain);
    if (!mode.isEmpty())
        settings->slotSetMode(editorModeFromText(mode));
    settings->slotEmitAllSettings();

    QCOMPARE(editorModeText(settings->mode()), mode);
    if (!mode.isEmpty()) {
        // isHidden tells whether the widget itself was hidden, while isVisible would also be false
        // when its window is not shown.
        QCOMPARE(rig.widget<QSlider>("global_gain_slider_hosted")->isHidden(), !hosted);
        QCOMPARE(rig.widget<QSlider>("global_gain_slider")->isHidden(), hosted);
        QCOMPARE(rig.widget<QCheckBox>("scenechange_enable")->isEnabled(), !hosted);
        QCOMPARE(rig.widget<QFrame>("midiinputframe")->isEnabled(), hosted);
        QCOMPARE(rig.widget<QFrame>("midiinputframe")->isHidden(), !hosted);
        QCOMPARE(rig.widget<QCheckBox>("displaymode_checkbox")->isEnabled(), !hosted);
        QCOMPARE(rig.widget<QRadioButton>("adjacentkeymode")->isEnabled(), hosted);
        QCOMPARE(rig.widget<QFrame>("oscinputframe")->isEnabled(), hosted);
        QCOMPARE(rig.widget<QFrame>("midithruframe")->isHidden(), hosted);
    }
    QCOMPARE(rig.widget<QLabel>("label_sensitivity")->text(), label);
    // Collecting the arguments into a list checks count and values together; an empty list means
    // that nothing was sent.
    QVariantList scenes;
    for (const QList<QVariant> &args : scene)
        scenes << args.at(0);
    QCOMPARE(scenes, sceneChanging);
    QVariantList responses;
    for (const QList<QVariant> &args : response)
        responses << args.at(0);
    QCOMPARE(responses, sensorResponse);
    QCOMPARE(gains.count(), 1);
    QCOMPARE(gains.at(0).at(0).toFloat(), gain);

    // In hosted mode a recall leaves the disabled scene-change box alone.
    if (hosted) {
        recall(settings, defaultsWith(settings, {{"scenechange_enable", 0}}));
        QVERIFY(rig.widget<QCheckBox>("scenechange_enable")->isChecked());
    }
}

void tst_SettingsCycle::standaloneTurnsAdjacentIntoMultiple()
{
    SettingsRig rig;
    Settings *settings = rig.startUp(QStringLiteral("hosted"));
    recall(settings, defaultsWith(settings, {{"keylockoutmode", 0}, {"adjacentkeymode", 1}}));
    // A send still due within 100 ms goes out here, before the update spy exists, and so cannot be
    // mistaken for the one expected at the end.
    rig.clock.advance(100);
    QVERIFY(rig.widget<QRadioButton>("adjacentkeymode")->isChecked());
    QSignalSpy store(settings, &Settings::signalStoreValue);
    QSignalSpy safety(settings, &Settings::signalSetKeySafetyMode);
    QSignalSpy update(settings, &Settings::signalUpdateSettings);

    settings->slotSetMode(EditorMode::Standalone);
    QVERIFY(rig.widget<QRadioButton>("multiplekeymode")->isChecked());
    // The single-key button was off already and stays off, so only the two buttons that change are
    // stored.
    QCOMPARE(lastStored(store), (QVariantMap{{"adjacentkeymode", false}, {"multiplekeymode", true}}));
    rig.clock.advance(1000);
    // The switch counts as an edit: the new safety mode is handed out by the save a second later,
    // not by the switch itself.
    QCOMPARE(safety.count(), 1);
    QCOMPARE(safety.at(0).at(0).toInt(), 2);
    QCOMPARE(rig.fileGlobal().value("multiplekeymode"), QJsonValue(true));
    rig.clock.advance(100);
    QCOMPARE(update.count(), 1);
}

void tst_SettingsCycle::connectionsAreMadeOnce()
{
    SettingsRig rig;
    Settings *settings = rig.startUp(QStringLiteral("standalone"));
    settings->slotConnectElements();
    settings->slotConnectElements();
    settings->slotConnectElements();
    // One disconnect must undo all the connect calls before it.
    settings->slotDisconnectElements();
    QSignalSpy store(settings, &Settings::signalStoreValue);
    QSignalSpy update(settings, &Settings::signalUpdateSettings);

    // The store connections are off ...
    rig.widget<QSpinBox>("key5_settings_onthresh")->setValue(70);
    QCOMPARE(store.count(), 0);
    // ... the reset buttons and the immediate sends stay, once each.
    rig.widget<QSlider>("global_gain_slider")->setValue(150);
    rig.clock.advance(100);
    update.clear();
    rig.widget<QToolButton>("global_gain_resetbutton")->click();
    QCOMPARE(rig.widget<QSlider>("global_gain_slider")->value(), 100);
    rig.widget<QCheckBox>("scenechange_enable")->click();
    rig.clock.advance(100);
    // The reset button's send, the gain slider's send, the scene box's send.
    QCOMPARE(update.count(), 3);

    // Connecting twice after the disconnect must still give one store and one log line per edit.
    settings->slotConnectElements();
    settings->slotConnectElements();
    store.clear();
    LogCapture log;
    rig.widget<QSpinBox>("key5_settings_onthresh")->setValue(71);
    QCOMPARE(store.count(), 1);
    QCOMPARE(log.count(QStringLiteral("update the settings preset")), 1);
    // The button is disabled in standalone mode, where a click would do nothing, but setChecked
    // still works. It adds two stores, one for each button that changes, to the one before.
    rig.widget<QRadioButton>("adjacentkeymode")->setChecked(true);
    QCOMPARE(store.count(), 3);
    QSignalSpy recalled(settings, &Settings::signalRecallSettings);
    log.clear();
    settings->slotRecallSettings();
    QCOMPARE(log.count(QStringLiteral("slotRecallPreset called")), 1);
}

void tst_SettingsCycle::resetButtons()
{
    SettingsRig rig;
    Settings *settings = rig.startUp(QStringLiteral("hosted"));
    // The gains differ from each other and from 1, so it shows which slider a reset has moved.
    recall(settings, defaultsWith(settings, {{"global_gain", 1.5}, {"global_gain_hosted", 0.8},
                                             {"midia_settings_channel", 5}, {"osc_in_port", 9000}}));
    QSignalSpy store(settings, &Settings::signalStoreValue);
    // The button resets the slider of the current mode only: the hosted one goes from 80 to 100
    // and the other stays at 150. After the switch to standalone it acts on the other slider.
    rig.widget<QToolButton>("global_gain_resetbutton")->click();
    QCOMPARE(rig.widget<QSlider>("global_gain_slider_hosted")->value(), 100);
    QCOMPARE(rig.widget<QSlider>("global_gain_slider")->value(), 150);
    QCOMPARE(lastStored(store), (QVariantMap{{"global_gain_hosted", 1.0}}));
    QCOMPARE(rig.widget<QLabel>("label_sensitivity")->text(), QStringLiteral("Sensitivity Gain x1"));
    settings->slotSetMode(EditorMode::Standalone);
    rig.widget<QToolButton>("global_gain_resetbutton")->click();
    QCOMPARE(rig.widget<QSlider>("global_gain_slider")->value(), 100);

    // A value other than 0 makes the reset of this live display visible. It is cleared with the
    // other spin boxes, but must not appear among the stored settings.
    rig.widget<QSpinBox>("midia_settings_inputvalue")->setValue(33);
    store.clear();
    rig.widget<QToolButton>("resetToDefaults")->click();
    const QVariantMap global = rig.global();
    for (int n = 1; n <= 10; ++n) {
        QCOMPARE(global.value(QStringLiteral("key%1_settings_onthresh").arg(n)).toInt(), 50);
        QCOMPARE(global.value(QStringLiteral("key%1_settings_offthresh").arg(n)).toInt(), 45);
        QCOMPARE(global.value(QStringLiteral("key%1_settings_xdead").arg(n)).toInt(), 0);
    }
    QCOMPARE(global.value("nav_east_settings_onthresh").toInt(), 50);
    QCOMPARE(global.value("nav_east_settings_offthresh").toInt(), 45);
    // Every spin box of every page: the input channels go to their minimum, the rest to 0.
    QCOMPARE(global.value("midia_settings_channel").toInt(), 1);
    QCOMPARE(global.value("midia_settings_number").toInt(), 0);
    QCOMPARE(global.value("osc_in_port").toInt(), 0);
    QCOMPARE(global.value("osc_ip_1").toInt(), 0);
    QCOMPARE(rig.widget<QSpinBox>("midia_settings_inputvalue")->value(), 0);
    QVERIFY(!lastStored(store).contains("midia_settings_inputvalue"));
}

// QTEST_MAIN supplies the main function and the application object that widgets need. The moc file
// is included below it because the Q_OBJECT class is defined in a source file rather than in a
// header.
QTEST_MAIN(tst_SettingsCycle)
#include "tst_settingscycle.moc"
