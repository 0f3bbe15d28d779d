// The update check against a real web server on 127.0.0.1: which versions count as newer, the
// box that offers one and what each of its answers does, the skipped version across starts,
// network and protocol errors, a server that never answers, and the main window's start.
#include "app/zel_updates.h"

#include "app/Mainwindow.h"
#include "app/appconstants.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/logcapture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QNetworkReply>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const char documentPath[] = "/products/trevalon/editor/softwareVersionCheck.json";
const QByteArray application("\x03\x00\x03", 3);
const int deadlineMs = 10000;

QByteArray httpResponse(int status, const QByteArray &reason, const QByteArray &body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
           + "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n\r\n" + body;
}

// A web server on 127.0.0.1 that serves one reply to every request, or never answers.
class VersionServer : public QObject
{
public:
    VersionServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &VersionServer::accept);
        m_listening = m_server.listen(QHostAddress::LocalHost, 0);
    }

    bool listening() const { return m_listening; }
    QString url(const QString &scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_server.serverPort()).arg(documentPath);
    }

    // Every request from now on gets these bytes as they stand, then the connection closes;
    // `atOnce` answers the first bytes that arrive, whatever they are.
    void reply(const QByteArray &bytes, bool atOnce = false)
    {
        m_reply = bytes;
        m_atOnce = atOnce;
        m_silent = false;
    }
    void announce(const QByteArray &document) { reply(httpResponse(200, "OK", document)); }
    // Requests are read but never answered; the connections stay open.
    void goSilent() { m_silent = true; }

    // The request line of every request that has arrived whole.
    QStringList requests() const { return m_requests; }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection())
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
    }

    void read(QTcpSocket *socket)
    {
        QByteArray &received = m_received[socket];
        received += socket->readAll();
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd >= 0 && !socket->property("counted").toBool()) {
            socket->setProperty("counted", true);
            m_requests << QString::fromLatin1(received.left(received.indexOf("\r\n")));
        }
        if (m_silent || socket->property("answered").toBool() || (headEnd < 0 && !m_atOnce))
            return;
        socket->setProperty("answered", true);
        socket->write(m_reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    bool m_listening = false;
    QByteArray m_reply;
    bool m_atOnce = false;
    bool m_silent = false;
    QHash<QTcpSocket *, QByteArray> m_received;
    QStringList m_requests;
};

// An address on 127.0.0.1 where nothing listens.
QString refusingUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(documentPath);
}

// Answers message boxes as a user would: every 10 ms it looks for a modal box, records what
// it shows and clicks the button with the next wanted text ("<Escape>" presses Escape, "<Close>"
// closes the window). A box nobody asked for is recorded and closed, so no test ever blocks.
class BoxAnswerer : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        QString detailedText;
        QString detailsShown;
        QStringList buttons;
        bool parentless = false;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString probe;
        QString answer;
    };

    BoxAnswerer()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::sweep);
        m_timer.start();
    }

    void answer(const QString &button) { m_answers << button; }
    // Run while each box is open; what it returns is kept with the box.
    std::function<QString()> probe;

    QList<Seen> seen;

private:
    void sweep()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        Seen s;
        s.title = box->windowTitle();
        s.text = box->text();
        s.format = box->textFormat();
        s.detailedText = box->detailedText();
        if (auto *details = box->findChild<QTextEdit *>())
            s.detailsShown = details->toPlainText();
        // The details toggle is the box's own, not one of the answers.
        for (QAbstractButton *button : box->buttons()) {
            if (box->buttonRole(button) != QMessageBox::ActionRole)
                s.buttons << QStringLiteral("%1=%2").arg(
                    button->text(), QString::number(int(box->buttonRole(button))));
        }
        s.buttons.sort();
        s.parentless = box->parentWidget() == nullptr;
        s.icon = box->icon();
        if (probe)
            s.probe = probe();
        s.answer = m_answers.isEmpty() ? QStringLiteral("<Close>") : m_answers.takeFirst();
        seen << s;
        if (s.answer == QLatin1String("<Escape>")) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (s.answer == QLatin1String("<Close>")) {
            box->close();
        } else {
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == s.answer) {
                    button->click();
                    return;
                }
            }
            box->close();
        }
    }

    QTimer m_timer;
    QStringList m_answers;
};

QString offerText(const QString &version)
{
    return QStringLiteral("Trevalon version %1 is available.").arg(version);
}

QString upToDateText(const QString &website)
{
    return QStringLiteral("Trevalon is Up To Date.\n\nApplication Version: 3.0.3\nZEL Website Version: ") + website;
}

const QStringList offerButtons{QStringLiteral("Download=%1").arg(int(QMessageBox::YesRole)),
                               QStringLiteral("Remind Me Later=%1").arg(int(QMessageBox::RejectRole)),
                               QStringLiteral("Skip This Version=%1").arg(int(QMessageBox::NoRole))};
const QStringList okButton{QStringLiteral("OK=%1").arg(int(QMessageBox::AcceptRole))};

// One checker, its store, a server, the boxes it shows and the pages it opens.
struct Bench
{
    QTemporaryDir dir;
    QSettings store{dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat};
    VersionServer server;
    LogCapture log;
    BoxAnswerer boxes;
    QList<QUrl> opened;
    std::unique_ptr<ZEL_Updates> checker;

    void start(const QString &url)
    {
        checker = std::make_unique<ZEL_Updates>(nullptr, QStringLiteral("Trevalon"), &store, application, url);
        checker->openUrl = [this](const QUrl &page) { opened << page; };
    }
    // Replies handled so far: each one ends its evaluation with one of these lines.
    int handled() const
    {
        return log.count(QStringLiteral("foundVersion: ")) + log.count(QStringLiteral("software update error:"));
    }
    bool waitHandled(int replies) const
    {
        return QTest::qWaitFor([&] { return handled() >= replies; }, deadlineMs) && handled() == replies;
    }
    // Reply objects alive: the checker releases each one once it is handled.
    qsizetype liveReplies() const { return checker->findChildren<QNetworkReply *>().size(); }
    QString skipped() const { return store.value(QLatin1String(UpdateCheck::skipVersionKey)).toString(); }
};

QByteArray document(const QByteArray &editor, const QByteArray &message = "Fixes")
{
    return "{\"Editor\": \"" + editor + "\", \"message\": \"" + message + "\"}";
}

} // namespace

class tst_ZelUpdates : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void versions_data();
    void versions();
    void announcement_data();
    void announcement();
    void answers_data();
    void answers();
    void skippedVersionAcrossStarts();
    void errors_data();
    void errors();
    void serverThatNeverAnswers();
    void windowStartSkipsForGood();
    void windowStaysUsableWhileServerIsSilent();
};

void tst_ZelUpdates::construction()
{
    Bench bench;
    QVERIFY(bench.server.listening());
    bench.server.announce(document("3.0.3"));
    // Bytes past the third are not part of the version.
    bench.checker = std::make_unique<ZEL_Updates>(nullptr, QStringLiteral("Trevalon"), &bench.store,
                                                  QByteArray("\x03\x00\x03\x07", 4), bench.server.url());
    const QStringList lines = bench.log.lines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("ZEL Updates Module initialized, application version: 3.0.3"));
    QVERIFY2(lines.at(1).startsWith(QLatin1String("SSL Check: ")), qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), QStringLiteral("checking for updates"));
    QCOMPARE(bench.checker->applicationVersion(), application);

    QVERIFY(bench.waitHandled(1));
    QCOMPARE(bench.server.requests(), QStringList{QStringLiteral("GET %1 HTTP/1.1").arg(documentPath)});
    // An automatic check leaves the store alone when there is nothing new.
    QVERIFY(bench.store.allKeys().isEmpty());
    QCOMPARE(bench.boxes.seen.size(), 0);

    // The address: the maker's unless the store names another.
    QCOMPARE(ZEL_Updates::configuredVersionCheckUrl(bench.store), QLatin1String(AppConstants::updateDocumentAddress));
    const QUrl maker(QLatin1String(AppConstants::updateDocumentAddress));
    QCOMPARE(maker.scheme(), QStringLiteral("https"));
    QCOMPARE(maker.path(), QLatin1String(documentPath));
    bench.store.setValue(QLatin1String(UpdateCheck::checkUrlKey), bench.server.url());
    QCOMPARE(ZEL_Updates::configuredVersionCheckUrl(bench.store), bench.server.url());
}

void tst_ZelUpdates::versions_data()
{
    QTest::addColumn<QByteArray>("body");
    // The version the box offers, or none when the editor is up to date.
    QTest::addColumn<QString>("offered");
    // What the up-to-date box quotes of the server's "Editor".
    QTest::addColumn<QString>("website");

    QTest::newRow("3.0.10: a two-digit patch") << document("3.0.10") << "3.0.10" << "";
    QTest::newRow("3.0.123: the patch is two digits at most") << document("3.0.123") << "3.0.12" << "";
    QTest::newRow("3.1: no patch") << document("3.1") << "3.1.0" << "";
    QTest::newRow("4: no dot repeats the number") << document("4") << "4.4.4" << "";
    QTest::newRow("3.0.4: the next patch") << document("3.0.4") << "3.0.4" << "";
    QTest::newRow("259.5.0: the major compares by its low byte") << document("259.5.0") << "259.5.0" << "";
    QTest::newRow("Editor a number") << QByteArray("{\"Editor\": 4}") << "4.4.4" << "";
    QTest::newRow("3.0.3: the same version") << document("3.0.3") << "" << "3.0.3";
    QTest::newRow("2.9.9: the major decides") << document("2.9.9") << "" << "2.9.9";
    QTest::newRow("259.0.0 compares as 3.0.0") << document("259.0.0") << "" << "259.0.0";
    QTest::newRow("3.0.4b: a patch that is not a number") << document("3.0.4b") << "" << "3.0.4b";
    QTest::newRow("a placeholder in the version") << document("3.0.%1") << "" << "3.0.%1";
    QTest::newRow("markup in the version") << document("<b>9.0.0</b>") << "" << "<b>9.0.0</b>";
    QTest::newRow("not JSON") << QByteArray("{\"Editor\": \"3.0.4\"") << "" << "";
    QTest::newRow("an empty body") << QByteArray() << "" << "";
    QTest::newRow("not an object") << QByteArray("[\"3.0.4\"]") << "" << "";
    QTest::newRow("no Editor") << QByteArray("{\"message\": \"Fixes\", \"Version\": \"9.9.9\"}") << "" << "";
    QTest::newRow("Editor an object") << QByteArray("{\"Editor\": {\"v\": \"3.0.4\"}}") << "" << "";
}

// Each row: the automatic check at start, then a manual one, then another automatic one, so
// that the manual flag is seen to last for one reply only.
void tst_ZelUpdates::versions()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, offered);
    QFETCH(QString, website);
    const bool newer = !offered.isEmpty();

    Bench bench;
    bench.server.announce(body);
    for (int i = 0; i < 3; ++i)
        bench.boxes.answer(QStringLiteral("Remind Me Later"));
    bench.start(bench.server.url());
    QVERIFY(bench.waitHandled(1));
    QCOMPARE(bench.boxes.seen.size(), newer ? 1 : 0);

    bench.checker->slotManualCheckForUpdates();
    QVERIFY(bench.waitHandled(2));
    bench.checker->slotCheckForUpdates();
    QVERIFY(bench.waitHandled(3));
    QCOMPARE(bench.boxes.seen.size(), newer ? 3 : 1);
    QCOMPARE(bench.server.requests().size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(bench.liveReplies(), 0, deadlineMs);

    for (const BoxAnswerer::Seen &box : std::as_const(bench.boxes.seen)) {
        QCOMPARE(box.title, QStringLiteral("Software Update"));
        QVERIFY(box.parentless);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        if (newer) {
            QCOMPARE(box.text, offerText(offered));
            QCOMPARE(box.format, Qt::RichText);
            QCOMPARE(box.buttons, offerButtons);
        } else {
            QCOMPARE(box.text, upToDateText(website));
            QCOMPARE(box.format, Qt::PlainText);
            QCOMPARE(box.buttons, okButton);
        }
    }
    QVERIFY(bench.opened.isEmpty());
    QCOMPARE(bench.skipped(), newer ? QStringLiteral("0") : QString());
}

void tst_ZelUpdates::announcement_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("details");

    QTest::newRow("plain text") << document("3.0.4", "Faster setlists.") << "Faster setlists.";
    QTest::newRow("markup shows as written")
        << document("3.0.4", "<b>Fixes</b> &amp; <img src='http://127.0.0.1:1/x.png'>")
        << "<b>Fixes</b> &amp; <img src='http://127.0.0.1:1/x.png'>";
    QTest::newRow("no message") << QByteArray("{\"Editor\": \"3.0.4\"}") << "";
    QTest::newRow("message not text") << QByteArray("{\"Editor\": \"3.0.4\", \"message\": [1, 2]}") << "";
}

void tst_ZelUpdates::announcement()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, details);

    Bench bench;
    bench.server.announce(body);
    bench.boxes.answer(QStringLiteral("Remind Me Later"));
    bench.start(bench.server.url());
    QVERIFY(bench.waitHandled(1));
    QCOMPARE(bench.boxes.seen.size(), 1);
    const BoxAnswerer::Seen box = bench.boxes.seen.first();
    QCOMPARE(box.text, offerText(QStringLiteral("3.0.4")));
    QCOMPARE(box.detailedText, details);
    QCOMPARE(box.detailsShown, details);
}

void tst_ZelUpdates::answers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QVariant>("site");
    QTest::addColumn<QString>("skippedAfter");
    QTest::addColumn<QString>("page");

    const QVariant none;
    const QString makersPage = QStringLiteral("http://orvanta-instruments.example/downloads/#trevalon");
    QTest::newRow("Download") << "Download" << none << "3.0.2" << makersPage;
    QTest::newRow("Download from the stored site")
        << "Download" << QVariant("https://downloads.test:8443") << "3.0.2"
        << "https://downloads.test:8443/downloads/#trevalon";
    QTest::newRow("Download: the stored site's own path and query are dropped")
        << "Download" << QVariant("http://downloads.test/x/y?z=1#q") << "3.0.2"
        << "http://downloads.test/downloads/#trevalon";
    QTest::newRow("Download: a stored site that is not a web address")
        << "Download" << QVariant("file:///usr/bin") << "3.0.2" << makersPage;
    QTest::newRow("Download: a stored site without a host") << "Download" << QVariant("http:") << "3.0.2" << makersPage;
    // The store is a file the user may change: its text is logged short and on one line.
    QTest::newRow("Download: a stored site of 100 KB of lines")
        << "Download" << QVariant(QStringLiteral("not a site\n").repeated(10000)) << "3.0.2"
        << makersPage;
    QTest::newRow("Skip This Version") << "Skip This Version" << none << "3.0.4" << "";
    QTest::newRow("Remind Me Later") << "Remind Me Later" << none << "0" << "";
    QTest::newRow("Escape") << "<Escape>" << none << "0" << "";
    QTest::newRow("closing the box") << "<Close>" << none << "0" << "";
}

void tst_ZelUpdates::answers()
{
    QFETCH(QString, answer);
    QFETCH(QVariant, site);
    QFETCH(QString, skippedAfter);
    QFETCH(QString, page);

    Bench bench;
    bench.store.setValue(QLatin1String(UpdateCheck::skipVersionKey), QStringLiteral("3.0.2"));
    if (site.isValid())
        bench.store.setValue(QLatin1String(UpdateCheck::downloadsSiteKey), site);
    bench.server.announce(document("3.0.4"));
    bench.boxes.answer(answer);
    bench.start(bench.server.url());
    QVERIFY(bench.waitHandled(1));
    QCOMPARE(bench.boxes.seen.size(), 1);
    QCOMPARE(bench.skipped(), skippedAfter);
    QCOMPARE(bench.opened, page.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(page)});
    for (const QString &line : bench.log.lines())
        QVERIFY2(line.size() < 300 && !line.contains(QLatin1Char('\n')),
                 qPrintable(line.left(300)));
}

// Each start is a checker of its own on one store, as the program builds one per run.
void tst_ZelUpdates::skippedVersionAcrossStarts()
{
    Bench bench;
    bench.server.announce(document("3.0.4"));
    bench.boxes.probe = [&] {
        return bench.store.value(QLatin1String(UpdateCheck::skipVersionKey), "absent").toString();
    };
    QVERIFY(!bench.store.contains(QLatin1String(UpdateCheck::skipVersionKey)));

    struct Start
    {
        const char *editor;
        bool manual;
        const char *answer; // nullptr: no box
        const char *storeWhileOpen;
        const char *storeAfter;
    };
    const Start starts[] = {
        {"3.0.4", false, "Skip This Version", "0", "3.0.4"}, // the entry is created with "0"
        {"3.0.4", false, nullptr, nullptr, "3.0.4"},         // skipped: silent
        {"3.0.04", false, "Remind Me Later", "3.0.4", "0"},  // another text is offered again
        {"3.0.4", false, "Skip This Version", "0", "3.0.4"},
        {"3.0.4", true, "Remind Me Later", "3.0.4", "0"},    // asked by hand: shown all the same
        {"3.0.4", false, "Remind Me Later", "0", "0"},       // and offered again at the next start
    };
    int boxes = 0;
    int replies = 0;
    for (const Start &start : starts) {
        const QString step = QStringLiteral("%1%2").arg(QLatin1String(start.editor), start.manual ? " by hand" : "");
        bench.server.announce(document(start.editor));
        if (start.answer)
            bench.boxes.answer(QLatin1String(start.answer));
        bench.start(bench.server.url());
        if (start.manual) {
            // The start's own check finds the skipped version first, silently.
            QVERIFY2(bench.waitHandled(++replies), qPrintable(step));
            bench.checker->slotManualCheckForUpdates();
        }
        QVERIFY2(bench.waitHandled(++replies), qPrintable(step));
        if (start.answer) {
            QCOMPARE(bench.boxes.seen.size(), ++boxes);
            QCOMPARE(bench.boxes.seen.last().text, offerText(QStringLiteral("3.0.4")));
            QCOMPARE(bench.boxes.seen.last().probe, QLatin1String(start.storeWhileOpen));
        }
        QCOMPARE(bench.boxes.seen.size(), boxes);
        QCOMPARE(bench.skipped(), QLatin1String(start.storeAfter));
    }
    QVERIFY(bench.opened.isEmpty());
}

void tst_ZelUpdates::errors_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<QString>("error");

    QTest::newRow("connection refused") << "refused" << QByteArray() << false << "ConnectionRefusedError";
    QTest::newRow("HTTP 404") << "http" << httpResponse(404, "Not Found", "{\"Editor\": \"9.9.9\"}") << false
                              << "ContentNotFoundError";
    QTest::newRow("HTTP 500") << "http" << httpResponse(500, "Internal Server Error", QByteArray()) << false
                              << "InternalServerError";
    QTest::newRow("closed without a reply") << "http" << QByteArray() << false << "RemoteHostClosedError";
    QTest::newRow("TLS against a plain server") << "https" << httpResponse(200, "OK", document("9.9.9")) << true
                                                << "SslHandshakeFailedError";
}

// Each row: the automatic check at start is silent, a manual one shows the error, and the next
// automatic one is silent again.
void tst_ZelUpdates::errors()
{
    QFETCH(QString, scheme);
    QFETCH(QByteArray, reply);
    QFETCH(bool, atOnce);
    QFETCH(QString, error);

    Bench bench;
    bench.server.reply(reply, atOnce);
    bench.store.setValue(QLatin1String(UpdateCheck::skipVersionKey), QStringLiteral("3.0.2"));
    bench.boxes.answer(QStringLiteral("OK"));
    bench.start(scheme == QLatin1String("refused") ? refusingUrl() : bench.server.url(scheme));
    QVERIFY(bench.waitHandled(1));
    QCOMPARE(bench.boxes.seen.size(), 0);
    bench.checker->slotManualCheckForUpdates();
    QVERIFY(bench.waitHandled(2));
    bench.checker->slotCheckForUpdates();
    QVERIFY(bench.waitHandled(3));
    QTRY_COMPARE_WITH_TIMEOUT(bench.liveReplies(), 0, deadlineMs);

    QCOMPARE(bench.log.linesStartingWith(QStringLiteral("software update error:")),
             QStringList(3, QStringLiteral("software update error: ") + error));
    QCOMPARE(bench.boxes.seen.size(), 1);
    const BoxAnswerer::Seen box = bench.boxes.seen.first();
    QCOMPARE(box.title, QStringLiteral("Software Update"));
    QCOMPARE(box.text, QStringLiteral("An error occurred. Check your internet connection and try again."));
    QCOMPARE(box.buttons, okButton);
    QCOMPARE(box.answer, QStringLiteral("OK"));
    // Nothing else changes.
    QCOMPARE(bench.skipped(), QStringLiteral("3.0.2"));
    QVERIFY(bench.opened.isEmpty());
}

void tst_ZelUpdates::serverThatNeverAnswers()
{
    Bench bench;
    bench.server.goSilent();
    bench.start(bench.server.url());
    bench.checker->slotManualCheckForUpdates();
    QTRY_VERIFY_WITH_TIMEOUT(!bench.server.requests().isEmpty(), deadlineMs);

    // The event loop is free while the requests are pending.
    bool ticked = false;
    QTimer::singleShot(50, this, [&] { ticked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ticked, deadlineMs);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(bench.handled(), 0);
    QCOMPARE(bench.liveReplies(), 2);

    // Going away with requests pending handles none of them.
    bench.checker.reset();
    QTest::qWait(50);
    QCOMPARE(bench.handled(), 0);
    QCOMPARE(bench.boxes.seen.size(), 0);
}

// The program against a server announcing 3.0.4: the first start offers it and the user skips
// it; the next start is silent.
void tst_ZelUpdates::windowStartSkipsForGood()
{
    AppTest::FreshHome home;
    VersionServer server;
    QVERIFY(server.listening());
    server.announce(document("3.0.4", "Faster setlists."));
    AppTest::store()->setValue(QLatin1String(UpdateCheck::checkUrlKey), server.url());
    BoxAnswerer boxes;
    boxes.answer(QStringLiteral("Skip This Version"));

    for (int start = 1; start <= 2; ++start) {
        // The reply may be handled while the window is still being built.
        QStringList constructionLines;
        auto window = AppTest::buildWindow(nullptr, &constructionLines);
        LogCapture log;
        QVERIFY(window->updateChecker);
        window->updateChecker->openUrl = [](const QUrl &page) { QFAIL(qPrintable(page.toString())); };
        const auto skipLines = [&] {
            return constructionLines.filter(QStringLiteral("skipUpdate:")).size()
                   + log.matching(QStringLiteral("skipUpdate:")).size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(skipLines(), 1, deadlineMs);
        QCOMPARE(server.requests().size(), start);
        QCOMPARE(boxes.seen.size(), 1);
        QCOMPARE(AppTest::store()->value(QLatin1String(UpdateCheck::skipVersionKey)).toString(),
                 QStringLiteral("3.0.4"));
    }
    QCOMPARE(boxes.seen.first().text, offerText(QStringLiteral("3.0.4")));
    QCOMPARE(boxes.seen.first().detailedText, QStringLiteral("Faster setlists."));
}

void tst_ZelUpdates::windowStaysUsableWhileServerIsSilent()
{
    AppTest::FreshHome home;
    VersionServer server;
    QVERIFY(server.listening());
    server.goSilent();
    AppTest::store()->setValue(QLatin1String(UpdateCheck::checkUrlKey), server.url());
    BoxAnswerer boxes;

    auto window = AppTest::buildWindow();
    window->show();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, deadlineMs);
    bool ticked = false;
    QTimer::singleShot(50, this, [&] { ticked = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ticked, deadlineMs);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(window->isVisible() && window->isEnabled());
    window.reset();
    QTest::qWait(50);
    QCOMPARE(boxes.seen.size(), 0);
}

QTEST_MAIN(tst_ZelUpdates)
#include "tst_zel_updates.moc"
