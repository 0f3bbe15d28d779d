// What a start tells about the data folder's lock: the copy that holds it, named with its lock
// file, process and host, and that the file can be deleted once no copy runs on that host; and a
// folder where the lock file belongs, which lets the start go on and is told once.
#include "forms/startmessage.h"
#include "foundation/datafolder.h"
#include "foundation/instancelock.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class tst_StartMessage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void freeFolderIsClaimed();
    void heldLockNamesItsHolder_data();
    void heldLockNamesItsHolder();
    void folderInTheLocksPlaceIsToldAndStarts();

private:
    QString lockFile() const { return DataFolder::path() + QStringLiteral("/editor.lock"); }

    QTemporaryDir m_home;
};

void tst_StartMessage::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Test Editor"));
    QVERIFY(DataFolder::path().startsWith(m_home.path()));
}

void tst_StartMessage::init()
{
    QDir(DataFolder::path()).removeRecursively();
}

void tst_StartMessage::freeFolderIsClaimed()
{
    std::unique_ptr<InstanceLock> lock;
    QString notice = QStringLiteral("left from before");
    QCOMPARE(StartMessage::claimDataFolder(&lock, &notice), QString());
    QVERIFY(notice.isEmpty());
    QVERIFY(lock);
    QVERIFY(QFile::exists(lockFile()));
}

void tst_StartMessage::heldLockNamesItsHolder_data()
{
    QTest::addColumn<QByteArray>("lockBytes"); // empty: a copy in this process holds it
    QTest::addColumn<QString>("holder");       // as the text names it
    QTest::addColumn<QString>("host");
    QTest::newRow("a copy that runs") << QByteArray()
                                      << QStringLiteral("is held by process %1 on host \"%2\".")
                                             .arg(QCoreApplication::applicationPid())
                                             .arg(QSysInfo::machineHostName())
                                      << QSysInfo::machineHostName();
    // Nothing here can tell whether that copy still runs.
    QTest::newRow("a copy on another host")
        << QByteArray(
               "4242\nTrevalon Test Editor\nstudio-pc\nanother-machine-id\nanother-boot-id\n")
        << QStringLiteral("is held by process 4242 on host \"studio-pc\".")
        << QStringLiteral("studio-pc");
    // A copy that has made the file and not yet written itself into it.
    QTest::newRow("a copy that is starting")
        << QByteArray("")
        << QStringLiteral("names no holder yet: a copy on host \"%1\" may be starting.")
               .arg(QSysInfo::machineHostName())
        << QSysInfo::machineHostName();
}

void tst_StartMessage::heldLockNamesItsHolder()
{
    QFETCH(QByteArray, lockBytes);
    QFETCH(QString, holder);
    QFETCH(QString, host);
    QVERIFY(QDir().mkpath(DataFolder::path()));
    std::unique_ptr<InstanceLock> running;
    if (QTest::currentDataTag() == QLatin1String("a copy that runs")) {
        QString notice;
        QCOMPARE(StartMessage::claimDataFolder(&running, &notice), QString());
    } else {
        QFile file(lockFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(lockBytes), lockBytes.size());
    }
    const QByteArray before = [this] {
        QFile file(lockFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
    }();

    std::unique_ptr<InstanceLock> second;
    QString notice;
    const QString told = StartMessage::claimDataFolder(&second, &notice);
    QCOMPARE(told,
             QStringLiteral(
                 "Trevalon Test Editor is already running.\n"
                 "Only one copy at a time can use its files in\n%1\n"
                 "Its lock file\n%2\n%3\n"
                 "When no copy of Trevalon Test Editor runs on \"%4\", that file can be deleted.")
                 .arg(DataFolder::path(), lockFile(), holder, host));
    QVERIFY(notice.isEmpty());
    // The holder's lock is left as it is.
    QFile file(lockFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void tst_StartMessage::folderInTheLocksPlaceIsToldAndStarts()
{
    QVERIFY(QDir().mkpath(lockFile()));
    QFile inside(lockFile() + QStringLiteral("/kept"));
    QVERIFY(inside.open(QIODevice::WriteOnly) && inside.write("kept") == 4);
    inside.close();
    std::unique_ptr<InstanceLock> lock;
    QString notice;
    QCOMPARE(StartMessage::claimDataFolder(&lock, &notice), QString());
    QVERIFY(!lock);
    QCOMPARE(notice,
             QStringLiteral("Trevalon Test Editor cannot make sure that it is the only copy "
                            "using its files in\n%1\nIts lock file\n%2\nis a folder, so this "
                            "copy runs without it.\nWhen no copy of Trevalon Test Editor runs, "
                            "that folder can be deleted.")
                 .arg(DataFolder::path(), lockFile()));
    QVERIFY(QFileInfo(lockFile()).isDir());
    QVERIFY(inside.open(QIODevice::ReadOnly));
    QCOMPARE(inside.readAll(), QByteArray("kept"));
}

QTEST_GUILESS_MAIN(tst_StartMessage)
#include "tst_startmessage.moc"
