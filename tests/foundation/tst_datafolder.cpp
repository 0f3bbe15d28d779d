// The data folder and the built-in defaults put there: a folder made with its parents, a file
// put there whole when it is missing and left alone when it is there, and each reason the
// defaults must stand in for a file instead (a file in the folder's place, a read-only disk, a
// full one), in the system's words.
#include "foundation/datafolder.h"
#include "tests/support/scratchmount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_DataFolder : public QObject
{
    Q_OBJECT

public:
    // Qt Test runs initMain() before it makes the application object, so the namespace is entered
    // before a test function asks for a mount.
    static void initMain() { ScratchMount::enterOwnNamespace(); }

private slots:
    void makesTheFolderWithItsParents();
    void cannotMake_data();
    void cannotMake();
    void placesAMissingFileWhole();
    void leavesWhatIsThere();
    void standsInWhereTheFileCannotBe_data();
    void standsInWhereTheFileCannotBe();
    void noticeNamesTheFolderAndTheReason();
};

namespace {

// Gives an empty array for a file that cannot be opened as well as for an empty one, so a match
// with non-empty text also proves that the file is there.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when the whole array was taken. The QFile closes and flushes its buffer as the function
// returns, before the caller looks at the file.
bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

void tst_DataFolder::makesTheFolderWithItsParents()
{
    QTemporaryDir base;
    // Only base exists at first, so make() has three levels to create, two of them with spaces in
    // their names.
    const QString folder = base.filePath(QStringLiteral("share/Orvanta Instruments/Trevalon Advanced Editor"));
    QString reason;
    QVERIFY(DataFolder::make(folder, &reason));
    QVERIFY(QFileInfo(folder).isDir());
    // Once more: it is there.
    QVERIFY(DataFolder::make(folder, &reason));
}

void tst_DataFolder::cannotMake_data()
{
    QTest::addColumn<QString>("blocked");   // where a file stands, below the test's folder
    QTest::addColumn<QString>("folder");    // the folder asked for, below the test's folder
    QTest::addColumn<QString>("reason");
    // A bare mkdir() on a path where a file stands fails with "File exists"; the reason expected
    // here is the one a blocked parent gives.
    QTest::newRow("a file in its place") << "share/editor" << "share/editor" << "Not a directory";
    QTest::newRow("a file in a parent's place") << "share" << "share/editor" << "Not a directory";
    QTest::newRow("no folder named") << "" << "" << "the system names no folder for it";
}

void tst_DataFolder::cannotMake()
{
    QFETCH(QString, blocked);
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    QTemporaryDir base;
    // The blocking file needs its own parent first: for share/editor the folder share is made and
    // the file put in it, for share the file goes straight into base.
    if (!blocked.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(base.filePath(blocked)).path()));
        QVERIFY(writeAll(base.filePath(blocked), "mine"));
    }
    QString why;
    // An empty folder is passed as a null QString. Joined to base it would name the test's own
    // folder, which exists.
    QVERIFY(!DataFolder::make(folder.isEmpty() ? QString() : base.filePath(folder), &why));
    QCOMPARE(why, reason);
    if (!blocked.isEmpty())
        QCOMPARE(readAll(base.filePath(blocked)), QByteArray("mine"));
}

void tst_DataFolder::placesAMissingFileWhole()
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("data/editor"));
    // The folder is not there yet, so place() has to make it too. The name brings its own slash:
    // the file is expected at folder plus name with nothing between.
    const DataFolder::Placed placed = DataFolder::place(folder, QStringLiteral("/settings.json"), "{\"Global\": {}}\n");
    QVERIFY(!placed.standsIn);
    QCOMPARE(placed.file, folder + QStringLiteral("/settings.json"));
    QCOMPARE(readAll(placed.file), QByteArray("{\"Global\": {}}\n"));
    // Hidden files are listed too, so a temporary file left beside the finished one would show.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
}

void tst_DataFolder::leavesWhatIsThere()
{
    QTemporaryDir base;
    QVERIFY(writeAll(base.filePath(QStringLiteral("presets.json")), "the user's"));
    // link() takes the target first: setlist.json points to moved.json, which does not exist. A
    // check that follows links would call setlist.json missing, and writing through it would
    // create moved.json.
    QVERIFY(QFile::link(base.filePath(QStringLiteral("moved.json")), base.filePath(QStringLiteral("setlist.json"))));
    for (const char *name : {"/presets.json", "/setlist.json"}) {
        const DataFolder::Placed placed = DataFolder::place(base.path(), QLatin1String(name), "default");
        QVERIFY(!placed.standsIn);
    }
    QCOMPARE(readAll(base.filePath(QStringLiteral("presets.json"))), QByteArray("the user's"));
    // A link that leads nowhere stays so: what it leads to may come back.
    QVERIFY(QFileInfo(base.filePath(QStringLiteral("setlist.json"))).isSymLink());
    QVERIFY(!QFile::exists(base.filePath(QStringLiteral("moved.json"))));
}

void tst_DataFolder::standsInWhereTheFileCannotBe_data()
{
    QTest::addColumn<QString>("disk"); // "read-only", "full", or a file in the folder's place
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file in the folder's place") << "" << "Not a directory";
    QTest::newRow("a read-only disk") << "read-only" << "Read-only file system";
    QTest::newRow("a full disk") << "full" << "No space left on device";
}

void tst_DataFolder::standsInWhereTheFileCannotBe()
{
    QFETCH(QString, disk);
    QFETCH(QString, reason);
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("editor"));
    // Declared after base and so destroyed before it: base removes its folder only once the mount
    // object is gone.
    ScratchMount mount;
    QString why;
    if (disk.isEmpty()) {
        QVERIFY(writeAll(folder, "mine"));
    } else {
        // Only the two rows that need a mount are skipped; the row with a file in the folder's
        // place runs everywhere.
        if (!ScratchMount::available(&why))
            QSKIP(qPrintable(QStringLiteral("no disk of the test's own can be mounted here: ") + why));
        if (disk == QLatin1String("full")) {
            QVERIFY2(mount.tmpfs(folder, 64, &why), qPrintable(why));
            // This write has to fail: its 131072 bytes are meant to overfill the mount, so that
            // the 2048 bytes placed later find no room.
            QVERIFY(!writeAll(folder + QStringLiteral("/filler"), QByteArray(128 * 1024, 'f')));
        } else {
            QVERIFY2(mount.readOnly(base.path(), &why), qPrintable(why));
        }
    }
    // On the full disk this holds the filler, which stays after its failed write. In the other
    // rows the folder is a file or was never made, and the list is empty.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const DataFolder::Placed placed = DataFolder::place(folder, QStringLiteral("/presets.json"), QByteArray(2048, 'p'));
    QVERIFY(placed.standsIn);
    QCOMPARE(placed.reason, reason);
    // Nothing half written, nothing left behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
}

void tst_DataFolder::noticeNamesTheFolderAndTheReason()
{
    // The text is compared whole, so the line breaks around the folder and the brackets around the
    // reason count too.
    QCOMPARE(DataFolder::standInNotice(QStringLiteral("/home/me/.local/share/Orvanta Instruments/Trevalon Basic Editor"),
                                       QStringLiteral("Read-only file system")),
             QStringLiteral("The editor's files cannot be kept in\n"
                            "/home/me/.local/share/Orvanta Instruments/Trevalon Basic Editor\n"
                            "(Read-only file system).\nIt starts with its built-in defaults,\n"
                            "and nothing you change can be saved."));
}

QTEST_GUILESS_MAIN(tst_DataFolder)
#include "tst_datafolder.moc"
