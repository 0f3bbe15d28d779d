/*
 * Maps a modulation row's destination code to the fields that edit it, the preset parameters
 * behind those fields and the port menu. A recall first fills the cache from the preset; layout
 * then shows the cached values that suit the code, and parameterName gives the reverse path, from
 * an edited field back to its parameter. The two switches must agree, or an edit would be stored
 * under a different parameter from the one displayed. Device names take a separate path, because
 * standalone mode selects them by position and hosted mode by name.
 */
#include "editors/modlinedestination.h"

#include "editors/editorsconstants.h"
#include "editors/editorslog.h"
#include "editors/modlinevocabulary.h"
#include "editors/menuselection.h"
#include "preset/presetkeys.h"
#include "preset/presetvalue.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <utility>
#include <vector>

using namespace ModlineVocabulary;

namespace ModlineDestination {

namespace {

constexpr int noteRangeMin = 0;
constexpr int noteRangeMax = 127;
// In semitones, four octaves down or up.
constexpr int transposeMin = -48;
constexpr int transposeMax = 48;

// QSpinBox clamps a value to its current range, so the range must be set before this is called.
void showField(QSpinBox *field, QLabel *label, const QString &labelText, const QString &toolTip, int value)
{
    label->setText(labelText);
    field->setToolTip(toolTip);
    field->setValue(value);
    label->show();
    field->show();
}

void showChannel(const Widgets &w, const Cache &cache)
{
    w.b3->setValue(cache.channel);
    w.labelB3->show();
    w.b3->show();
}

// The label text is written each time because the OSC layout reuses the same label for "Output
// Prefix". The selected device is left as it is; recallDevice chooses it.
void showPort(const Widgets &w)
{
    w.labelPort->setText(QStringLiteral("Output Port"));
    w.labelPort->show();
    w.device->show();
}

} // namespace

// Reads the parameters of all destinations, whichever one is selected, so that layout can show
// another destination's values without going back to the preset. Some entries serve two
// destinations: the note is used by DestNoteSet and DestPolyAftertouch, the velocity by
// DestNoteSet and DestNoteLive. The device is not cached here.
void readCache(Cache &cache, const QVariantMap &preset, const std::function<QString(const char *)> &key)
{
    using PresetValue::toIntRoundedSaturated;
    using PresetValue::toText;
    using namespace PresetField;
    cache.channel = toIntRoundedSaturated(preset.value(key(channel)));
    cache.note = toIntRoundedSaturated(preset.value(key(note)));
    cache.velocity = toIntRoundedSaturated(preset.value(key(velocity)));
    cache.transpose = toIntRoundedSaturated(preset.value(key(transpose)));
    cache.cc = toIntRoundedSaturated(preset.value(key(cc)));
    cache.bankMsb = toIntRoundedSaturated(preset.value(key(bankMsb)));
    cache.mmcId = toIntRoundedSaturated(preset.value(key(mmcId)));
    cache.mmcFunction = toText(preset.value(key(mmcFunction)));
    cache.oscRoute = toText(preset.value(key(oscRoute)));
}

void layout(const Widgets &w, int code, const Cache &cache, const QString &bankTooltip)
{
    // Everything is hidden first, so each case below needs to name only what it shows and nothing
    // remains from the previous destination.
    for (QWidget *field : {static_cast<QWidget *>(w.b1), static_cast<QWidget *>(w.b2),
                           static_cast<QWidget *>(w.b3), static_cast<QWidget *>(w.device),
                           static_cast<QWidget *>(w.mmcFunction), static_cast<QWidget *>(w.oscRoute),
                           static_cast<QWidget *>(w.labelB1), static_cast<QWidget *>(w.labelB2),
                           static_cast<QWidget *>(w.labelB3), static_cast<QWidget *>(w.labelFunc),
                           static_cast<QWidget *>(w.labelPort)})
        field->hide();
    // Leaving "Note Live" clamps a negative transposition to 0 here.
    w.b1->setRange(noteRangeMin, noteRangeMax);

    const QString noteTip = QStringLiteral("The note # to send");
    const QString velocityTip = QStringLiteral("The velocity value to send");
    switch (code) {
    case DestNoteSet:
        showField(w.b1, w.labelB1, QStringLiteral("Note"), noteTip, cache.note);
        showField(w.b2, w.labelB2, QStringLiteral("Vel"), velocityTip, cache.velocity);
        showChannel(w, cache);
        showPort(w);
        break;
    case DestNoteLive:
        // Must come before the value is set: under the 0 to 127 range a cached transposition of
        // -12 would be clamped to 0.
        w.b1->setRange(transposeMin, transposeMax);
        showField(w.b1, w.labelB1, QStringLiteral("Tranpose"), QStringLiteral("Shift the live note by this much"),
                  cache.transpose);
        showField(w.b2, w.labelB2, QStringLiteral("Vel"), velocityTip, cache.velocity);
        showChannel(w, cache);
        showPort(w);
        break;
    case DestCC:
        // A destination with a single number besides the channel uses the second box and leaves
        // the first hidden; DestBank and DestPolyAftertouch do the same.
        showField(w.b2, w.labelB2, QStringLiteral("CC"), QStringLiteral("The CC # to send"), cache.cc);
        showChannel(w, cache);
        showPort(w);
        break;
    case DestBank:
        showField(w.b2, w.labelB2, QStringLiteral("MSB"), bankTooltip, cache.bankMsb);
        showChannel(w, cache);
        showPort(w);
        break;
    case DestProgram:
    case DestPitchBend:
    case DestAftertouch:
        showChannel(w, cache);
        showPort(w);
        break;
    // The ID takes the first box, with its 0 to 127 range, and no channel is shown. This is the
    // one case that shows the function menu.
    case DestMMC:
        showField(w.b1, w.labelB1, QStringLiteral("ID"),
                  QStringLiteral("Sets the device ID for the receiving MMC device."), cache.mmcId);
        w.labelFunc->show();
        w.mmcFunction->show();
        showPort(w);
        break;
    // The route text takes the place of the port menu, so the device box stays hidden and the port
    // label is renamed to match.
    case DestOSC:
        qCDebug(lcEditors).noquote() << "dest osc set";
        w.oscRoute->show();
        w.labelPort->setText(QStringLiteral("Output Prefix"));
        w.labelPort->show();
        break;
    case DestPolyAftertouch:
        showField(w.b2, w.labelB2, QStringLiteral("Note"), noteTip, cache.note);
        showChannel(w, cache);
        showPort(w);
        break;
    default:
        break;   // "None", the increment sets and no destination show no fields
    }
}

// Keep this in step with layout: a box that layout hides for a code gets an empty name here, and
// storing skips edits with an empty name.
QString parameterName(const QString &fieldName, int code)
{
    using namespace PresetField;
    if (fieldName == QLatin1String("dest_b1")) {
        switch (code) {
        case DestNoteSet: return QLatin1String(note);
        case DestNoteLive: return QLatin1String(transpose);
        case DestMMC: return QLatin1String(mmcId);
        default: return QString();
        }
    }
    if (fieldName == QLatin1String("dest_b2")) {
        switch (code) {
        case DestNoteSet:
        case DestNoteLive: return QLatin1String(velocity);
        case DestCC: return QLatin1String(cc);
        case DestBank: return QLatin1String(bankMsb);
        // The same parameter that DestNoteSet edits through dest_b1, so the two destinations share
        // one stored note.
        case DestPolyAftertouch: return QLatin1String(note);
        default: return QString();
        }
    }
    if (fieldName == QLatin1String("dest_b3")) {
        switch (code) {
        case DestNoteSet:
        case DestNoteLive:
        case DestCC:
        case DestBank:
        case DestProgram:
        case DestPitchBend:
        case DestAftertouch:
        case DestPolyAftertouch: return QLatin1String(channel);
        default: return QString();
        }
    }
    // The remaining fields have one meaning each, so the code plays no part in their names.
    if (fieldName == QLatin1String("dest_device"))
        return QLatin1String(device);
    if (fieldName == QLatin1String("dest_mmcfunction"))
        return QLatin1String(mmcFunction);
    if (fieldName == QLatin1String("dest_oscroute"))
        return QLatin1String(oscRoute);
    return QString();
}

// Returns positions, not names, so the result depends on the order of the items in the standalone
// device menu: 0, 1 and 2 must keep their meaning if that menu changes.
int standaloneDeviceIndex(const QString &stored)
{
    if (stored == QLatin1String(PresetDevice::oldPort1) || stored == QLatin1String(PresetDevice::usbMidi)
        || stored == QLatin1String(PresetDevice::controlSurface))
        return 0;
    if (stored == QLatin1String(PresetDevice::cvOut))
        return 2;
    return 1;   // "TVCOM Port 2", the expander, the TRS output and every unknown name
}

QString hostedDeviceName(const QString &stored, int hardwareRevision)
{
    // Any stored name containing "TVCOM" becomes the shared port, so "TVCOM Port 2" and its
    // siblings all select the same item.
    QString name = stored.contains(QLatin1String("TVCOM")) ? QString::fromLatin1(PresetDevice::share) : stored;
    // Presets can move between hardware revisions: the expander name becomes the TRS output on
    // revision 3, and the reverse happens on revision 2. On revision 1 both names pass unchanged.
    if (hardwareRevision == 3 && name == QLatin1String(PresetDevice::expander))
        name = QString::fromLatin1(PresetDevice::trsMidiOut);
    else if (hardwareRevision == 2 && name == QLatin1String(PresetDevice::trsMidiOut))
        name = QString::fromLatin1(PresetDevice::expander);
    return name;
}

void recallDevice(QComboBox *device, const QString &stored, bool hosted, int hardwareRevision)
{
    if (hosted)
        MenuSelection::selectExactIfPresent(device, hostedDeviceName(stored, hardwareRevision));
    else
        device->setCurrentIndex(standaloneDeviceIndex(stored));   // past the last item: none
}

// Lists the ports by ascending number, then by name. For example, B=2, A=2 and C=1 are added as C,
// A, B, after the shared port when shareFirst is set.
void fillPortMenu(QComboBox *device, const QMap<QString, int> &ports, bool shareFirst)
{
    device->clear();
    const QString share = QString::fromLatin1(PresetDevice::share);
    if (shareFirst)
        device->addItem(share);
    // QMap walks the names in order, so a stable sort by number leaves equal numbers by name.
    std::vector<std::pair<int, QString>> ordered;
    ordered.reserve(size_t(ports.size()));
    for (auto it = ports.cbegin(); it != ports.cend(); ++it)
        ordered.emplace_back(it.value(), it.key());
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[number, name] : ordered) {
        // The shared port already heads the list when shareFirst is set, so its own entry is
        // skipped to avoid a duplicate. Without shareFirst it appears at its sorted place.
        Q_UNUSED(number)
        if (shareFirst && name == share)
            continue;
        // Names are shortened only here, after the full name has been compared. The item text is
        // what an edit of the device menu stores, so presets receive the shortened form.
        device->addItem(name.left(Editors::portNameLength));
    }
}

} // namespace ModlineDestination
