/*
 * Runs one key's tile: it turns edits in the form into stored preset values and fills the form
 * from a recalled preset. An edit goes through slotValueChanged to valueChanged, which emits the
 * edited field, and then to finishEdit, which rebuilds the modline fields from the whole form and
 * asks for a save-state check. A recall runs the other way and uses m_recalling to hold that
 * rebuild back until its last number is set. Edits are handled only once slotConnectElements has
 * run.
 */
#include "basic/key.h"

#include "basic/basicpreset.h"
#include "preset/basicpresetkeys.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QSpinBox>

namespace basic {

namespace F = BasicKeyField;


namespace {

constexpr int tileSize = 157;
// The six source boxes own pages 0 to 5 of sourcesParams; this page shows when none is checked.
constexpr int offPage = 6;

// Gives the check boxes the look of radio buttons. While pressed, a box shows the image of the
// state the click will bring.
const char *const sourceBoxStyle =
    "QCheckBox { font: 10px \"Corbel\"; background: transparent; color: white; padding: 0px; border: 1px solid transparent; }\n"
    "QCheckBox::indicator { width: 10px; height: 10px; }\n"
    "QCheckBox::indicator:unchecked { image: url(:/resources/radio_off.svg); }\n"
    "QCheckBox::indicator:unchecked:hover { image: url(:/resources/radio_off.svg); }\n"
    "QCheckBox::indicator:checked { image: url(:/resources/radio_on.svg); }\n"
    "QCheckBox::indicator:unchecked:pressed { image: url(:/resources/radio_on.svg); }\n"
    "QCheckBox::indicator:checked:pressed { image: url(:/resources/radio_off.svg); }\n"
    "QCheckBox::indicator:unchecked:focus { image: url(:/resources/radio_focus_off.svg); }\n"
    "QCheckBox::indicator:checked:pressed:focus { image: url(:/resources/radio_focus_off.svg); }\n"
    "QCheckBox::indicator:checked:focus { image: url(:/resources/radio_focus_on.svg); }\n"
    "QCheckBox::indicator:unchecked:pressed:focus { image: url(:/resources/radio_focus_on.svg); }\n";

const char *const toggleSwitchStyle =
    "QCheckBox { background: transparent; border: none; }\n"
    "QCheckBox::indicator { width: 20px; height: 20px; }\n"
    "QCheckBox::indicator:unchecked { image: url(:/resources/toggle_off.svg); }\n"
    "QCheckBox::indicator:unchecked:hover { image: url(:/resources/toggle_off.svg); }\n"
    "QCheckBox::indicator:checked:pressed { image: url(:/resources/toggle_off.svg); }\n"
    "QCheckBox::indicator:checked { image: url(:/resources/toggle_on.svg); }\n"
    "QCheckBox::indicator:checked:hover { image: url(:/resources/toggle_on.svg); }\n"
    "QCheckBox::indicator:unchecked:pressed { image: url(:/resources/toggle_on.svg); }\n"
    "QCheckBox::indicator:disabled { image: url(:/resources/toggle_off_disabled.svg); }\n";

} // namespace

Key::Key(QWidget *parent, int number)
    : QWidget(parent)
    , keyNumber(number)
{
    setObjectName(QStringLiteral("%1_Key").arg(keyNumber));
    auto *form = new QWidget(this);
    keyForm.setupUi(form);
    keyForm.sourcesParams->setCurrentIndex(0);
    setFixedSize(tileSize, tileSize);
    form->setFocusPolicy(Qt::NoFocus);
    // Key 10 is labelled "0", since 10 % 10 is 0.
    keyForm.instanceLabel->setText(QString::number(keyNumber % 10));

    // Keys 1 to 5 form the lower row and 6 to 10 the upper one. The step of 167 is the 157 tile
    // plus a gap of 10: keys 1 and 6 both start at x = 10, keys 5 and 10 at x = 678.
    if (keyNumber <= 5)
        move(167 * keyNumber - 157, 197);
    else
        move(167 * keyNumber - 992, 30);

    // The order is fixed in two more places: the index selects the page of sourcesParams, and the
    // enum in deriveSourceRow names the same indexes.
    sourceButtons = {keyForm.sourceNote, keyForm.sourcePressure, keyForm.sourceToggle,
                     keyForm.sourceXY, keyForm.sourceYInc, keyForm.sourceProgram};
    for (QCheckBox *box : std::as_const(sourceButtons))
        box->setStyleSheet(QLatin1String(sourceBoxStyle));
    keyForm.noteToggle->setStyleSheet(QLatin1String(toggleSwitchStyle));
    keyForm.xyLatch->setStyleSheet(QLatin1String(toggleSwitchStyle));

    // Ties each number box to its preset field. Storing, connecting and recalling all loop over
    // this list, so a new number box needs only an entry here and one in editingWidgets.
    m_spinFields = {{keyForm.noteNum, F::noteNum},         {keyForm.noteVelocity, F::noteVelocity},
                    {keyForm.pressureCC, F::pressureCC},   {keyForm.pressureSmooth, F::pressureSmooth},
                    {keyForm.toggleCC, F::toggleCC},       {keyForm.toggleLo, F::toggleLo},
                    {keyForm.toggleHi, F::toggleHi},       {keyForm.xyXCC, F::xyXCC},
                    {keyForm.xyYCC, F::xyYCC},             {keyForm.yIncCC, F::yIncCC},
                    {keyForm.yIncSpeed, F::yIncSpeed},     {keyForm.programNum, F::programNum},
                    {keyForm.programBank, F::programBank}};
    // The full keys are built once because they depend only on keyNumber, which saves rebuilding
    // the strings at each edit and recall.
    for (SpinField &spin : m_spinFields)
        spin.key = field(spin.field);
    m_editingWidgets = editingWidgets();
    m_sourceKey = field(F::source);
    m_nameKey = field(F::name);
    m_noteToggleKey = field(F::noteToggle);
    m_xyLatchKey = field(F::xyLatch);

    for (QWidget *w : std::as_const(m_editingWidgets))
        w->setAttribute(Qt::WA_MacShowFocusRect, false);

    keyForm.yIncSpeed->hide();
    keyForm.yIncSpeedLabel->hide();
}

Key::~Key() = default;

QString Key::field(const char *name) const
{
    return BasicKey::keyField(keyNumber, name);
}

// Nothing is kept in this class; the value leaves through the signal under this key's full name.
void Key::store(const char *name, const QVariant &value)
{
    emit signalStoreValue(field(name), value, -1);
}

// Check boxes and the name use signals that only user action raises, so setChecked and setText in
// a recall stay silent. A number box's valueChanged also fires on setValue, which is why recalls
// need m_recalling. A second call would connect everything twice and handle each edit twice.
void Key::slotConnectElements()
{
    for (QCheckBox *box : std::as_const(sourceButtons))
        connect(box, &QCheckBox::clicked, this, &Key::slotValueChanged);
    connect(keyForm.name, &QLineEdit::textEdited, this, &Key::slotValueChanged);
    connect(keyForm.noteToggle, &QCheckBox::clicked, this, &Key::slotValueChanged);
    connect(keyForm.xyLatch, &QCheckBox::clicked, this, &Key::slotValueChanged);
    for (const SpinField &spin : std::as_const(m_spinFields))
        connect(spin.box, &QSpinBox::valueChanged, this, &Key::slotValueChanged);
}

void Key::slotValueChanged()
{
    // sender() is meaningful only inside a slot run by a signal, so it is read here and passed on.
    valueChanged(sender());
}

// Stores the field that belongs to the given widget. With null nothing is stored directly and the
// call goes on to rebuild the source row, which is what keyPressEvent needs after changing the
// boxes itself.
void Key::valueChanged(QObject *from)
{
    if (from) {
        bool stored = true;
        if (from == keyForm.name)
            store(F::name, keyForm.name->text());
        else if (from == keyForm.noteToggle)
            store(F::noteToggle, keyForm.noteToggle->isChecked() ? 1 : 0);
        else if (from == keyForm.xyLatch)
            store(F::xyLatch, keyForm.xyLatch->isChecked() ? 1 : 0);
        else {
            stored = false;
            for (const SpinField &spin : std::as_const(m_spinFields)) {
                if (from == spin.box) {
                    emit signalStoreValue(spin.key, spin.box->value(), -1);
                    stored = true;
                    break;
                }
            }
        }
        // Reached by widgets that matched no field above; the name test lets only the source boxes
        // through.
        if (!stored && from->objectName().contains(QLatin1String("source"))) {
            // The source boxes are check boxes kept exclusive here; the sender keeps the state the
            // click gave it, so clicking the checked box leaves none checked.
            for (int i = 0; i < sourceButtons.size(); ++i) {
                // The page is selected even if the click unchecked the box; deriveSourceRow then
                // switches to offPage.
                if (sourceButtons.at(i) == from)
                    keyForm.sourcesParams->setCurrentIndex(i);
                else
                    sourceButtons.at(i)->setChecked(false);
            }
        }
    }
    if (m_recalling) {
        // The source row depends on the switches and the numbers alone, so a recall that changes
        // several numbers derives it once, after the last of them.
        m_recallChanged = true;
        return;
    }
    finishEdit();
}

// The check signal goes last, after the stores of this edit have been emitted.
void Key::finishEdit()
{
    deriveSourceRow();
    keyForm.noFocus->setFocus(Qt::OtherFocusReason);
    emit signalCheckSavedState();
}

// Translates the chosen source and its settings into the fields of modlines 1 and 2. It reads the
// widgets, not the preset, so they must already show the wanted state.
void Key::deriveSourceRow()
{
    int chosen = -1;
    for (int i = 0; i < sourceButtons.size(); ++i) {
        if (sourceButtons.at(i)->isChecked()) {
            chosen = i;
            break;
        }
    }
    const QString none = QStringLiteral("None");
    // With no source, both modlines get source and destination "None". Their table, range and
    // controller entries keep their last values.
    if (chosen < 0) {
        keyForm.sourcesParams->setCurrentIndex(offPage);
        store(F::source, none);
        store(F::modlineSource, none);
        store(F::modline2Source, none);
        store(F::modlineDestination, none);
        store(F::modline2Destination, none);
        return;
    }

    // The values are indexes into sourceButtons, so both must change together.
    enum { Note, Pressure, Toggle, XY, YInc, Program };
    const bool latch = keyForm.xyLatch->isChecked();
    const int xCC = keyForm.xyXCC->value();
    const int yCC = keyForm.xyYCC->value();
    const int bank = keyForm.programBank->value();
    const int program = keyForm.programNum->value();
    const QString lin = QStringLiteral("1_Lin");
    const QString toggle127 = QStringLiteral("Toggle_127");
    const QString cc = QStringLiteral("CC");
    const QString footOn = QStringLiteral("Foot_On");

    // The object name is what slotRecallPreset compares to find the box again, so renaming a box
    // in the form breaks stored presets.
    store(F::source, sourceButtons.at(chosen)->objectName());
    switch (chosen) {
    case Note: store(F::modlineSource, footOn); break;
    case Pressure: store(F::modlineSource, QStringLiteral("Pressure_Live")); break;
    case Toggle: store(F::modlineSource, footOn); break;
    // A controller number of -1 means unused, so that axis gets source "None"; X and Y are decided
    // separately.
    case XY: store(F::modlineSource, xCC == -1 ? none : latch ? QStringLiteral("X_Latch") : QStringLiteral("X_Live")); break;
    case YInc: store(F::modlineSource, QStringLiteral("Y_Increment")); break;
    case Program: store(F::modlineSource, footOn); break;
    }
    // Only XY and Program use a second modline. The others store "None" so that one left from an
    // earlier source stops acting.
    if (chosen == XY)
        store(F::modline2Source, yCC == -1 ? none : latch ? QStringLiteral("Y_Latch") : QStringLiteral("Y_Live"));
    else
        store(F::modline2Source, chosen == Program ? footOn : none);

    switch (chosen) {
    case Note: store(F::modlineTable, keyForm.noteToggle->isChecked() ? toggle127 : lin); break;
    case Toggle:
    case Program: store(F::modlineTable, toggle127); break;
    default: store(F::modlineTable, lin); break;
    }
    store(F::modlineGain, 1.0);

    // Program pins the range to one value: bank 3 gives min 3 and max 3 here, and program 12 gives
    // 12 and 12 on modline 2. Toggle uses its Lo and Hi, the rest 0 to 127.
    const int min = chosen == Toggle ? keyForm.toggleLo->value() : chosen == Program ? bank : 0;
    const int max = chosen == Toggle ? keyForm.toggleHi->value() : chosen == Program ? bank : 127;
    store(F::modlineMin, min);
    if (chosen == XY || chosen == Program)
        store(F::modline2Min, chosen == Program ? program : 0);
    store(F::modlineMax, max);
    if (chosen == XY || chosen == Program)
        store(F::modline2Max, chosen == Program ? program : 127);
    // Stored as 0 for the other sources, so smoothing set for Pressure does not linger.
    store(F::modlineSlew, chosen == Pressure ? keyForm.pressureSmooth->value() : 0);

    switch (chosen) {
    case Note: store(F::modlineDestination, QStringLiteral("Note_Set")); break;
    // A bank of -1 turns off the bank modline through its destination; the program number below
    // works the same way.
    case Program: store(F::modlineDestination, bank == -1 ? none : QStringLiteral("Bank")); break;
    default: store(F::modlineDestination, cc); break;
    }
    if (chosen == XY)
        store(F::modline2Destination, cc);
    else if (chosen == Program)
        store(F::modline2Destination, program == -1 ? none : QStringLiteral("Program"));

    switch (chosen) {
    case Pressure: store(F::modlineCc, keyForm.pressureCC->value()); break;
    case Toggle: store(F::modlineCc, keyForm.toggleCC->value()); break;
    case XY: store(F::modlineCc, xCC); break;
    case YInc: store(F::modlineCc, keyForm.yIncCC->value()); break;
    // Note and Program have no controller, so the stored number is left as it was.
    default: break;
    }
    if (chosen == XY)
        store(F::modline2Cc, yCC);
    if (chosen == YInc)
        store(F::settingYAccel, keyForm.yIncSpeed->value());
    if (chosen != Program)
        store(F::ledGreen, QStringLiteral("True"));
}

// The source boxes are left out because recall sets their focus policy in a loop of its own.
QList<QWidget *> Key::editingWidgets() const
{
    return {keyForm.name, keyForm.noteNum, keyForm.noteToggle, keyForm.noteVelocity,
            keyForm.pressureCC, keyForm.pressureSmooth, keyForm.toggleCC, keyForm.toggleHi,
            keyForm.toggleLo, keyForm.xyLatch, keyForm.xyXCC, keyForm.xyYCC,
            keyForm.yIncCC, keyForm.yIncSpeed, keyForm.programBank, keyForm.programNum};
}

// Fills the form from the preset; the second map is not used. Keys missing from the preset read as
// empty text, false or 0.
void Key::slotRecallPreset(QVariantMap preset, QVariantMap)
{
    // Only a custom preset's fields can take focus; for a factory preset they drop out of tab and
    // click focus.
    const bool custom = BasicPreset::isCustom(preset.value(QLatin1String(BasicKey::useFactory)));
    const Qt::FocusPolicy policy = custom ? Qt::StrongFocus : Qt::NoFocus;
    for (QWidget *w : std::as_const(m_editingWidgets))
        w->setFocusPolicy(policy);
    for (QCheckBox *box : std::as_const(sourceButtons))
        box->setFocusPolicy(policy);
    keyForm.yIncSpeed->hide();
    keyForm.yIncSpeedLabel->hide();

    const QString source = preset.value(m_sourceKey).toString();
    bool anyChecked = false;
    for (int i = 0; i < sourceButtons.size(); ++i) {
        QCheckBox *box = sourceButtons.at(i);
        // Matching by object name checks at most the box named in the preset. A "None" or missing
        // source matches no box and leads to offPage.
        const bool match = box->objectName() == source;
        box->setChecked(match);
        if (match) {
            keyForm.sourcesParams->setCurrentIndex(i);
            anyChecked = true;
        }
    }
    if (!anyChecked)
        keyForm.sourcesParams->setCurrentIndex(offPage);

    keyForm.name->setText(preset.value(m_nameKey).toString());
    // The switches before the numbers: a number that changes is stored back, and the source row
    // is then rewritten from the recalled switches, not the ones shown before.
    keyForm.noteToggle->setChecked(preset.value(m_noteToggleKey).toBool());
    keyForm.xyLatch->setChecked(preset.value(m_xyLatchKey).toBool());
    m_recalling = true;
    m_recallChanged = false;
    // setValue signals only if the shown number changes, and QSpinBox clamps it to the box's range
    // first. Each change is stored at once, while valueChanged merely notes that a rebuild is due.
    for (const SpinField &spin : std::as_const(m_spinFields))
        spin.box->setValue(preset.value(spin.key).toInt());
    m_recalling = false;
    // If no number changed, the source row is not rewritten and no save-state check is requested.
    if (m_recallChanged)
        finishEdit();
}

void Key::slotEnableDisableKeyEvents(bool disabled)
{
    keyEventsDisabled = disabled;
}

// Lets Enter operate the focused check box. The event arrives here when the focused child leaves
// it unhandled.
void Key::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || keyEventsDisabled)
        return;
    if (keyForm.noteToggle->hasFocus()) {
        // click() emits clicked, so slotValueChanged does the storing and finishing; going on
        // would do the latter twice.
        keyForm.noteToggle->click();
        return;
    }
    if (keyForm.xyLatch->hasFocus()) {
        keyForm.xyLatch->click();
        return;
    }
    for (int i = 0; i < sourceButtons.size(); ++i) {
        QCheckBox *box = sourceButtons.at(i);
        if (!box->hasFocus())
            continue;
        // toggle() does not emit clicked, so the exclusive choice and the page are handled here
        // and the final call stores the result.
        box->toggle();
        if (box->isChecked()) {
            for (QCheckBox *other : std::as_const(sourceButtons))
                if (other != box)
                    other->setChecked(false);
            keyForm.sourcesParams->setCurrentIndex(i);
        }
        break;
    }
    // Also runs when no source box has focus, and then rebuilds the row from the form as it
    // stands.
    valueChanged(nullptr);
}

} // namespace basic
