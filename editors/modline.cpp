/*
 * Runs one row of a key's window: it stores edits, fills the widgets from a preset and, in hosted
 * mode, turns source values into output. A value passes from slotTransformSource through gain and
 * offset, slotTable, slotMinMax, slotSmooth and slotDelay to slotOutputRoutine. Slewed and delayed
 * values come back by signal, so those stages need the links made by slotConnectElements. The
 * stages take their settings from m_params and the resolved table, so slotSetTransformValues has
 * to run after a widget changes.
 */
#include "editors/modline.h"

#include "editors/editorsconstants.h"
#include "editors/editorslog.h"
#include "editors/keyforms.h"
#include "editors/modlinecommon.h"
#include "editors/modlineoutput.h"
#include "editors/menuselection.h"
#include "preset/presetkeys.h"
#include "preset/presetvalue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHash>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QSpinBox>

#include <algorithm>

using PresetValue::toIntRoundedSaturated;
using PresetValue::toText;

namespace {

const char bankToolTip[] =
    "The bank's most significant value to send (modline value is sent as the least significant value";

// The list menus' size hints under a key window's sheets, measured when the first list is built:
// not at start, where most lists are never opened. Key windows have no parent.
const QHash<QString, int> &rowHints()
{
    // The static is filled on the first call and then shared by all rows, so the measuring is done
    // once for the whole run.
    static const QHash<QString, int> hints =
        ModlineCommon::listHintsUnderSheets<KeyWindowForm, ModlineForm>();
    return hints;
}

} // namespace

// Both indexes count from 0, while the object name and the preset keys count from 1: key index 0
// with modline index 2 is named 1_Key_3_Modline.
Modline::Modline(QWidget *parent, int keyIndex, int modlineIndex)
    : QWidget(parent), m_keyIndex(keyIndex), m_modlineIndex(modlineIndex),
      m_keyPrefix(PresetKeys::keyModlinePrefix(keyIndex + 1, modlineIndex + 1))
{
    setObjectName(QStringLiteral("%1_Key_%2_Modline").arg(keyIndex + 1).arg(modlineIndex + 1));
    m_inner = new QWidget(this);
    m_form.setupUi(m_inner);
    m_live = ModlineCommon::setUpRow(this, m_inner, m_form, Editors::modlineWidth, modlineIndex, m_styleSheets);
}

Modline::~Modline() = default;

bool Modline::isHosted() const
{
    return m_mode == EditorMode::Hosted;
}

QString Modline::parameterKey(const QString &field) const
{
    return m_keyPrefix + field;
}

// ---- connections ----

void Modline::fixPopupWidths()
{
    // A combo whose object name was not measured gets a hint of 0, the default QHash::value
    // returns.
    ModlineCommon::fixPopupWidths(
        m_inner, [](const QComboBox *combo) { return rowHints().value(combo->objectName()); });
}

void Modline::slotConnectElements()
{
    // Never hold a link twice, however often the callers connect.
    slotDisconnectElements();
    fixPopupWidths();

    const ModlineForm &f = m_form;
    auto changed = &Modline::slotValueChanged;
    // Remembered so that slotRecallPreset can tell whether the links still fit the current mode.
    m_connectedHosted = isHosted();
    // The clicked signal is not emitted by setChecked, so the code that switches the row off
    // itself does not come back here as an edit and has to store the change on its own.
    m_connections << connect(f.enable, &QCheckBox::clicked, this, changed);
    if (isHosted()) {
        m_connections << connect(f.initmode, &QComboBox::currentIndexChanged, this, changed);
        m_connections << connect(f.initvalue, &QSpinBox::valueChanged, this, changed);
        m_connections << connect(f.delay, &QSpinBox::valueChanged, this, changed);
    }
    for (QComboBox *combo : {f.source, f.table, f.destination, f.dest_device, f.dest_mmcfunction, f.ledgreen,
                             f.ledred})
        m_connections << connect(combo, &QComboBox::currentIndexChanged, this, changed);
    m_connections << connect(f.gain, &QDoubleSpinBox::valueChanged, this, changed);
    for (QSpinBox *spin : {f.offset, f.min, f.max, f.slew, f.dest_b1, f.dest_b2, f.dest_b3})
        m_connections << connect(spin, &QSpinBox::valueChanged, this, changed);
    m_connections << connect(f.dest_oscroute, &QLineEdit::textEdited, this, changed);
    m_connections << connect(f.modlinedisplayenable, &QRadioButton::toggled, this, changed);
    // The slew and delay results are in the same list as the widget links, so after a disconnect
    // they no longer reach the chain either.
    m_connections << connect(&m_slewer, &Slewer::signalOutput, this, &Modline::slotSmoothReturn);
    m_connections << connect(&m_delay, &Delay::signalDelayedOutput, this, &Modline::slotDelayReturn);
    m_connections << connect(f.initvalue, &QSpinBox::editingFinished, this, &Modline::slotTestValues);
}

void Modline::slotDisconnectElements()
{
    // Everything the connect step made goes, whatever the mode is now: a link left over from
    // hosted mode would let a standalone recall store keys standalone presets do not have.
    m_connections.disconnectAll();
}

// ---- storing edits ----

void Modline::slotValueChanged()
{
    // What a recall sets is the preset's, not an edit.
    if (m_recalling)
        return;
    // There is no sender when the slot is called directly. Nothing is stored then, but the saved
    // state, the source and the LED colours are still brought up to date.
    if (QObject *s = sender())
        storeEdit(s);
    emit signalCheckSavedState();
    slotStreamSourceData();
    emit hosted_signalSetLEDMode(m_modlineIndex, m_form.ledgreen->currentText(), m_form.ledred->currentText());
}

// Works out the preset field and value for the widget that changed. The enable box and LED menus
// are handled here; the other widgets go through ModlineCommon::fieldEdit, which fills in name and
// value.
void Modline::storeEdit(QObject *s)
{
    const ModlineForm &f = m_form;
    qCDebug(lcEditors).noquote() << "slotValueChanged - sender: " + s->objectName();
    QString name;
    QVariant value;
    if (s == f.enable) {
        name = QLatin1String(PresetField::enable);
        value = f.enable->isChecked() ? 1 : 0;
        // The running chain tests this flag as well as the check box, so it is updated at once.
        m_params.enabled = f.enable->isChecked();
        qCDebug(lcEditors).nospace() << "slotValueChanged enable - key: " << m_keyIndex
                                     << " modlineInstance: " << m_modlineIndex << " checked:" << m_params.enabled;
    } else if (s == f.ledgreen || s == f.ledred) {
        name = QLatin1String(s == f.ledgreen ? PresetField::ledGreen : PresetField::ledRed);
        value = static_cast<QComboBox *>(s)->currentText();
    } else {
        if (s == f.destination) {
            qCDebug(lcEditors).noquote() << "modline slotvaluechanged - destination";
            // Has to come before fieldEdit, because it sets m_destinationCode, which is passed on
            // there; otherwise the edit would be handled with the previous destination's code.
            slotRecallDestinationMenu();
        }
        ModlineCommon::fieldEdit(f, s, m_destinationCode, name, value);
    }

    if (name.isEmpty() || ModlineCommon::isEmptyText(value))
        qCDebug(lcEditors).noquote().nospace() << "******* ERROR *** jsonName: " << name
                                               << " -- value: " << value.toString();
    ModlineCommon::storeEdit(this, name, value);
}

// ---- recall ----

void Modline::slotRecallPreset(const QVariantMap &preset, const QVariantMap &masterMap)
{
    Q_UNUSED(masterMap)
    ModlineForm &f = m_form;
    auto read = [&](const char *field) { return preset.value(parameterKey(QLatin1String(field))); };

    // Standalone presets have no init or delay fields: their widgets keep what they show.
    const bool hosted = isHosted();
    // The row's links stay while it recalls (a hundred rows linking and unlinking a score of
    // widgets each made up a fifth of a recall); they are made anew only when the mode they
    // were made for has changed.
    const bool relink = m_connections.isEmpty() || m_connectedHosted != hosted;
    // Dropped before the widgets are filled, so that links made for the other mode do not fire
    // during the recall.
    if (relink)
        slotDisconnectElements();
    {
        // While this is set, slotValueChanged returns at once, so filling the widgets stores
        // nothing. The old value comes back at the end of the block, before the links are remade
        // and the source is sent.
        const QScopedValueRollback<bool> recalling(m_recalling, true);
        if (hosted) {
            f.initvalue->setValue(toIntRoundedSaturated(read(PresetField::initValue)));
            f.delay->setValue(toIntRoundedSaturated(read(PresetField::delay)));
            MenuSelection::selectExact(f.initmode, toText(read(PresetField::initMode)));
        }
        MenuSelection::selectExact(f.ledgreen, toText(read(PresetField::ledGreen)));
        MenuSelection::selectExact(f.ledred, toText(read(PresetField::ledRed)));
        ModlineCommon::recallFields(this, f, m_cache, preset, hosted, m_hardwareRevision);
    }

    // slotConnectElements fixes the popup widths itself, so they are fixed separately only when
    // the links are kept.
    if (relink)
        slotConnectElements();
    else
        fixPopupWidths();
    // The change signals were ignored during the recall, so the source and LED colours are sent
    // here, once for the whole row instead of once per widget.
    slotStreamSourceData();
    emit hosted_signalSetLEDMode(m_modlineIndex, f.ledgreen->currentText(), f.ledred->currentText());

    // Comes after slotStreamSourceData, which has by then taken the recalled parameters and
    // resolved the table.
    if (hosted)
        ModlineCommon::sendInitOnRecall(this, f, m_initOnceDone);
}

void Modline::slotTestValues()
{
    // Sends the init value through the chain as a test. The init source name lets it pass whatever
    // source the row has selected, but a row that is off, or a value equal to the last source
    // value, still stops it.
    slotTransformSource(m_form.initvalue->value(), m_modlineIndex, QLatin1String(Editors::initSource));
}

void Modline::slotRecallDestinationMenu()
{
    // The destination code is the position in the menu, so the order of the menu's items matters:
    // inserting one shifts the codes after it.
    m_destinationCode = m_form.destination->currentIndex();
    ModlineDestination::layout(m_form.destinationWidgets(), m_destinationCode, m_cache,
                               QString::fromLatin1(bankToolTip));
}

// ---- removal, limit, mode, menus ----

void Modline::slotDeleteModline(int num, bool disable)
{
    // num is the row count before the removal, so exactly the bottom row answers: for 5 that is
    // index 4. The first two rows, index 0 and 1, refuse whatever the number is.
    if (m_modlineIndex < Editors::minShownModlines || m_modlineIndex != num - 1)
        return;
    m_form.enable->setChecked(disable);
    emit signalStoreValue(parameterKey(QLatin1String(PresetField::enable)), false, -1);
    emit signalCheckSavedState();
}

void Modline::slotDisableModline(const QString &parameterName)
{
    // The full parameter key includes the key and modline numbers, so other rows ignore the call.
    if (parameterName != parameterKey(QLatin1String(PresetField::enable)))
        return;
    m_params.enabled = false;
    m_form.enable->setChecked(false);
    emit signalStoreValue(parameterName, false, -1);
    emit signalCheckSavedState();
}

void Modline::slotSetMode(EditorMode m)
{
    // The links are left as they are; the next slotRecallPreset sees that they were made for
    // another mode and remakes them.
    m_mode = m;
    ModlineCommon::enableHostedWidgets(m_form, isHosted());
}

void Modline::slotPopulateMenus(const QStringList &source, const QStringList &dest, const QStringList &table)
{
    ModlineCommon::populateMenus(this, m_form, source, dest, table);
}

void Modline::hosted_slotPopulateDeviceMenu(const QMap<QString, int> &externalDevices)
{
    ModlineDestination::fillPortMenu(m_form.dest_device, externalDevices, isHosted());
}

// ---- hosted chain ----

void Modline::slotSetTransformValues()
{
    m_params.take(m_form);
    // Needs the table name that take() has just read, so the order of these two calls matters.
    resolveTable();
    m_delay.setDelayTime(m_params.delayTime);
}

// Resolves the table name once here rather than for every value; the scales are tested first.
void Modline::resolveTable()
{
    const QString &table = m_params.tableName;
    // Cleared first so that no curve of an earlier table stays behind. The curve lookup is the
    // last test, and it yields TableKind::Curve only for a pointer that is not null, which is why
    // slotTable can index m_curve without a check.
    m_curve = nullptr;
    m_scaleIndex = Tables::scaleIndex(table);
    if (m_scaleIndex >= 0)
        m_tableKind = TableKind::Scale;
    else if (table == QLatin1String("Counter Inc"))
        m_tableKind = TableKind::CounterInc;
    else if (table == QLatin1String("Counter Dec"))
        m_tableKind = TableKind::CounterDec;
    else if (table == QLatin1String("Counter Set"))
        m_tableKind = TableKind::CounterSet;
    else if (table == QLatin1String("Toggle"))
        m_tableKind = TableKind::Toggle;
    else if (table == QLatin1String("Random"))
        m_tableKind = TableKind::Random;
    else if ((m_curve = m_tables.curve(table)))
        m_tableKind = TableKind::Curve;
    else
        m_tableKind = TableKind::PassThrough;   // the empty name, or one no stage knows
}

void Modline::slotStreamSourceData()
{
    if (!isHosted())
        return;
    slotSetTransformValues();
    emit signalSetSource(m_form.source->currentText(), m_modlineIndex);
}

// Entry to the chain. The value is dropped when the row is off, when it is meant for another row,
// or when it equals the last one: a source that repeats 64 gets through once.
void Modline::slotTransformSource(int val, int modlineNum, const QString &source)
{
    if (!m_form.enable->isChecked() || !m_params.enabled || val == m_lastValue || modlineNum != m_modlineIndex)
        return;
    // An init value skips the source check and is not remembered, so a source value of the same
    // size that follows it is still let through.
    if (source != QLatin1String(Editors::initSource)) {
        if (source != m_params.sourceName)
            return;
        m_lastValue = val;
        m_lastSource = source;
        // A release goes straight to the output as -1, past the table, limits, slew and delay; the
        // last output value and the live displays stay as they were.
        if (val == Editors::randomSingleRelease) {
            hosted_slotOutputMidi(-1);
            return;
        }
    }
    slotTable(ModlineCommon::gainOffsetStage(*m_live, val, m_params));
}

void Modline::slotTable(int input)
{
    // The result indexes the curve and is cast to uchar for the scales, so it must stay within 0
    // to 127: 140 becomes 127 and -5 becomes 0.
    int v = std::clamp(input, 0, 127);
    switch (m_tableKind) {
    case TableKind::Scale:
        v = Tables::quantizeToScale(uchar(v), uchar(m_scaleIndex));
        break;
    case TableKind::CounterInc:
    case TableKind::CounterDec:
        // A zero arms the counter and the first value above zero fires it, so one press counts
        // once however many values it brings: 0, 40, 90, 0, 20 makes two steps, at 40 and at 20.
        if (v == 0) {
            m_counterArmed = true;
        } else if (m_counterArmed) {
            m_counterArmed = false;
            emit hosted_signalCounter(m_tableKind == TableKind::CounterInc ? QStringLiteral("Inc")
                                                                           : QStringLiteral("Dec"),
                                      -1);
        }
        // A counter row sends nothing further down the chain from here; the counter's value comes
        // back through slotCounterReturn.
        return;
    case TableKind::CounterSet:
        emit hosted_signalCounter(QStringLiteral("Set"), v);
        return;
    case TableKind::Toggle:
        // When toggle() returns false the chain ends here and no value goes out. Otherwise the
        // state is reported first, then sent on as 127 for on or 0 for off, still subject to the
        // limits, slew and delay.
        if (!ModlineCommon::toggle(v, m_toggleArmed, m_toggleState))
            return;
        emit hosted_signalStoreToggleState(m_modlineIndex, m_toggleState);
        v = m_toggleState ? 127 : 0;
        break;
    case TableKind::Random:
        v = int((QRandomGenerator::global()->bounded(128u) * uint(v + 1)) & 127u);
        break;
    case TableKind::Curve:
        v = m_curve[v];
        break;
    case TableKind::PassThrough:
        break;
    }
    slotMinMax(v);
}

void Modline::slotCounterReturn(int i)
{
    ModlineCommon::counterReturn(this, m_form.table->currentText(), i, m_lastOutputValue, *m_live);
}

void Modline::slotMinMax(int input)
{
    slotSmooth(ModlineCommon::limit(input, m_params.min, m_params.max));
}

void Modline::slotSmooth(int input)
{
    // A slew of 0 passes the value on within the same call. Any higher slew hands it to the
    // slewer, whose results arrive later in slotSmoothReturn.
    if (m_params.slew > 0)
        m_slewer.slotSlew(double(input), double(m_params.slew));
    else
        slotDelay(input);
}

void Modline::slotSmoothReturn(int input)
{
    slotDelay(input);
}

void Modline::slotDelay(int input)
{
    ModlineCommon::delayStage(this, m_delay, m_params.delayTime, input);
}

void Modline::slotDelayReturn(int input)
{
    slotOutputRoutine(input);
}

// End of the chain, for direct and delayed values alike. The MIDI output goes first; the value is
// then kept for slotDisplayVars and slotCounterReturn, and reported. The parameter display hears
// of it only if this row is the one checked for it.
void Modline::slotOutputRoutine(int input)
{
    hosted_slotOutputMidi(input);
    m_lastOutputValue = input;
    emit hosted_signalSendModlineOutput(m_modlineIndex, input);
    if (m_form.modlinedisplayenable->isChecked())
        emit hosted_signalSendParamDisplayOutput(m_modlineIndex, input);
    m_live->setOutput(m_lastOutputValue);
}

void Modline::hosted_slotOutputMidi(int outputVal)
{
    // Uses the output code from m_params, not m_destinationCode, so a new destination takes effect
    // here once slotSetTransformValues has run. m_lastLiveNote is a member so that it lasts from
    // one output to the next.
    ModlineOutput::emitDestination(this, m_params.outputCode, outputVal, m_form, m_lastLiveNote, true);
}

void Modline::slotDisplayVars()
{
    m_live->setOutput(m_lastOutputValue);
}

void Modline::slotStateRecallToggle(int modlineNum, bool state)
{
    // Only the stored state changes; nothing is sent and no widget is touched.
    if (modlineNum == m_modlineIndex)
        m_toggleState = state;
}
