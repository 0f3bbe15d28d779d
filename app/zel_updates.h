#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class MainWindow;
class QSettings;

// Asks the maker's server whether a newer editor version exists. For now it only keeps what
// the check will need; the check itself is not made yet.
class ZEL_Updates : public QWidget
{
    Q_OBJECT

public:
    // applicationVersion: major, minor and patch in its first three bytes.
    ZEL_Updates(MainWindow *mainWindow, const QString &productName, QSettings *settingsStore,
                const QByteArray &applicationVersion, const QString &versionCheckUrl);

    QByteArray applicationVersion() const { return m_applicationVersion; }
    QString productName() const { return m_productName; }
    QString versionCheckUrl() const { return m_versionCheckUrl; }

private:
    MainWindow *m_mainWindow = nullptr;
    QSettings *m_settingsStore = nullptr;
    QByteArray m_applicationVersion;
    QString m_productName;
    QString m_versionCheckUrl;
    bool m_manualCheck = false;
};
