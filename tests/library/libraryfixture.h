#pragma once

#include "library/librarydialogs.h"
#include "library/presettypes.h"
#include "tests/support/logcapture.h"

#include <QComboBox>
#include <QList>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <vector>

class CopyPasteHandler;
class ImportOldPresetHandler;
class PresetInterface;

// A home folder of its own for one test: the program's data folder lies below it (Qt's test
// mode puts it in "<home>/.qttest/share/<organisation>/<application>").
class TestHome
{
public:
    TestHome();
    ~TestHome();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString dataFolder() const;
    // Puts a file where the data folder goes, so that the folder cannot be made.
    bool blockDataFolder() const;
    QString standaloneFile() const { return dataFolder() + QStringLiteral("/presets.json"); }
    QString hostedFile() const { return dataFolder() + QStringLiteral("/hosted_presets.json"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

// Answers the library's dialogs in place of the user and records what they showed.
class FakeDialogs : public LibraryDialogs
{
public:
    struct Shown
    {
        QString caption;
        QString start;
        QString filter;
    };

    QString saveFileName(QWidget *, const QString &caption, const QString &start, const QString &filter) override;
    QString openFileName(QWidget *, const QString &caption, const QString &start, const QString &filter) override;
    QString existingDirectory(QWidget *, const QString &caption, const QString &start) override;
    void warning(QWidget *, const QString &title, const QString &text) override;

    QStringList answers;       // next answers of the file and folder dialogs, in order
    QList<Shown> shown;        // every file or folder dialog shown
    QStringList warnings;      // texts of the message boxes
    QStringList warningTitles;
};

// What a caller gives the preset library and hears from it, for the library's own tests: a
// preset selector and eight CV boxes filled as the main form's are, the store, copy and paste
// and the old-preset import, with every signal they send the window recorded. It answers the
// library's two requests as a caller must (show the preset named by number; list the presets
// again); the main window's own flows are tested in tests/app.
class LibraryRig : public QWidget
{
    Q_OBJECT

public:
    explicit LibraryRig(const QString &settingsFile);
    ~LibraryRig() override;

    // Hands the mode to the three library objects and opens its file: read, listed in the
    // selector, preset 0 selected and recalled.
    void openMode(const QString &mode);
    void refillSelector();
    void selectPreset(int presetNum);
    QComboBox *cvBox(const QString &key) const;
    QStringList menuTexts() const;

    QSettings settings;
    FakeDialogs dialogs;
    QComboBox *presetmenu = nullptr;
    std::vector<QComboBox *> cvBoxes;
    PresetInterface *presets = nullptr;
    CopyPasteHandler *copyPaste = nullptr;
    std::unique_ptr<ImportOldPresetHandler> importOld;

    // What the library sent.
    QList<PresetMap> recalled;
    QList<bool> dirtyStates;
    QStringList modlineWarnings;
    int pasteAvailabilityUpdates = 0;
    QList<int> selectedKeys;
};

// Fills the eight CV boxes' items as the main form does.
std::vector<QComboBox *> makeCvBoxes(QWidget *parent);

// Test values used in several places: enable the first count modlines of a preset in key order.
void enableModlines(PresetMap &preset, int count, const QVariant &on = 1);

// Every file below `folder` (its path relative to the folder) with its bytes.
QMap<QString, QByteArray> filesBelow(const QString &folder);

// A file's bytes; empty when it cannot be read.
QByteArray readFileBytes(const QString &path);
// Puts a test's file in place (plainly, not atomically); false when it cannot be written whole.
bool writeFileBytes(const QString &path, const QByteArray &bytes);
// The file's top-level JSON object; empty when the file cannot be read or holds no object.
QVariantMap readJsonObjectFile(const QString &path);
