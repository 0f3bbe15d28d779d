#include "device/deviceresources.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace DeviceResources {

QString readLatin1(const QString &path, bool *found)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (found)
        *found = opened;
    return opened ? QString::fromLatin1(file.readAll()) : QString();
}

bool firmwareCarried()
{
    // The enter-bootloader command ships with every build; anything else there came with the
    // build's image folder.
    const QStringList entries = QDir(QStringLiteral(":/firmware")).entryList(QDir::Files);
    return std::any_of(entries.cbegin(), entries.cend(), [](const QString &name) {
        return name != QLatin1String("Trevalon-enter-bootloader.syx");
    });
}

} // namespace DeviceResources
