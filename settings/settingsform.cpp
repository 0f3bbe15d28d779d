/*
 * Builds the widget tree of a settings window in code, with pixel positions, object names, ranges,
 * start values and tool tips. setupUi() creates the root, a strip of radio buttons and a stack of
 * four pages, hands each page to its own setup method, and links the keyboard order at the end,
 * once the widgets it lists exist. Small functions at the top turn a pattern and a row into an
 * object name and look keys up in SettingsRanges, so limits of settings come from that table and
 * not from literals here. Members hold raw pointers, while Qt's parent-child tree owns the
 * widgets.
 */
#include "settings/settingsform.h"

#include "forms/formhelpers.h"
#include "forms/heldstylesheets.h"
#include "forms/resourcetext.h"
#include "settings/settingsconstants.h"
#include "settings/settingsranges.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <optional>
#include <vector>

using namespace FormHelpers;

namespace {

// Indexed by row 0 to 7, the bounds of the loops over auxRows and oscRows. The letters become part
// of settings keys, so they stay lower case here and are raised only for the visible labels.
const char *const rowLetters = "abcdefgh";
// The position in this array is also the index into NavRow's arrays and into sideHeadings and
// sideX in setupKeysPage(), so the four have to keep the same order. The words are spelled as in
// the keys of the ranges table.
const char *const navSides[] = {"north", "south", "east", "west"};

// Puts `fill` in place of %1, so "key%1_settings_xaccel" with "2" gives "key2_settings_xaccel".
// The bytes are returned by value: constData() on the result may be passed on within the same
// expression, but a pointer kept longer would dangle.
QByteArray nameOf(const char *pattern, const QString &fill)
{
    return QString::fromLatin1(pattern).arg(fill).toLatin1();
}

// Row 2 turns "midi%1_settings_enable" into "midic_settings_enable". The row is not checked, so it
// must lie within rowLetters.
QByteArray letterName(const char *pattern, int row)
{
    return nameOf(pattern, QString(QLatin1Char(rowLetters[row])));
}

// The new frame belongs to `parent`, which deletes it; callers may therefore drop the returned
// pointer. The geometry is relative to that parent.
QFrame *frame(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(geometry);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

// Makes a slider from literal limits, for settingSlider() as well as for sliders whose name has no
// entry in the ranges table.
QSlider *slider(QWidget *parent, const char *name, const QRect &geometry, int minimum, int maximum, int value,
                Qt::Orientation orientation = Qt::Horizontal)
{
    auto *s = new QSlider(orientation, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setGeometry(geometry);
    // The range has to come before the value: QSlider clamps a new value to the current range,
    // which is 0 to 99 at first, so a gain start of 250 set earlier would end up as 99.
    s->setRange(minimum, maximum);
    s->setValue(value);
    if (orientation == Qt::Horizontal)
        s->setTickPosition(QSlider::TicksAbove);
    return s;
}

// The range of a setting, as the settings file's reader keeps it.
SettingsRanges::Range rangeOf(const QByteArray &key)
{
    // Object names and settings keys are both plain Latin-1 text, so the name of a widget can
    // serve directly as the lookup key.
    const std::optional<SettingsRanges::Range> range = SettingsRanges::of(QString::fromLatin1(key));
    // A key missing from the table stops a debug build here with the key in the message. Where
    // asserts are compiled out, the widget gets the limits of a default-constructed Range, so a
    // new spin() key needs its table entry first.
    Q_ASSERT_X(range, "SettingsForm", key.constData());
    return range.value_or(SettingsRanges::Range());
}

// The spin box of a settings key, over the key's range.
QSpinBox *spin(QWidget *parent, const QByteArray &name, const QRect &geometry, int value = 0)
{
    // The widget name doubles as the key, which is why a misspelt name shows up as a failed lookup
    // and not just as an odd object name.
    const SettingsRanges::Range range = rangeOf(name);
    // The table holds its limits as floating point; the casts lose nothing for the whole-number
    // settings that are built this way. The start value is set afterwards, when the limits are in
    // place to clamp it.
    QSpinBox *s = spinBox(parent, name.constData(), geometry, int(range.minimum), int(range.maximum));
    s->setValue(value);
    return s;
}

// The slider of a settings key whose positions are the key's values times `perValue`.
QSlider *settingSlider(QWidget *parent, const char *name, const char *key, const QRect &geometry, int perValue,
                       int value)
{
    // The key is passed apart from the widget name because the two can differ:
    // "global_gain_slider" edits "global_gain". With `perValue` 100, the hosted gain's 0.2 to 5.0
    // becomes positions 20 to 500, and qRound() keeps a product that lands just below a whole
    // number from being cut down by one.
    const SettingsRanges::Range range = rangeOf(key);
    return slider(parent, name, geometry, qRound(range.minimum * perValue), qRound(range.maximum * perValue),
                  value);
}

// Shared by the key safety frame and its three radio buttons, so the same text appears wherever
// the pointer rests in that group.
const QString keySafetyTip = QStringLiteral(
    "Set how many keys can be activated simultaneously.<p><b>Single Key Mode:</b> Only one key can be activated "
    "at a time.<p><b>Adjacent Key Lockout:</b> Keys immediately adjacent to an activated key cannot be triggered. "
    "(Hosted mode only)<p><b>Multiple Key Mode:</b> Any key can be activated at any time.");
// Shared by the standalone and the hosted gain slider.
const QString gainTip = QStringLiteral(
    "Adjusts the sensitivity of the Trevalon. <br>Moving the slider to the right (toward the “+” symbol) increases "
    "sensitivity — moving the slider to the left (toward the “-” symbol) decreases sensitvity.");

} // namespace

// Call it once for each SettingsForm object: a second call would build another tree and overwrite
// the member pointers to the first.
void SettingsForm::setupUi(QWidget *form)
{
    formRoot(form, "settingsForm", 320, 492);
    HeldStyleSheets::setStyleSheet(
        form, FormHelpers::readResource(QStringLiteral(":/stylesheets/settingsForm.qss")));

    label(form, "label_28", QRect(10, 8, 300, 25), QStringLiteral("SETTINGS"));

    // The tab buttons get a frame of their own because Qt makes radio buttons exclusive among
    // siblings by default. Sharing a parent with other radio buttons would let a choice in one
    // group clear the other.
    QFrame *tabs = frame(form, "tabsframe", QRect(18, 40, 285, 38));
    settingsglobalbutton = radioButton(tabs, "settingsglobalbutton", QRect(40, 6, 66, 25), QStringLiteral("RadioButton"));
    settingskeybutton = radioButton(tabs, "settingskeybutton", QRect(109, 6, 66, 25), QStringLiteral("RadioButton"));
    settingsinputbutton = radioButton(tabs, "settingsinputbutton", QRect(178, 6, 66, 25));
    settingsglobalbutton->setChecked(true);
    settingsglobalbutton->setToolTip(QStringLiteral("Click to display settings <br>that apply to the entire Trevalon."));
    settingskeybutton->setToolTip(QStringLiteral("Click to display settings <br>for individual keys."));
    settingsinputbutton->setToolTip(QStringLiteral("Click to display MIDI and OSC input settings."));

    settingsViews = new QStackedWidget(form);
    settingsViews->setObjectName(QStringLiteral("settingsViews"));
    settingsViews->setGeometry(11, 81, 300, 402);
    // The order here fixes the page indices of the stack: 0 global, 1 keys, 2 inputs, 3 pedal. The
    // setup calls below and anything that selects a page by number depend on it.
    const char *const pageNames[] = {"settingsglobalpage", "settingskeypage", "settingsinputpage", "settingspedalpage"};
    std::vector<QWidget *> pages;
    for (const char *name : pageNames) {
        // Created without a parent, since addWidget() hands the page over to the stack, which then
        // owns it.
        auto *page = new QWidget();
        page->setObjectName(QString::fromLatin1(name));
        settingsViews->addWidget(page);
        pages.push_back(page);
    }
    setupGlobalPage(pages[0]);
    setupKeysPage(pages[1]);
    setupInputPage(pages[2]);
    setupPedalPage(pages[3]);
    // Index 1 is the keys page, so that is the page the stack shows when setup returns.
    settingsViews->setCurrentIndex(1);
    // Has to stay last: it reads member pointers that the four page methods fill in, and they are
    // null until then.
    setupTabOrder();
}

// Fills page 0. The check boxes and radio buttons are set to fixed start states here, and the
// sliders take their limits from the ranges table.
void SettingsForm::setupGlobalPage(QWidget *page)
{
    scenechange_enable = checkBox(page, "scenechange_enable", QRect(29, 10, 243, 28));
    sensorresponse_checkbox = checkBox(page, "sensorresponse_checkbox", QRect(29, 45, 243, 28));
    displaymode_checkbox = checkBox(page, "displaymode_checkbox", QRect(29, 80, 243, 28));
    for (QCheckBox *box : {scenechange_enable, sensorresponse_checkbox, displaymode_checkbox})
        box->setChecked(true);
    scenechange_enable->setToolTip(
        QStringLiteral("Enable/Disable changing <br>scenes with the Nav Pad<p>(Standalone mode only)"));
    sensorresponse_checkbox->setToolTip(QStringLiteral(
        "Set how the Trevalon sensors (one in each corner on each key) determine key pressure.<p><b>Maximum:</b> "
        "Looks at only the highest valued sensor to determine current pressure value<p><b>Average:</b> Averages "
        "the four sensors together to determine key pressure value"));
    displaymode_checkbox->setToolTip(QStringLiteral(
        "Switches the Trevalon display<br> behavior for program change<br> messages. Data can be displayed<br> in "
        "the 0-127 range, or the 1-128<br> range.<p>(Standalone mode only)"));

    // Parent of the three mode buttons, which makes them one exclusive group: checking
    // multiplekeymode below leaves the other two unchecked.
    frame_2 = frame(page, "frame_2", QRect(21, 120, 261, 81));
    frame_2->setToolTip(keySafetyTip);
    label(frame_2, "label_27", QRect(8, 20, 60, 40), QStringLiteral("Key \nSafety"));
    imageLabel(frame_2, "label_62", QRect(70, 6, 40, 69), ":/resources/keysafety_bracket_wider.svg");
    keylockoutmode = radioButton(frame_2, "keylockoutmode", QRect(119, 2, 123, 21), QStringLiteral(" Single Key Mode"));
    adjacentkeymode = radioButton(frame_2, "adjacentkeymode", QRect(119, 27, 123, 21), QStringLiteral(" Adjacent Key Lockout"));
    multiplekeymode = radioButton(frame_2, "multiplekeymode", QRect(119, 52, 123, 21), QStringLiteral(" Multiple Key Mode"));
    multiplekeymode->setChecked(true);
    for (QRadioButton *button : {keylockoutmode, adjacentkeymode, multiplekeymode})
        button->setToolTip(keySafetyTip);

    header(page, "label_71", QRect(30, 210, 240, 18), QStringLiteral("Program Change Preset Control"));
    QStringList channels;
    for (int channel = 1; channel <= 16; ++channel)
        channels << QStringLiteral("Channel %1").arg(channel);
    // "Disabled" becomes the seventeenth entry, at list index 16, while the ranges table gives its
    // value as -1. For the channels index and value agree ("Channel 1" is 0 in both), so only this
    // entry needs converting between the two.
    channels << QStringLiteral("Disabled");
    progChgCh = comboBox(page, "progChgCh", QRect(30, 230, 240, 22), channels);
    progChgCh->setToolTip(QStringLiteral(
        "<html><head/><body><p><span style=\" font-size:11pt;\">The MIDI channel to use when sending Program Changes "
        "to the Trevalon to change presets. Also used for CC/LED and NRPN/CV messages.</span></p></body></html>"));

    header(page, "label_brightness", QRect(30, 260, 240, 18), QStringLiteral("Backlight Brightness"));
    label(page, "label_142", QRect(14, 280, 14, 20), QStringLiteral("-"));
    label(page, "label_141", QRect(274, 280, 14, 20), QStringLiteral("+"));
    // One position per unit, so the slider runs from 0 to 48 and starts at its upper end.
    backlight_slider = settingSlider(page, "backlight_slider", "backlight_slider", QRect(30, 280, 240, 20), 1, 48);
    backlight_slider->setToolTip(QStringLiteral(
        "<html><head/><body><p>Adjusts the brightness of the Trevalon key backlight LEDs.</p></body></html>"));

    label_sensitivity = header(page, "label_sensitivity", QRect(30, 310, 240, 18), QStringLiteral("Sensitivity"));
    label(page, "label_140", QRect(14, 330, 14, 20), QStringLiteral("-"));
    label(page, "label_138", QRect(274, 330, 14, 20), QStringLiteral("+"));
    // Positions are hundredths of the gain.
    global_gain_slider =
        settingSlider(page, "global_gain_slider", "global_gain", QRect(30, 330, 240, 20), 100, 250);
    // Takes the same rectangle as global_gain_slider and, being created later, lies on top of it.
    // Only one of the two can be usable at a time, so the one that does not apply has to be
    // hidden. Its lowest position is 20, where the other one goes down to 0; both start at 250, a
    // gain of 2.5.
    global_gain_slider_hosted = settingSlider(page, "global_gain_slider_hosted", "global_gain_hosted",
                                              QRect(30, 330, 240, 20), 100, 250);
    for (QSlider *gain : {global_gain_slider, global_gain_slider_hosted}) {
        // Without tracking, a drag changes the slider's value once, on release, so valueChanged()
        // does not fire for each position passed on the way.
        gain->setTracking(false);
        gain->setToolTip(gainTip);
    }
    global_gain_resetbutton = toolButton(page, "global_gain_resetbutton", QRect(30, 357, 240, 27));
    global_gain_resetbutton->setText(QStringLiteral("RESET SENSITIVITY"));
    global_gain_resetbutton->setToolTip(QStringLiteral("Return sensitivity slider to its default value"));
}

// Fills page 1 with ten key rows and the nav pad block. The number a user sees beside a row is one
// less than the number in its settings keys.
void SettingsForm::setupKeysPage(QWidget *page)
{
    QFrame *keys = frame(page, "keys_frame", QRect(8, 5, 281, 261));
    label(keys, "label_2", QRect(8, 4, 120, 20), QStringLiteral("Keys"));
    header(keys, "label_3", QRect(41, 20, 45, 26), QStringLiteral("x inc\nspeed"));
    header(keys, "label_4", QRect(98, 20, 45, 26), QStringLiteral("y inc\nspeed"));
    header(keys, "label_5", QRect(156, 20, 45, 26), QStringLiteral("on\nthresh"));
    header(keys, "label_6", QRect(213, 20, 45, 26), QStringLiteral("off\nthresh"));
    // The dead zones are recalled, stored and sent like every other key setting, but lie outside
    // the frame's visible area and take no focus: the user neither sees nor edits them.
    header(keys, "label_7", QRect(-70, 20, 30, 26), QStringLiteral("dead x"));
    // The frame is 281 pixels wide. A box at x 310 starts beyond its right edge, and one at x -70
    // with width 30 ends at -40, so Qt clips both away while they remain ordinary children.
    header(keys, "label_8", QRect(310, 20, 30, 26), QStringLiteral("dead y"));
    for (int line = 0; line < 10; ++line) {
        const int labelDigit = (line + 1) % 10;   // rows labelled 1 .. 9, then 0
        const int n = labelDigit + 1;               // the label L holds row key(L + 1); "0" holds key1
        const int y = 49 + 20 * line;
        const QString key = QString::number(n);
        KeyRow &row = keyRows[std::size_t(n - 1)];
        label(keys, nameOf("keylabel_%1", key).constData(), QRect(16, y, 20, 18), QString::number(labelDigit));
        row.xaccel = spin(keys, nameOf("key%1_settings_xaccel", key), QRect(46, y, 35, 18));
        row.yaccel = spin(keys, nameOf("key%1_settings_yaccel", key), QRect(103, y, 35, 18));
        row.onthresh = spin(keys, nameOf("key%1_settings_onthresh", key), QRect(161, y, 35, 18));
        row.offthresh = spin(keys, nameOf("key%1_settings_offthresh", key), QRect(218, y, 35, 18));
        row.xdead = spin(keys, nameOf("key%1_settings_xdead", key), QRect(-70, y, 30, 18));
        row.ydead = spin(keys, nameOf("key%1_settings_ydead", key), QRect(310, y, 30, 18));
        // Disabling a spin box stops user input only; setValue() still works on it, so stored
        // values can pass through.
        for (QSpinBox *dead : {row.xdead, row.ydead}) {
            dead->setEnabled(false);
            dead->setFocusPolicy(Qt::NoFocus);
        }
    }

    QFrame *navFrame = frame(page, "frame", QRect(8, 275, 281, 101));
    label(navFrame, "label_19", QRect(8, 4, 120, 20), QStringLiteral("Nav Pad"));
    const char *const sideHeadings[] = {"N", "S", "E", "W"};
    const int sideX[] = {69, 109, 149, 189};
    // Each turn builds one column. Side 2 puts the heading "E" at x 149, names its boxes
    // "nav_east_settings_onthresh" and "nav_east_settings_offthresh", and stores them at index 2.
    for (int side = 0; side < 4; ++side) {
        const QString sideName = QString::fromLatin1(navSides[side]);
        header(navFrame, nameOf("navheading_%1", sideName).constData(), QRect(sideX[side], 24, 30, 16),
               QString::fromLatin1(sideHeadings[side]));
        nav.onthresh[std::size_t(side)] =
            spin(navFrame, nameOf("nav_%1_settings_onthresh", sideName), QRect(sideX[side], 42, 30, 18));
        nav.offthresh[std::size_t(side)] =
            spin(navFrame, nameOf("nav_%1_settings_offthresh", sideName), QRect(sideX[side], 62, 30, 18));
    }
    header(navFrame, "label_20", QRect(225, 20, 42, 30), QStringLiteral("y inc\nspeed"));
    label(navFrame, "label_21", QRect(6, 42, 60, 18), QStringLiteral("on thresh"));
    label(navFrame, "label_22", QRect(6, 62, 60, 18), QStringLiteral("off thresh"));
    // One value for the whole pad, hence no side in the name. Its y of 52 lies midway between the
    // two threshold rows at 42 and 62.
    nav.yaccel = spin(navFrame, "nav_settings_yaccel", QRect(231, 52, 30, 18));

    // Inside the 480 pixels the window is high on this page, its border showing below.
    resetToDefaults = toolButton(page, "resetToDefaults", QRect(8, 378, 281, 18));
    resetToDefaults->setText(QStringLiteral("RESET TO DEFAULTS"));
}

// Fills page 2: MIDI input or MIDI thru in the upper part, OSC below. Widgets whose names are not
// in the ranges table are made with comboBox(), lineEdit() or display(), because spin() would fail
// the lookup for them.
void SettingsForm::setupInputPage(QWidget *page)
{
    midiinputframe = frame(page, "midiinputframe", QRect(1, 5, 296, 216));
    label(midiinputframe, "label_43", QRect(8, 4, 120, 18), QStringLiteral("MIDI Input"));
    // From "device" on, each x and width equals that of the row widgets made in the next loop, so
    // moving a column means changing both places.
    const struct
    {
        const char *name;
        int x;
        int width;
        const char *text;
    } headings[] = {{"label_45", 12, 30, "enable"}, {"label_46", 38, 91, "device"}, {"label_47", 133, 21, "ch"},
                    {"label_48", 158, 61, "message type"}, {"label_49", 223, 31, "#"}, {"label_50", 258, 31, "value"}};
    for (const auto &h : headings)
        header(midiinputframe, h.name, QRect(h.x, 24, h.width, 16), QString::fromLatin1(h.text));
    const QStringList messageTypes{QStringLiteral("Note"), QStringLiteral("CC"), QStringLiteral("Program Change")};
    // Rows are 21 pixels apart. The last starts at 189 and ends at 207, within the frame's height
    // of 216; a ninth row would fit neither the frame nor rowLetters.
    for (int r = 0; r < 8; ++r) {
        const int y = 42 + 21 * r;
        AuxRow &row = auxRows[std::size_t(r)];
        label(midiinputframe, letterName("midi%1_label", r).constData(), QRect(4, y, 12, 18),
              QString(QLatin1Char(rowLetters[r])).toUpper());
        // The device list starts with the "no device" entry alone; real devices have to be added
        // later, when they are known.
        row.enable = checkBox(midiinputframe, letterName("midi%1_settings_enable", r).constData(), QRect(19, y, 16, 18));
        row.device = comboBox(midiinputframe, letterName("midi%1_settings_device", r).constData(), QRect(38, y, 91, 18),
                              {QString::fromLatin1(SettingsConstants::noDevice)});
        // Channels count from 1 to 16, so the usual start value of 0 would be out of range here.
        row.channel = spin(midiinputframe, letterName("midi%1_settings_channel", r), QRect(133, y, 21, 18), 1);
        row.messagetype = comboBox(midiinputframe, letterName("midi%1_settings_messagetype", r).constData(),
                                   QRect(158, y, 61, 18), messageTypes);
        row.number = spin(midiinputframe, letterName("midi%1_settings_number", r), QRect(223, y, 31, 18));
        // Shows a live value and is no setting. It has no entry in the ranges table, which is why
        // 0 to 127 is written out.
        row.inputvalue = display(midiinputframe, letterName("midi%1_settings_inputvalue", r).constData(),
                                 QRect(258, y, 31, 18), 0, 127);
        row.enable->setToolTip(QStringLiteral("Enables/Disables this MIDI input"));
        row.device->setToolTip(QStringLiteral("Sets the MIDI device to receive data from"));
        row.channel->setToolTip(QStringLiteral(
            "Sets the MIDI channel to receive data on. All MIDI<br> coming in on other channels will be ignored."));
        row.messagetype->setToolTip(QStringLiteral(
            "Sets the MIDI message type to listen for. All other message types will be ignored.<p><b>Note:</b> "
            "Listens for MIDI notes<br><b>CC:</b> Listens for CC messages<br><b>Program:</b> Listens for program "
            "changes<br>"));
        row.number->setToolTip(
            QStringLiteral("Sets the note/CC/program number to listen for.<br>Any other values will be ignored."));
        row.inputvalue->setToolTip(QStringLiteral(
            "Live display of the incoming message value.<p>This is the value that will get passed to the modlines "
            "when using the MIDI A-H sources."));
    }

    // Has the same rectangle as midiinputframe and is created after it, so it covers that frame
    // unless one of the two is hidden. Both are members so that they can be switched.
    midithruframe = frame(page, "midithruframe", QRect(1, 5, 296, 216));
    label(midithruframe, "label_79", QRect(8, 4, 280, 18), QStringLiteral("Standalone MIDI THRU Port"));
    midi_thru = comboBox(midithruframe, "midi_thru", QRect(30, 42, 236, 22), {QString::fromLatin1(SettingsConstants::noDevice)});
    midi_thru->setToolTip(QStringLiteral("Sets the MIDI device to receive data from"));

    oscinputframe = frame(page, "oscinputframe", QRect(1, 230, 296, 169));
    label(oscinputframe, "label_44", QRect(8, 4, 120, 18), QStringLiteral("OSC Input"));
    // Two column groups, 144 pixels apart, share the heading texts. The group number in the names
    // keeps the object names distinct.
    for (int group = 0; group < 2; ++group) {
        const int x0 = group * 144;
        const QString n = QString::number(group);
        header(oscinputframe, nameOf("oscenableheading_%1", n).constData(), QRect(x0 + 8, 24, 30, 14),
               QStringLiteral("enable"));
        header(oscinputframe, nameOf("oscprefixheading_%1", n).constData(), QRect(x0 + 36, 24, 71, 14),
               QStringLiteral("prefix"));
        header(oscinputframe, nameOf("oscvalueheading_%1", n).constData(), QRect(x0 + 111, 24, 31, 14),
               QStringLiteral("value"));
    }
    for (int r = 0; r < 8; ++r) {
        // Rows 0 to 3 fill the left group from the top and rows 4 to 7 the right one. Row 5,
        // letter f, gets x0 = 144 and y = 41 + 20 = 61.
        const int x0 = (r / 4) * 144;
        const int y = 41 + 20 * (r % 4);
        OscRow &row = oscRows[std::size_t(r)];
        label(oscinputframe, letterName("osc%1_label", r).constData(), QRect(x0 + 4, y, 12, 18),
              QString(QLatin1Char(rowLetters[r])).toUpper());
        row.enable = checkBox(oscinputframe, letterName("osc%1_input_enable", r).constData(), QRect(x0 + 16, y, 16, 18));
        row.route = lineEdit(oscinputframe, letterName("osc%1_input_route", r).constData(), QRect(x0 + 36, y, 71, 18));
        row.value = display(oscinputframe, letterName("osc%1_input_value", r).constData(), QRect(x0 + 111, y, 31, 18),
                            0, 127);
        row.enable->setToolTip(QStringLiteral("Enables/Disables this OSC input."));
        row.route->setToolTip(
            QStringLiteral("Sets the OSC prefix to listen for.<p>All other prefixes will be ignored."));
        row.value->setToolTip(QStringLiteral(
            "Live display of the incoming value.<p>This is the value that will get passed to the modlines when using "
            "the OSC A-H sources."));
    }
    label(oscinputframe, "label_51", QRect(10, 122, 140, 16), QStringLiteral("Sending IP Address"));
    const int ipInitial[] = {127, 0, 0, 1};
    for (int part = 0; part < 4; ++part) {
        // Names count from 1 while the array counts from 0: "osc_ip_4" is kept in oscIp[3].
        QSpinBox *box = spin(oscinputframe, nameOf("osc_ip_%1", QString::number(part + 1)),
                             QRect(10 + 35 * part, 140, 31, 18), ipInitial[part]);
        box->setToolTip(QStringLiteral("Sets the IP address OSC<br> messages will be sent and received on"));
        oscIp[std::size_t(part)] = box;
    }
    header(oscinputframe, "label_52", QRect(160, 122, 51, 16), QStringLiteral("out port"));
    header(oscinputframe, "label_53", QRect(220, 122, 51, 16), QStringLiteral("in port"));
    // UDP ports, 0 to 65535; 0 turns that side of OSC off.
    osc_out_port = spin(oscinputframe, "osc_out_port", QRect(160, 140, 51, 18), 32123);
    // The two start ports differ, so with the local start address the form does not begin by
    // sending to the port it listens on.
    osc_in_port = spin(oscinputframe, "osc_in_port", QRect(220, 140, 51, 18), 32124);
    osc_out_port->setToolTip(QStringLiteral("Sets the port number OSC will be <i>output</i> on"));
    osc_in_port->setToolTip(QStringLiteral("Sets the port number to <br>listen to for incoming OSC messages"));
}

// Fills page 3. Its widgets are created like those of the other pages, so the member pointers are
// valid and setupTabOrder() can list them without checks.
void SettingsForm::setupPedalPage(QWidget *page)
{
    startcalibration_button = pushButton(page, "startcalibration_button", QRect(10, 20, 281, 45));
    startcalibration_button->setText(QStringLiteral("START CALIBRATION"));
    startcalibration_button->setToolTip(QStringLiteral("Begin the expression pedal <br>calibration process."));
    QFrame *pedalFrame = frame(page, "pedal_frame", QRect(10, 85, 281, 171));
    // A transparent holder for the live slider, whose position below is therefore relative to this
    // widget and not to the frame.
    QWidget *live = new QWidget(pedalFrame);
    live->setObjectName(QStringLiteral("pedalLiveWidget"));
    live->setGeometry(9, 15, 115, 141);
    live->setAttribute(Qt::WA_TranslucentBackground);
    // Vertical, so slider() leaves out the tick marks. The range is literal because a live reading
    // has no settings key.
    livepedalvalue = slider(live, "livepedalvalue", QRect(45, 5, 22, 131), 0, 127, 1, Qt::Vertical);
    // Makes the slider read-only for the user; code can still move it with setValue().
    livepedalvalue->setEnabled(false);
    livepedalvalue->setToolTip(QStringLiteral("Live display of incoming pedal values"));
    // The pictures overlap: pedal_top reaches down to y 90 and pedal_base begins at 85. Later
    // siblings are drawn over earlier ones, so the order base, top, arrow decides what stays
    // visible.
    QFrame *art = frame(pedalFrame, "pedal_frame_2", QRect(130, 13, 145, 145));
    imageLabel(art, "pedal_base", QRect(0, 85, 145, 60), ":/resources/pedal_base.svg");
    imageLabel(art, "pedal_top", QRect(0, 20, 145, 70), ":/resources/pedal_top.svg");
    imageLabel(art, "pedal_arrow", QRect(50, 0, 45, 30), ":/resources/pedal_arrow.svg");
    // Starts at the same corner as the artwork frame but is created after it under the same
    // parent, so the text is drawn over the pictures.
    QLabel *rock = label(pedalFrame, "rockyourpedal", QRect(130, 13, 145, 60),
                         QStringLiteral("ROCK YOUR PEDAL FROM HEEL TO TOE FOR 5 SECONDS"));
    // The sentence is longer than the label's 145 pixels and would be cut off on a single line.
    rock->setWordWrap(true);
    label(pedalFrame, "calibrationcomplete", QRect(130, 80, 145, 20), QStringLiteral("COMPLETE"));
    QLabel *smoothingLabel = label(page, "pedalsmoothing_label", QRect(10, 266, 281, 18), QStringLiteral("Smoothing"));
    smoothingLabel->setToolTip(QStringLiteral(
        "Ranged 1-10, this sets the amount of smoothing applied to the pedal data.<p>Higher values = more "
        "smoothing<br>Lower values = less smoothing"));
    // The name has no entry in the ranges table, so the limits are given here; settingSlider()
    // would fail its lookup.
    pedalsmoothing = slider(page, "pedalsmoothing", QRect(10, 288, 281, 20), 1, 100, 10);
    pedalsmoothing->setToolTip(QStringLiteral("Adjust the amount of smoothing placed on expression pedal data."));
    // An empty label 2 pixels high; the white background set on it turns it into a dividing line.
    QLabel *rule = label(page, "label_65", QRect(10, 316, 281, 2));
    HeldStyleSheets::setStyleSheet(rule, QStringLiteral("background-color: white;"));
    resetcalibration_button = pushButton(page, "resetcalibration_button", QRect(10, 328, 281, 30));
    resetcalibration_button->setText(QStringLiteral("RESET CALIBRATION"));
    resetcalibration_button->setToolTip(QStringLiteral("Reset the pedal calibration <br>settings to default values."));
}

// Collects the widgets in the order Tab should visit them, page by page for the most part. The
// dead zone boxes are left out, as they take no focus.
void SettingsForm::setupTabOrder()
{
    // The list holds QWidget pointers, so each member is converted to its base class. That needs
    // the full class definitions, which the header only declares ahead and the includes of this
    // file supply.
    std::vector<QWidget *> order{settingsglobalbutton, settingskeybutton, settingsinputbutton, scenechange_enable,
                                 sensorresponse_checkbox, keylockoutmode, adjacentkeymode, multiplekeymode};
    // Key rows from the top (labels 1 .. 9, then 0).
    for (int line = 0; line < 10; ++line) {
        const KeyRow &row = keyRows[std::size_t((line + 1) % 10)];
        order.insert(order.end(), {row.xaccel, row.yaccel, row.onthresh, row.offthresh});
    }
    // All four on thresholds come before the off thresholds, so Tab runs along each row of the nav
    // pad block and not down its columns.
    order.insert(order.end(), nav.onthresh.begin(), nav.onthresh.end());
    order.insert(order.end(), nav.offthresh.begin(), nav.offthresh.end());
    order.push_back(nav.yaccel);
    for (const AuxRow &row : auxRows)
        order.insert(order.end(), {row.enable, row.device, row.channel, row.messagetype, row.number, row.inputvalue});
    for (const OscRow &row : oscRows)
        order.insert(order.end(), {row.enable, row.route, row.value});
    order.insert(order.end(), oscIp.begin(), oscIp.end());
    order.insert(order.end(), {osc_out_port, osc_in_port, startcalibration_button, livepedalvalue, pedalsmoothing,
                               resetcalibration_button, displaymode_checkbox});
    // SettingsForm is not a QWidget, so this is the helper that takes a whole list and not
    // QWidget's function for a pair.
    setTabOrder(order);
}
