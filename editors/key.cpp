/*
 * Builds a foot key's box and window and carries edits, recalls and live state between the
 * widgets, the cooker and the display and LED managers. An edit reaches slotValueChanged(), which
 * finds the field by its sender and emits it for storing. Row output flows to the cooker and
 * managers over links that slotConnectElements() makes. A recall cuts those links, fills the
 * widgets and connects again. In hosted mode it also files the running state under the outgoing
 * preset's name beforehand and loads the incoming preset's state at the end.
 */
#include "editors/key.h"

#include "editors/editorsconstants.h"
#include "editors/editorslog.h"
#include "forms/heldstylesheets.h"
#include "editors/modline.h"
#include "engine/datacooker.h"
#include "engine/keysafetylockout.h"
#include "forms/formhelpers.h"
#include "preset/presetkeys.h"
#include "preset/presetvalue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>

using PresetValue::toText;

namespace {

constexpr int keysPerTileRow = 5;
constexpr int tilePitch = 111;
constexpr int tileLeft = 10;
constexpr int lowerTileRowY = 224;
constexpr int upperTileRowY = 150;
constexpr int windowCascade = 15;
constexpr int windowLeft = 20;

const char outlinedStyleSheet[] = "background-color: rgba(120,120,120,255);";
const char clearStyleSheet[] = "background-color: rgba(0,0,0,0);";

int primaryScreenHeight()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the height counts as 0, so the window's top edge falls back to the cascade
    // offset alone.
    return screen ? screen->geometry().height() : 0;
}

} // namespace

Key::Key(QWidget *parent, int keyIndex)
    : QWidget(parent), m_displayLinkGroup(), m_keyIndex(keyIndex)
{
    qCDebug(lcEditors).noquote() << "Initialize key: " + QString::number(keyIndex);
    m_keyWindowForm = std::make_unique<KeyWindowForm>();
    m_keyBoxForm = std::make_unique<KeyBoxForm>();

    m_cooker = new DataCooker(keyIndex, this);
    m_displayManager.setKeyNumber(keyIndex);
    m_ledManager.setLedNumber(keyIndex);
    m_cooker->hide();
    m_displaySettingsShown = false;

    m_keyBox = new QWidget(this);
    m_keyBoxForm->setupUi(m_keyBox);
    m_keyBox->setFixedSize(Editors::keyBoxWidth, Editors::keyBoxHeight);
    // Key index 7 lands in column 7 % 5 = 2, so x is 111 * 2 + 10 = 232, and in the upper row at y
    // 150; indexes 0 to 4 fill the lower row.
    const int tileX = tilePitch * (keyIndex % keysPerTileRow) + tileLeft;
    setGeometry(tileX, keyIndex < keysPerTileRow ? lowerTileRowY : upperTileRowY, Editors::keyBoxWidth,
                Editors::keyBoxHeight);

    m_keyWindow = std::make_unique<QWidget>();
    // The window is hidden until the user opens it: its style sheets wait for its first polish.
    HeldStyleSheets::hold(m_keyWindow.get());
    // Has to follow hold(), whose event filter watches only the widgets that join the window after
    // it is installed.
    m_keyWindowForm->setupUi(m_keyWindow.get());
    m_keyWindow->setFixedSize(Editors::keyWindowNarrow, Editors::keyWindowFullHeight);
    m_keyWindowForm->frame->setFixedSize(Editors::keyWindowNarrow, Editors::keyWindowFullHeight);
    // On a screen 1080 high, key index 3 opens at 45 + 1080 / 2.4 = 495 from the top and 65 from
    // the left, so the windows of neighbouring keys overlap in steps of 15.
    const double top = windowCascade * keyIndex + primaryScreenHeight() / Editors::windowTopScreenDivisor;
    m_keyWindow->move(windowCascade * keyIndex + windowLeft, int(top));
    // The tenth key, index 9, is shown as 0, since (9 + 1) % 10 is 0.
    const QString digit = QString::number((keyIndex + 1) % 10);
    m_keyWindow->setWindowTitle(QStringLiteral("Key %1 Modulation").arg(digit));
    m_keyWindow->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    connect(m_keyBoxForm->openWindow, &QToolButton::clicked, this, &Key::slotOpenWindow);
    connect(m_keyBoxForm->keyBackground, &QToolButton::clicked, this, &Key::slotBackgroundClicked);

    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i) {
        auto *row = new Modline(m_keyWindow.get(), keyIndex, i);
        m_modlines[size_t(i)] = row;
        row->slotConnectElements();
        // The row index doubles as the button's id, so the group can tell which row holds the
        // display link.
        m_displayLinkGroup.addButton(row->displayLinkButton(), i);
    }
    // At most one row at a time can hold the display link.
    m_displayLinkGroup.setExclusive(true);

    connect(m_keyWindowForm->ledDisplayCheckBox, &QCheckBox::clicked, this, &Key::slotShowDisplaySettings);
    connect(m_keyWindowForm->addmodline, &QToolButton::clicked, this, &Key::slotAddSubtractModlines);
    connect(m_keyWindowForm->deletemodline, &QToolButton::clicked, this, &Key::slotAddSubtractModlines);

    m_keyWindowForm->keyWindowInstanceLabel->setText(QStringLiteral("%1").arg(digit));
    m_keyBoxForm->openWindow->setStyleSheet(m_styleSheets.keyBoxOpenWindow(keyIndex));
    m_counter = 0;
}

Key::~Key()
{
    // The links go first, so that rows dying with the window cannot signal into the key. The
    // window is then deleted by hand, while the managers the rows were linked to still exist; the
    // cooker, a Qt child, goes later still.
    slotDisconnectElements();
    m_keyWindow.reset();
}

bool Key::isHosted() const
{
    return m_mode == EditorMode::Hosted;
}

QString Key::fieldKey(const char *field) const
{
    // Preset keys count from one, so the key with index 0 stores under key number 1.
    return PresetKeys::keyField(m_keyIndex + 1, QLatin1String(field));
}

KeyFields Key::fields() const
{
    // Gathers the widgets afresh on each call; both forms must have been set up before, as the
    // constructor does.
    const KeyWindowForm &w = *m_keyWindowForm;
    return {m_keyBoxForm->keyName, w.keyname, w.displayprefix, w.leddisplaymode, w.counterMin, w.counterMax,
            w.counterWrap};
}

QComboBox *Key::displayModeComboBox() const
{
    return m_keyWindowForm->leddisplaymode;
}

// ---- window ----

void Key::slotOpenWindow()
{
    QWidget *window = m_keyWindow.get();
    const QPoint p = window->pos();
    QScreen *screen = QGuiApplication::screenAt(p);
    if (!screen)   // no screen holds the corner, for instance after a monitor was removed
        screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize();
    const QString screenName = screen ? screen->name() : QString();
    const int w = window->width();
    const int h = window->height();
    int x = p.x();
    int y = p.y();
    bool moved = false;
    if (p.x() + w > screenSize.width() || p.x() < 0) {
        x = (screenSize.width() - w) / 2;
        moved = true;
    }
    if (p.y() + h > screenSize.height() || p.y() < 0) {
        y = (screenSize.height() - h) / 2;
        moved = true;
    }
    if (moved) {
        window->move(x, y);
        qCDebug(lcEditors) << "Window moved to Monitor:" << screenName;
    } else {
        qCDebug(lcEditors) << "Window located on Monitor:" << screenName;
    }
    qCDebug(lcEditors).nospace() << "Active Monitor Width:" << screenSize.width()
                                 << " Active Monitor Height:" << screenSize.height() << " Window Position:" << x
                                 << "," << y << " Window Dimensions:" << w << "x" << h;
    // The first show() brings the polish that applies the held style sheets. raise() is needed for
    // a window that is already open, which show() would leave behind others.
    window->show();
    window->raise();
    // -1 is no key index, in contrast to the index that slotBackgroundClicked() sends.
    emit signalKeySelected(-1);
}

void Key::slotShowDisplaySettings()
{
    // Each call flips the key's own flag and does not read the check box, so a call from code
    // toggles the width as well. Window, frame and rule all change by 215, for instance from 935
    // to 1150.
    m_displaySettingsShown = !m_displaySettingsShown;
    const int width = m_displaySettingsShown ? Editors::keyWindowWide : Editors::keyWindowNarrow;
    const int rule = m_displaySettingsShown ? Editors::keyRuleWide : Editors::keyRuleNarrow;
    m_keyWindow->setFixedWidth(width);
    m_keyWindowForm->frame->setFixedWidth(width);
    m_keyWindowForm->label->setFixedWidth(rule);
}

void Key::slotRecallShowModlines(const QVariantMap &preset, const QVariantMap &masterMap)
{
    Q_UNUSED(masterMap)
    m_shownModlines = ModlineRows::shownInPreset(preset, [this](int n) {
        return PresetKeys::keyModline(m_keyIndex + 1, n, QLatin1String(PresetField::enable));
    });
    // Takes the same route as adding and deleting rows, so window, frame and count stay in step.
    slotWindowHeight(m_shownModlines);
}

void Key::slotAddSubtractModlines()
{
    // One slot serves both buttons and tells them apart by sender(), so it has to be reached
    // through their signals.
    m_shownModlines = ModlineRows::afterAddOrDelete(this, sender(), m_keyWindowForm->addmodline,
                                                    m_keyWindowForm->deletemodline, m_shownModlines);
    slotWindowHeight(m_shownModlines);
}

void Key::slotWindowHeight(int shownModlines)
{
    const int height = ModlineRows::layOut(m_keyWindow.get(), m_keyWindowForm->addmodline,
                                           m_keyWindowForm->deletemodline,
                                           QList<QWidget *>(m_modlines.cbegin(), m_modlines.cend()), shownModlines);
    // A result of zero or less leaves the frame at its present height.
    if (height > 0)
        m_keyWindowForm->frame->setFixedHeight(height);
}

// ---- selection ----

void Key::slotBackgroundClicked()
{
    qCDebug(lcEditors).noquote() << "slotBackgroundClicked - keyInstance: " + QString::number(m_keyIndex);
    emit signalKeySelected(m_keyIndex);
}

void Key::slotSelectedKeyOutline(bool outlined)
{
    m_keyBoxForm->keyBoxFrame->setStyleSheet(QString::fromLatin1(outlined ? outlinedStyleSheet : clearStyleSheet));
}

void Key::slotSetMainWindow(KeySafetyLockout *mainWindow)
{
    // Stored before the cooker learns of this key, so that cookerMainWindow() already answers with
    // it if the cooker asks at once.
    m_mainWindow = mainWindow;
    m_cooker->slotSetParentKey(this);
}

// ---- connections and edits ----

void Key::slotConnectElements()
{
    // Never hold a link twice, however often the callers connect.
    slotDisconnectElements();
    // The mode is read at this moment; a later slotSetMode() does not redo these links, which
    // happens at the next connect, such as the one in a recall.
    fields().connectTo(this, &Key::slotValueChanged, isHosted(), m_connections);

    for (Modline *row : m_modlines) {
        m_connections << connect(row, &Modline::signalSetSource, m_cooker, &DataCooker::slotSetSource);
        m_connections << connect(m_cooker, &DataCooker::signalTransformSource, row, &Modline::slotTransformSource);
        m_connections << connect(row, &Modline::hosted_signalSendModlineOutput, m_cooker,
                                 &DataCooker::slotReceiveModlineOutput);
        m_connections << connect(row, &Modline::hosted_signalYIncSet, m_cooker, &DataCooker::slotYIncSet);
        m_connections << connect(row, &Modline::hosted_signalXIncSet, m_cooker, &DataCooker::slotXIncSet);
        // The cooker is linked to the same signal above, so with direct connections it gets each
        // row output before the LED manager does.
        m_connections << connect(row, &Modline::hosted_signalSendModlineOutput, &m_ledManager,
                                 &LEDManager::slotReceiveModlineOutput);
        m_connections << connect(row, &Modline::hosted_signalSetLEDMode, &m_ledManager,
                                 &LEDManager::slotSetLedModes);
        m_connections << connect(row, &Modline::hosted_signalSendParamDisplayOutput, &m_displayManager,
                                 &AlphaNumManager::slotDisplayParam);
        // A counter request from one row comes back through signalCounterValue to all rows, not
        // just to the one that asked.
        m_connections << connect(row, &Modline::hosted_signalCounter, this, &Key::slotCounter);
        m_connections << connect(this, &Key::signalCounterValue, row, &Modline::slotCounterReturn);
    }
}

void Key::slotDisconnectElements()
{
    m_connections.disconnectAll();
}

void Key::slotValueChanged()
{
    // A direct call has no sender, and a sender that is none of the key's fields yields no name;
    // in both cases nothing is stored and only the saved-state check follows.
    if (QObject *s = sender()) {
        QVariant value;
        bool display = false;
        if (const char *field = fields().field(s, &value, &display)) {
            emit signalStoreValue(fieldKey(field), value, -1);
            if (display)
                slotSetAlphaNumSettings();
        }
    }
    // Emitted after the store, so that a directly connected library checks a preset that already
    // holds the new value.
    emit signalCheckSavedState();
}

// ---- recall, mode, menus ----

void Key::slotRecallPreset(const QVariantMap &preset, const QVariantMap &masterMap)
{
    Q_UNUSED(masterMap)
    slotDisconnectElements();
    const bool hosted = isHosted();
    // Under recallToEditor() the rows get this recall after the key, so their toggle and init
    // states still belong to the outgoing preset here.
    if (hosted)
        storeLiveState(preset);
    fields().recall(preset, [this](const char *field) { return fieldKey(field); }, hosted, false);
    slotConnectElements();
    m_displayManager.slotCloseParamDisplay();
    // Reads the widgets, so it has to follow the recall that fills them.
    slotSetAlphaNumSettings();
    if (hosted)
        restoreLiveState();
}

void Key::storeLiveState(const QVariantMap &preset)
{
    // Until the name changes below, everything is filed under the preset being left. With a
    // counter of 4 in preset A, recalling B files the 4 under A before B's name takes over.
    m_stateRecall.setCurrentPresetName(m_currentPresetName);
    m_stateRecall.slotStoreCounterState(m_counter);
    m_stateRecall.slotStoreIncDecState(m_cooker->xIncrementCount(), m_cooker->yIncrementCount());
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i) {
        const Modline *row = m_modlines[size_t(i)];
        m_stateRecall.slotStoreInitModeState(i, row->initOnceDone());
        m_stateRecall.slotStoreToggleStates(i, row->toggleState());
        m_stateRecall.slotStoreLedStates(i, m_ledManager.modlineState(i));
    }
    m_stateRecall.slotStoreLedLastPacketList(m_ledManager.lastPackets());
    const QString name = toText(preset.value(QLatin1String(PresetKeys::presetName)));
    m_stateRecall.setCurrentPresetName(name);
    // restoreLiveState() looks its values up by this name, so it relies on this method having run
    // first.
    m_currentPresetName = name;
}

void Key::restoreLiveState()
{
    const QString &name = m_currentPresetName;
    // Set without signalCounterValue, so the rows receive the number only with the next counter
    // request.
    m_counter = m_stateRecall.counterState(name);
    m_cooker->slotStateRecallYIncDec(m_stateRecall.yIncDecState(name));
    m_cooker->slotStateRecallXIncDec(m_stateRecall.xIncDecState(name));
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i) {
        Modline *row = m_modlines[size_t(i)];
        row->setInitOnceDone(m_stateRecall.initModeState(name, i));
        row->setToggleState(m_stateRecall.toggleState(name, i));
        m_ledManager.setModlineState(i, m_stateRecall.ledState(name, i));
    }
    m_ledManager.slotStateRecallLedLastPacket(m_stateRecall.ledLastPacketList(name));
}

void Key::slotResetModlinesLastVal()
{
    // keyPressesToDisplays() connects this to the key's own release, so each release clears what
    // the rows remember as their last value.
    for (Modline *row : m_modlines)
        row->setLastValue(-1);
}

void Key::slotSetMode(EditorMode m)
{
    // Must be set first, because isHosted() on the next line reads it.
    m_mode = m;
    fields().enableCounter(isHosted());
}

void Key::slotPopulateMenus(const QStringList &displayModes)
{
    fields().fillDisplayModes(displayModes);
    // Sent after filling, so that a receiver measuring the entries finds the new ones.
    emit signalFixDropDownWidth(m_keyWindowForm->leddisplaymode);
}

// ---- display and counter ----

void Key::slotSetAlphaNumSettings()
{
    m_displayManager.setDisplayMode(m_keyWindowForm->leddisplaymode->currentText());
    m_displayManager.setKeyName(m_keyWindowForm->keyname->text());
    m_displayManager.setPrefix(m_keyWindowForm->displayprefix->text());
}

void Key::slotSetPresetName(const QString &presetName)
{
    m_displayManager.setPresetDisplayName(presetName);
}

void Key::slotCounter(const QString &whatToDo, int val)
{
    // The result is emitted even when the counter has not moved, for instance when it stops at its
    // end, so a request is always answered.
    m_counter = fields().stepCounter(m_counter, whatToDo, val);
    emit signalCounterValue(m_counter);
}
