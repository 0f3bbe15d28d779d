/*
 * Appends the presets of an old editor file, found in a folder the user picks, to the current
 * mode's presets. A run keeps its state in members: slotImportOldPreset fills oldPresetMap,
 * slotConvertPreset makes the new map from it, and slotNormalizePresetMap conforms that map in
 * place, so the steps have to run in this order. Conversion walks the keys of the mode's default
 * preset, not the old parameters, and looks up which old parameter feeds a key. slotSetMode has to
 * come first, because the mode picks both the file and the defaults.
 */
#include "library/importoldpresethandler.h"

#include "foundation/quotedvalue.h"
#include "library/jsonobjectfile.h"
#include "library/libraryconstants.h"
#include "library/librarydialogs.h"
#include "library/librarylog.h"
#include "library/presetinterface.h"
#include "library/presetrules.h"
#include "library/presetschema.h"
#include "preset/presetkeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace LibraryConstants;

ImportOldPresetHandler::ImportOldPresetHandler(PresetInterface *presetStore, QObject *parent)
    : QObject(parent)
    , presets(presetStore)
{
}

ImportOldPresetHandler::~ImportOldPresetHandler() = default;

void ImportOldPresetHandler::slotSetMode(EditorMode m)
{
    mode = m;
}

// ---- one import run -----------------------------------------------------------------------

void ImportOldPresetHandler::slotImportOldPreset()
{
    if (!presets)
        return;
    importPresetName.clear();
    const QString defaultDir = presets->settingsValue(QLatin1String(settingDefaultDir)).toString();
    const QString folder =
        presets->dialogs()->existingDirectory(presets, tr(oldPresetsCaption), defaultDir);
    if (folder.isEmpty()) {
        qCDebug(lcLibrary) << "nothing selected";
        emit signalImportingComplete();
        return;
    }
    const QString absoluteFolder = QFileInfo(folder).absoluteFilePath();
    presets->setSettingsValue(QLatin1String(settingDefaultDir), absoluteFolder);
    // Only Hosted picks the hosted file; an unset mode reads the standalone one.
    const QString path =
        absoluteFolder
        + QLatin1String(mode == EditorMode::Hosted ? oldHostedFile : oldStandaloneFile);
    if (!QFile::exists(path)) {
        // This way out emits signalPathNotFound alone; signalImportingComplete does not follow,
        // unlike after a cancelled dialog or a file without presets.
        emit signalPathNotFound();
        return;
    }
    emit signalPathFound();

    // A file that cannot be opened or parsed comes back with an empty map, so the loops below find
    // nothing and the status only serves to word the reason in the warning.
    const JsonObjectFile::ParseResult parsed = JsonObjectFile::read(path);

    // Presets lie exactly three objects below the root, taken in key order at every level.
    QList<QVariantMap> oldPresets;
    for (const QVariant &level1 : std::as_const(parsed.map)) {
        if (level1.typeId() != QMetaType::QVariantMap)
            continue;
        for (const QVariant &level2 : level1.toMap()) {
            if (level2.typeId() != QMetaType::QVariantMap)
                continue;
            for (const QVariant &candidate : level2.toMap()) {
                if (candidate.typeId() == QMetaType::QVariantMap && candidate.toMap().contains(QLatin1String("data")))
                    oldPresets.append(candidate.toMap());
            }
        }
    }
    if (oldPresets.isEmpty()) {
        const QString reason = parsed.status == JsonObjectFile::Parsed::Object
            ? tr("it holds no presets")
            : (parsed.status == JsonObjectFile::Parsed::Empty ? tr("the file is empty") : parsed.error);
        qCWarning(lcLibrary).noquote() << "old presets not imported -" << path << reason;
        presets->dialogs()->warning(presets, tr("Import Old Presets"),
                                    tr("No presets were imported from\n%1\n\n%2.")
                                        .arg(QDir::toNativeSeparators(path), reason));
        emit signalImportingComplete();
        return;
    }

    int lastIndex = -1;
    for (const QVariantMap &oldPreset : std::as_const(oldPresets)) {
        // Asked again before each preset, because the ones just appended count too. When the
        // answer turns to no, the presets appended so far stay and the run ends as usual.
        if (!presets->canAddPreset())
            break;
        const QVariant data = oldPreset.value(QLatin1String("data"));
        // A "data" that is not an object becomes an empty map. The preset is still imported, and
        // its readings fall back to their values for missing parameters.
        oldPresetMap = data.typeId() == QMetaType::QVariantMap ? data.toMap() : QVariantMap();
        convertedPresetMap = slotConvertPreset();
        slotNormalizePresetMap();
        importPresetName = oldPreset.value(QLatin1String("name")).toString();
        // The name goes in after the normalisation, so conform() does not see it. It comes from
        // the "name" beside "data", not from a parameter inside it.
        convertedPresetMap.insert(QString::fromLatin1(PresetKeys::presetName), importPresetName);
        qCDebug(lcLibrary).noquote()
            << "Name of Importing Preset" << QuotedValue::of(importPresetName);

        // The file written below holds the unsaved edits of every preset of the mode.
        lastIndex = presets->appendPresetSavingEdits(convertedPresetMap);
        // Written inside the loop, so a run that stops halfway leaves the presets imported before
        // that in the file.
        presets->slotWriteJSON(presets->savedMasterMap);
        emit signalAddRemovePreset();
    }
    if (lastIndex >= 0)
        emit signalPresetMenu(lastIndex);
    emit signalImportingComplete();
}

// Uses the store without a null check, so callers test presets first. With an unset mode neither
// builder runs, and the result is whatever the store's map held.
PresetMap ImportOldPresetHandler::takeDefaultsForMode()
{
    if (mode == EditorMode::Hosted)
        presets->slotConstructDefaultHostedMap();
    else if (mode == EditorMode::Standalone)
        presets->slotConstructDefaultStandaloneMap();
    return presets->takeDefaultPresetMap();
}

void ImportOldPresetHandler::slotNormalizePresetMap()
{
    if (!presets)
        return;
    // slotConvertPreset has already taken the store's map and left it empty, so this second build
    // holds the mode's defaults alone and can serve as the reference for which keys belong.
    PresetRules::conform(convertedPresetMap, takeDefaultsForMode(), mode, PresetRules::DeviceTable::Paste);
}

// ---- conversion of one old preset ---------------------------------------------------------

QVariantList ImportOldPresetHandler::oldList(const QString &oldName) const
{
    // Brings the forms of an old value down to one: a missing or null value gives an empty list, a
    // list stays as it is, and a bare 5 becomes [5]. An empty list therefore means "no value" to
    // the callers, which each choose their own fallback.
    const QVariant value = oldPresetMap.value(oldName);
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    return {value};
}

QString ImportOldPresetHandler::textReading(const QString &oldName)
{
    return slotListErrorCompensation(oldList(oldName));
}

int ImportOldPresetHandler::integerReading(const QString &oldName)
{
    return slotEmptyListCompensation(oldName, oldList(oldName));
}

QString ImportOldPresetHandler::slotListErrorCompensation(QVariantList stringList)
{
    // A missing text becomes two spaces, while a list holding one empty text gives an empty
    // string. As a table or destination name the two spaces match no entry in the lookups below.
    if (stringList.isEmpty())
        return QStringLiteral("  ");
    QStringList texts;
    for (const QVariant &element : std::as_const(stringList))
        texts << element.toString();
    // Puts a text split into words together again: ["Counter", "Inc"] becomes "Counter Inc", the
    // spelling the table lookup expects.
    return texts.join(QLatin1Char(' '));
}

int ImportOldPresetHandler::slotEmptyListCompensation(QString oldName, QVariantList valueList)
{
    // Further elements are ignored: [64, 3] gives 64. A first element that is not a number gives
    // 0, not one of the fallbacks below, which only an empty list reaches.
    if (!valueList.isEmpty())
        return valueList.first().toInt();
    // The tests search the whole old name and are case sensitive. Without a value,
    // "Main_Pad_11::Modulation::Wrap_Y" gives 1, "Main_Pad_4::Modulation::Max" gives 127, and a
    // name with none of the three words, such as one ending in "Offset", gives 0.
    if (oldName.contains(QLatin1String("Wrap")))
        return 1;
    if (oldName.contains(QLatin1String("Min")))
        return 0;
    if (oldName.contains(QLatin1String("Max")))
        return 127;
    return 0;
}

// Looks the old table name up exactly as spelled. "Toggle" and "Toggle 127" fall together, and a
// name not listed, including the two spaces of a missing text, gives "Linear".
QString ImportOldPresetHandler::slotGetNewTableValue(QString oldValue)
{
    static const QVariantMap tables = {
        {QStringLiteral("1 Lin"), QStringLiteral("Linear")},
        {QStringLiteral("2 Sin"), QStringLiteral("Sine")},
        {QStringLiteral("3 Cos"), QStringLiteral("Cosine")},
        {QStringLiteral("4 Exponential"), QStringLiteral("Exponential")},
        {QStringLiteral("5 Logarithmic"), QStringLiteral("Logarithmic")},
        {QStringLiteral("Toggle"), QStringLiteral("Toggle")},
        {QStringLiteral("Toggle 127"), QStringLiteral("Toggle")},
        {QStringLiteral("Counter Inc"), QStringLiteral("Counter Inc")},
        {QStringLiteral("Counter Dec"), QStringLiteral("Counter Dec")},
        {QStringLiteral("Counter Set"), QStringLiteral("Counter Set")},
    };
    return tables.value(oldValue, QStringLiteral("Linear")).toString();
}

// One new field can be fed by several old parameters, and the modline's old destination decides
// which. For the note field of pad 3, modline 2, with "Poly Aftertouch", the result is
// "Main_Pad_3::Modulation::Modline_2::Poly_Note". An empty result means that the table has no such
// field for the destination, as with the note of "Note Live".
QString ImportOldPresetHandler::slotGetOldDestinationParam(QString newParam, int keyNum, int modlineNum)
{
    // (field, old destination) -> the old parameter that holds that field for that destination
    static const QMap<QPair<QString, QString>, QString> fields = {
        {{QLatin1String(PresetField::note), QStringLiteral("Note Set")}, QStringLiteral("Note_Number")},
        {{QLatin1String(PresetField::note), QStringLiteral("Poly Aftertouch")}, QStringLiteral("Poly_Note")},
        {{QLatin1String(PresetField::velocity), QStringLiteral("Note Set")}, QStringLiteral("Note_Velocity")},
        {{QLatin1String(PresetField::velocity), QStringLiteral("Note Live")}, QStringLiteral("Note_Live_Velocity")},
        {{QLatin1String(PresetField::channel), QStringLiteral("Note Set")}, QStringLiteral("Note_Channel")},
        {{QLatin1String(PresetField::channel), QStringLiteral("Note Live")}, QStringLiteral("Note_Live_Channel")},
        {{QLatin1String(PresetField::channel), QStringLiteral("CC")}, QStringLiteral("Control_Channel")},
        {{QLatin1String(PresetField::channel), QStringLiteral("Bank")}, QStringLiteral("Bank_Channel")},
        {{QLatin1String(PresetField::channel), QStringLiteral("Program")}, QStringLiteral("Program_Channel")},
        {{QLatin1String(PresetField::channel), QStringLiteral("Pitch Bend")}, QStringLiteral("Bend_Channel")},
        {{QLatin1String(PresetField::channel), QStringLiteral("Aftertouch")}, QStringLiteral("Aftertouch_Channel")},
        {{QLatin1String(PresetField::channel), QStringLiteral("Poly Aftertouch")}, QStringLiteral("Poly_Channel")},
        {{QLatin1String(PresetField::device), QStringLiteral("Note Set")}, QStringLiteral("Note_Device")},
        {{QLatin1String(PresetField::device), QStringLiteral("Note Live")}, QStringLiteral("Note_Live_Device")},
        {{QLatin1String(PresetField::device), QStringLiteral("CC")}, QStringLiteral("Control_Device")},
        {{QLatin1String(PresetField::device), QStringLiteral("Bank")}, QStringLiteral("Bank_Device")},
        {{QLatin1String(PresetField::device), QStringLiteral("Program")}, QStringLiteral("Program_Device")},
        {{QLatin1String(PresetField::device), QStringLiteral("Pitch Bend")}, QStringLiteral("Bend_Device")},
        {{QLatin1String(PresetField::device), QStringLiteral("MMC")}, QStringLiteral("MMC_Device")},
        {{QLatin1String(PresetField::device), QStringLiteral("Aftertouch")}, QStringLiteral("Aftertouch_Device")},
        {{QLatin1String(PresetField::device), QStringLiteral("Poly Aftertouch")}, QStringLiteral("Poly_Device")},
    };
    const QString prefix = QStringLiteral("Main_Pad_%1::Modulation::Modline_%2::").arg(keyNum).arg(modlineNum);
    // Read from the old preset, not from the converted one, so the answer does not depend on the
    // order in which keys are converted.
    const QString destination = textReading(prefix + QLatin1String("Destination"));
    const QString field = fields.value(qMakePair(newParam, destination));
    return field.isEmpty() ? QString() : prefix + field;
}

QVariantMap ImportOldPresetHandler::slotConvertPreset()
{
    // The label is rich text between quotes of its own: the file's name is cut short, on one
    // line, and shown as text, whatever markup it holds.
    emit signalImportingPresetNum(
        importPresetName.isEmpty()
            ? QString::fromLatin1(importingPresets)
            : QString::fromLatin1(importingPreset)
                  .arg(QuotedValue::shortened(importPresetName).toHtmlEscaped()));
    // Lets the progress label repaint.
    QCoreApplication::processEvents();
    if (!presets)
        return QVariantMap();
    // The builders build into what the store's map holds: what another operation left there
    // passes into the result, and the normalisation that follows removes it again.
    const PresetMap defaults = takeDefaultsForMode();
    // Starting from the defaults means that a key no rule below fills keeps its default value.
    PresetMap result = defaults;
    // The texts that tie a new key to an old pad (1 to 10 the keys, 11 the nav pad) and modline.
    constexpr int pads = 11;
    const QLatin1String navKey(PresetKeys::navFieldPrefix);
    QStringList keyNeedles;
    QList<QStringList> modlineNeedles;
    QStringList navModlineNeedles;
    for (int pad = 1; pad <= pads; ++pad) {
        keyNeedles << PresetKeys::keyFieldPrefix(pad);
        QStringList needles;
        for (int modline = 1; modline <= PresetKeys::modlinesPerKey; ++modline)
            needles << PresetKeys::keyModlinePrefix(pad, modline);
        modlineNeedles << needles;
    }
    for (int modline = 1; modline <= PresetKeys::modlinesPerKey; ++modline)
        navModlineNeedles << PresetKeys::navModlinePrefix(modline);

    // Walks defaults while writing to result, so the inserts cannot disturb the iteration, and
    // only keys that defaults has are written.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        const QString &key = it.key();
        if (key.contains(QLatin1String(PresetKeys::presetDisplayName))) {
            result.insert(key, textReading(QStringLiteral("Main_Preset_Display::Scene_Abbrev::Scene_Name")));
            continue;
        }
        // A match does not end the search. Should a key contain the texts of more than one pad or
        // modline, it is converted for each in turn, and the last conversion that writes a value
        // decides.
        for (int pad = 1; pad <= pads; ++pad) {
            const bool navPad = pad == pads;
            if (key.contains(keyNeedles.at(pad - 1)) || (navPad && key.contains(navKey)))
                convertKeyField(key, pad, result);
            for (int modline = 1; modline <= PresetKeys::modlinesPerKey; ++modline) {
                // A key that also passed the test above goes through both converters; this one
                // runs second, so its value stands if both write.
                if (key.contains(modlineNeedles.at(pad - 1).at(modline - 1))
                    || (navPad && key.contains(navModlineNeedles.at(modline - 1))))
                    convertModlineField(key, pad, modline, result);
            }
        }
    }
    return result;
}

// Recognises the field by the text the key contains; the first branch that fits wins, and a key
// that fits none keeps its default. For pad 3 the counter minimum comes from
// "Main_Pad_3::Modulation::Min", and 0 is written when the old preset lacks it.
void ImportOldPresetHandler::convertKeyField(const QString &key, int pad, PresetMap &result)
{
    const QString padPrefix = QStringLiteral("Main_Pad_%1::").arg(pad);
    using namespace PresetField;
    const auto has = [&key](const char *text) { return key.contains(QLatin1String(text)); };
    // The name, prefix and display mode fields follow an underscore ("3_key_name", "nav_name").
    static const QString nameField = QStringLiteral("_") + QLatin1String(name);
    static const QString prefixField = QStringLiteral("_") + QLatin1String(prefix);
    static const QString displayModeField = QStringLiteral("_") + QLatin1String(displayMode);
    static const QString navModlineMode = PresetKeys::navField(QLatin1String(modlineMode));
    // Matters for the three counter fields only, whose old nav names end in "_Y", or "_Y[1]" for
    // the maximum. Name, prefix and display mode use the same old names as the keys, with pad 11.
    const bool nav = has(PresetKeys::navFieldPrefix);
    if (has(counterWrap)) {
        result.insert(key, integerReading(nav ? QStringLiteral("Main_Pad_11::Modulation::Wrap_Y")
                                              : padPrefix + QLatin1String("Modulation::Wrap")));
    } else if (has(counterMin)) {
        result.insert(key, integerReading(nav ? QStringLiteral("Main_Pad_11::Modulation::Min_Y")
                                              : padPrefix + QLatin1String("Modulation::Min")));
    } else if (has(counterMax)) {
        result.insert(key, integerReading(nav ? QStringLiteral("Main_Pad_11::Modulation::Max_Y[1]")
                                              : padPrefix + QLatin1String("Modulation::Max")));
    } else if (key.contains(nameField)) {
        result.insert(key, textReading(padPrefix + QLatin1String("Modulation::Key_Name::Key_Name")));
    } else if (key.contains(prefixField)) {
        result.insert(key, textReading(padPrefix + QLatin1String("Prefix::Prefix_Name")));
    } else if (key.contains(displayModeField)) {
        result.insert(key, textReading(padPrefix + QLatin1String("Modulation::Display_Mode::Display_Mode")));
    } else if (key.contains(navModlineMode)) {
        const int oldModlineMode = integerReading(QStringLiteral("Main_Pad_11::Modulation::Nav_Modline_Mode"));
        const int oldProgramMode = integerReading(QStringLiteral("Main_Pad_11::Modulation::Nav_Pgm_Change_Mode"));
        // Two old settings fold into one flag, set for a single combination: modes 0 and 1 give 1,
        // while 0 and 0 or 1 and 1 give 0. If both are missing they read as 0, and the flag is 0.
        result.insert(key, oldModlineMode == 0 && oldProgramMode == 1 ? 1 : 0);
    }
}

// The order of the tests is part of the rule: the first field text found in the key wins, so
// moving a branch can send a key to another old parameter. Gain, min and max must follow
// "modline2_", or whichever number applies, directly, so the same letters elsewhere in a key do
// not count.
void ImportOldPresetHandler::convertModlineField(const QString &key, int pad, int modline, PresetMap &result)
{
    using namespace PresetField;
    const QString old = QStringLiteral("Main_Pad_%1::Modulation::Modline_%2::").arg(pad).arg(modline);
    const auto has = [&key](const auto &text) { return key.contains(text); };
    const QString modlineField = QStringLiteral("modline%1_").arg(modline);
    // The first element of an old list, where the new key has no fallback of its own: an empty
    // list keeps the default already in the result.
    const auto firstElement = [this](const QString &oldName) {
        const QVariantList list = oldList(oldName);
        return list.isEmpty() ? QVariant() : list.first();
    };
    // Converts a field whose old parameter depends on the destination; if there is no such
    // parameter, the default stays. An empty old list is treated by kind: a channel becomes 0,
    // because names like "Note_Channel" hold none of the words integerReading's fallback looks
    // for, a note or velocity keeps its default, and a device becomes two spaces.
    const auto destinationField = [&](const char *field, bool integer) {
        const QString oldName = slotGetOldDestinationParam(QLatin1String(field), pad, modline);
        if (oldName.isEmpty())
            return;
        if (!integer) {
            result.insert(key, textReading(oldName));
        } else if (qstrcmp(field, channel) == 0) {
            result.insert(key, integerReading(oldName));
        } else if (const QVariant first = firstElement(oldName); first.isValid()) {
            result.insert(key, first.toInt());
        }
    };

    if (has(QLatin1String(enable))) {
        result.insert(key, integerReading(old + QLatin1String("On")));
    } else if (has(QLatin1String(initMode))) {
        result.insert(key, textReading(old + QLatin1String("Init_Logic")));
    } else if (has(QLatin1String(initValue))) {
        result.insert(key, integerReading(old + QLatin1String("Init")));
    } else if (has(QLatin1String(source))) {
        result.insert(key, textReading(old + QLatin1String("Source")));
    } else if (has(modlineField + QLatin1String(gain))) {
        // Read as a double, because integerReading would lose the fraction of a gain such as 0.5.
        // A missing gain keeps the default instead of becoming 0.
        if (const QVariant first = firstElement(old + QLatin1String("Gain")); first.isValid())
            result.insert(key, first.toDouble());
    } else if (has(QLatin1String(offset))) {
        result.insert(key, integerReading(old + QLatin1String("Offset")));
    } else if (has(QLatin1String(table))) {
        result.insert(key, slotGetNewTableValue(textReading(old + QLatin1String("Table"))));
    } else if (has(modlineField + QLatin1String(min))) {
        result.insert(key, integerReading(old + QLatin1String("Min")));
    } else if (has(modlineField + QLatin1String(max))) {
        // The old name contains "Max", so a missing maximum becomes 127, whereas a missing offset
        // or slew becomes 0.
        result.insert(key, integerReading(old + QLatin1String("Max")));
    } else if (has(QLatin1String(slew))) {
        result.insert(key, integerReading(old + QLatin1String("Slew")));
    } else if (has(QLatin1String(destination))) {
        QString text = textReading(old + QLatin1String("Destination"));
        // These two destinations are not carried over. slotGetOldDestinationParam has no entry for
        // them either, so the modline's note, velocity, channel and device keep their defaults.
        if (text == QLatin1String("GarageBand") || text == QLatin1String("HUI"))
            text = QStringLiteral("None");
        result.insert(key, text);
    } else if (has(QLatin1String(note))) {
        destinationField(note, true);
    } else if (has(QLatin1String(cc))) {
        result.insert(key, integerReading(old + QLatin1String("Control_Number")));
    } else if (has(QLatin1String(velocity))) {
        destinationField(velocity, true);
    } else if (has(QLatin1String(channel))) {
        destinationField(channel, true);
    } else if (has(QLatin1String(mmcId))) {
        result.insert(key, integerReading(old + QLatin1String("MMC_Device_ID")));
    } else if (has(QLatin1String(mmcFunction))) {
        result.insert(key, textReading(old + QLatin1String("MMC_Function")));
    } else if (has(QLatin1String(oscRoute))) {
        result.insert(key, textReading(old + QLatin1String("OSC_Route")));
    } else if (has(QLatin1String(device))) {
        destinationField(device, false);
    } else if (has(QLatin1String(ledGreen))) {
        result.insert(key, textReading(old + QLatin1String("LED_Menu_Green")));
    } else if (has(QLatin1String(ledRed))) {
        result.insert(key, textReading(old + QLatin1String("LED_Menu_Red")));
    } else if (has(QLatin1String(displayLinked))) {
        result.insert(key, integerReading(old + QLatin1String("Radio_Button")));
    }
}
