#include "editors/navmodline.h"

#include "editors/editorsconstants.h"
#include "editors/editorslog.h"
#include "editors/livedisplays.h"
#include "editors/modlinecommon.h"
#include "editors/modlineoutput.h"
#include "editors/presetvalues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

using PresetValues::toBool;
using PresetValues::toDouble;
using PresetValues::toInt;
using PresetValues::toText;

namespace {

const char bankToolTip[] =
    "The bank's most significant value to send (modline value is sent as the least significant value)";

// Spin boxes whose changes are never stored: the live displays.
bool isDisplayName(const QString &name)
{
    for (const char *display : {"raw", "result", "outputvalue", "notelivenumber", "notelivevelocity"}) {
        if (name.contains(QLatin1String(display)))
            return true;
    }
    return false;
}

} // namespace

NavModline::NavModline(QWidget *parent, int modlineIndex)
    : QWidget(parent), m_modlineIndex(modlineIndex)
{
    m_inner = new QWidget(this);
    m_form.setupUi(m_inner);
    m_inner->setGeometry(0, 0, Editors::navModlineWidth, Editors::modlineHeight);
    setFixedSize(Editors::navModlineWidth, Editors::modlineHeight);
    move(Editors::modlineX, Editors::modlineTop + Editors::modlinePitch * modlineIndex);
    m_form.instanceLabel->setText(QStringLiteral("%1").arg((modlineIndex + 1) % 10));
    m_form.raw->setValue(0);
    m_form.enable->setStyleSheet(m_styleSheets.modlineEnable(modlineIndex));
    m_live = new LiveDisplays(m_form.raw, m_form.result, m_form.outputvalue, this);
    // Every change of the init value, by the user or by a recall, goes through the chain.
    connect(m_form.initvalue, &QSpinBox::valueChanged, this, &NavModline::slotTestValues);
}

NavModline::~NavModline() = default;

bool NavModline::isHosted() const
{
    return m_mode == QLatin1String(Editors::hostedMode);
}

QString NavModline::parameterKey(const QString &field) const
{
    return QString::fromLatin1(Editors::navModlineKey).arg(m_modlineIndex + 1).arg(field);
}

// ---- connections ----

void NavModline::slotConnectElements()
{
    slotDisconnectElements();
    ModlineCommon::fixPopupWidths(m_inner);
    auto changed = &NavModline::slotValueChanged;
    // The form's own widgets, chosen by class and name; the parts inside spin and combo boxes
    // are not form widgets.
    const auto widgets = m_inner->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *w : widgets) {
        const QString name = w->objectName();
        if (auto *spin = qobject_cast<QSpinBox *>(w)) {
            if (name.contains(QLatin1String("initvalue"))) {
                if (isHosted())
                    m_connections << connect(spin, &QSpinBox::valueChanged, this, changed);
            } else if (!isDisplayName(name)) {
                m_connections << connect(spin, &QSpinBox::valueChanged, this, changed);
            }
        } else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(w)) {
            m_connections << connect(dspin, &QDoubleSpinBox::valueChanged, this, changed);
        } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
            m_connections << connect(check, &QCheckBox::clicked, this, changed);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (name != QLatin1String("initmode") || isHosted())
                m_connections << connect(combo, &QComboBox::currentIndexChanged, this, changed);
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            m_connections << connect(edit, &QLineEdit::textEdited, this, changed);
        } else if (auto *radio = qobject_cast<QRadioButton *>(w)) {
            m_connections << connect(radio, &QRadioButton::toggled, this, changed);
        }
    }
    m_connections << connect(&m_slewer, &Slewer::signalOutput, this, &NavModline::slotSmoothReturn);
    m_connections << connect(&m_delay, &Delay::signalDelayedOutput, this, &NavModline::slotDelayReturn);
}

void NavModline::slotDisconnectElements()
{
    // Everything the connect step made goes, whatever the mode is now: an init value link left
    // over from hosted mode would let a standalone recall store a key standalone presets lack.
    m_connections.disconnectAll();
}

// ---- storing edits ----

void NavModline::slotValueChanged()
{
    if (QObject *s = sender())
        storeEdit(s);
    emit signalCheckSavedState();
    slotStreamSourceData();
}

void NavModline::storeEdit(QObject *s)
{
    const NavModlineForm &f = m_form;
    const QString senderName = s->objectName();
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
        qCDebug(lcEditors).noquote() << "destination menu - jsonName: " + name + " value: " + value.toString();
    } else if (s == f.enable) {
        name = QStringLiteral("enable");
        value = f.enable->isChecked();
    } else if (s == f.initmode || s == f.source || s == f.table) {
        name = senderName;
        value = static_cast<QComboBox *>(s)->currentText();
    } else if (s == f.destination) {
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

    // A change without a parameter name has no key in the preset: storing it would add a junk key.
    if (name.isEmpty()) {
        qCDebug(lcEditors).noquote().nospace() << "******* ERROR *** jsonName: " << name
                                               << " -- value: " << value.toString();
        return;
    }
    emit signalStoreValue(parameterKey(name), value, -1);
    if (m_mode == QLatin1String(Editors::standaloneMode) && name == QLatin1String("enable") && toBool(value))
        emit signalModlineEnabled(parameterKey(QStringLiteral("enable")));
}

// ---- recall ----

void NavModline::slotRecallPreset(const QVariantMap &preset, const QVariantMap &masterMap)
{
    Q_UNUSED(masterMap)
    slotDisconnectElements();
    NavModlineForm &f = m_form;
    auto read = [&](const char *field) { return preset.value(parameterKey(QLatin1String(field))); };

    f.enable->setChecked(toBool(read("enable")));
    f.initvalue->setValue(toInt(read("initvalue")));
    PresetValues::selectExact(f.initmode, toText(read("initmode")));
    PresetValues::selectExact(f.source, toText(read("source")));
    f.gain->setValue(toDouble(read("gain")));
    f.offset->setValue(toInt(read("offset")));
    PresetValues::selectExact(f.table, toText(read("table")));
    f.min->setValue(toInt(read("min")));
    f.max->setValue(toInt(read("max")));
    f.slew->setValue(toInt(read("slew")));
    f.delay->setValue(toInt(read("delay")));
    PresetValues::selectExact(f.destination, toText(read("destination")));
    ModlineDestination::readCache(m_cache, preset, [&](const char *field) {
        return parameterKey(QLatin1String(field));
    });
    ModlineDestination::recallDevice(f.dest_device, toText(read("device")), isHosted(), m_hardwareRevision);
    PresetValues::selectExactIfPresent(f.dest_mmcfunction, m_cache.mmcFunction);
    f.dest_oscroute->setText(m_cache.oscRoute);
    slotRecallDestinationMenu();
    ModlineCommon::recallDisplayLink(f.modlinedisplayenable, toBool(read("displaylinked")));
    slotConnectElements();
    slotStreamSourceData();
    if (isHosted())
        ModlineCommon::sendInitOnRecall(this, f, m_initOnceDone);
}

void NavModline::slotTestValues(int value)
{
    slotTransformSource(value, m_modlineIndex, QLatin1String(Editors::initSource));
}

void NavModline::slotRecallDestinationMenu()
{
    m_destinationCode = m_form.destination->currentIndex();
    ModlineDestination::layout(m_form.destinationWidgets(), m_destinationCode, m_cache,
                               QString::fromLatin1(bankToolTip));
}

// ---- removal, limit, mode, menus ----

void NavModline::slotDeleteModline(int num, bool disable)
{
    if (m_modlineIndex < Editors::minShownModlines || m_modlineIndex != num - 1)
        return;
    m_form.enable->setChecked(disable);
    // The chain goes by its copy of the switch, and no refresh follows a removal: without this a
    // removed row would go on playing until the next recall.
    m_enabled = disable;
    emit signalStoreValue(parameterKey(QStringLiteral("enable")), false, -1);
    emit signalCheckSavedState();
}

void NavModline::slotDisableModline(const QString &parameterName)
{
    if (parameterName != parameterKey(QStringLiteral("enable")))
        return;
    m_form.enable->setChecked(false);
    emit signalStoreValue(parameterName, false, -1);
    emit signalCheckSavedState();
}

void NavModline::slotSetMode(const QString &m)
{
    m_mode = m;
    ModlineCommon::enableHostedWidgets(m_form, isHosted());
}

void NavModline::slotPopulateMenus(const QStringList &source, const QStringList &dest, const QStringList &table)
{
    ModlineCommon::populateMenus(this, m_form, source, dest, table);
}

void NavModline::hosted_slotPopulateDeviceMenu(const QMap<QString, int> &externalDevices)
{
    ModlineDestination::fillPortMenu(m_form.dest_device, externalDevices, false);
}

// ---- hosted chain ----

void NavModline::slotSetTransformValues()
{
    const NavModlineForm &f = m_form;
    m_enabled = f.enable->isChecked();
    m_gain = float(f.gain->value());
    m_offset = f.offset->value();
    m_tableName = f.table->currentText();
    m_toggleTable = m_tableName == QLatin1String("Toggle");
    // A name without a curve (empty, a key table after a mode switch, a hand-edited one) reads no table.
    m_curve = m_tables.curve(m_tableName);
    m_min = f.min->value();
    m_max = f.max->value();
    m_slew = f.slew->value();
    m_delayTime = f.delay->value();
    m_delay.setDelayTime(m_delayTime);
    m_destinationName = f.destination->currentText();
    m_outputCode = ModlineOutput::codeOf(m_destinationName);
    m_sourceName = f.source->currentText();
}

void NavModline::slotStreamSourceData()
{
    if (!isHosted())
        return;
    slotSetTransformValues();
    emit signalSetSource(m_form.source->currentText(), m_modlineIndex);
}

void NavModline::slotTransformSource(int val, int modlineNum, const QString &source)
{
    if (source != QLatin1String(Editors::initSource)) {
        m_currentSource = source;
        if (modlineNum != m_modlineIndex || source != m_sourceName)
            return;
        if (val == m_lastValue && m_lastSource == source && !source.contains(QLatin1String("Trig"))
            && !source.contains(QLatin1String("Key")))
            return;
        m_lastValue = val;
        m_lastSource = m_currentSource;
    }
    m_live->setRaw(val);
    const int result = ModlineCommon::gainOffset(val, m_gain, m_offset);
    m_live->setResult(result);
    if (m_enabled)
        slotTable(result);
}

void NavModline::slotTable(int input)
{
    const int c = std::clamp(input, 0, 127);
    if (m_toggleTable) {
        if (c == 0) {
            m_toggleArmed = true;
            return;
        }
        if (!m_toggleArmed)
            return;
        m_toggleArmed = false;
        m_toggleState = !m_toggleState;
        slotMinMax(m_toggleState ? 127 : 0);
        return;
    }
    slotMinMax(m_curve ? int(m_curve[c]) : c);
}

void NavModline::slotCounterReturn(int i)
{
    const QString table = m_form.table->currentText();
    if (!table.contains(QLatin1String("Counter")))
        return;
    if (table.contains(QLatin1String("Set"))) {
        m_outputValue = i;
        m_live->setOutput(i);
        return;
    }
    slotMinMax(i);
}

void NavModline::slotMinMax(int input)
{
    int y = input;
    if (m_min <= m_max)
        y = std::clamp(y, m_min, m_max);
    slotSmooth(y);
}

void NavModline::slotSmooth(int input)
{
    if (m_slew == 0)
        slotDelay(input);
    else
        slew(input);
}

void NavModline::slew(int y)
{
    m_slewer.slotSlew(double(y), double(m_slew));
    m_lastValue = y;
    m_lastSource = m_currentSource;
}

void NavModline::slotSmoothReturn(int input)
{
    slotDelay(input);
}

void NavModline::slotDelay(int input)
{
    if (m_delayTime > 0)
        m_delay.slotInputToDealy(input);
    else
        slotOutputRoutine(input);
}

void NavModline::slotDelayReturn(int input)
{
    slotOutputRoutine(input);
}

void NavModline::slotOutputRoutine(int input)
{
    hosted_slotOutputMidi(input);
    m_outputValue = input;
    if (m_form.modlinedisplayenable->isChecked())
        emit hosted_signalSendParamDisplayOutput(m_modlineIndex, input);
    m_live->setOutput(m_outputValue);
}

void NavModline::hosted_slotOutputMidi(int outputVal)
{
    const NavModlineForm &f = m_form;
    ModlineOutput::emitDestination(this, m_outputCode, outputVal,
                                   {f.dest_device, f.dest_b1, f.dest_b2, f.dest_b3, f.dest_mmcfunction,
                                    f.dest_oscroute},
                                   m_lastLiveNote, false);
}

void NavModline::slotDisplayVars()
{
    m_live->setOutput(m_outputValue);
}

void NavModline::slotStateRecallToggle(int modlineNum, bool state)
{
    if (modlineNum == m_modlineIndex)
        m_toggleState = state;
}
