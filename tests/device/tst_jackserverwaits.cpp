// The tests' private JACK server (bench/support/jackserver.h) runs its helper scripts (the private
// PipeWire's configuration, giving back a server's slot) each to its end or to a deadline: a
// script that never ends is stopped, with what it started, and the test goes on.
#include "bench/support/jackserver.h"

#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

namespace {

// The process id a script wrote to `path`; 0 when it wrote none.
pid_t pidIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(file.readAll().trimmed().toLong());
}

// Whether the process `pid` has ended: reaped, or dead and waiting for whoever took it over to
// reap it.
bool gone(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "<pid> (<name>) <state> ...": the name may hold blanks and brackets.
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && text.mid(end + 2, 1) == "Z";
}

} // namespace

class tst_JackServerWaits : public QObject
{
    Q_OBJECT

private slots:
    void aScriptRunsToItsEnd();
    void aScriptThatNeverEndsIsStoppedAtItsDeadline();
};

void tst_JackServerWaits::aScriptRunsToItsEnd()
{
    const char *const succeeds[] = {"sh", "-c", "exit 0", nullptr};
    const char *const fails[] = {"sh", "-c", "exit 3", nullptr};
    QVERIFY(JackServer::runToEnd(succeeds, {}, std::chrono::seconds(30)));
    QVERIFY(!JackServer::runToEnd(fails, {}, std::chrono::seconds(30)));
}

void tst_JackServerWaits::aScriptThatNeverEndsIsStoppedAtItsDeadline()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray script =
        QStringLiteral("echo $$ > '%1/script'; sleep 1000 & echo $! > '%1/started'; wait")
            .arg(dir.path())
            .toUtf8();
    const char *const args[] = {"sh", "-c", script.constData(), nullptr};
    QVERIFY(!JackServer::runToEnd(args, {}, std::chrono::seconds(5)));
    const pid_t scriptPid = pidIn(dir.filePath(QStringLiteral("script")));
    const pid_t startedPid = pidIn(dir.filePath(QStringLiteral("started")));
    QVERIFY2(scriptPid > 0 && startedPid > 0, "the script did not begin within its deadline");
    QVERIFY(gone(scriptPid));
    // What the script started was killed with it; the system reaps it.
    QVERIFY2(QTest::qWaitFor([startedPid] { return gone(startedPid); }, 10000),
             "what the script started outlived it");
}

QTEST_GUILESS_MAIN(tst_JackServerWaits)
#include "tst_jackserverwaits.moc"
