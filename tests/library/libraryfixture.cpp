/*
 * Runs the preset library without a main window or a user, inside a home folder that is thrown
 * away afterwards. The home folder object has to exist before a test asks for the data folder,
 * because its constructor sets the names and the HOME value that the path is built from. The rig
 * creates the library objects, and its openMode takes them from choosing a mode to recalling
 * preset 0. File dialogs draw on a queue of prepared answers, while signals and warnings collect
 * in lists that a test reads back. The free functions at the end prepare presets and read or write
 * files.
 */
#include "tests/library/libraryfixture.h"

#include "library/copypastehandler.h"
#include "library/importoldpresethandler.h"
#include "library/presetinterface.h"
#include "preset/presetcv.h"
#include "preset/presetkeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

// ---- TestHome ---------------------------------------------------------------------------

TestHome::TestHome()
    : m_oldHome(qgetenv("HOME"))
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Advanced Editor"));
    qputenv("HOME", m_dir.path().toLocal8Bit());
}

// This body runs before m_dir is destroyed, so HOME names the old folder again by the time the
// temporary one is deleted. Test mode and the application names stay as the constructor set them.
TestHome::~TestHome()
{
    qputenv("HOME", m_oldHome);
}

QString TestHome::dataFolder() const
{
    // Worked out afresh on each call, so the result follows the current HOME and application
    // names. Asking for the path does not create the folder.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool TestHome::blockDataFolder() const
{
    // The parent must be made first because QFile does not create folders. With a plain file
    // holding the name, a later attempt to make a folder there fails.
    return QDir().mkpath(QFileInfo(dataFolder()).absolutePath()) && writeFileBytes(dataFolder(), "not a folder");
}

// ---- FakeDialogs --------------------------------------------------------------------------

QString FakeDialogs::saveFileName(QWidget *, const QString &caption, const QString &start, const QString &filter)
{
    shown.append({caption, start, filter});
    // The three file and folder dialogs share one queue, so answers must be queued in the order
    // the dialogs will open. With answers "a" and "b", a third dialog gets an empty string, which
    // is also what Qt's own dialogs return on cancel.
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString FakeDialogs::openFileName(QWidget *, const QString &caption, const QString &start, const QString &filter)
{
    shown.append({caption, start, filter});
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString FakeDialogs::existingDirectory(QWidget *, const QString &caption, const QString &start)
{
    shown.append({caption, start, QString()});
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

void FakeDialogs::warning(QWidget *, const QString &title, const QString &text)
{
    // Both lists grow together, so the same index in each belongs to the same message box.
    warningTitles << title;
    warnings << text;
}

// ---- LibraryRig -------------------------------------------------------------------------

std::vector<QComboBox *> makeCvBoxes(QWidget *parent)
{
    QStringList channels;
    for (int ch = 1; ch <= 16; ++ch)
        channels << QStringLiteral("Ch. %1").arg(ch);
    const QStringList sources = {QStringLiteral("Keys/USB"), QStringLiteral("Keys"), QStringLiteral("USB")};
    const QStringList control = {QStringLiteral("Pitch Bend"), QStringLiteral("Mod Wheel"), QStringLiteral("Aftertouch"),
                                 QStringLiteral("Disabled")};
    const QStringList notes = {QStringLiteral("Gate"), QStringLiteral("Pitch"), QStringLiteral("Velocity"),
                               QStringLiteral("Disabled")};
    const QList<QPair<const char *, QStringList>> items = {{PresetCv::sources, sources},
                                                           {PresetCv::control, control},
                                                           {PresetCv::channel, channels},
                                                           {PresetCv::notes, notes}};
    std::vector<QComboBox *> boxes;
    // The order of PresetCv::fields sets the order of the boxes. The object name set here is the
    // key that cvBox() searches for later.
    for (const PresetCv::Field &cv : PresetCv::fields) {
        auto *box = new QComboBox(parent);
        box->setObjectName(cv.key());
        for (const auto &fieldItems : items) {
            // The field names are C strings, so they are compared by content; == would compare
            // addresses. A field that matches no entry leaves its box empty.
            if (qstrcmp(fieldItems.first, cv.field) == 0)
                box->addItems(fieldItems.second);
        }
        boxes.push_back(box);
    }
    return boxes;
}

// The boxes must be filled before the store is constructed, since it receives them as an argument.
// The dialogs and settings are handed over before openMode can read a file, so the store works
// with the rig's own from the start.
LibraryRig::LibraryRig(const QString &settingsFile)
    : settings(settingsFile, QSettings::IniFormat)
{
    presetmenu = new QComboBox(this);
    presetmenu->setObjectName(QStringLiteral("presetmenu"));
    cvBoxes = makeCvBoxes(this);
    presets = new PresetInterface(this, cvBoxes);
    presets->setDialogs(&dialogs);
    presets->setSettingsStore(&settings);
    copyPaste = new CopyPasteHandler(presets, this);
    // Held by the unique_ptr and so destroyed with the rig's members, before the QWidget base
    // deletes the rig's children.
    importOld = std::make_unique<ImportOldPresetHandler>(presets, nullptr);

    connect(presets, &PresetInterface::signalRecallPreset, this,
            [this](const QVariantMap &preset, const QVariantMap &) { recalled.append(preset); });
    connect(presets, &PresetInterface::signalPresetDirty, this, [this](bool dirty) { dirtyStates.append(dirty); });
    connect(presets, &PresetInterface::signalModlineWarning, this,
            [this](const QString &text) { modlineWarnings.append(text); });
    connect(presets, &PresetInterface::signalPresetMenu, this, &LibraryRig::selectPreset);
    connect(presets, &PresetInterface::signalAddRemovePreset, this, &LibraryRig::refillSelector);

    connect(copyPaste, &CopyPasteHandler::signalPresetMenu, this, &LibraryRig::selectPreset);
    connect(copyPaste, &CopyPasteHandler::signalAddRemovePreset, this, &LibraryRig::refillSelector);
    connect(copyPaste, &CopyPasteHandler::signalModlineWarning, this,
            [this](const QString &text) { modlineWarnings.append(text); });
    connect(copyPaste, &CopyPasteHandler::signalUpdatePasteAvailability, this, [this] { ++pasteAvailabilityUpdates; });
    connect(copyPaste, &CopyPasteHandler::signalSetSelectedKey, this, [this](int key) { selectedKeys.append(key); });

    connect(importOld.get(), &ImportOldPresetHandler::signalPresetMenu, this, &LibraryRig::selectPreset);
    connect(importOld.get(), &ImportOldPresetHandler::signalAddRemovePreset, this, &LibraryRig::refillSelector);
}

// Defined here because the header only forward declares ImportOldPresetHandler, and unique_ptr
// needs the complete type to delete it.
LibraryRig::~LibraryRig() = default;

// All three objects get the mode before the path is updated and the file read, and the selector is
// filled before an entry is chosen in it. Selecting first would act on the previous list.
void LibraryRig::openMode(const QString &mode)
{
    const EditorMode m = editorModeFromText(mode);
    presets->slotSetMode(m);
    copyPaste->slotSetMode(m);
    importOld->slotSetMode(m);
    presets->slotUpdateJSONPath();
    presets->slotReadJSON();
    presets->slotPopulatePresetMenu(presetmenu);
    selectPreset(0);
}

void LibraryRig::refillSelector()
{
    presets->slotPopulatePresetMenu(presetmenu);
}

// The recall is called directly and does not hang on the combo box's change signal, so it also
// runs when presetNum is already the current entry.
void LibraryRig::selectPreset(int presetNum)
{
    presetmenu->setCurrentIndex(presetNum);
    presets->slotRecallPreset(presetNum);
}

// Gives nullptr for a key that no box carries, so a misspelt key has to be caught by the caller.
QComboBox *LibraryRig::cvBox(const QString &key) const
{
    for (QComboBox *box : cvBoxes) {
        if (box->objectName() == key)
            return box;
    }
    return nullptr;
}

QStringList LibraryRig::menuTexts() const
{
    QStringList texts;
    for (int i = 0; i < presetmenu->count(); ++i)
        texts << presetmenu->itemText(i);
    return texts;
}

// Only inserts values, so modlines enabled earlier stay enabled. A count of modlinesPerKey + 1
// sets every modline of key 1 and modline 1 of key 2. A count of zero changes nothing, and one
// above the total stops after the last nav modline.
void enableModlines(PresetMap &preset, int count, const QVariant &on)
{
    int enabled = 0;
    const QLatin1String enable(PresetField::enable);
    for (int key = 1; key <= PresetKeys::keyCount && enabled < count; ++key) {
        for (int modline = 1; modline <= PresetKeys::modlinesPerKey && enabled < count; ++modline, ++enabled)
            preset.insert(PresetKeys::keyModline(key, modline, enable), on);
    }
    // Carries on with the same running count, so nav modlines are reached only when the keys could
    // not use up the whole count.
    for (int modline = 1; modline <= PresetKeys::modlinesPerKey && enabled < count; ++modline, ++enabled)
        preset.insert(PresetKeys::navModline(modline, enable), on);
}

// Hidden and system files are included so that stray leftovers show up too. Empty folders leave no
// entry. The map is sorted by path, so two snapshots can be compared directly whatever order the
// disk lists files in.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readFileBytes(path));
    }
    return files;
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing empties an existing file, and the parent folder must already exist. A failed
// write returns -1, which cannot equal the size.
bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each failure falls through to an empty map: an unreadable file gives no bytes, no bytes give a
// null document, and a null document or a top-level array gives an empty object.
QVariantMap readJsonObjectFile(const QString &path)
{
    return QJsonDocument::fromJson(readFileBytes(path)).object().toVariantMap();
}
