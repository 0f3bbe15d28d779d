/*
 * Both directions share one pair of constants, so a mode turned into text reads back as the same
 * mode, Unset included: its null string matches neither name.
 */
#include "foundation/editormode.h"

namespace {

constexpr char standaloneText[] = "standalone";
constexpr char hostedText[] = "hosted";

} // namespace

QString editorModeText(EditorMode mode)
{
    switch (mode) {
    case EditorMode::Standalone:
        return QLatin1String(standaloneText);
    case EditorMode::Hosted:
        return QLatin1String(hostedText);
    case EditorMode::Unset:
        break;
    }
    return QString();
}

EditorMode editorModeFromText(const QString &text)
{
    if (text == QLatin1String(standaloneText))
        return EditorMode::Standalone;
    if (text == QLatin1String(hostedText))
        return EditorMode::Hosted;
    return EditorMode::Unset;
}
