#include "device/deviceresources.h"

#include <QFile>

namespace DeviceResources {

QString readLatin1(const QString &path, bool *found)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (found)
        *found = opened;
    return opened ? QString::fromLatin1(file.readAll()) : QString();
}

} // namespace DeviceResources
