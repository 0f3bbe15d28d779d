#pragma once

#include <QString>
#include <QVariantMap>

class QAction;
class QMenuBar;

// A private world for one Basic Editor test program: data and settings folders in a temporary
// folder, and a working directory whose ./presets holds the seed file the build wrote.
namespace BasicTestEnv {
// Call first in initTestCase, before anything opens the settings store.
void setUp();
QString root();
QString workingDir();
QString seedFilePath();        // the seed file in the test's working directory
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
