/*
 * Carries the name, display and counter settings between a preset and their widgets, and sizes a
 * window for the number of rows in use. An edit goes from the sending widget through field() to a
 * preset field name and value; recall() goes the other way and writes preset values into the
 * widgets. The counter step reads its limits from the widgets themselves, so they hold the only
 * copy used here.
 */
#include "editors/keyfields.h"

#include "editors/keycounter.h"
#include "editors/menuselection.h"
#include "preset/presetkeys.h"
#include "preset/presetvalue.h"

#include <QToolButton>
#include <QWidget>

using PresetValue::toBool;
using PresetValue::toIntRoundedSaturated;
using PresetValue::toText;

const char *KeyFields::field(const QObject *s, QVariant *value, bool *display) const
{
    *display = false;
    // The box and the window show one name, so both line edits lead to the same preset field.
    if (s == boxName || s == windowName) {
        *value = static_cast<const QLineEdit *>(s)->text();
        *display = true;
        return PresetField::name;
    }
    // The pointer comparison has already settled which widget sent the signal, so the static cast
    // needs no run-time check.
    if (s == counterMin || s == counterMax) {
        *value = static_cast<const QSpinBox *>(s)->value();
        return s == counterMin ? PresetField::counterMin : PresetField::counterMax;
    }
    if (s == counterWrap) {
        *value = counterWrap->isChecked();
        return PresetField::counterWrap;
    }
    if (s == prefix) {
        *value = prefix->text();
        *display = true;
        return PresetField::prefix;
    }
    if (s == displayMode) {
        *value = displayMode->currentText();
        *display = true;
        return PresetField::displayMode;
    }
    return nullptr;
}

void KeyFields::recall(const QVariantMap &preset, const std::function<QString(const char *)> &key,
                       bool hosted, bool wrapAsInteger) const
{
    // Both name widgets are written here because setText does not emit textEdited, the signal
    // their mirror links listen to.
    boxName->setText(toText(preset.value(key(PresetField::name))));
    if (hosted) {
        counterMin->setValue(toIntRoundedSaturated(preset.value(key(PresetField::counterMin))));
        counterMax->setValue(toIntRoundedSaturated(preset.value(key(PresetField::counterMax))));
        const QVariant wrap = preset.value(key(PresetField::counterWrap));
        counterWrap->setChecked(wrapAsInteger ? toIntRoundedSaturated(wrap) != 0 : toBool(wrap));
    }
    prefix->setText(toText(preset.value(key(PresetField::prefix))));
    windowName->setText(toText(preset.value(key(PresetField::name))));
    MenuSelection::selectExact(displayMode, toText(preset.value(key(PresetField::displayMode))));
}

void KeyFields::enableCounter(bool hosted) const
{
    counterMin->setEnabled(hosted);
    counterMax->setEnabled(hosted);
    counterWrap->setEnabled(hosted);
}

int KeyFields::stepCounter(int counter, const QString &whatToDo, int val) const
{
    return KeyCounter::step(counter, whatToDo, val, counterMin->value(), counterMax->value(),
                            counterWrap->isChecked());
}

void KeyFields::fillDisplayModes(const QStringList &displayModes) const
{
    // Clearing the combo loses its selection, and adding to an empty combo selects the first item,
    // so a selection to keep must be set again afterwards.
    displayMode->clear();
    displayMode->addItems(displayModes);
}

namespace ModlineRows {

int shownInPreset(const QVariantMap &preset, const std::function<QString(int)> &enableKey)
{
    int shown = Editors::minShownModlines;
    // A gap does not end the search: with rows 3 and 5 enabled and row 4 off the result is 5, so
    // row 4 is shown too.
    for (int n = Editors::minShownModlines + 1; n <= PresetKeys::modlinesPerKey; ++n) {
        if (toBool(preset.value(enableKey(n))))
            shown = n;
    }
    return shown;
}

int layOut(QWidget *window, QToolButton *add, QToolButton *remove, const QList<QWidget *> &rows, int count)
{
    if (count < Editors::minShownModlines || count > PresetKeys::modlinesPerKey)
        return 0;
    const int height = Editors::keyWindowBaseHeight + Editors::modlinePitch * count;
    window->setFixedHeight(height);
    const int buttonY = height - Editors::windowButtonsAboveBottom;
    add->move(add->x(), buttonY);
    remove->move(remove->x(), buttonY);
    // Index i is row i + 1: for a count of 4, rows[2] and rows[3] are shown and later ones hidden.
    for (int i = Editors::minShownModlines; i < rows.size(); ++i)
        rows[i]->setVisible(i < count);
    return height;
}

} // namespace ModlineRows
