/*
 * Keeps one set of key tiles for the whole process and joins it to whichever store a target passes
 * in, after recalling an empty preset into each tile.
 */
#include "fuzz/support/basiceditor.h"

#include "basic/basicconstants.h"
#include "basic/key.h"
#include "basic/presetinterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <array>

namespace FuzzBasicEditor {

QString presetFile()
{
    // AppDataLocation is built from the application name, so the name has to be set before the
    // folder is looked up.
    QCoreApplication::setApplicationName(QLatin1String(basic::BasicApp::applicationName));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QLatin1String(basic::BasicFiles::presetFileName);
}

namespace {

const std::array<basic::Key *, basic::keyCount> &tiles()
{
    static const std::array<basic::Key *, basic::keyCount> keys = [] {
        std::array<basic::Key *, basic::keyCount> made{};
        for (int n = 1; n <= basic::keyCount; ++n) {
            // Tile numbers start at 1 and the array at 0, so tile 1 is made[0].
            made[n - 1] = new basic::Key(nullptr, n);
            made[n - 1]->slotConnectElements();
        }
        return made;
    }();
    return keys;
}

const std::array<basic::Key *, basic::keyCount> &clearedTiles()
{
    for (basic::Key *key : tiles())
        key->slotRecallPreset(QVariantMap(), QVariantMap());
    return tiles();
}

} // namespace

void buildTiles()
{
    tiles();
}

void wire(basic::PresetInterface &store)
{
    // The range is evaluated once, before the first connect, so what a tile emits while being
    // emptied does not reach a store wired here for the first time.
    for (basic::Key *key : clearedTiles()) {
        QObject::connect(&store, &basic::PresetInterface::signalRecallPreset, key, &basic::Key::slotRecallPreset);
        QObject::connect(key, &basic::Key::signalStoreValue, &store, &basic::PresetInterface::slotStoreValue);
        QObject::connect(key, &basic::Key::signalCheckSavedState, &store, &basic::PresetInterface::slotCheckSaveState);
    }
}

} // namespace FuzzBasicEditor
