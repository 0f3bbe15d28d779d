// One copy of an editor per data folder: the lock a copy holds, the one another copy holds, and
// every lock a copy may find left behind (its process gone or another program now, empty or
// garbage), which is taken over unless a copy is writing it that moment.
#include "foundation/instancelock.h"
#include "tests/support/scratchmount.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <memory>

#include <utime.h>

class tst_InstanceLock : public QObject
{
    Q_OBJECT

public:
    static void initMain() { ScratchMount::enterOwnNamespace(); }

private slots:
    void heldWhileItLives();
    void anotherCopyHoldsIt();
    void leftBehind_data();
    void leftBehind();
    void folderThatCannotBeLocked();
    void folderInTheLocksPlace();
    void givenUpForTheCopyThatTakesOver();
};

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes, int ageSeconds)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    return ageSeconds == 0
           || file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
}

// What a copy of this program writes into its lock, with another process id in it.
QByteArray lockNaming(qint64 pid)
{
    QTemporaryDir dir;
    QLockFile own(dir.filePath(QStringLiteral("own.lock")));
    if (!own.tryLock(0))
        return QByteArray();
    QByteArray contents = readAll(dir.filePath(QStringLiteral("own.lock")));
    own.unlock();
    return QByteArray::number(pid) + contents.mid(contents.indexOf('\n'));
}

} // namespace

void tst_InstanceLock::heldWhileItLives()
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("editor.lock"));
    {
        InstanceLock lock(folder.path());
        QCOMPARE(lock.fileName(), file);
        QString reason;
        QCOMPARE(lock.acquire(&reason), InstanceLock::Outcome::Held);
        // It names this process.
        QVERIFY(readAll(file).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    }
    QVERIFY(!QFile::exists(file));
}

void tst_InstanceLock::anotherCopyHoldsIt()
{
    QTemporaryDir folder;
    InstanceLock first(folder.path());
    QString reason;
    QCOMPARE(first.acquire(&reason), InstanceLock::Outcome::Held);
    const QByteArray held = readAll(first.fileName());
    InstanceLock second(folder.path());
    QCOMPARE(second.acquire(&reason), InstanceLock::Outcome::HeldByOther);
    QVERIFY2(reason.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(reason));
    QCOMPARE(second.holder().pid, QCoreApplication::applicationPid());
    QCOMPARE(second.holder().host, QSysInfo::machineHostName());
    // The holder's lock is left as it is.
    QCOMPARE(readAll(first.fileName()), held);

    // A lock a copy on another host holds cannot be checked from here: it stands, and names
    // that host. A folder's name is no template: "%1" in it stays as it is.
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/studio %1 %2-XXXXXX"));
    QVERIFY(shared.isValid());
    const QByteArray elsewhere(
        "4242\ntst_instancelock\nstudio-pc\nanother-machine-id\nanother-boot-id\n");
    QVERIFY(writeAll(shared.filePath(QStringLiteral("editor.lock")), elsewhere, 3600));
    InstanceLock third(shared.path());
    QCOMPARE(third.acquire(&reason), InstanceLock::Outcome::HeldByOther);
    QCOMPARE(third.holder().pid, 4242);
    QCOMPARE(third.holder().host, QStringLiteral("studio-pc"));
    QCOMPARE(reason, QStringLiteral("tst_instancelock holds ") + third.fileName()
                         + QStringLiteral(" as process 4242 on host studio-pc"));
    QCOMPARE(readAll(third.fileName()), elsewhere);
}

void tst_InstanceLock::leftBehind_data()
{
    QTest::addColumn<QString>("holder"); // "gone", "other program", or none
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("takenOver");
    QTest::newRow("its process is gone") << "gone" << QByteArray() << 0 << true;
    QTest::newRow("its process is another program now") << "other program" << QByteArray() << 0 << true;
    QTest::newRow("empty, left long ago") << "" << QByteArray() << 60 << true;
    QTest::newRow("garbage, left long ago") << "" << QByteArray("\x01\xffnot a lock\nat all", 18) << 60 << true;
    // A copy that has just made it and is writing it.
    QTest::newRow("empty, made just now") << "" << QByteArray() << 0 << false;
    QTest::newRow("garbage, made just now") << "" << QByteArray("zz\n") << 0 << false;
}

void tst_InstanceLock::leftBehind()
{
    QFETCH(QString, holder);
    QFETCH(QByteArray, contents);
    QFETCH(int, ageSeconds);
    QFETCH(bool, takenOver);
    QTemporaryDir folder;
    QProcess other;
    if (holder == QLatin1String("gone")) {
        QProcess gone;
        gone.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(gone.waitForStarted(10000));
        const qint64 pid = gone.processId();
        gone.kill();
        QVERIFY(gone.waitForFinished(10000));
        contents = lockNaming(pid);
    } else if (holder == QLatin1String("other program")) {
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted(10000));
        contents = lockNaming(other.processId());
    }
    const QString file = folder.filePath(QStringLiteral("editor.lock"));
    QVERIFY(writeAll(file, contents, ageSeconds));

    InstanceLock lock(folder.path());
    QString reason;
    const InstanceLock::Outcome outcome = lock.acquire(&reason);
    QCOMPARE(outcome, takenOver ? InstanceLock::Outcome::Held : InstanceLock::Outcome::HeldByOther);
    if (takenOver)
        QVERIFY(readAll(file).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    else
        QCOMPARE(readAll(file), contents);
    // Nothing else is left in the folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"editor.lock"});
    if (other.state() != QProcess::NotRunning) {
        other.kill();
        other.waitForFinished(10000);
    }
}

void tst_InstanceLock::folderThatCannotBeLocked()
{
    QString reason;
    // No folder.
    QTemporaryDir base;
    InstanceLock missing(base.filePath(QStringLiteral("not-there")));
    QCOMPARE(missing.acquire(&reason), InstanceLock::Outcome::NotPossible);
    QCOMPARE(reason, QStringLiteral("No such file or directory"));

    QString why;
    if (!ScratchMount::available(&why))
        QSKIP(qPrintable(QStringLiteral("no read-only disk can be mounted here: ") + why));
    QTemporaryDir folder;
    ScratchMount mount;
    QVERIFY2(mount.readOnly(folder.path(), &why), qPrintable(why));
    InstanceLock readOnly(folder.path());
    QCOMPARE(readOnly.acquire(&reason), InstanceLock::Outcome::NotPossible);
    QCOMPARE(reason, QStringLiteral("Read-only file system"));
}

void tst_InstanceLock::folderInTheLocksPlace()
{
    // Nothing locks, and the folder and what it holds stay, however old.
    QTemporaryDir folder;
    const QString lockPath = folder.filePath(QStringLiteral("editor.lock"));
    QVERIFY(QDir().mkpath(lockPath));
    QVERIFY(writeAll(lockPath + QStringLiteral("/kept"), "something of the user's", 0));
    const utimbuf anHourAgo{::time(nullptr) - 3600, ::time(nullptr) - 3600};
    QCOMPARE(::utime(QFile::encodeName(lockPath).constData(), &anHourAgo), 0);
    InstanceLock lock(folder.path());
    QString reason;
    QCOMPARE(lock.acquire(&reason), InstanceLock::Outcome::NotAFile);
    QCOMPARE(reason, lockPath + QStringLiteral(" is a folder"));
    QVERIFY(QFileInfo(lockPath).isDir());
    QCOMPARE(readAll(lockPath + QStringLiteral("/kept")), QByteArray("something of the user's"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"editor.lock"});
}

void tst_InstanceLock::givenUpForTheCopyThatTakesOver()
{
    QTemporaryDir folder;
    QString reason;
    std::unique_ptr<InstanceLock> relaunched;
    {
        InstanceLock running(folder.path());
        QCOMPARE(running.acquire(&reason), InstanceLock::Outcome::Held);
        // The relaunch: this copy gives its lock up before it starts the new one, which takes it.
        InstanceLock::releaseHeld();
        QVERIFY(!QFile::exists(running.fileName()));
        relaunched = std::make_unique<InstanceLock>(folder.path());
        QCOMPARE(relaunched->acquire(&reason), InstanceLock::Outcome::Held);
    }
    // The old copy's end leaves the new holder's lock alone.
    QVERIFY(QFile::exists(relaunched->fileName()));
    QCOMPARE(InstanceLock(folder.path()).acquire(&reason), InstanceLock::Outcome::HeldByOther);
}

QTEST_GUILESS_MAIN(tst_InstanceLock)
#include "tst_instancelock.moc"
