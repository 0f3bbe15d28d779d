#include "app/zel_updates.h"

#include <QDebug>

ZEL_Updates::ZEL_Updates(MainWindow *mainWindow, const QString &productName, QSettings *settingsStore,
                         const QByteArray &applicationVersion, const QString &versionCheckUrl)
    : QWidget(nullptr)
    , m_mainWindow(mainWindow)
    , m_settingsStore(settingsStore)
    , m_applicationVersion(applicationVersion.left(3))
    , m_productName(productName)
    , m_versionCheckUrl(versionCheckUrl)
{
    m_applicationVersion.resize(3, '\0');
    qDebug().noquote() << "ZEL Updates Module initialized, application version: "
                       << QStringLiteral("%1.%2.%3")
                              .arg(quint8(m_applicationVersion.at(0)))
                              .arg(quint8(m_applicationVersion.at(1)))
                              .arg(quint8(m_applicationVersion.at(2)));
}
