#include "basic/presetinterface.h"

#include "basic/basicconstants.h"
#include "basic/basiclog.h"
#include "foundation/atomicfile.h"
#include "foundation/datafolder.h"
#include "foundation/quotedvalue.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSettings>

namespace basic {

namespace {

// Where tests put the seed in place of the program's folder; empty for the program's own.
QString &seedFolderOverride()
{
    static QString folder;
    return folder;
}

QString promptWithQtDialog(bool save, QWidget *parent, const QString &caption, const QString &start,
                           const QString &filter)
{
    // Qt's own dialog: it behaves the same on every platform and under the offscreen platform.
    return save ? QFileDialog::getSaveFileName(parent, caption, start, filter, nullptr,
                                               QFileDialog::DontUseNativeDialog)
                : QFileDialog::getOpenFileName(parent, caption, start, filter, nullptr,
                                               QFileDialog::DontUseNativeDialog);
}

} // namespace

PresetInterface::PresetInterface(QWidget *parent)
    : QWidget(parent)
    , m_settings(new QSettings(this))
    , m_saveFilePrompt([](QWidget *p, const QString &c, const QString &s, const QString &f) {
        return promptWithQtDialog(true, p, c, s, f);
    })
    , m_openFilePrompt([](QWidget *p, const QString &c, const QString &s, const QString &f) {
        return promptWithQtDialog(false, p, c, s, f);
    })
{
    qCDebug(lcBasic) << "appPackageDirPath: " << QCoreApplication::applicationDirPath();
    qCDebug(lcBasic) << "presetsDirSrcPath: " << QFileInfo(seedFilePath()).path();

    const QString dataFolder = DataFolder::path();
    qCDebug(lcBasic) << "appDataDirPath: " << dataFolder;
    if (dataFolder.isEmpty())
        qCWarning(lcBasic) << "Cannot determine preset storage location";

    qCDebug(lcBasic) << "presetsDirDestPath: " << dataFolder;
    QString reason;
    // A save the program did not live to finish leaves its temporary file behind.
    if (DataFolder::make(dataFolder, &reason))
        AtomicFile::removeStaleTemporaries(dataFolder,
                                           {QLatin1String(BasicFiles::presetFileName).mid(1)});

    presetFilePath = dataFolder + QLatin1String(BasicFiles::presetFileName);
    // A link counts as present even when it leads nowhere: seeding over it would fail, and what
    // it points to may come back.
    const QFileInfo presetInfo(presetFilePath);
    if (!presetInfo.exists() && !presetInfo.isSymLink()) {
        if (!readSeed(&m_standInBytes, &reason)) {
            // Nothing to start from: the slots start empty, and nothing is written.
            qCWarning(lcBasic).noquote()
                << "Cannot copy default preset file to application data path!" << seedFilePath()
                << "-" << reason;
            m_standIn = true;
            m_readProblem = seedProblemText(reason);
        } else {
            const DataFolder::Placed placed = DataFolder::place(
                dataFolder, QLatin1String(BasicFiles::presetFileName), m_standInBytes);
            if (placed.standsIn) {
                // Where the file cannot be, the seed presets are shown and nothing is written.
                qCWarning(lcBasic).noquote() << "Cannot copy default preset file to application data path!"
                                             << presetFilePath << "-" << placed.reason;
                m_standIn = true;
                m_readProblem = DataFolder::standInNotice(dataFolder, placed.reason);
            } else {
                m_standInBytes.clear();
            }
        }
    }

    qCDebug(lcBasic) << "Load Presets";
    slotReadJSON();
}

QString PresetInterface::seedFilePath()
{
    const QString folder =
        seedFolderOverride().isEmpty()
            ? QCoreApplication::applicationDirPath() + QLatin1String(BasicFiles::seedFolder)
            : seedFolderOverride();
    return folder + QLatin1String(BasicFiles::seedFileName);
}

void PresetInterface::setSeedFolder(const QString &folder)
{
    seedFolderOverride() = folder;
}

bool PresetInterface::readSeed(QByteArray *bytes, QString *reason)
{
    bytes->clear();
    QFile seed(seedFilePath());
    // Qt refuses to open a folder, with the system's words for it.
    if (!seed.open(QIODevice::ReadOnly)) {
        *reason = seed.errorString();
        return false;
    }
    QByteArray read = seed.readAll();
    if (seed.error() != QFileDevice::NoError) {
        *reason = seed.errorString();
        return false;
    }
    // What the user's first preset file would be made of: it must be presets, or the store would
    // start from a file it cannot read.
    QVariantMap presets;
    QString error;
    if (read.trimmed().isEmpty()) {
        *reason = tr("the file is empty");
        return false;
    }
    if (!BasicPreset::fromJson(read, &presets, &error)) {
        *reason = error;
        return false;
    }
    // An object without one preset in it ("{}") would give the user ten empty slots.
    bool anyPreset = false;
    for (int slot = 0; slot < slotCount && !anyPreset; ++slot)
        anyPreset = presets.value(BasicKey::slotKey(slot)).typeId() == QMetaType::QVariantMap;
    if (!anyPreset) {
        *reason = tr("it holds no presets");
        return false;
    }
    *bytes = std::move(read);
    return true;
}

QString PresetInterface::seedProblemText(const QString &reason)
{
    return tr("The seed presets\n%1\ncannot be read (%2).\nPlease re-install the Trevalon editor.")
        .arg(QDir::toNativeSeparators(QFileInfo(seedFilePath()).absoluteFilePath()), reason);
}

QString PresetInterface::seedProblem()
{
    const QFileInfo presetFile(DataFolder::path() + QLatin1String(BasicFiles::presetFileName));
    if (presetFile.exists() || presetFile.isSymLink())
        return QString();
    QByteArray bytes;
    QString reason;
    return readSeed(&bytes, &reason) ? QString() : seedProblemText(reason);
}

PresetInterface::~PresetInterface() = default;

BasicPresetMap PresetInterface::workingCurrentPreset() const
{
    return workingMasterMap.value(BasicKey::slotKey(currentSlot)).toMap();
}

BasicPresetMap PresetInterface::savedCurrentPreset() const
{
    return savedMasterMap.value(BasicKey::slotKey(currentSlot)).toMap();
}

void PresetInterface::closeEvent(QCloseEvent *)
{
}

void PresetInterface::slotReadJSON()
{
    if (m_standIn) {
        QVariantMap map;
        QString error;
        if (!m_standInBytes.trimmed().isEmpty() && !BasicPreset::fromJson(m_standInBytes, &map, &error))
            qCWarning(lcBasic) << "The seed presets do not parse:" << error;
        savedMasterMap = map;
        workingMasterMap = savedMasterMap;
        return;
    }
    QFile file(presetFilePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCDebug(lcBasic) << "Trevalon Easy Editor JSON Not Found";
        const QFileInfo info(presetFilePath);
        if (info.exists() || info.isSymLink()) {
            // The file is there but cannot be read: the store runs empty, and a save would
            // replace the presets still in it with the one slot in memory.
            m_fileUnopenable = true;
            qCWarning(lcBasic) << "The preset file cannot be opened:" << presetFilePath << file.errorString();
            m_readProblem = tr("The preset file\n%1\ncould not be opened (%2).\nNothing is saved into it until it can be read.")
                                .arg(QDir::toNativeSeparators(presetFilePath), file.errorString());
        }
        return;
    }
    qCDebug(lcBasic) << "Trevalon Easy Editor JSON Found";
    const QByteArray bytes = file.readAll();
    file.close();

    QVariantMap map;
    QString error;
    if (!bytes.trimmed().isEmpty() && !BasicPreset::fromJson(bytes, &map, &error)) {
        // The presets stay on disk: the first save keeps a copy of this file before replacing it.
        qCWarning(lcBasic) << "The preset file does not parse:" << presetFilePath << error;
        m_fileUnreadable = true;
        m_readProblem = tr("The preset file\n%1\ncould not be read (%2).\nA copy is kept beside it when you next save.")
                            .arg(QDir::toNativeSeparators(presetFilePath), error);
        map.clear();
    }
    QString reason;
    m_fileReadOnly = !AtomicFile::canReplace(presetFilePath, &reason);
    if (m_fileReadOnly) {
        qCWarning(lcBasic) << "The preset file can be read but not written:" << presetFilePath
                           << reason;
        m_readProblem =
            tr("The preset file\n%1\ncan be read but not written (%2).\nChanges to the presets are not saved there.")
                .arg(QDir::toNativeSeparators(presetFilePath), reason);
    }
    savedMasterMap = map;
    workingMasterMap = savedMasterMap;
}

bool PresetInterface::keepCopyOfUnreadableFile()
{
    if (!m_fileUnreadable || !QFileInfo::exists(presetFilePath))
        return true;
    QString copy = presetFilePath + QLatin1String(BasicFiles::backupSuffix);
    for (int n = 1; QFileInfo::exists(copy); ++n)
        copy = presetFilePath + QStringLiteral(".%1").arg(n) + QLatin1String(BasicFiles::backupSuffix);
    if (!QFile::copy(presetFilePath, copy)) {
        qCWarning(lcBasic) << "Could not keep a copy of the unreadable preset file as" << copy;
        return false;
    }
    qCWarning(lcBasic) << "Kept the unreadable preset file as" << copy;
    m_fileUnreadable = false;
    return true;
}

void PresetInterface::slotWriteJSON(QVariantMap jsonMap)
{
    QString error;
    if (m_standIn) {
        // The user heard at the start that nothing can be saved.
        qCDebug(lcBasic) << "Trevalon Easy Editor JSON Not Found";
        qCWarning(lcBasic) << "Not written: the preset file could not be put in the data folder:"
                           << presetFilePath;
        return;
    }
    if (m_fileUnopenable) {
        qCDebug(lcBasic) << "Trevalon Easy Editor JSON Not Found";
        emit signalErrorMessage(tr("The presets were not saved: the preset file\n%1\ncould not be opened when the editor started. Restart the editor once it can be read.")
                                    .arg(QDir::toNativeSeparators(presetFilePath)));
        return;
    }
    if (m_fileReadOnly) {
        // The user heard at start that nothing is saved there.
        qCDebug(lcBasic) << "Trevalon Easy Editor JSON Not Found";
        qCWarning(lcBasic) << "Not written: the preset file can be read but not written:"
                           << presetFilePath;
        return;
    }
    if (!keepCopyOfUnreadableFile()) {
        qCDebug(lcBasic) << "Trevalon Easy Editor JSON Not Found";
        emit signalErrorMessage(tr("The presets were not saved: the unreadable file\n%1\ncould not be copied aside first.")
                                    .arg(QDir::toNativeSeparators(presetFilePath)));
        return;
    }
    if (!BasicPreset::writeFileAtomically(presetFilePath, BasicPreset::toJson(jsonMap), &error)) {
        qCDebug(lcBasic) << "Trevalon Easy Editor JSON Not Found";
        qCWarning(lcBasic) << "Could not write" << presetFilePath << error;
        emit signalErrorMessage(tr("The presets could not be saved to\n%1\n(%2).")
                                    .arg(QDir::toNativeSeparators(presetFilePath), error));
    }
}

void PresetInterface::slotStoreValue(QString name, QVariant value, int presetNum)
{
    const int slot = presetNum == -1 ? currentSlot : presetNum;
    // The slot's map is taken out of the master map while it changes, so that an edit copies the
    // slot's entries only while someone else still shares them, not at every stored value.
    QVariant &entry = workingMasterMap[BasicKey::slotKey(slot)];
    QVariantMap preset = entry.toMap();
    entry = QVariant();
    preset.insert(name, value);
    entry = std::move(preset);
}

void PresetInterface::slotStoreGlobal()
{
    QObject *field = sender();
    if (!field)
        return;
    const QString name = field->objectName();
    QVariant value;
    if (name == QLatin1String(BasicKey::sensitivity))
        value = field->property("value").toDouble();
    else if (name == QLatin1String(BasicKey::backlight))
        value = field->property("checked").toBool();
    else if (name == QLatin1String(BasicKey::displayName))
        value = field->property("text").toString();
    else
        value = field->property("value").toInt();

    if (name.contains(QLatin1String(BasicKey::sensitivity)) || name.contains(QLatin1String(BasicKey::backlight)))
        workingMasterMap.insert(name, value);
    else
        slotStoreValue(name, value, currentSlot);
    slotCheckSaveState();
}

void PresetInterface::recallCurrentSlot()
{
    // Every field a recall fills and changes stores itself back and asks for a check of the
    // whole slot; only the state after the last of them is shown, so the recall checks once.
    {
        const QScopedValueRollback<bool> holding(m_holdChecks, true);
        emit signalRecallPreset(workingCurrentPreset(), workingMasterMap);
    }
    slotCheckSaveState();
}

void PresetInterface::slotCheckSaveState()
{
    if (m_holdChecks)
        return;
    const BasicPresetMap working = workingCurrentPreset();
    const BasicPresetMap saved = savedCurrentPreset();
    bool dirty = false;
    // Both maps are in key order: one walk through each finds the saved value of every key. Every
    // edit and every recalled number runs this check. A slot nothing was stored into since it was
    // read or saved still shares its entries with the saved one: nothing of it differs.
    auto savedIt = saved.cbegin();
    const auto workingEnd = working.isSharedWith(saved) ? working.cbegin() : working.cend();
    // A slot copied from the saved one shares the text of its keys with it: a key that is the
    // same text needs no comparing.
    const auto sharesText = [](const QString &a, const QString &b) {
        return a.constData() == b.constData() && a.size() == b.size();
    };
    for (auto it = working.cbegin(); it != workingEnd; ++it) {
        const QString &key = it.key();
        while (savedIt != saved.cend() && !sharesText(savedIt.key(), key) && savedIt.key() < key)
            ++savedIt;
        const bool inSaved = savedIt != saved.cend() && (sharesText(savedIt.key(), key) || savedIt.key() == key);
        const bool differs = !inSaved || !BasicPreset::sameValue(it.value(), savedIt.value());
        if (!differs)
            continue;
        const QString &k = it.key();
        if (k.contains(QLatin1String("modline")) || k.contains(QLatin1String("setting")) || k.contains(QLatin1String("led")))
            continue;
        dirty = true;
        break;
    }
    for (const char *shared : {BasicKey::sensitivity, BasicKey::backlight}) {
        const QString key = QLatin1String(shared);
        const QVariant w = workingMasterMap.value(key);
        const QVariant s = savedMasterMap.value(key);
        if (!BasicPreset::sameValue(w, s)) {
            qCDebug(lcBasic) << (QStringLiteral("------------") + key) << w << s;
            dirty = true;
        }
    }
    emit signalPresetDirty(dirty);
}

void PresetInterface::slotConstructDefaultMap()
{
    BasicPreset::fillDefaults(defaultPresetMap);
}

void PresetInterface::slotRecallPreset(int i)
{
    m_settings->setValue(QLatin1String(BasicSettingsKey::lastPreset), i - 1);
    qCDebug(lcBasic) << "recall preset" << i;
    currentSlot = i;
    recallCurrentSlot();
}

void PresetInterface::slotRevertPreset()
{
    if (currentSlot == -1) {
        qCDebug(lcBasic) << "preset will not revert";
        return;
    }
    workingMasterMap.insert(BasicKey::slotKey(currentSlot), savedCurrentPreset());
    workingMasterMap.insert(QLatin1String(BasicKey::backlight),
                            savedMasterMap.value(QLatin1String(BasicKey::backlight)).toBool());
    workingMasterMap.insert(QLatin1String(BasicKey::sensitivity),
                            savedMasterMap.value(QLatin1String(BasicKey::sensitivity)).toDouble());
    qCDebug(lcBasic) << "preset" << currentSlot << "should revert now";
    recallCurrentSlot();
}

void PresetInterface::slotUpdateClicked()
{
    savedMasterMap.insert(BasicKey::slotKey(currentSlot), workingCurrentPreset());
    savedMasterMap.insert(QLatin1String(BasicKey::sensitivity), workingMasterMap.value(QLatin1String(BasicKey::sensitivity)));
    savedMasterMap.insert(QLatin1String(BasicKey::backlight),
                          workingMasterMap.value(QLatin1String(BasicKey::backlight)).toBool());
    if (deviceConnected) {
        qCDebug(lcBasic) << "update with this preset" << currentSlot;
        emit signalUpdateStarted();
        emit signalAttributeFormatPreset(savedCurrentPreset(), savedMasterMap, currentSlot);
    }
    slotCheckSaveState();
    slotWriteJSON(savedMasterMap);
}

void PresetInterface::slotSetCurrentPresetToFactory()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString text = action->text();
    qCDebug(lcBasic) << text;
    const QString value = text.contains(QLatin1String("Use Custom Preset")) ? QString::fromLatin1(BasicKey::customPreset) : text;
    slotStoreValue(QLatin1String(BasicKey::useFactory), value, -1);
    recallCurrentSlot();
}

void PresetInterface::reconcileWithDefaults(BasicPresetMap &preset, const char *missingPrefix, const char *extraPrefix)
{
    slotConstructDefaultMap();
    for (auto it = defaultPresetMap.cbegin(); it != defaultPresetMap.cend(); ++it) {
        if (!preset.contains(it.key())) {
            preset.insert(it.key(), it.value());
            qCDebug(lcBasic).noquote() << missingPrefix << it.key() << QuotedValue::of(it.value());
        }
    }
    QStringList extra;
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        if (!defaultPresetMap.contains(it.key())) {
            extra << it.key();
            qCDebug(lcBasic).noquote()
                << extraPrefix << QuotedValue::of(it.key()) << QuotedValue::of(it.value());
        }
    }
    for (const QString &key : std::as_const(extra))
        preset.remove(key);
}

void PresetInterface::slotExportPreset()
{
    const BasicPresetMap preset = workingCurrentPreset();
    const QString startPath = QStringLiteral("%1/%2")
                                  .arg(m_settings->value(QLatin1String(BasicSettingsKey::defaultDir)).toString(),
                                       preset.value(QLatin1String(BasicKey::displayName)).toString());
    const QString fileName = m_saveFilePrompt(this, tr("Save Preset"), startPath, tr(BasicFiles::singlePresetFilter));
    if (fileName.isEmpty())
        return;
    m_settings->setValue(QLatin1String(BasicSettingsKey::defaultDir), QFileInfo(fileName).absolutePath());
    qCDebug(lcBasic) << QStringLiteral("filename: %1")
                            .arg(QString(fileName).remove(
                                QLatin1String(BasicFiles::singlePresetExtension)));

    QString error;
    if (!BasicPreset::writeFileAtomically(fileName, BasicPreset::toJson(preset), &error)) {
        qCWarning(lcBasic) << "Could not export to" << fileName << error;
        emit signalErrorMessage(tr("The preset could not be exported to\n%1\n(%2).")
                                    .arg(QDir::toNativeSeparators(fileName), error));
    }
}

void PresetInterface::slotImportPreset()
{
    const QString fileName = m_openFilePrompt(this, tr("Import Preset"),
                                              m_settings->value(QLatin1String(BasicSettingsKey::defaultDir)).toString(),
                                              tr(BasicFiles::singlePresetFilter));
    if (fileName.isEmpty())
        return;
    m_settings->setValue(QLatin1String(BasicSettingsKey::defaultDir), QFileInfo(fileName).absolutePath());

    QFile file(fileName);
    QVariantMap imported;
    QString error;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        error = file.errorString();
    else if (!BasicPreset::fromJson(file.readAll(), &imported, &error))
        imported.clear();
    file.close();
    if (!error.isEmpty()) {
        // The slot keeps what it holds: a file that is not a preset replaces nothing.
        qCWarning(lcBasic) << "Could not import" << fileName << error;
        emit signalErrorMessage(tr("The file\n%1\nis not a Trevalon Basic Editor preset (%2).")
                                    .arg(QDir::toNativeSeparators(fileName), error));
        return;
    }
    reconcileWithDefaults(imported, "from slotImportPreset - this was MISSING:", "From slotImportPreset - this was EXTRA:");
    workingMasterMap.insert(BasicKey::slotKey(currentSlot), imported);
    slotRecallPreset(currentSlot);
    slotCheckSaveState();
}

} // namespace basic
