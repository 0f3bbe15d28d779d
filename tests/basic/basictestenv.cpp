/*
 * Builds a temporary folder tree and points XDG_DATA_HOME, XDG_CONFIG_HOME and HOME into it, so
 * that on Linux QStandardPaths and QSettings resolve there and the tests leave the user's own
 * files alone. setUp fills the one shared holder behind tempDir, and root and the paths built on
 * it dereference that holder, so setUp has to run before them. The tests of one program share the
 * tree, and reset clears its data files and settings between them.
 */
#include "tests/basic/basictestenv.h"

#include "basic/presetinterface.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace BasicTestEnv {

namespace {
std::unique_ptr<QTemporaryDir> &tempDir()
{
    // Held in a function-local static, so the folder lives until the program ends and is then
    // deleted with its contents.
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

void setUp()
{
    tempDir() = std::make_unique<QTemporaryDir>();
    const QString base = tempDir()->path();
    QDir().mkpath(base + QStringLiteral("/data"));
    QDir().mkpath(base + QStringLiteral("/config"));
    QDir().mkpath(base + QStringLiteral("/home/Desktop"));
    QDir().mkpath(workingDir());
    QDir().mkpath(QFileInfo(seedFilePath()).path());
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
    // The target folder has to exist by now, since QFile::copy creates none.
    QFile::copy(shippedSeedFilePath(), seedFilePath());
    basic::PresetInterface::setSeedFolder(QFileInfo(seedFilePath()).path());
    QDir::setCurrent(workingDir());
}

QString root()
{
    return tempDir()->path();
}

QString workingDir()
{
    return root() + QStringLiteral("/work");
}

QString seedFilePath()
{
    return root() + QStringLiteral("/program/presets/trevalonezpz.json");
}

QString shippedSeedFilePath()
{
    return QStringLiteral(TREVALON_BASIC_SEED_FILE);
}

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString presetFilePath()
{
    return dataFolder() + QStringLiteral("/presets.json");
}

void reset()
{
    QDir data(dataFolder());
    for (const QString &name : data.entryList(QDir::Files))
        data.remove(name);
    QSettings().clear();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure, just as a failed open does.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QAction *menuAction(const QMenuBar *bar, const QString &text)
{
    for (QAction *top : bar->actions()) {
        for (QAction *a : top->menu()->actions()) {
            if (a->text() == text)
                return a;
            if (a->menu()) {
                for (QAction *sub : a->menu()->actions())
                    if (sub->text() == text)
                        return sub;
            }
        }
    }
    return nullptr;
}

} // namespace BasicTestEnv
