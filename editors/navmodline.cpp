#include "editors/navmodline.h"

#include "editors/editorsconstants.h"
#include "editors/editorslog.h"
#include "editors/modlinecommon.h"
#include "editors/modlineoutput.h"
#include "editors/navkeyforms.h"
#include "editors/menuselection.h"
#include "preset/presetkeys.h"
#include "preset/presetvalue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <optional>

using PresetValue::toIntRoundedSaturated;
using PresetValue::toText;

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
    m_live = ModlineCommon::setUpRow(this, m_inner, m_form, Editors::navModlineWidth, modlineIndex, m_styleSheets);
    // Every change of the init value, by the user or by a recall, goes through the chain.
    connect(m_form.initvalue, &QSpinBox::valueChanged, this, &NavModline::slotTestValues);
}

NavModline::~NavModline() = default;

bool NavModline::isHosted() const
{
    return m_mode == EditorMode::Hosted;
}

QString NavModline::parameterKey(const QString &field) const
{
    return PresetKeys::navModlinePrefix(m_modlineIndex + 1) + field;
}

// ---- connections ----

void NavModline::slotConnectElements()
{
    slotDisconnectElements();
    // Measured when the row's first list is built, which most never are.
    ModlineCommon::fixPopupWidths(m_inner, [this](const QComboBox *combo) {
        if (!m_listHints)
            m_listHints = ModlineCommon::listHintsUnderSheets<NavKeyWindowForm, NavModlineForm>(
                window()->parentWidget());
        return m_listHints->value(combo->objectName());
    });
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
    QString name;
    QVariant value;
    if (s == f.enable) {
        name = QLatin1String(PresetField::enable);
        value = f.enable->isChecked();
    } else {
        if (s == f.destination)
            slotRecallDestinationMenu();
        ModlineCommon::fieldEdit(f, s, m_destinationCode, name, value);
    }

    if (name.isEmpty())
        qCDebug(lcEditors).noquote().nospace() << "******* ERROR *** jsonName: " << name
                                               << " -- value: " << value.toString();
    ModlineCommon::storeEdit(this, name, value);
}

// ---- recall ----

void NavModline::slotRecallPreset(const QVariantMap &preset, const QVariantMap &masterMap)
{
    Q_UNUSED(masterMap)
    slotDisconnectElements();
    NavModlineForm &f = m_form;
    auto read = [&](const char *field) { return preset.value(parameterKey(QLatin1String(field))); };

    // The init value first: its change goes through the chain with the copies of the previous
    // preset, and out through the destination fields as they stand before this recall.
    f.initvalue->setValue(toIntRoundedSaturated(read(PresetField::initValue)));
    MenuSelection::selectExact(f.initmode, toText(read(PresetField::initMode)));
    f.delay->setValue(toIntRoundedSaturated(read(PresetField::delay)));
    ModlineCommon::recallFields(this, f, m_cache, preset, isHosted(), m_hardwareRevision);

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
    m_params.enabled = disable;
    emit signalStoreValue(parameterKey(QLatin1String(PresetField::enable)), false, -1);
    emit signalCheckSavedState();
}

void NavModline::slotDisableModline(const QString &parameterName)
{
    if (parameterName != parameterKey(QLatin1String(PresetField::enable)))
        return;
    m_form.enable->setChecked(false);
    emit signalStoreValue(parameterName, false, -1);
    emit signalCheckSavedState();
}

void NavModline::slotSetMode(EditorMode m)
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
    m_params.take(m_form);
    m_toggleTable = m_params.tableName == QLatin1String("Toggle");
    // A name without a curve (empty, a key table after a mode switch, a hand-edited one) reads no table.
    m_curve = m_tables.curve(m_params.tableName);
    m_delay.setDelayTime(m_params.delayTime);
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
        if (modlineNum != m_modlineIndex || source != m_params.sourceName)
            return;
        if (val == m_lastValue && m_lastSource == source && !source.contains(QLatin1String("Trig"))
            && !source.contains(QLatin1String("Key")))
            return;
        m_lastValue = val;
        m_lastSource = m_currentSource;
    }
    const int result = ModlineCommon::gainOffsetStage(*m_live, val, m_params);
    if (m_params.enabled)
        slotTable(result);
}

void NavModline::slotTable(int input)
{
    const int c = std::clamp(input, 0, 127);
    if (m_toggleTable) {
        if (ModlineCommon::toggle(c, m_toggleArmed, m_toggleState))
            slotMinMax(m_toggleState ? 127 : 0);
        return;
    }
    slotMinMax(m_curve ? int(m_curve[c]) : c);
}

void NavModline::slotCounterReturn(int i)
{
    ModlineCommon::counterReturn(this, m_form.table->currentText(), i, m_outputValue, *m_live);
}

void NavModline::slotMinMax(int input)
{
    slotSmooth(ModlineCommon::limit(input, m_params.min, m_params.max));
}

void NavModline::slotSmooth(int input)
{
    if (m_params.slew == 0) {
        slotDelay(input);
        return;
    }
    // A slewed value becomes the repeat filter's last value, so the same value from the same
    // source right after it is dropped.
    m_slewer.slotSlew(double(input), double(m_params.slew));
    m_lastValue = input;
    m_lastSource = m_currentSource;
}

void NavModline::slotSmoothReturn(int input)
{
    slotDelay(input);
}

void NavModline::slotDelay(int input)
{
    ModlineCommon::delayStage(this, m_delay, m_params.delayTime, input);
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
    ModlineOutput::emitDestination(this, m_params.outputCode, outputVal, m_form, m_lastLiveNote, false);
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
