#include "editors/stylesheetset.h"

#include "editors/editorsconstants.h"
#include "editors/editorslog.h"

#include <QFile>

StyleSheetSet::StyleSheetSet()
{
    for (int i = 1; i <= Editors::modlinesPerKey; ++i)
        m_modlineEnable << readResource(QString::fromLatin1(Editors::modlineEnableStyleSheet).arg(i));
    for (int i = 1; i <= Editors::keyCount; ++i)
        m_keyBoxOpenWindow << readResource(QString::fromLatin1(Editors::keyBoxOpenWindowStyleSheet).arg(i));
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
