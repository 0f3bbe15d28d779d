#pragma once

#include "editors/editorsconstants.h"
#include "editors/livedisplays.h"
#include "editors/modlinedestination.h"
#include "editors/modlineparameters.h"
#include "editors/modlinerowwidgets.h"
#include "editors/menuselection.h"
#include "engine/delay.h"
#include "foundation/editormode.h"
#include "preset/presetkeys.h"
#include "preset/presetvalue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHash>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>
#include <functional>

class QObject;
class QRadioButton;
class QWidget;
class StyleSheetSet;

// Steps the key and nav modline rows take alike. Each row keeps its own signals and slots; these
// helpers emit and call through them.
namespace ModlineCommon {

// ---- construction and connections ----

// Sizes a row built on its inner widget to width x 42, places it in its window by its modline
// index, numbers it and gives its enable switch the look of its modline number. Returns the row's
// live displays, a Qt child of the row.
LiveDisplays *setUpRow(QWidget *row, QWidget *inner, const ModlineRowWidgets &f, int width, int modlineIndex,
                       const StyleSheetSet &styleSheets);

// The minimum size hint of each list menu of a row, by object name, as a row built under its
// window's style sheets gives it when it is first measured, before the window is first polished.
// A window that holds its sheets back while it is built would have its rows' own boxes measure
// otherwise, so one row is built, in a window of the same forms under `windowParent` (whose sheets
// reach a child window too), to find them.
template<typename WindowForm, typename RowForm>
QHash<QString, int> listHintsUnderSheets(QWidget *windowParent = nullptr)
{
    QWidget window(windowParent, Qt::Window);
    WindowForm windowForm;
    windowForm.setupUi(&window);
    QWidget row(&window);
    auto *inner = new QWidget(&row);
    RowForm form;
    form.setupUi(inner);
    QHash<QString, int> measured;
    for (const QComboBox *combo : inner->findChildren<QComboBox *>())
        measured.insert(combo->objectName(), combo->minimumSizeHint().width());
    return measured;
}

// Every list menu of a row's form opens at least as wide as its contents, up to 150 pixels: its
// minimum size hint and 35 pixels. `minimumHint`, when given, gives the hint instead of the box;
// for a box whose list is not built yet it is asked when the list is built.
void fixPopupWidths(QWidget *form, const std::function<int(const QComboBox *)> &minimumHint = {});

// The widgets only hosted mode uses are enabled in hosted mode and disabled otherwise.
void enableHostedWidgets(const ModlineRowWidgets &f, bool hosted);

// Refills the source, table and destination menus, widening each after it is refilled.
template<typename Row>
void populateMenus(Row *row, const ModlineRowWidgets &f, const QStringList &source, const QStringList &dest,
                   const QStringList &table)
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

// ---- storing edits ----

inline bool isEmptyText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString && value.toString().isEmpty();
}

// The parameter name and value of an edit of a field that every row stores alike (all but the
// enable switch and the key row's LED menus); any other sender leaves the name empty. A destination
// field is named by the destination code, and gets the empty name where the code gives it none.
void fieldEdit(const ModlineRowWidgets &f, const QObject *sender, int destinationCode, QString &name,
               QVariant &value);

// Stores an edit under the row's key for the parameter name and, in standalone mode, reports an
// enable switched on to the preset library's standalone limit.
template<typename Row>
void storeEdit(Row *row, const QString &name, const QVariant &value)
{
    // A change without a parameter name has no key in the preset: storing it would add a junk key.
    if (name.isEmpty())
        return;
    emit row->signalStoreValue(row->parameterKey(name), value, -1);
    const QLatin1String enable(PresetField::enable);
    if (row->mode() == EditorMode::Standalone && name == enable && PresetValue::toBool(value))
        emit row->signalModlineEnabled(row->parameterKey(enable));
}

// ---- recall ----

// Shows a recalled display link. The editor's group of display-link buttons is exclusive, which
// would refuse to clear the one link that is on and, when a link is set, clear another row's
// before that row's own recall, storing it while that row is still connected. The group is
// therefore suspended while the button takes the preset's value; each row's recall sets its own.
void recallDisplayLink(QRadioButton *button, bool linked);

// Fills the fields that every row reads from a preset in every mode: the switch, source, chain and
// destination, the destination section with its caches and port, and the display link. The row's
// widget links must be off.
template<typename Row>
void recallFields(Row *row, const ModlineRowWidgets &f, ModlineDestination::Cache &cache, const QVariantMap &preset,
                  bool hosted, int hardwareRevision)
{
    using namespace PresetValue;
    using namespace PresetField;
    using MenuSelection::selectExact;
    auto key = [row](const char *field) { return row->parameterKey(QLatin1String(field)); };
    auto read = [&](const char *field) { return preset.value(key(field)); };
    f.enable->setChecked(toBool(read(enable)));
    selectExact(f.source, toText(read(source)));
    f.gain->setValue(toFiniteDouble(read(gain)));
    f.offset->setValue(toIntRoundedSaturated(read(offset)));
    selectExact(f.table, toText(read(table)));
    f.min->setValue(toIntRoundedSaturated(read(min)));
    f.max->setValue(toIntRoundedSaturated(read(max)));
    f.slew->setValue(toIntRoundedSaturated(read(slew)));
    selectExact(f.destination, toText(read(destination)));
    ModlineDestination::readCache(cache, preset, key);
    ModlineDestination::recallDevice(f.dest_device, toText(read(device)), hosted, hardwareRevision);
    MenuSelection::selectExactIfPresent(f.dest_mmcfunction, cache.mmcFunction);
    f.dest_oscroute->setText(cache.oscRoute);
    row->slotRecallDestinationMenu();
    recallDisplayLink(f.modlinedisplayenable, toBool(read(displayLinked)));
}

// The init value a recall sends through the chain: "Once" while the init-once flag is clear
// (setting it), "Always" every time.
template<typename Row>
void sendInitOnRecall(Row *row, const ModlineRowWidgets &f, bool &initOnceDone)
{
    const QString initMode = f.initmode->currentText();
    const bool once = initMode == QLatin1String("Once") && !initOnceDone;
    if (!once && initMode != QLatin1String("Always"))
        return;
    if (once)
        initOnceDone = true;
    row->slotTransformSource(f.initvalue->value(), row->modlineIndex(), QLatin1String(Editors::initSource));
}

// ---- the hosted chain ----

// Gain and offset in single precision, truncated toward zero. The operands keep the result far
// inside the int range (|value| <= 127, |gain| <= 127, |offset| <= 999).
inline int gainOffset(int val, float gain, int offset)
{
    return int(float(val) * gain + float(offset));
}

// Shows a value entering the chain and its gain-and-offset result, and returns the result.
inline int gainOffsetStage(LiveDisplays &live, int val, const ModlineParameters &p)
{
    live.setRaw(val);
    const int result = gainOffset(val, p.gain, p.offset);
    live.setResult(result);
    return result;
}

// The toggle table for a value already clamped to 0..127: a 0 arms the toggle, and the first other
// value after it flips the state. True when the state flipped.
inline bool toggle(int v, bool &armed, bool &state)
{
    if (v == 0) {
        armed = true;
        return false;
    }
    if (!armed)
        return false;
    armed = false;
    state = !state;
    return true;
}

// The limits stage's clamp to min..max; a min above max leaves the value alone.
inline int limit(int v, int min, int max)
{
    return min <= max ? std::clamp(v, min, max) : v;
}

// The delay stage: into the delay when a delay time is set, otherwise straight on to the output.
template<typename Row>
void delayStage(Row *row, Delay &delay, int delayTime, int v)
{
    if (delayTime > 0)
        delay.slotInputToDealy(v);
    else
        row->slotOutputRoutine(v);
}

// The key's counter value coming back to a row. A row whose table menu (the widget, not the copy)
// sets the counter shows the value; a row that steps the counter outputs it through its limits.
template<typename Row>
void counterReturn(Row *row, const QString &table, int i, int &outputValue, LiveDisplays &live)
{
    if (!table.contains(QLatin1String("Counter")))
        return;
    if (table.contains(QLatin1String("Set"))) {
        outputValue = i;
        live.setOutput(i);
        return;
    }
    row->slotMinMax(i);
}

} // namespace ModlineCommon
