/*
 * Runs the editor of the nav pad, carrying edits, recalls and mode changes between its widgets,
 * the cooker and the display manager. An edit leaves as a store signal under a nav key; a recall
 * fills the same widgets with the connections taken down, so that it is not stored back as an
 * edit. Sources travel in a loop: a row names its source to the cooker, and the cooker's values
 * come back to the rows. In hosted mode the counter, the inc/dec count and the rows' toggle and
 * init states are also swapped by preset name on a recall.
 */
#include "editors/navkey.h"

#include "editors/editorsconstants.h"
#include "editors/editorslog.h"
#include "editors/navmodline.h"
#include "forms/heldstylesheets.h"
#include "preset/presetkeys.h"
#include "preset/presetvalue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>

using PresetValue::toIntRoundedSaturated;
using PresetValue::toText;

namespace {

// The overlay starts just under the two-pixel rule at y 53, so the mode buttons above it can still
// be clicked while it covers the rows.
constexpr int overlayLeft = 4;
constexpr int overlayTop = 55;
// Taken off the window's size to leave 4 pixels free at the right and the bottom: a window of 1118
// x 410 gets an overlay of 1110 x 351, ending at x 1114 and y 406.
constexpr int overlayTrimWidth = 8;
constexpr int overlayTrimHeight = 59;
constexpr int decadesBelowTwoDigits = 10;
// An alpha of 100 out of 255 darkens the rows but leaves them visible.
const char overlayStyleSheet[] = "background: rgba(0,0,0,100); border: none;";
const char modlineModeText[] = "modline";
const char programModeText[] = "program";
const char immediateParam[] = "Immed Param";

} // namespace

NavKey::NavKey(QWidget *parent)
    : QWidget(parent), m_cooker(this)
{
    m_navWindow = new QWidget(this);
    m_navBox = new QWidget(this);
    m_windowForm = std::make_unique<NavKeyWindowForm>();
    m_boxForm = std::make_unique<NavBoxForm>();
    m_displayManager.setKeyNumber(Editors::navDisplayKeyNumber);
    m_cooker.hide();
    m_displaySettingsShown = false;
    qCDebug(lcEditors).noquote() << "------------ [NAVKEY SETUP] ---------------------------------------------------";

    m_boxForm->setupUi(m_navBox);
    m_navBox->setFixedSize(Editors::keyBoxWidth, Editors::keyBoxHeight);
    setGeometry(Editors::navKeyX, Editors::navKeyY, Editors::keyBoxWidth, Editors::keyBoxHeight);

    // Hidden until asked for, the window takes its style sheets when it is first shown.
    m_navWindow->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // Has to come before setupUi, which hands the window's sheet to HeldStyleSheets.
    HeldStyleSheets::hold(m_navWindow);
    m_windowForm->setupUi(m_navWindow);
    m_navWindow->setFixedSize(Editors::keyWindowNarrow, Editors::keyWindowFullHeight);
    // Without a primary screen the height counts as 0 and only the fixed offset places the window.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double top = (screen ? screen->geometry().height() : 0) / Editors::windowTopScreenDivisor
                       + Editors::navWindowBelowKeys;
    m_navWindow->move(Editors::navWindowX, int(top));
    m_navWindow->setWindowTitle(QStringLiteral("Nav Pad Modulation"));
    m_navWindow->hide();

    connect(m_boxForm->openNavWindow, &QPushButton::clicked, this, &NavKey::slotOpenWindow);
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i) {
        auto *row = new NavModline(m_navWindow, i);
        m_modlines[size_t(i)] = row;
        row->slotConnectElements();
        // The button's id is the row index, 0 to 5. The group is exclusive, so linking one row to
        // the display unlinks the row linked before.
        m_displayLinkGroup.addButton(row->displayLinkButton(), i);
    }
    m_displayLinkGroup.setExclusive(true);
    connect(m_windowForm->showLEDSettings, &QCheckBox::clicked, this, &NavKey::slotShowDisplaySettings);
    connect(m_windowForm->addmodline, &QToolButton::clicked, this, &NavKey::slotAddSubtractModlines);
    connect(m_windowForm->deletemodline, &QToolButton::clicked, this, &NavKey::slotAddSubtractModlines);

    // Until the first recall the counter limits are those of the default preset after clamping.
    m_windowForm->counterMin->setValue(0);
    // Setting these fields stores nothing, because the pad's own fields are not connected until
    // slotConnectElements runs.
    m_windowForm->counterMax->setValue(Editors::navCounterMax);
    m_windowForm->counterWrap->setChecked(true);
    m_counter = 0;
    m_overlay = new QWidget(m_navWindow);
    m_overlay->hide();
}

NavKey::~NavKey()
{
    // Cuts the links while the members they lead to still exist; the child widgets are deleted
    // later, by the QWidget destructor.
    slotDisconnectElements();
}

bool NavKey::isHosted() const
{
    return m_mode == EditorMode::Hosted;
}

// Bundles the pad's own fields for the shared key field code. The name appears twice, as the edit
// in the box and the edit in the window.
KeyFields NavKey::fields() const
{
    const NavKeyWindowForm &w = *m_windowForm;
    return {m_boxForm->keyName, w.keyname, w.displayprefix, w.leddisplaymode, w.counterMin, w.counterMax,
            w.counterWrap};
}

QComboBox *NavKey::displayModeComboBox() const
{
    return m_windowForm->leddisplaymode;
}

// ---- window ----

void NavKey::slotOpenWindow()
{
    m_navWindow->show();
    m_navWindow->raise();
}

// Flips its own flag instead of reading the check box, so the two agree only as long as the box
// changes by clicks alone. The overlay takes its size from the window and has to be fitted again
// afterwards.
void NavKey::slotShowDisplaySettings()
{
    m_displaySettingsShown = !m_displaySettingsShown;
    m_navWindow->setFixedWidth(m_displaySettingsShown ? Editors::navWindowWide : Editors::keyWindowNarrow);
    m_windowForm->label->setFixedWidth(m_displaySettingsShown ? Editors::navRuleWide : Editors::keyRuleNarrow);
    slotUpdateModlineMode();
}

// Takes the number of rows to show from the enable keys in the preset. The height is set before
// the overlay is fitted to it.
void NavKey::slotRecallShowModlines(const QVariantMap &preset, const QVariantMap &masterMap)
{
    Q_UNUSED(masterMap)
    m_visibleRows = ModlineRows::shownInPreset(preset, [](int n) {
        return PresetKeys::navModline(n, QLatin1String(PresetField::enable));
    });
    slotWindowHeight(m_visibleRows);
    slotUpdateModlineMode();
}

void NavKey::slotAddSubtractModlines()
{
    // The sender tells the add button from the delete button, so this slot has to be reached
    // through one of their signals.
    m_visibleRows = ModlineRows::afterAddOrDelete(this, sender(), m_windowForm->addmodline,
                                                  m_windowForm->deletemodline, m_visibleRows);
    slotWindowHeight(m_visibleRows);
    slotUpdateModlineMode();
}

void NavKey::slotWindowHeight(int rows)
{
    ModlineRows::layOut(m_navWindow, m_windowForm->addmodline, m_windowForm->deletemodline,
                        QList<QWidget *>(m_modlines.cbegin(), m_modlines.cend()), rows);
}

void NavKey::slotUpdateModlineMode()
{
    HeldStyleSheets::setStyleSheet(m_overlay, QString::fromLatin1(overlayStyleSheet));
    m_overlay->setGeometry(overlayLeft, overlayTop, m_navWindow->width() - overlayTrimWidth,
                           m_navWindow->height() - overlayTrimHeight);
    // Any state other than a checked modline button counts as program-change mode. The shown
    // overlay then takes the mouse clicks meant for the rows, which disables them without touching
    // their enable switches.
    if (m_windowForm->navpadmode_modline->isChecked()) {
        m_cooker.setMode(QString::fromLatin1(modlineModeText));
        m_overlay->raise();
        m_overlay->hide();
    } else {
        m_cooker.setMode(QString::fromLatin1(programModeText));
        m_overlay->raise();
        m_overlay->show();
    }
    // Keeps the rows at the bottom of the window's stacking order, below the overlay and the
    // window's other widgets.
    for (NavModline *row : m_modlines)
        row->lower();
}

// ---- connections and edits ----

void NavKey::slotConnectElements()
{
    // Makes repeated calls harmless: without it a second call would double every link, and one
    // edit would be stored twice.
    slotDisconnectElements();
    fields().connectTo(this, &NavKey::slotValueChanged, isHosted(), m_connections);
    const NavKeyWindowForm &win = *m_windowForm;
    // Listens to clicked, not toggled: setChecked in a recall does not emit it, and one click
    // gives one edit, where toggled would also fire for the button being switched off.
    m_connections << connect(win.navpadmode_modline, &QRadioButton::clicked, this, &NavKey::slotValueChanged);
    m_connections << connect(win.navpadmode_programchange, &QRadioButton::clicked, this,
                             &NavKey::slotValueChanged);
    for (NavModline *row : m_modlines) {
        // The cooker's answer goes to all the rows; each one drops values whose modline number or
        // source is not its own.
        m_connections << connect(row, &NavModline::signalSetSource, &m_cooker, &NavDataCooker::slotSetSource);
        m_connections << connect(&m_cooker, &NavDataCooker::signalTransformSource, row,
                                 &NavModline::slotTransformSource);
        m_connections << connect(row, &NavModline::hosted_signalSendParamDisplayOutput, &m_displayManager,
                                 &AlphaNumManager::slotDisplayParam);
    }
    m_connections << connect(&m_cooker, &NavDataCooker::signalDisplayProgramChangeDecade, this,
                             &NavKey::slotDisplayProgramChangeDecade);
}

// Ends only the links made by slotConnectElements. Those from the constructor, such as the add and
// delete buttons, are not in the list and stay.
void NavKey::slotDisconnectElements()
{
    m_connections.disconnectAll();
}

// Finds the edited field by the sender, stores it and refreshes whatever depends on it. Called
// directly, with no sender, it stores nothing but still sends the counter limits and refreshes the
// overlay.
void NavKey::slotValueChanged()
{
    const NavKeyWindowForm &win = *m_windowForm;
    if (QObject *s = sender()) {
        QVariant value;
        bool display = false;
        const char *field = fields().field(s, &value, &display);
        // The mode buttons are not among the shared key fields. They share one preset field, 0 for
        // modline and 1 for program change, the same numbers slotRecallPreset reads.
        if (!field && (s == win.navpadmode_modline || s == win.navpadmode_programchange)) {
            field = PresetField::modlineMode;
            value = s == win.navpadmode_modline ? 0 : 1;
        }
        if (field) {
            emit signalStoreValue(PresetKeys::navField(QLatin1String(field)), value, -1);
            if (display)
                slotSetAlphaNumSettings();
        }
    }
    sendCounterParams();
    emit signalCheckSavedState();
    slotUpdateModlineMode();
}

void NavKey::sendCounterParams()
{
    m_cooker.slotSetCounterParams(m_windowForm->counterMin->value(), m_windowForm->counterMax->value(),
                                  m_windowForm->counterWrap->isChecked());
}

// ---- recall, mode, menus ----

void NavKey::slotRecallPreset(const QVariantMap &preset, const QVariantMap &masterMap)
{
    Q_UNUSED(masterMap)
    const NavKeyWindowForm &win = *m_windowForm;
    auto key = [](const char *field) { return PresetKeys::navField(QLatin1String(field)); };
    // From here to slotConnectElements the widgets change without being taken for edits; otherwise
    // the recall would store values back while it is still reading them.
    slotDisconnectElements();
    const bool hosted = isHosted();
    // Runs first because it files the state of the preset being left and then takes over the new
    // preset's name, which restoreLiveState needs.
    if (hosted)
        storeLiveState(preset);
    fields().recall(preset, key, hosted, true);
    // 0 modline mode, 1 program-change mode (absent reads 0); any other number leaves both.
    const int modlineMode = toIntRoundedSaturated(preset.value(key(PresetField::modlineMode)));
    if (modlineMode == 0)
        win.navpadmode_modline->setChecked(true);
    else if (modlineMode == 1)
        win.navpadmode_programchange->setChecked(true);
    slotConnectElements();
    m_displayManager.slotCloseParamDisplay();
    // Reads the widgets, so it has to follow the recall of the fields and of the mode buttons.
    slotSetAlphaNumSettings();
    if (hosted)
        m_displayManager.slotPresetChangeDisplayPresetName();
    sendCounterParams();
    if (hosted)
        restoreLiveState();
    slotUpdateModlineMode();
}

// Files the live state under the name of the preset being left, then switches to the new name.
// Going from preset A to B, a counter at 5 is stored under A, and restoreLiveState then fetches
// whatever is held for B. Changing the name before the store calls would file A's state under B.
void NavKey::storeLiveState(const QVariantMap &preset)
{
    m_stateRecall.setCurrentPresetName(m_lastPresetName);
    m_stateRecall.slotStoreCounterState(m_counter);
    // The pad has a single inc/dec count; it is passed as the second argument and comes back
    // through yIncDecState.
    m_stateRecall.slotStoreIncDecState(-1, m_cooker.incDecCount());
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i) {
        m_stateRecall.slotStoreInitModeState(i, m_modlines[size_t(i)]->initOnceDone());
        m_stateRecall.slotStoreToggleStates(i, m_modlines[size_t(i)]->toggleState());
    }
    m_lastPresetName = toText(preset.value(QLatin1String(PresetKeys::presetName)));
    m_stateRecall.setCurrentPresetName(m_lastPresetName);
}

// Relies on m_lastPresetName already being the new preset. In hosted mode a row's own recall
// passes on its init-once flag, so a restored flag counts there only if this has run before it.
void NavKey::restoreLiveState()
{
    m_counter = m_stateRecall.counterState(m_lastPresetName);
    m_cooker.setIncDecCount(m_stateRecall.yIncDecState(m_lastPresetName));
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i) {
        m_modlines[size_t(i)]->setInitOnceDone(m_stateRecall.initModeState(m_lastPresetName, i));
        m_modlines[size_t(i)]->setToggleState(m_stateRecall.toggleState(m_lastPresetName, i));
    }
}

// Links already made keep the mode they were made in; the new one reaches them at the next
// slotConnectElements, which a recall runs.
void NavKey::slotSetMode(EditorMode m)
{
    m_mode = m;
    fields().enableCounter(isHosted());
}

void NavKey::slotPopulateMenus(const QStringList &displayModes)
{
    fields().fillDisplayModes(displayModes);
    emit signalFixDropDownWidth(m_windowForm->leddisplaymode);
}

// A slot of the editor's interface with nothing to do: the counter limits reach the cooker through
// the store and the recall.
void NavKey::slotSetDataCookerSettings()
{
}

// ---- display and counter ----

void NavKey::slotSetAlphaNumSettings()
{
    const NavKeyWindowForm &win = *m_windowForm;
    m_displayManager.setKeyName(win.keyname->text());
    // Program-change mode passes over the display mode and prefix fields, showing values at once
    // and without a prefix. The fields keep their contents for the return to modline mode.
    if (win.navpadmode_modline->isChecked()) {
        m_displayManager.setDisplayMode(win.leddisplaymode->currentText());
        m_displayManager.setPrefix(win.displayprefix->text());
    } else {
        m_displayManager.setDisplayMode(QString::fromLatin1(immediateParam));
        m_displayManager.setPrefix(QString());
    }
}

void NavKey::slotSetPresetName(const QString &presetName)
{
    m_displayManager.setPresetDisplayName(presetName);
}

void NavKey::slotDisplayProgramChangeDecade(int decade)
{
    // Pads to four characters for decades of one or two digits: 7 gives "7_" and two blanks, 12
    // gives "12_" and one.
    const QString text = decade < decadesBelowTwoDigits ? QStringLiteral("%1_  ").arg(decade)
                                                        : QStringLiteral("%1_ ").arg(decade);
    m_displayManager.slotFormatAndOutputString(text);
}

void NavKey::slotCounter(const QString &whatToDo, int val)
{
    // The position lives here, not in the fields, so that it can be kept per preset. The signal
    // goes out even when the step leaves the value as it was.
    m_counter = fields().stepCounter(m_counter, whatToDo, val);
    emit signalCounterValue(m_counter);
}
