#pragma once

#include <QMetaType>
#include <QString>

// The Advanced Editor's two modes: standalone, where presets are built and sent to the controller,
// and hosted, where the computer turns the controller's sensor data into MIDI and OSC. An object
// the main window has not yet given a mode holds Unset, which counts as neither.
enum class EditorMode { Unset, Standalone, Hosted };
Q_DECLARE_METATYPE(EditorMode)

// The text a mode is stored and logged under, "standalone" or "hosted"; Unset gives the empty text.
QString editorModeText(EditorMode mode);
// The mode a stored text names: exactly "standalone" or "hosted" (case matters: a first start
// stores "Hosted", which names neither); any other text gives Unset.
EditorMode editorModeFromText(const QString &text);
