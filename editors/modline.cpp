#include "editors/modline.h"

#include "editors/editorsconstants.h"
#include "editors/editorslog.h"
#include "editors/livedisplays.h"
#include "editors/modlinecommon.h"
#include "editors/modlineoutput.h"
#include "editors/modlinevocabulary.h"
#include "editors/presetvalues.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>

#include <algorithm>

using namespace ModlineVocabulary;
using PresetValues::toBool;
using PresetValues::toDouble;
using PresetValues::toInt;
using PresetValues::toText;

namespace {

const char bankToolTip[] =
    "The bank's most significant value to send (modline value is sent as the least significant value";

} // namespace

Modline::Modline(QWidget *parent, int keyIndex, int modlineIndex)
    : QWidget(parent), m_keyIndex(keyIndex), m_modlineIndex(modlineIndex)
{
    setObjectName(QStringLiteral("%1_Key_%2_Modline").arg(keyIndex + 1).arg(modlineIndex + 1));
    m_inner = new QWidget(this);
    m_form.setupUi(m_inner);
    m_inner->setGeometry(0, 0, Editors::modlineWidth, Editors::modlineHeight);
    setFixedSize(Editors::modlineWidth, Editors::modlineHeight);
    move(Editors::modlineX, Editors::modlineTop + Editors::modlinePitch * modlineIndex);
    m_form.instanceLabel->setText(QStringLiteral("%1").arg((modlineIndex + 1) % 10));
    m_form.raw->setValue(0);
    m_form.enable->setStyleSheet(m_styleSheets.modlineEnable(modlineIndex));
    m_live = new LiveDisplays(m_form.raw, m_form.result, m_form.outputvalue, this);
}

Modline::~Modline() = default;

bool Modline::isHosted() const
{
    return m_mode == QLatin1String(Editors::hostedMode);
}

QString Modline::parameterKey(const QString &field) const
{
    return QString::fromLatin1(Editors::keyModlineKey).arg(m_keyIndex + 1).arg(m_modlineIndex + 1).arg(field);
}

// ---- connections ----

void Modline::slotConnectElements()
{
    // Never hold a link twice, however often the callers connect.
    slotDisconnectElements();
    ModlineCommon::fixPopupWidths(m_inner);

    const ModlineForm &f = m_form;
    auto changed = &Modline::slotValueChanged;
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
    if (QObject *s = sender())
        storeEdit(s);
    emit signalCheckSavedState();
    slotStreamSourceData();
    emit hosted_signalSetLEDMode(m_modlineIndex, m_form.ledgreen->currentText(), m_form.ledred->currentText());
}

void Modline::storeEdit(QObject *s)
{
    const ModlineForm &f = m_form;
    const QString senderName = s->objectName();
    qCDebug(lcEditors).noquote() << "slotValueChanged - sender: " + senderName;

    QString name;
    QVariant value;
    if (senderName.contains(QLatin1String("dest_"))) {
        name = ModlineDestination::parameterName(senderName, m_destinationCode);
        if (s == f.dest_b1 || s == f.dest_b2 || s == f.dest_b3)
            value = static_cast<QSpinBox *>(s)->value();
        else if (s == f.dest_device || s == f.dest_mmcfunction)
            value = static_cast<QComboBox *>(s)->currentText();
        else if (s == f.dest_oscroute)
            value = f.dest_oscroute->text();
        qCDebug(lcEditors).noquote().nospace() << "destination menu - jsonName: " << name << " value: "
                                               << value.toString();
    } else if (s == f.enable) {
        name = QStringLiteral("enable");
        value = f.enable->isChecked() ? 1 : 0;
        m_enabled = f.enable->isChecked();
        qCDebug(lcEditors).nospace() << "slotValueChanged enable - key: " << m_keyIndex
                                     << " modlineInstance: " << m_modlineIndex << " checked:" << m_enabled;
    } else if (s == f.initmode || s == f.source || s == f.table || s == f.ledgreen || s == f.ledred) {
        name = senderName;
        value = static_cast<QComboBox *>(s)->currentText();
    } else if (s == f.destination) {
        qCDebug(lcEditors).noquote() << "modline slotvaluechanged - destination";
        slotRecallDestinationMenu();
        name = senderName;
        value = f.destination->currentText();
    } else if (s == f.initvalue || s == f.offset || s == f.min || s == f.max || s == f.slew || s == f.delay) {
        name = senderName;
        value = static_cast<QSpinBox *>(s)->value();
    } else if (s == f.gain) {
        name = QStringLiteral("gain");
        value = f.gain->value();
    } else if (s == f.modlinedisplayenable) {
        name = QStringLiteral("displaylinked");
        value = f.modlinedisplayenable->isChecked();
    }

    if (name.isEmpty() || ModlineCommon::isEmptyText(value))
        qCDebug(lcEditors).noquote().nospace() << "******* ERROR *** jsonName: " << name
                                               << " -- value: " << value.toString();
    // A change without a parameter name has no key in the preset: storing it would add a junk key.
    if (name.isEmpty())
        return;
    emit signalStoreValue(parameterKey(name), value, -1);
    if (m_mode == QLatin1String(Editors::standaloneMode) && name == QLatin1String("enable") && toBool(value))
        emit signalModlineEnabled(parameterKey(QStringLiteral("enable")));
}

// ---- recall ----

void Modline::slotRecallPreset(const QVariantMap &preset, const QVariantMap &masterMap)
{
    Q_UNUSED(masterMap)
    slotDisconnectElements();
    ModlineForm &f = m_form;
    auto read = [&](const char *field) { return preset.value(parameterKey(QLatin1String(field))); };

    f.enable->setChecked(toBool(read("enable")));
    const bool hosted = isHosted();
    if (hosted) {
        f.initvalue->setValue(toInt(read("initvalue")));
        f.delay->setValue(toInt(read("delay")));
        PresetValues::selectExact(f.initmode, toText(read("initmode")));
    }
    PresetValues::selectExact(f.source, toText(read("source")));
    PresetValues::selectExact(f.table, toText(read("table")));
    PresetValues::selectExact(f.destination, toText(read("destination")));
    PresetValues::selectExact(f.ledgreen, toText(read("ledgreen")));
    PresetValues::selectExact(f.ledred, toText(read("ledred")));
    f.gain->setValue(toDouble(read("gain")));
    f.offset->setValue(toInt(read("offset")));
    f.min->setValue(toInt(read("min")));
    f.max->setValue(toInt(read("max")));
    f.slew->setValue(toInt(read("slew")));
    ModlineDestination::readCache(m_cache, preset, [&](const char *field) {
        return parameterKey(QLatin1String(field));
    });
    ModlineDestination::recallDevice(f.dest_device, toText(read("device")), hosted, m_hardwareRevision);
    PresetValues::selectExactIfPresent(f.dest_mmcfunction, m_cache.mmcFunction);
    f.dest_oscroute->setText(m_cache.oscRoute);
    slotRecallDestinationMenu();
    ModlineCommon::recallDisplayLink(f.modlinedisplayenable, toBool(read("displaylinked")));

    slotConnectElements();
    slotStreamSourceData();
    emit hosted_signalSetLEDMode(m_modlineIndex, f.ledgreen->currentText(), f.ledred->currentText());

    if (hosted)
        ModlineCommon::sendInitOnRecall(this, f, m_initOnceDone);
}

void Modline::slotTestValues()
{
    slotTransformSource(m_form.initvalue->value(), m_modlineIndex, QLatin1String(Editors::initSource));
}

void Modline::slotRecallDestinationMenu()
{
    m_destinationCode = m_form.destination->currentIndex();
    ModlineDestination::layout(m_form.destinationWidgets(), m_destinationCode, m_cache,
                               QString::fromLatin1(bankToolTip));
}

// ---- removal, limit, mode, menus ----

void Modline::slotDeleteModline(int num, bool disable)
{
    if (m_modlineIndex < Editors::minShownModlines || m_modlineIndex != num - 1)
        return;
    m_form.enable->setChecked(disable);
    emit signalStoreValue(parameterKey(QStringLiteral("enable")), false, -1);
    emit signalCheckSavedState();
}

void Modline::slotDisableModline(const QString &parameterName)
{
    if (parameterName != parameterKey(QStringLiteral("enable")))
        return;
    m_enabled = false;
    m_form.enable->setChecked(false);
    emit signalStoreValue(parameterName, false, -1);
    emit signalCheckSavedState();
}

void Modline::slotSetMode(const QString &m)
{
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

void Modline::copyParameters()
{
    const ModlineForm &f = m_form;
    m_enabled = f.enable->isChecked();
    m_gain = float(f.gain->value());
    m_offset = f.offset->value();
    m_tableName = f.table->currentText();
    m_min = f.min->value();
    m_max = f.max->value();
    m_slew = f.slew->value();
    m_delayTime = f.delay->value();
    m_destinationName = f.destination->currentText();
    m_sourceName = f.source->currentText();

    // Resolve the names once here rather than for every value; the scales are tested first.
    m_curve = nullptr;
    m_scaleIndex = Tables::scaleIndex(m_tableName);
    if (m_scaleIndex >= 0)
        m_tableKind = TableKind::Scale;
    else if (m_tableName == QLatin1String("Counter Inc"))
        m_tableKind = TableKind::CounterInc;
    else if (m_tableName == QLatin1String("Counter Dec"))
        m_tableKind = TableKind::CounterDec;
    else if (m_tableName == QLatin1String("Counter Set"))
        m_tableKind = TableKind::CounterSet;
    else if (m_tableName == QLatin1String("Toggle"))
        m_tableKind = TableKind::Toggle;
    else if (m_tableName == QLatin1String("Random"))
        m_tableKind = TableKind::Random;
    else if ((m_curve = m_tables.curve(m_tableName)))
        m_tableKind = TableKind::Curve;
    else
        m_tableKind = TableKind::PassThrough;   // the empty name, or one no stage knows
    m_outputCode = ModlineOutput::codeOf(m_destinationName);
}

void Modline::slotSetTransformValues()
{
    copyParameters();
    m_delay.setDelayTime(m_delayTime);
}

void Modline::slotStreamSourceData()
{
    if (!isHosted())
        return;
    slotSetTransformValues();
    emit signalSetSource(m_form.source->currentText(), m_modlineIndex);
}

void Modline::slotTransformSource(int val, int modlineNum, const QString &source)
{
    if (!m_form.enable->isChecked() || !m_enabled || val == m_lastValue || modlineNum != m_modlineIndex)
        return;
    if (source == QLatin1String(Editors::initSource)) {
        applyGainOffset(val);
        return;
    }
    if (source != m_sourceName)
        return;
    m_lastValue = val;
    m_lastSource = source;
    if (val == Editors::randomSingleRelease) {
        hosted_slotOutputMidi(-1);
        return;
    }
    applyGainOffset(val);
}

void Modline::applyGainOffset(int val)
{
    m_live->setRaw(val);
    const int v = ModlineCommon::gainOffset(val, m_gain, m_offset);
    m_live->setResult(v);
    slotTable(v);
}

void Modline::slotTable(int input)
{
    int v = std::clamp(input, 0, 127);
    switch (m_tableKind) {
    case TableKind::Scale:
        v = Tables::quantizeToScale(uchar(v), uchar(m_scaleIndex));
        break;
    case TableKind::CounterInc:
    case TableKind::CounterDec:
        if (v == 0) {
            m_counterArmed = true;
        } else if (m_counterArmed) {
            m_counterArmed = false;
            emit hosted_signalCounter(m_tableKind == TableKind::CounterInc ? QStringLiteral("Inc")
                                                                           : QStringLiteral("Dec"),
                                      -1);
        }
        return;
    case TableKind::CounterSet:
        emit hosted_signalCounter(QStringLiteral("Set"), v);
        return;
    case TableKind::Toggle:
        if (v == 0) {
            m_toggleArmed = true;
            return;
        }
        if (!m_toggleArmed)
            return;
        m_toggleArmed = false;
        m_toggleState = !m_toggleState;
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
    const QString table = m_form.table->currentText();
    if (!table.contains(QLatin1String("Counter")))
        return;
    if (table.contains(QLatin1String("Set"))) {
        m_lastOutputValue = i;
        m_live->setOutput(i);
        return;
    }
    slotMinMax(i);
}

void Modline::slotMinMax(int input)
{
    int v = input;
    if (m_max >= m_min)
        v = std::clamp(v, m_min, m_max);
    slotSmooth(v);
}

void Modline::slotSmooth(int input)
{
    if (m_slew > 0)
        m_slewer.slotSlew(double(input), double(m_slew));
    else
        stageAfterTable(input);
}

void Modline::stageAfterTable(int v)
{
    if (m_delayTime > 0)
        m_delay.slotInputToDealy(v);
    else
        slotOutputRoutine(v);
}

void Modline::slotSmoothReturn(int input)
{
    stageAfterTable(input);
}

void Modline::slotDelay(int input)
{
    stageAfterTable(input);
}

void Modline::slotDelayReturn(int input)
{
    slotOutputRoutine(input);
}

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
    const ModlineForm &f = m_form;
    ModlineOutput::emitDestination(this, m_outputCode, outputVal,
                                   {f.dest_device, f.dest_b1, f.dest_b2, f.dest_b3, f.dest_mmcfunction,
                                    f.dest_oscroute},
                                   m_lastLiveNote, true);
}

void Modline::slotDisplayVars()
{
    m_live->setOutput(m_lastOutputValue);
}

void Modline::slotStateRecallToggle(int modlineNum, bool state)
{
    if (modlineNum == m_modlineIndex)
        m_toggleState = state;
}
