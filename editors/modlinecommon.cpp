/*
 * Carries out the steps shared by the modulation rows: placing a row, sizing its list popups,
 * turning a changed widget into a preset field and value, and recalling the display link. A sender
 * is identified by comparing its pointer with the row's widgets, except for destination fields,
 * which are recognised by object name because their meaning depends on the destination code. The
 * functions keep no state of their own; they work on the widgets passed in. An edit that matches
 * no field leaves the name empty, and the storing step in the header then drops it.
 */
#include "editors/modlinecommon.h"

#include "editors/editorslog.h"
#include "forms/heldstylesheets.h"
#include "editors/stylesheetset.h"
#include "forms/popupcombobox.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>

namespace ModlineCommon {

namespace {

// The field a row's list menu or spin box edits; nullptr for any other widget.
const char *menuField(const ModlineRowWidgets &f, const QObject *s)
{
    if (s == f.initmode)
        return PresetField::initMode;
    if (s == f.source)
        return PresetField::source;
    if (s == f.table)
        return PresetField::table;
    if (s == f.destination)
        return PresetField::destination;
    return nullptr;
}

// The caller casts a match to QSpinBox, so a widget of another class must not be listed here. That
// is why the gain, whose value is fractional, has its own branch in fieldEdit.
const char *spinBoxField(const ModlineRowWidgets &f, const QObject *s)
{
    if (s == f.initvalue)
        return PresetField::initValue;
    if (s == f.offset)
        return PresetField::offset;
    if (s == f.min)
        return PresetField::min;
    if (s == f.max)
        return PresetField::max;
    if (s == f.slew)
        return PresetField::slew;
    if (s == f.delay)
        return PresetField::delay;
    return nullptr;
}

} // namespace

LiveDisplays *setUpRow(QWidget *row, QWidget *inner, const ModlineRowWidgets &f, int width, int modlineIndex,
                       const StyleSheetSet &styleSheets)
{
    inner->setGeometry(0, 0, width, Editors::modlineHeight);
    row->setFixedSize(width, Editors::modlineHeight);
    // Rows stack downwards from index 0: index 2 sits two pitches below modlineTop.
    row->move(Editors::modlineX, Editors::modlineTop + Editors::modlinePitch * modlineIndex);
    // A single digit is shown, so index 0 reads "1" and index 9, the tenth row, reads "0".
    f.instanceLabel->setText(QStringLiteral("%1").arg((modlineIndex + 1) % 10));
    f.raw->setValue(0);
    HeldStyleSheets::setStyleSheet(f.enable, styleSheets.modlineEnable(modlineIndex));
    return new LiveDisplays(f.raw, f.result, f.outputvalue, row);
}

void fixPopupWidths(QWidget *form, const std::function<int(const QComboBox *)> &minimumHint)
{
    // With the 35 extra pixels and the 150 limit, a hint of 100 gives 135, while 120 gives 150
    // instead of 155.
    const auto widthFor = [](int hint) {
        return std::min(hint + Editors::popupExtraWidth, Editors::popupMaxWidth);
    };
    const auto combos = form->findChildren<QComboBox *>();
    for (QComboBox *combo : combos) {
        auto *lazy = dynamic_cast<PopupComboBox *>(combo);
        if (lazy && minimumHint) {
            // A hint given from outside may take work to find: it is asked for when the list is
            // first built, which most lists never are.
            lazy->setPopupMinimumWidth([minimumHint, widthFor, combo](const QAbstractItemView *) {
                // Runs after fixPopupWidths has returned, so the hint function and the width rule
                // are captured by copy; a reference would dangle.
                return widthFor(minimumHint(combo));
            });
            lazy->setPopupMaximumWidth(Editors::popupMaxWidth);
            continue;
        }
        const int minimum =
            widthFor(minimumHint ? minimumHint(combo) : combo->minimumSizeHint().width());
        // The forms' own boxes build their lists when first opened; any other gets its list now.
        if (lazy) {
            lazy->setPopupWidths(minimum, Editors::popupMaxWidth);
        } else {
            combo->view()->setMinimumWidth(minimum);
            combo->view()->setMaximumWidth(Editors::popupMaxWidth);
        }
    }
}

void enableHostedWidgets(const ModlineRowWidgets &f, bool hosted)
{
    for (QWidget *w : {static_cast<QWidget *>(f.initmode), static_cast<QWidget *>(f.initvalue),
                       static_cast<QWidget *>(f.delay), static_cast<QWidget *>(f.raw),
                       static_cast<QWidget *>(f.result), static_cast<QWidget *>(f.outputvalue)})
        w->setEnabled(hosted);
}

void fieldEdit(const ModlineRowWidgets &f, const QObject *s, int destinationCode, QString &name, QVariant &value)
{
    const QString senderName = s->objectName();
    // Tested first because one destination spin box can stand for several parameters: dest_b2 is
    // the controller number under DestCC but the velocity under DestNoteSet. The value is filled
    // in even when the code gives the field no name.
    if (senderName.contains(QLatin1String("dest_"))) {
        name = ModlineDestination::parameterName(senderName, destinationCode);
        if (s == f.dest_b1 || s == f.dest_b2 || s == f.dest_b3)
            value = static_cast<const QSpinBox *>(s)->value();
        else if (s == f.dest_device || s == f.dest_mmcfunction)
            value = static_cast<const QComboBox *>(s)->currentText();
        else if (s == f.dest_oscroute)
            value = f.dest_oscroute->text();
        qCDebug(lcEditors).noquote().nospace() << "destination menu - jsonName: " << name << " value: "
                                               << value.toString();
    } else if (const char *field = menuField(f, s)) {
        name = QLatin1String(field);
        value = static_cast<const QComboBox *>(s)->currentText();
    } else if (const char *field = spinBoxField(f, s)) {
        name = QLatin1String(field);
        value = static_cast<const QSpinBox *>(s)->value();
    } else if (s == f.gain) {
        name = QLatin1String(PresetField::gain);
        value = f.gain->value();
    } else if (s == f.modlinedisplayenable) {
        name = QLatin1String(PresetField::displayLinked);
        value = f.modlinedisplayenable->isChecked();
    }
}

void recallDisplayLink(QRadioButton *button, bool linked)
{
    // A button may belong to no group, or to one that is already not exclusive; the group is
    // touched, and later restored, only if it was exclusive on entry.
    QButtonGroup *group = button->group();
    const bool exclusive = group && group->exclusive();
    if (exclusive)
        group->setExclusive(false);
    button->setChecked(linked);
    if (exclusive)
        group->setExclusive(true);
}

} // namespace ModlineCommon
