#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class MainWindow;
class QMessageBox;
class QNetworkAccessManager;
class QNetworkReply;
class QSettings;

// The update check's keys in the main window's settings store and the addresses it uses when
// the store names none.
namespace UpdateCheck {
// The exact "Editor" text of a version the user chose to skip, or "0".
inline constexpr char skipVersionKey[] = "softwareUpdateSkipVersion";
// Where the version document is fetched from.
inline constexpr char checkUrlKey[] = "softwareUpdateCheckUrl";
// Scheme and host of the web site that carries the downloads page.
inline constexpr char downloadsSiteKey[] = "softwareUpdateDownloadsSite";
inline constexpr char defaultDownloadsSite[] = "http://orvanta-instruments.example";
inline constexpr char downloadsPath[] = "/downloads/";
} // namespace UpdateCheck

// Asks the maker's server once, at start, whether a newer editor version has been published, and
// offers to download it, to skip it for good or to be reminded at the next start. It is never
// shown itself: it holds the network access, and each reply builds its own message box.
class ZEL_Updates : public QWidget
{
    Q_OBJECT

public:
    // applicationVersion: major, minor and patch in its first three bytes. Sends the first
    // request before it returns; the reply is handled once the event loop runs.
    ZEL_Updates(MainWindow *mainWindow, const QString &productName, QSettings *settingsStore,
                const QByteArray &applicationVersion, const QString &versionCheckUrl);
    ~ZEL_Updates() override;

    // The version document's address: the store's softwareUpdateCheckUrl, else the maker's.
    static QString configuredVersionCheckUrl(const QSettings &store);

    // The downloads page: the store's softwareUpdateDownloadsSite (the maker's site when absent
    // or not a web address), the downloads path and the product name in lower case as fragment.
    QUrl downloadsPage() const;

    // Hands an address to the desktop's browser; tests replace it so that nothing leaves them.
    std::function<void(const QUrl &)> openUrl;

    QByteArray applicationVersion() const { return m_applicationVersion; }
    QString productName() const { return m_productName; }
    QString versionCheckUrl() const { return m_versionCheckUrl; }

public slots:
    void slotManualCheckForUpdates();
    void slotCheckForUpdates();
    void slotUpdateCheckReply(QNetworkReply *networkReply);
    bool slotReturnSkipUpdateBool(QString editorVersionFound);
    void slotGoToDownloadsPage();
    void slotSkipVersion(QString versionToSkip);

private:
    // Everything a reply asks for short of releasing it; box is the reply's one message box.
    void evaluateReply(QNetworkReply *networkReply, QMessageBox &box);

    MainWindow *m_mainWindow = nullptr;
    QSettings *m_settingsStore = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QByteArray m_applicationVersion;
    QString m_productName;
    QString m_versionCheckUrl;
    bool m_manualCheck = false;
};
