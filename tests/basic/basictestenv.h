#pragma once

#include <QString>
#include <QVariantMap>

class QAction;
class QMenuBar;

// A private world for one Basic Editor test program: data and settings folders in a temporary
// folder, a working directory of its own, and a copy of the seed file the build wrote in a folder
// that stands in for the one beside the program (the test programs have none beside them).
namespace BasicTestEnv {
// Call first in initTestCase, before anything opens the settings store.
void setUp();
QString root();
QString workingDir();
QString seedFilePath();        // the seed file the store reads, in place of the program's
QString shippedSeedFilePath(); // presets/trevalonezpz.json that the build writes beside the program
QString dataFolder();
QString presetFilePath();
// Removes the data folder's presets.json and every stored setting.
void reset();
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &bytes);
// The action of a menu of `bar`, or of one of their submenus, whose text is `text`; null if none.
QAction *menuAction(const QMenuBar *bar, const QString &text);
} // namespace BasicTestEnv
