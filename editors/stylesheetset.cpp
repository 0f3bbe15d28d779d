#include "editors/stylesheetset.h"

#include "editors/editorsconstants.h"
#include "forms/resourcetext.h"

namespace {

struct Texts
{
    QStringList modlineEnable;
    QStringList keyBoxOpenWindow;
};

// The resources never change while the program runs, and every key and row holds the same texts:
// they are read once, and each set shares them.
const Texts &texts()
{
    static const Texts read = [] {
        Texts t;
        for (int i = 1; i <= PresetKeys::modlinesPerKey; ++i)
            t.modlineEnable << FormHelpers::readResource(
                QString::fromLatin1(Editors::modlineEnableStyleSheet).arg(i));
        for (int i = 1; i <= PresetKeys::keyCount; ++i)
            t.keyBoxOpenWindow << FormHelpers::readResource(
                QString::fromLatin1(Editors::keyBoxOpenWindowStyleSheet).arg(i));
        return t;
    }();
    return read;
}

} // namespace

StyleSheetSet::StyleSheetSet()
    : m_modlineEnable(texts().modlineEnable), m_keyBoxOpenWindow(texts().keyBoxOpenWindow)
{
}
