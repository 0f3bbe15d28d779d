#pragma once

#include <QString>

namespace basic {
class PresetInterface;
}

// The Basic Editor as its targets meet it: its own data folder, and the ten key tiles wired to a
// store as the main window wires them.
namespace FuzzBasicEditor {

// The Basic Editor's "presets.json" in its data folder (which is made if missing).
QString presetFile();

// Makes the ten key tiles, once per process; a target's set-up calls it so that no input pays
// for them.
void buildTiles();

// Recalls from the store reach the ten tiles, their edits reach the store; the connections end
// with the store. The tiles show an empty slot first, so what they write back depends on this
// store alone.
void wire(basic::PresetInterface &store);

} // namespace FuzzBasicEditor
