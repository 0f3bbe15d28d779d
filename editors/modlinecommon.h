#pragma once

#include "editors/editorsconstants.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <algorithm>

// Steps the key and nav modline rows take alike.
namespace ModlineCommon {

// Gain and offset in single precision, truncated toward zero. The operands keep the result far
// inside the int range (|value| <= 127, |gain| <= 127, |offset| <= 999).
inline int gainOffset(int val, float gain, int offset)
{
    return int(float(val) * gain + float(offset));
}

inline bool isEmptyText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

// Every list menu of a row's form opens at least as wide as its contents, up to 150 pixels.
inline void fixPopupWidths(QWidget *form)
{
    const auto combos = form->findChildren<QComboBox *>();
    for (QComboBox *combo : combos) {
        combo->view()->setMinimumWidth(
            std::min(combo->minimumSizeHint().width() + Editors::popupExtraWidth, Editors::popupMaxWidth));
        combo->view()->setMaximumWidth(Editors::popupMaxWidth);
    }
}

// Refills the source, table and destination menus, widening each after it is refilled.
template<typename Row, typename Form>
void populateMenus(Row *row, Form &f, const QStringList &source, const QStringList &dest, const QStringList &table)
{
    f.source->clear();
    f.source->addItems(source);
    emit row->signalFixDropDownWidth(f.source);
    f.table->clear();
    f.table->addItems(table);
    emit row->signalFixDropDownWidth(f.table);
    f.destination->clear();
    f.destination->addItems(dest);
    emit row->signalFixDropDownWidth(f.destination);
}

// The widgets only hosted mode uses are enabled in hosted mode and disabled otherwise.
template<typename Form>
void enableHostedWidgets(Form &f, bool hosted)
{
    for (QWidget *w : {static_cast<QWidget *>(f.initmode), static_cast<QWidget *>(f.initvalue),
                       static_cast<QWidget *>(f.delay), static_cast<QWidget *>(f.raw),
                       static_cast<QWidget *>(f.result), static_cast<QWidget *>(f.outputvalue)})
        w->setEnabled(hosted);
}

// Shows a recalled display link. The editor's group of display-link buttons is exclusive, which
// would refuse to clear the one link that is on and, when a link is set, clear another row's
// before that row's own recall, storing it while that row is still connected. The group is
// therefore suspended while the button takes the preset's value; each row's recall sets its own.
inline void recallDisplayLink(QRadioButton *button, bool linked)
{
    QButtonGroup *group = button->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive)
        group->setExclusive(false);
    button->setChecked(linked);
    if (exclusive)
        group->setExclusive(true);
}

// The init value a recall sends through the chain: "Once" while the init-once flag is clear
// (setting it), "Always" every time.
template<typename Row, typename Form>
void sendInitOnRecall(Row *row, Form &f, bool &initOnceDone)
{
    const QString initMode = f.initmode->currentText();
    const bool once = initMode == QLatin1String("Once") && !initOnceDone;
    if (!once && initMode != QLatin1String("Always"))
        return;
    if (once)
        initOnceDone = true;
    row->slotTransformSource(f.initvalue->value(), row->modlineIndex(), QLatin1String(Editors::initSource));
}

} // namespace ModlineCommon
