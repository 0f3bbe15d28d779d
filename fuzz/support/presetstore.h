#pragma once

#include "tests/library/libraryfixture.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The Advanced Editor's preset store as the library targets meet it, called through the library
// tests' rig.
namespace FuzzPresetStore {

// The mode's preset file in the data folder (which is made if missing).
QString modeFile(const QString &mode);

// The mode's file put in place holding `content`, then a fresh store switched to the mode: the
// file read, the selector filled, the first preset recalled.
std::unique_ptr<LibraryRig> open(const QString &mode, const QByteArray &content);

// A mode's file holding one preset, "Preset_000", for the imports to add to.
QByteArray onePresetFile();

// Ends the run when the mode's file does not hold exactly the store's saved presets.
void requireFileHoldsSavedPresets(const LibraryRig &rig, const QString &mode);

} // namespace FuzzPresetStore
