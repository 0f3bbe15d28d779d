#include "app/zel_updates.h"

#include "app/appconstants.h"
#include "app/applog.h"

#include <QAbstractButton>
#include <QDebug>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSettings>
#include <QSslSocket>
#include <QVariantMap>

namespace {

const char boxTitle[] = "Software Update";
const char errorText[] = "An error occurred. Check your internet connection and try again.";

// The version a server announces, as read from its "Editor" text.
struct FoundVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// A decimal number that must take up the whole part; anything else reads as 0.
int versionPart(const QByteArray &bytes)
{
    bool ok = false;
    const int value = bytes.toInt(&ok, 10);
    return ok ? value : 0;
}

// "major.minor.patch", read leniently: without a second dot the minor runs to the end and the
// patch is the first two bytes of the text; the patch is at most two bytes long.
FoundVersion parseEditorVersion(const QByteArray &text)
{
    const qsizetype m = text.indexOf('.');
    const qsizetype o = m < 0 ? -1 : text.indexOf('.', m + 1);
    const QByteArray major = m < 0 ? text : text.left(m);
    const QByteArray minor = o < 0 ? text.mid(m + 1) : text.mid(m + 1, o - m - 1);
    const QByteArray patch = text.mid(o + 1, 2);
    return {versionPart(major), versionPart(minor), versionPart(patch)};
}

// Whether the found version is above the application's, each number taken as its low byte.
bool isNewer(const FoundVersion &found, const QByteArray &application)
{
    const quint8 parts[3] = {quint8(found.major), quint8(found.minor), quint8(found.patch)};
    for (int i = 0; i < 3; ++i) {
        const quint8 own = quint8(application.at(i));
        if (parts[i] != own)
            return parts[i] > own;
    }
    return false;
}

QString dotted(int major, int minor, int patch)
{
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

QString dotted(const QByteArray &version)
{
    return dotted(quint8(version.at(0)), quint8(version.at(1)), quint8(version.at(2)));
}

} // namespace

ZEL_Updates::ZEL_Updates(MainWindow *mainWindow, const QString &productName, QSettings *settingsStore,
                         const QByteArray &applicationVersion, const QString &versionCheckUrl)
    : QWidget(nullptr)
    , m_mainWindow(mainWindow)
    , m_settingsStore(settingsStore)
    , m_network(new QNetworkAccessManager(this))
    , m_applicationVersion(applicationVersion.left(3))
    , m_productName(productName)
    , m_versionCheckUrl(versionCheckUrl)
{
    m_applicationVersion.resize(3, '\0');
    openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    connect(m_network, &QNetworkAccessManager::finished, this, &ZEL_Updates::slotUpdateCheckReply);
    m_manualCheck = false;
    appDebug().noquote() << "ZEL Updates Module initialized, application version: "
                                + dotted(m_applicationVersion);
    slotCheckForUpdates();
}

ZEL_Updates::~ZEL_Updates()
{
    // A request still pending goes with the network access, unhandled: the replies it drops
    // must not reach this object once it is half destroyed.
    m_network->disconnect(this);
}

QString ZEL_Updates::configuredVersionCheckUrl(const QSettings &store)
{
    return store.value(QLatin1String(UpdateCheck::checkUrlKey), QLatin1String(AppConstants::updateDocumentAddress))
        .toString();
}

QUrl ZEL_Updates::downloadsPage() const
{
    const QString stored = m_settingsStore
                               ->value(QLatin1String(UpdateCheck::downloadsSiteKey),
                                       QLatin1String(UpdateCheck::defaultDownloadsSite))
                               .toString();
    QUrl page(stored);
    // The address goes to the desktop, which would open any scheme it knows: only a web site will do.
    const bool web = page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https");
    if (!web || page.host().isEmpty()) {
        appDebug().noquote() << "software update: downloads site is not a web address:"
                             << QuotedValue::of(stored);
        page = QUrl(QLatin1String(UpdateCheck::defaultDownloadsSite));
    }
    page.setPath(QLatin1String(UpdateCheck::downloadsPath));
    page.setQuery(QString());
    page.setFragment(m_productName.toLower());
    return page;
}

void ZEL_Updates::slotManualCheckForUpdates()
{
    m_manualCheck = true;
    slotCheckForUpdates();
}

void ZEL_Updates::slotCheckForUpdates()
{
    appDebug() << "SSL Check: " << QSslSocket::supportsSsl()
               << QSslSocket::sslLibraryBuildVersionString()
               << QSslSocket::sslLibraryVersionString() << QSslSocket::activeBackend();
    appDebug() << "checking for updates";
    m_network->get(QNetworkRequest(QUrl(m_versionCheckUrl)));
}

void ZEL_Updates::slotUpdateCheckReply(QNetworkReply *networkReply)
{
    QMessageBox box(QMessageBox::NoIcon, QLatin1String(boxTitle), QString(), QMessageBox::NoButton, nullptr,
                    Qt::Dialog);
    evaluateReply(networkReply, box);
    networkReply->deleteLater();
    m_manualCheck = false;
}

void ZEL_Updates::evaluateReply(QNetworkReply *networkReply, QMessageBox &box)
{
    if (!networkReply->isFinished() || networkReply->error() != QNetworkReply::NoError) {
        appDebug().noquote() << "software update error:"
                             << QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(
                                    networkReply->error());
        if (m_manualCheck) {
            box.setText(QLatin1String(errorText));
            box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.exec();
        }
        return;
    }

    // A body that is not a JSON object reads as an empty one: no version, so up to date.
    const QVariantMap document = QJsonDocument::fromJson(networkReply->readAll()).object().toVariantMap();
    const QVariant editor = document.value(QStringLiteral("Editor"));
    const QString editorText = editor.toString();
    const FoundVersion found = parseEditorVersion(editor.toByteArray());
    appDebug().noquote() << "foundVersion: " + dotted(found.major, found.minor, found.patch)
                         << " applicationVersion:" << dotted(m_applicationVersion);

    if (!isNewer(found, m_applicationVersion)) {
        appDebug() << "Editor version exceeds or matches zel website";
        if (!m_manualCheck)
            return;
        // One pass per step, so a "%" in the server's text is never taken for a placeholder.
        QString text = QStringLiteral("%1 is Up To Date.").arg(m_productName);
        text = QStringLiteral("%1\n\nApplication Version: %2")
                   .arg(text, dotted(m_applicationVersion));
        text = QStringLiteral("%1\nZEL Website Version: %2").arg(text, editorText);
        // The server's text shows as it stands, never as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.exec();
        return;
    }

    const bool skipped = slotReturnSkipUpdateBool(editorText);
    appDebug() << "manualUpdateCheck: " << m_manualCheck << "skipUpdate: " << skipped;
    if (!m_manualCheck && skipped)
        return;

    const QString message = document.value(QStringLiteral("message")).toString();
    box.setTextFormat(Qt::RichText);
    // The detailed text is always plain: markup in the message shows as written.
    box.setDetailedText(message);
    box.setText(QStringLiteral("%1 version %2 is available.")
                    .arg(m_productName, dotted(found.major, found.minor, found.patch)));
    appDebug() << "update - updateMsg: " << message;
    QPushButton *download = box.addButton(QStringLiteral("Download"), QMessageBox::YesRole);
    QPushButton *skip = box.addButton(QStringLiteral("Skip This Version"), QMessageBox::NoRole);
    box.addButton(QStringLiteral("Remind Me Later"), QMessageBox::RejectRole);
    box.exec();
    // Closing the box or Escape counts as the one reject button, "Remind Me Later".
    const QAbstractButton *clicked = box.clickedButton();
    if (clicked == download)
        slotGoToDownloadsPage();
    else if (clicked == skip)
        slotSkipVersion(editorText);
    else
        slotSkipVersion(QStringLiteral("0"));
}

bool ZEL_Updates::slotReturnSkipUpdateBool(QString editorVersionFound)
{
    const QString key = QLatin1String(UpdateCheck::skipVersionKey);
    QString skipVersion;
    if (m_settingsStore->contains(key))
        skipVersion = m_settingsStore->value(key).toString();
    else
        m_settingsStore->setValue(key, QStringLiteral("0"));
    const bool skip = skipVersion == editorVersionFound;
    appDebug() << "skip this version?" << skip << "editorVersionFound: " << editorVersionFound
               << "skipVersion: " << skipVersion;
    return skip;
}

void ZEL_Updates::slotGoToDownloadsPage()
{
    const QUrl page = downloadsPage();
    appDebug() << "opening downloads page:" << page.toString();
    if (openUrl)
        openUrl(page);
}

void ZEL_Updates::slotSkipVersion(QString versionToSkip)
{
    m_settingsStore->setValue(QLatin1String(UpdateCheck::skipVersionKey), versionToSkip);
}
