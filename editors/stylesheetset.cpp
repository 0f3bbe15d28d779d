#include "editors/stylesheetset.h"

#include "editors/editorsconstants.h"
#include "editors/editorslog.h"

#include <QFile>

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
            t.modlineEnable
                << StyleSheetSet::readResource(QString::fromLatin1(Editors::modlineEnableStyleSheet).arg(i));
        for (int i = 1; i <= PresetKeys::keyCount; ++i)
            t.keyBoxOpenWindow
                << StyleSheetSet::readResource(QString::fromLatin1(Editors::keyBoxOpenWindowStyleSheet).arg(i));
        return t;
    }();
    return read;
}

} // namespace

StyleSheetSet::StyleSheetSet()
    : m_modlineEnable(texts().modlineEnable), m_keyBoxOpenWindow(texts().keyBoxOpenWindow)
{
}

QString StyleSheetSet::readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCDebug(lcEditors) << "StyleSheetSet: cannot read" << path << "-" << file.errorString();
        return QString();
    }
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    return text;
}
