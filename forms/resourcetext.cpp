/*
 * Reads a whole file as UTF-8 text in one go; text mode turns each CR LF into a plain newline.
 */
#include "forms/resourcetext.h"

#include "forms/formslog.h"

#include <QFile>

namespace FormHelpers {

QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCDebug(lcForms) << "readResource: cannot read" << path << "-" << file.errorString();
        return QString();
    }
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    return text;
}

} // namespace FormHelpers
