#include "editors/keyfields.h"

#include "editors/keycounter.h"
#include "editors/presetvalues.h"

#include <QToolButton>
#include <QWidget>

using PresetValues::toBool;
using PresetValues::toInt;
using PresetValues::toText;

const char *KeyFields::field(const QObject *s, QVariant *value, bool *display) const
{
    *display = false;
    if (s == boxName || s == windowName) {
        *value = static_cast<const QLineEdit *>(s)->text();
        *display = true;
        return "name";
    }
    if (s == counterMin || s == counterMax) {
        *value = static_cast<const QSpinBox *>(s)->value();
        return s == counterMin ? "counter_min" : "counter_max";
    }
    if (s == counterWrap) {
        *value = counterWrap->isChecked();
        return "counter_wrap";
    }
    if (s == prefix) {
        *value = prefix->text();
        *display = true;
        return "prefix";
    }
    if (s == displayMode) {
        *value = displayMode->currentText();
        *display = true;
        return "displaymode";
    }
    return nullptr;
}

void KeyFields::recall(const QVariantMap &preset, const std::function<QString(const char *)> &key,
                       bool hosted, bool wrapAsInteger) const
{
    boxName->setText(toText(preset.value(key("name"))));
    if (hosted) {
        counterMin->setValue(toInt(preset.value(key("counter_min"))));
        counterMax->setValue(toInt(preset.value(key("counter_max"))));
        const QVariant wrap = preset.value(key("counter_wrap"));
        counterWrap->setChecked(wrapAsInteger ? toInt(wrap) != 0 : toBool(wrap));
    }
    prefix->setText(toText(preset.value(key("prefix"))));
    windowName->setText(toText(preset.value(key("name"))));
    PresetValues::selectExact(displayMode, toText(preset.value(key("displaymode"))));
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
    displayMode->clear();
    displayMode->addItems(displayModes);
}

namespace ModlineRows {

int shownInPreset(const QVariantMap &preset, const std::function<QString(int)> &enableKey)
{
    int shown = Editors::minShownModlines;
    for (int n = Editors::minShownModlines + 1; n <= Editors::modlinesPerKey; ++n) {
        if (toBool(preset.value(enableKey(n))))
            shown = n;
    }
    return shown;
}

int layOut(QWidget *window, QToolButton *add, QToolButton *remove, const QList<QWidget *> &rows, int count)
{
    if (count < Editors::minShownModlines || count > Editors::modlinesPerKey)
        return 0;
    const int height = Editors::keyWindowBaseHeight + Editors::modlinePitch * count;
    window->setFixedHeight(height);
    const int buttonY = height - Editors::windowButtonsAboveBottom;
    add->move(add->x(), buttonY);
    remove->move(remove->x(), buttonY);
    for (int i = Editors::minShownModlines; i < rows.size(); ++i)
        rows[i]->setVisible(i < count);
    return height;
}

} // namespace ModlineRows
