/*
 * Builds the main window's widgets at fixed pixel positions, with no layouts: the preset bar, the
 * mode and window buttons, the display name field, the titles and the CV section. setupUi creates
 * each widget through the small helpers, stores it in a member and hands the finished tree to the
 * window. It then calls retranslateUi, which fills in texts, tool tips and box items through those
 * same members and so needs all of them to exist. Slots are connected by object name last. Looks
 * come from nested style sheets, where the sheet nearest to a widget wins.
 */
#include "app/mainform.h"

#include "app/appconstants.h"

#include "forms/formhelpers.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaObject>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

using namespace FormHelpers;

namespace {

// Base look for the whole window. A frame or widget with its own sheet overrides it property by
// property, and what that sheet leaves out still comes from here.
const char windowStyle[] = R"(QMainWindow { background: rgb(30, 30, 30); }
QLineEdit { background: rgb(40, 40, 40); border: 2px solid rgb(0,174,239); font: 14pt "Droid Sans Mono"; color: white; }
QToolTip { font: 8pt "Corbel"; color: white; background: rgba(40, 40, 40, 140); border: 1px solid rgb(120, 120, 120); padding: 2px; }
QMenuBar { }
)";

// The drop-down rules the preset bar and the CV section share.
const char dropDownRules[] = R"(QComboBox QAbstractItemView::item:selected { background: rgb(0,174,239); border: 1px solid transparent; }
QComboBox::indicator { background: transparent; }
QComboBox::down-arrow { image: url(:/resources/setlist_combobox_menu_arrows.svg); width: 14px; height: 14px; padding-right: 12px; }
QComboBox::drop-down { width: 1px; height: 1px; subcontrol-origin: padding; subcontrol-position: center right; }
QComboBox QScrollBar:vertical { background: black; }
QComboBox QScrollBar::handle:vertical { background: rgb(0,174,239); }
QComboBox QScrollBar::add-line:vertical, QComboBox QScrollBar::sub-line:vertical { height: 0px; }
QComboBox QScrollBar::add-page:vertical, QComboBox QScrollBar::sub-page:vertical { background: none; }
)";

// Used together with dropDownRules on the inner preset frame. The four small buttons wear a sheet
// of their own, which wins over the button rules here, so their look is changed in
// PresetButtonLook.
const char innerPresetsStyle[] = R"(QFrame { background: rgba(125, 125, 125, 0); }
QPushButton, QToolButton { background: rgb(40, 40, 40); color: white; border: 2px solid rgb(230,0,134); font: 7pt "Corbel"; padding: 0px 1px 0px 0px; }
QPushButton:pressed, QToolButton:pressed { background: rgb(230, 0, 134); }
QLabel { background: transparent; color: white; border: none; font: 7pt "Corbel"; }
QComboBox { font: 8pt "Corbel"; border: 1px solid rgb(0,174,239); background: rgb(40, 40, 40); color: white; padding: 1px 3px 1px 4px; }
QComboBox QAbstractItemView { background: rgb(40, 40, 40); border: 1px solid transparent; font: 8px "Corbel"; color: white; padding-left: 3px; padding-right: 3px; min-width: 35px; alternate-background-color: rgb(90, 90, 90); }
QToolTip { min-height: 18px; }
)";

// SAVE, SAVE AS, REVERT and DELETE in their clean look.
const char *const smallButtonStyle = PresetButtonLook::clean;

// Disabling the button is enough to dim it: the text drops to alpha 35 of 255 and the border turns
// dark blue, with no restyling in code.
const char updateStyle[] = R"(QToolButton { background: rgb(40, 40, 40); border: 2px solid rgba(0,174,239,255); font: bold 20px "Corbel"; color: white; }
QToolButton:pressed { background: rgba(0,174,239,255); border: none; font: bold 18px "Corbel"; }
QToolButton:disabled { background: rgba(60, 60, 60, 75); border: 2px solid rgba(0, 56, 77, 255); font: bold 18px "Corbel"; color: rgba(255, 255, 255, 35); }
)";

// The font named in a sheet takes priority over one given with setFont, so the size and family of
// the mode button are changed here, for both the normal and the pressed state.
const char modeStyle[] = R"(QPushButton { background: rgb(40, 40, 40); border: 2px solid rgba(230,0,134,255); font: 32px "Futura PT"; color: white; padding: 0px -1px 0px 0px; }
QPushButton:pressed { background: rgba(255,0,255,255); border: none; font: 32px "Futura-Normal"; }
)";

// Shared by the Setlist and Settings buttons. The QToolTip rule works from here because a tip
// takes the sheets of the widget it is shown for, so it adds to the window's own tip rule.
const char windowButtonStyle[] = R"(QPushButton { background: rgb(40, 40, 40); border: 2px solid rgba(0,174,239,255); font: bold 24px "Corbel"; color: white; }
QPushButton:pressed { background: rgba(0,174,239,255); border: none; }
QToolTip { min-height: 18px; }
)";

// The popup's least width is settled in steps. Here the 80px rule follows the 70px one with equal
// weight and wins; the sheet that cvBox puts on each box is nearer still, so 84px or 90px is what
// counts.
const char cvFrameStyle[] = R"(QLabel { background: transparent; color: white; font: 11px "Open Sans"; border: none; }
QFrame { border: none; }
QComboBox { font: 11px "Open Sans"; border: 1px solid rgb(0,174,239); background: rgb(40, 40, 40); color: white; padding: 1px 3px 1px 4px; }
QComboBox:disabled { border: 2px solid rgb(100, 100, 100); background: rgba(20, 20, 20, 100); color: rgb(100, 100, 100); }
QComboBox QListView { background: rgb(40, 40, 40); border: 1px solid rgb(0,174,239); font: 11px "Open Sans"; padding-left: 3px; padding-right: 3px; min-width: 70px; }
QComboBox QAbstractItemView { min-width: 80px; icon-size: 0px; }
)";

// The parent owns the frame. A style given without a selector applies to the frame and to
// everything inside it, so children that should look different must name those properties
// themselves.
QFrame *styledFrame(QWidget *parent, const char *name, const QRect &geometry, const QString &style)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(geometry);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Raised);
    f->setStyleSheet(style);
    return f;
}

// The style may be a bare list of properties, since the sheet is set on the label itself. It
// overrides whatever the surrounding frame's sheet says about the same properties.
QLabel *styledLabel(QWidget *parent, const char *name, const QRect &geometry, Qt::Alignment alignment,
                    const QString &style)
{
    QLabel *l = label(parent, name, geometry);
    l->setAlignment(alignment);
    l->setStyleSheet(style);
    return l;
}

// The geometry must lie within the two limits, because setting a minimum or maximum resizes a
// widget that breaks it. The Setlist button's 104 by 33 fits between 96 by 30 and 110 by 35, and
// the mode button's 214 by 55 fits under 215 by 55, so both keep the size they are given.
QPushButton *framedButton(QWidget *parent, const char *name, const QRect &geometry, const QSize &minimum,
                          const QSize &maximum, const QFont &font, const char *style)
{
    QPushButton *b = pushButton(parent, name, geometry);
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    b->setMinimumSize(minimum);
    b->setMaximumSize(maximum);
    b->setFont(font);
    b->setStyleSheet(QString::fromLatin1(style));
    return b;
}

// Every box of the CV section has the same column and size, so only the row position and the
// popup's width vary. The popup may be wider than the 84 pixel box: the control boxes pass 90.
QComboBox *cvBox(QWidget *parent, const char *name, int y, int itemViewWidth)
{
    QComboBox *c = comboBox(parent, name, QRect(90, y, 84, 20));
    c->setEditable(false);
    c->setFrame(true);
    c->setAutoFillBackground(false);
    c->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView { min-width: %1px; icon-size: 0px; }").arg(itemViewWidth));
    return c;
}

// Has no sheet of its own: font and colour come from the QLabel rule of the CV frame, so it suits
// only parents that carry such a rule.
QLabel *cvRowLabel(QWidget *parent, const char *name, const QRect &geometry)
{
    QLabel *l = label(parent, name, geometry);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setWordWrap(true);
    return l;
}

QLabel *cvHeader(QWidget *parent, const char *name, int y)
{
    // 22 high: the 20 pt title's letters fill 20 pixels once centred.
    QLabel *l = styledLabel(parent, name, QRect(10, y, 165, 22), Qt::AlignCenter,
                            QStringLiteral("color: rgb(230,0,134); font: 20pt \"Futura-Normal\";"));
    l->setWordWrap(true);
    return l;
}

// Replaces the list rather than adding to it. Clearing drops the selection, and filling the empty
// box selects the first item, so the user's choice is lost and index change signals are sent to
// anything connected.
void setItems(QComboBox *box, const QStringList &items)
{
    box->clear();
    box->addItems(items);
}

} // namespace

// Lets a caller put the sheet on the window beforehand; setupUi compares against the same text and
// then leaves the window's sheet alone.
QString Ui_MainWindow::windowStyleSheet()
{
    return QString::fromLatin1(windowStyle);
}

// Meant to run once per window, since a second call would create a new set of widgets and
// overwrite the members. Positions are relative to the direct parent: save at (15, 45) sits in a
// frame at (1, 1) inside one at (10, 18), so it appears at (26, 64) in the central widget.
void Ui_MainWindow::setupUi(QMainWindow *MainWindow)
{
    if (MainWindow->objectName().isEmpty())
        MainWindow->setObjectName(QStringLiteral("MainWindow"));
    MainWindow->resize(876, 345);
    MainWindow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Set again, the same text would restyle every child that is polished already.
    if (MainWindow->styleSheet() != windowStyleSheet())
        MainWindow->setStyleSheet(windowStyleSheet());

    centralWidget = new QWidget(MainWindow);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    // With no selector, this dark grey reaches every descendant as well, and a child shows another
    // background only if a nearer sheet names one.
    centralWidget->setStyleSheet(QStringLiteral("background: rgb(30,30,30);"));

    frame_presets = styledFrame(centralWidget, "frame_presets", QRect(10, 18, 235, 119),
                                QStringLiteral("background: rgba(60, 60, 60, 0); border: none;"));
    frame_innerpresets = styledFrame(frame_presets, "frame_innerpresets", QRect(1, 1, 237, 108),
                                     QString::fromLatin1(innerPresetsStyle) + QString::fromLatin1(dropDownRules));
    save = toolButton(frame_innerpresets, "save", QRect(15, 45, 48, 20));
    saveas = toolButton(frame_innerpresets, "saveas", QRect(69, 45, 48, 20));
    revert = toolButton(frame_innerpresets, "revert", QRect(122, 45, 48, 20));
    deletepreset = toolButton(frame_innerpresets, "deletepreset", QRect(176, 45, 48, 20));
    for (QToolButton *small : {save, saveas, revert, deletepreset})
        small->setStyleSheet(QString::fromLatin1(smallButtonStyle));
    presetmenu = comboBox(frame_innerpresets, "presetmenu", QRect(15, 13, 209, 26));
    // Belongs to the outer frame and overlaps the inner one, from 72 to 105 against 1 to 109. It
    // must be created after the inner frame: later siblings lie on top, and otherwise that frame
    // would receive the clicks.
    update = toolButton(frame_presets, "update", QRect(16, 72, 209, 33));
    update->setStyleSheet(QString::fromLatin1(updateStyle));

    frame_displayname = styledFrame(centralWidget, "frame_displayname", QRect(579, 150, 101, 64),
                                    QStringLiteral("background: rgba(190, 0, 94, 100); border: 3px solid rgb(230,0,134);"));
    displayName = lineEdit(frame_displayname, "displayName", QRect(9, 25, 83, 29), 4);
    displayName->setAlignment(Qt::AlignCenter);
    displayName->setContextMenuPolicy(Qt::DefaultContextMenu);
    // The frame's thick pink border reaches this field too, so the field states its own and turns
    // it white on focus. Font and text colour still come from the window's QLineEdit rule.
    displayName->setStyleSheet(QStringLiteral("QLineEdit { border: 3px solid rgb(200,0,104); padding-bottom: 2px; }\n"
                                              "QLineEdit:focus { border: 3px solid white; }"));

    // An empty label whose top border draws the horizontal rule. It runs from x 10 to 680, where
    // the CV frame starts.
    label_2 = styledLabel(centralWidget, "label_2", QRect(10, 138, 670, 10), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("border-top: 2px solid rgb(200, 200, 200);"));

    frame_editormode = styledFrame(centralWidget, "frame_editormode", QRect(245, 21, 228, 109),
                                   QStringLiteral("background: transparent; border: none;"));
    QFont corbelBold(QStringLiteral("Corbel"));
    corbelBold.setBold(true);
    opensetlist = framedButton(frame_editormode, "opensetlist", QRect(7, 69, 104, 33), QSize(96, 30),
                               QSize(110, 35), corbelBold, windowButtonStyle);
    opensettings = framedButton(frame_editormode, "opensettings", QRect(117, 69, 104, 33), QSize(96, 30),
                                QSize(110, 35), corbelBold, windowButtonStyle);
    QFont futuraPt(QStringLiteral("Futura PT"));
    futuraPt.setWeight(QFont::Normal);
    mode = framedButton(frame_editormode, "mode", QRect(7, 10, 214, 55), QSize(96, 30), QSize(215, 55), futuraPt,
                        modeStyle);

    // The qualifier is needed because the member named label hides the helper function inside this
    // class. The free helpers above can call it without one.
    label_3 = FormHelpers::label(centralWidget, "label_3", QRect(320, 210, 16, 16));
    // Labels take no focus by default. With this policy a click or the Tab key can move the focus
    // here, away from the display name field.
    label_3->setFocusPolicy(Qt::StrongFocus);
    // Ends with a semicolon so that each title can append its own font property.
    const QString title = QStringLiteral("background: transparent; border: none; color: white; ");
    label_5 = styledLabel(centralWidget, "label_5", QRect(483, 79, 194, 21), Qt::AlignCenter,
                          title + QStringLiteral("font: 24px \"Futura PT\";"));
    // Covers y 24 to 87 and so overlaps label_5, which starts at 79. The transparent background
    // keeps the lower title visible beneath it.
    label_4 = styledLabel(centralWidget, "label_4", QRect(483, 24, 194, 63), Qt::AlignCenter,
                          title + QStringLiteral("font: 57 54px \"Futura-Normal\";"));
    // Seven letters one under the other need 110 pixels between the menu bar and the rule.
    label =
        styledLabel(centralWidget, "label", QRect(10, 26, 10, 110), Qt::AlignLeft | Qt::AlignTop,
                    QStringLiteral("font: 12px \"Futura-Normal\"; color: white;"));
    // Wrapping is what stacks the letters: the text has a space after each letter but the last,
    // and at 10 pixels wide it breaks at every space.
    label->setWordWrap(true);
    // A sibling of the display name frame, created after it so that it is drawn on top. It ends at
    // y 172, just above the name field, which starts at 150 + 25 = 175.
    presetlabel_3 = styledLabel(centralWidget, "presetlabel_3", QRect(579, 157, 101, 15), Qt::AlignCenter,
                                QStringLiteral("background: transparent; color: white; font: 14px \"Futura-Normal\"; border: none;"));
    // A push button despite its name, so that it can be clicked; without a border it looks like a
    // label. Red matches the text it starts with, which says that nothing is connected.
    connectedLabel = pushButton(centralWidget, "connectedLabel", QRect(480, 105, 201, 29));
    connectedLabel->setStyleSheet(QStringLiteral("font: 9pt \"Futura-Normal\"; color: red; background: rgb(40, 40, 40); "
                                                 "padding: 0px 0px 0px 3px; border: 0px;"));

    // The contents start 10 pixels in, at x 690 of the central widget. That equals
    // AppConstants::narrowWindowWidth, so a window of that width shows none of them.
    frame = styledFrame(centralWidget, "frame", QRect(680, 30, 191, 300),
                        QString::fromLatin1(cvFrameStyle) + QString::fromLatin1(dropDownRules));
    // Rows are 25 pixels apart, and the second output repeats the first 138 pixels lower: note
    // mode at 25 and 163, control at 50 and 188, channel at 75 and 213, sources at 100 and 238.
    // Moving one section means moving its header, labels and boxes together. The order of creation
    // is also the Tab order unless it is set elsewhere.
    cv1label_sources = cvRowLabel(frame, "cv1label_sources", QRect(10, 100, 90, 20));
    cv2_sources = cvBox(frame, "cv2_sources", 238, 84);
    cv1_ch = cvBox(frame, "cv1_ch", 75, 84);
    cv1label_control = cvRowLabel(frame, "cv1label_control", QRect(10, 50, 80, 20));
    cv1label_notes = cvRowLabel(frame, "cv1label_notes", QRect(10, 25, 80, 20));
    cv2label_ch = cvRowLabel(frame, "cv2label_ch", QRect(10, 213, 81, 20));
    cv1_notes = cvBox(frame, "cv1_notes", 25, 84);
    cv1_control = cvBox(frame, "cv1_control", 50, 90);
    cv2label_sources = cvRowLabel(frame, "cv2label_sources", QRect(10, 238, 81, 20));
    cvlabelB = cvHeader(frame, "cvlabelB", 138);
    cv2_notes = cvBox(frame, "cv2_notes", 163, 84);
    cv2label_control = cvRowLabel(frame, "cv2label_control", QRect(10, 188, 71, 20));
    cvlabelA = cvHeader(frame, "cvlabelA", 0);
    cv1_sources = cvBox(frame, "cv1_sources", 100, 84);
    cv2_ch = cvBox(frame, "cv2_ch", 213, 84);
    cv2_control = cvBox(frame, "cv2_control", 188, 90);
    cv1label_ch = cvRowLabel(frame, "cv1label_ch", QRect(10, 75, 90, 20));
    cv2label_notes = cvRowLabel(frame, "cv2label_notes", QRect(10, 163, 81, 20));

    // The window takes ownership of the central widget and, below, of the status bar.
    MainWindow->setCentralWidget(centralWidget);
    statusBar = new QStatusBar(MainWindow);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    MainWindow->setStatusBar(statusBar);

    // Must come before the connection by name: filling the boxes changes their index, and slots
    // connected already would be called for these starting items.
    retranslateUi(MainWindow);
    // Connects slots of the window named on_, object name, underscore, signal. Renaming an object
    // above therefore breaks such a connection without a compile error.
    QMetaObject::connectSlotsByName(MainWindow);
}

// Can run again on a live window, but it puts back the starting state: the name field, mode and
// connection texts, the preset menu's items and the first item of every CV box. A caller that does
// so has to restore the current values afterwards.
void Ui_MainWindow::retranslateUi(QMainWindow *MainWindow)
{
    // Looks texts up under the context "MainWindow", which translation files must use as well.
    // Without a translation the English text is returned.
    auto tr = [](const char *text) { return QCoreApplication::translate("MainWindow", text); };
    MainWindow->setWindowTitle(tr("MainWindow"));
    // Qt shows a tip as rich text when it finds a tag in the first line. Such tips break lines
    // with tags, while plain ones like the mode button's use newline characters.
    save->setToolTip(tr("Save any changes to the <br>current preset."));
    save->setText(tr("SAVE"));
    saveas->setToolTip(tr("Save the current settings<br> to a new preset slot."));
    saveas->setText(tr("SAVE AS"));
    revert->setToolTip(tr("Revert any unsaved <br>changes in the current <br>preset to its previously <br>saved state."));
    revert->setText(tr("REVERT"));
    deletepreset->setToolTip(tr("Delete the currently selected preset."));
    deletepreset->setText(tr("DELETE"));
    setItems(presetmenu, {tr("PRESET_NAME_HERE"), tr("1"), tr("2"), tr("3"), tr("4"), tr("5"), tr("6"), tr("7"),
                          tr("8"), tr("9"), tr("10")});
    presetmenu->setToolTip(tr("The preset currently being edited"));
    update->setToolTip(tr("\"Make it so.\"<p>Update a connected Trevalon's presets with the current setlist."));
    update->setText(tr("Send To Trevalon"));
    displayName->setToolTip(tr("Sets the current preset's display name. <p> Anything entered here appears on<br> "
                               "the Trevalon's alphanumeric display<br> when the preset is selected. <p>Limited to a "
                               "maximum of four characters."));
    displayName->setText(tr("NAME"));
    label_2->setText(QString());
    opensetlist->setToolTip(tr("Open the setlist window."));
    opensetlist->setText(tr("Setlist"));
    opensettings->setToolTip(tr("Open the settings window."));
    opensettings->setText(tr("Settings"));
    mode->setToolTip(tr("Select \"Standalone\" or \"Hosted\" mode.\n\nStandalone - create presets and send them \nto "
                        "the Trevalon hardware. \n\nHosted - the Trevalon hardware controls\n the Advanced Editor, "
                        "which sends MIDI \nusing the \"Trevalon Share\" virtual MIDI port. "));
    mode->setText(tr("Standalone"));
    label_3->setText(QString());
    label_5->setText(tr("ADVANCED"));
    label_4->setText(tr("Trevalon"));
    label->setText(tr("P R E S E T S"));
    presetlabel_3->setText(tr("DISPLAY NAME"));
    connectedLabel->setToolTip(tr("Indicates the connection status between\nTrevalon and the editor. Click to open\nthe "
                                  "Connection Troubleshooter."));
    connectedLabel->setText(tr("TREVALON NOT CONNECTED"));

    // Tips and item lists are built once and given to both outputs, so an index means the same in
    // the boxes of either.
    const QString notesTip = tr(
        "<html><head/><body><p>How the CV responds to NOTE messages</p><p>Gate = 5V for Note On, 0V when all notes are "
        "released</p><p>Pitch = 0-5V scaled to 1V/Oct</p><p>Velocity = 0-5V representing the velocity value of the "
        "note</p><p>Disabled - all Note On/Off messages are ignored</p><p>All notes off (CC#123) and transport STOP "
        "messages will turn all gates off</p></body></html>");
    const QString controlTip = tr(
        "<html><head/><body><p>Direclty control the CV out with MIDI messages.</p><p><br/></p><p>Pitch Bend - values "
        "from key modlines are scaled up from 0-127 to the 12bit CV DAC. USB messages are scaled down from "
        "14bits.</p><p><br/></p><p>Mod Wheel - CC#1 vales are scaled up from 0-127 to the 12bit CV "
        "DAC</p><p><br/></p><p>Aftertouch - channel pressure is scaled up from 0-127 to the 12bit CV "
        "DAC</p><p><br/></p><p>Disabled - all of the above messages are ignored</p></body></html>");
    const QString channelTip = tr("<html><head/><body><p>The CV responds to key modline and/or USB messages sent on "
                                  "this channel</p></body></html>");
    const QString sourcesTip = tr(
        "<html><head/><body><p>The CV can respond to messages from the Trevalon keys/modlines, from the &quot;Trevalon "
        "CV&quot; USB MIDI port, or both.</p><p>Note: in hosted mode, keys/modlines can only control the CV outs by "
        "sending messages to the &quot;Trevalon CV&quot; USB MIDI port.</p></body></html>");
    // The order fixes the indexes, from Gate at 0 to Disabled at 3; reordering changes the meaning
    // of any index that is read or stored.
    const QStringList notes{tr("Gate"), tr("Pitch"), tr("Velocity"), tr("Disabled")};
    const QStringList control{tr("Pitch Bend"), tr("Mod Wheel"), tr("Aftertouch"), tr("Disabled")};
    QStringList channels;
    // The index is the channel minus one: "Ch. 1" is at 0 and "Ch. 16" at 15, as MIDI numbers
    // channels in its status bytes. The number is put in after translation, so one entry serves
    // all sixteen.
    for (int ch = 1; ch <= 16; ++ch)
        channels << QCoreApplication::translate("MainWindow", "Ch. %1").arg(ch);
    const QStringList sources{tr("Keys/USB"), tr("Keys"), tr("USB")};

    cv1label_sources->setText(tr("Sources"));
    // From here on, each box is left showing its first item, so a fresh window shows Gate, Pitch
    // Bend, Ch. 1 and Keys/USB for both outputs.
    setItems(cv2_sources, sources);
    cv2_sources->setToolTip(sourcesTip);
    setItems(cv1_ch, channels);
    cv1_ch->setToolTip(channelTip);
    cv1label_control->setText(tr("Control Msg"));
    cv1label_notes->setText(tr("Note Mode"));
    cv2label_ch->setText(tr("MIDI Channel"));
    setItems(cv1_notes, notes);
    cv1_notes->setToolTip(notesTip);
    setItems(cv1_control, control);
    cv1_control->setToolTip(controlTip);
    cv2label_sources->setText(tr("Sources"));
    cvlabelB->setText(tr("MIDI to CV Out 2"));
    setItems(cv2_notes, notes);
    cv2_notes->setToolTip(notesTip);
    cv2label_control->setText(tr("Control Msg"));
    cvlabelA->setText(tr("MIDI to CV Out 1"));
    setItems(cv1_sources, sources);
    cv1_sources->setToolTip(sourcesTip);
    setItems(cv2_ch, channels);
    cv2_ch->setToolTip(channelTip);
    setItems(cv2_control, control);
    cv2_control->setToolTip(controlTip);
    cv1label_ch->setText(tr("MIDI Channel"));
    cv2label_notes->setText(tr("Note Mode"));
}
