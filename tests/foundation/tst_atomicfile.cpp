// Replacing a user's file whole or not at all: on a full disk, a read-only one, in place of a
// folder, through a link; the system's reason when it cannot; and the temporary files that a
// killed program leaves, told from the user's own.
#include "foundation/atomicfile.h"
#include "tests/support/scratchmount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives a marker text instead of no bytes, so a comparison with an
// empty array passes only for a file that is there and empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A write cut short counts as a failure, but the part that was written stays on the disk. The "no
// room" case below relies on both.
bool put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

// Hidden and system entries are listed too, so a leftover temporary shows whatever its name. The
// list is sorted by name, so anything compared with it must be in that order.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Only the permission bits are kept, without the file type. A link is followed to its target, and
// a failed stat gives 0, which no test here expects as a mode.
mode_t modeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class tst_AtomicFile : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain before it makes the application object, so the namespace is entered
    // ahead of every test function.
    static void initMain() { ScratchMount::enterOwnNamespace(); }

private slots:
    void writesAndReplaces();
    void newFileFollowsTheUmask_data();
    void newFileFollowsTheUmask();
    void followsALink();
    void refusesAndKeepsTheOldBytes_data();
    void refusesAndKeepsTheOldBytes();
    void temporaryNamesAreRecognised();
    void removesOnlyStaleTemporaries();
};

void tst_AtomicFile::writesAndReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QString error;
    QVERIFY2(AtomicFile::write(path, "first", &error), qPrintable(error));
    QCOMPARE(readAll(path), QByteArray("first"));
    // The mask can be read only by setting another, so it is cleared and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(modeOf(path), mode_t(0666 & ~mask));

    // A file that exists keeps its permissions.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY2(AtomicFile::write(path, "second, longer", &error), qPrintable(error));
    QCOMPARE(readAll(path), QByteArray("second, longer"));
    QCOMPARE(modeOf(path), mode_t(0640));
    // Empty content is a proper write: the file must remain, with no bytes in it.
    QVERIFY2(AtomicFile::write(path, QByteArray(), &error), qPrintable(error));
    QCOMPARE(readAll(path), QByteArray());
    QCOMPARE(entries(dir.path()), QStringList{"settings.json"});
}

void tst_AtomicFile::newFileFollowsTheUmask_data()
{
    // Both columns hold octal values. A new file gets 0666 less the bits of the mask: 027 takes
    // write from the group and everything from others, which leaves 0640.
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode");
    QTest::newRow("group and others write nothing") << 022 << 0644;
    QTest::newRow("others nothing, the group reads") << 027 << 0640;
    QTest::newRow("the user only") << 077 << 0600;
    QTest::newRow("no mask") << 0 << 0666;
}

// The mask the program has when it makes the file, not the one it started with.
void tst_AtomicFile::newFileFollowsTheUmask()
{
    QFETCH(int, umask);
    QFETCH(int, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setlist.json"));
    // The mask belongs to the whole process. It is put back before the result is checked, because
    // a failed QVERIFY2 returns at once and would leave this row's mask to the tests that follow.
    const mode_t before = ::umask(mode_t(umask));
    QString error;
    const bool written = AtomicFile::write(path, "{}", &error);
    ::umask(before);
    QVERIFY2(written, qPrintable(error));
    QCOMPARE(modeOf(path), mode_t(mode));
}

void tst_AtomicFile::followsALink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("elsewhere.json"));
    const QString link = dir.filePath(QStringLiteral("presets.json"));
    QVERIFY(put(target, "old"));
    // The target is given relative to the link's own folder, so the write has to resolve it from
    // there and not from the working directory.
    QVERIFY(QFile::link(QStringLiteral("elsewhere.json"), link));
    QString error;
    QVERIFY2(AtomicFile::write(link, "new", &error), qPrintable(error));
    // Replacing the link itself would also make the new bytes readable through it; that it is
    // still a link and the target has changed shows the write went through.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(target), QByteArray("new"));
    QCOMPARE(entries(dir.path()), (QStringList{"elsewhere.json", "presets.json"}));
}

void tst_AtomicFile::refusesAndKeepsTheOldBytes_data()
{
    // The place picks the set-up in the test function; the reason must match the reported error
    // exactly.
    QTest::addColumn<QString>("place");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // What is in the folder besides the file, before and after.
    QTest::addColumn<QStringList>("others");

    const QByteArray large(100 * 1024, 'x');
    QTest::newRow("the disk fills up part-way")
        << "full disk" << large << "No space left on device" << QStringList();
    QTest::newRow("the disk is full before the first byte")
        << "no room" << QByteArray("{}") << "No space left on device" << QStringList{"filler"};
    QTest::newRow("a read-only disk")
        << "read-only disk" << QByteArray("{}") << "Read-only file system" << QStringList();
    // The file is made read-only by a mount on it and not by its permission bits, hence the same
    // reason as for a read-only disk.
    QTest::newRow("a read-only file in a writable folder")
        << "read-only file" << QByteArray("{}") << "Read-only file system" << QStringList();
    QTest::newRow("a folder in its place")
        << "folder" << QByteArray("{}") << "Is a directory" << QStringList();
    QTest::newRow("a folder that is not there")
        << "no folder" << QByteArray("{}") << "No such file or directory" << QStringList();
}

void tst_AtomicFile::refusesAndKeepsTheOldBytes()
{
    QFETCH(QString, place);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(QStringList, others);

    QString why;
    // The two folder cases need no mount, so they run even where the others have to be skipped.
    if (place != QLatin1String("folder") && place != QLatin1String("no folder")
        && !ScratchMount::available(&why))
        QSKIP(qPrintable(QStringLiteral("no disk of the test's own can be mounted here: ") + why));
    // Declared before the mount object and so destroyed after it.
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data"));
    QString path = folder + QStringLiteral("/setlist.json");
    const QByteArray old = "{\"0\": \"Notes\"}\n";
    ScratchMount mount;
    if (place == QLatin1String("no folder")) {
        path = dir.filePath(QStringLiteral("missing/setlist.json"));
    } else if (place == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(put(path + QStringLiteral("/inside"), old));
    } else {
        // The disk is mounted before the old file is written, since a mount hides what its folder
        // held; it can turn read-only only after that.
        QVERIFY2(mount.tmpfs(folder, 64, &why), qPrintable(why));
        QVERIFY(put(path, old));
        // The filler has to fail: it is larger than the disk and takes what room is left. Its
        // written part stays, which is why this row lists it among the others.
        if (place == QLatin1String("no room"))
            QVERIFY(!put(folder + QStringLiteral("/filler"), QByteArray(128 * 1024, 'f')));
        if (place == QLatin1String("read-only disk"))
            QVERIFY2(mount.readOnly(folder, &why), qPrintable(why));
        if (place == QLatin1String("read-only file"))
            QVERIFY2(mount.readOnly(path, &why), qPrintable(why));
    }
    // Taken after the set-up, so the filler counts as present before the write.
    const QStringList before = entries(QFileInfo(path).path());

    QString error;
    QVERIFY(!AtomicFile::write(path, content, &error));
    QCOMPARE(error, reason);
    if (place == QLatin1String("folder"))
        QCOMPARE(readAll(path + QStringLiteral("/inside")), old);
    else if (place != QLatin1String("no folder"))
        QCOMPARE(readAll(path), old);
    // Nothing is left behind.
    QCOMPARE(entries(QFileInfo(path).path()), before);
    if (place != QLatin1String("no folder")) {
        QStringList expected = QStringList{"setlist.json"} + others;
        // The listing is sorted, so "filler" has to come before "setlist.json" here as well.
        expected.sort();
        QCOMPARE(before, expected);
    }
}

void tst_AtomicFile::temporaryNamesAreRecognised()
{
    // Watches the folder while a write runs: every name that appears beside the file is one the
    // start-up clean-up takes for a temporary of that file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hosted_setlist.json"));
    QVERIFY(put(path, "old"));
    // Without IN_NONBLOCK the read below would wait forever if the write had caused no event. As
    // it is, the read fails, the loop is skipped and the check for an empty list reports it.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // These events give names that are made and names that a rename takes away. IN_MOVED_TO is
    // left out because it would report the file's own name, which is no temporary. The old file is
    // put there before the watch starts, so its creation is not seen.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(),
                                IN_CREATE | IN_MOVED_FROM)
            >= 0);
    QString error;
    QVERIFY2(AtomicFile::write(path, "new", &error), qPrintable(error));
    QStringList appeared;
    char buffer[4096];
    const ssize_t length = ::read(watch, buffer, sizeof buffer);
    ::close(watch);
    for (ssize_t at = 0; at < length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        if (event->len > 0)
            appeared << QFile::decodeName(event->name);
        // The length of an event's name includes the null bytes that pad it, so the step uses that
        // length and not the length of the text.
        at += ssize_t(sizeof(inotify_event) + event->len);
    }
    QVERIFY(!appeared.isEmpty());
    for (const QString &name : std::as_const(appeared)) {
        QVERIFY2(AtomicFile::isTemporaryOf(name, QStringLiteral("hosted_setlist.json")),
                 qPrintable(name));
        // "setlist.json" is the tail of "hosted_setlist.json", so the match must begin at the
        // start of the name, or one file's clean-up would take the other's temporaries.
        QVERIFY2(!AtomicFile::isTemporaryOf(name, QStringLiteral("setlist.json")),
                 qPrintable(name));
    }
    QCOMPARE(readAll(path), QByteArray("new"));
}

void tst_AtomicFile::removesOnlyStaleTemporaries()
{
    QTemporaryDir dir;
    // The second name belongs to a numbered unreadable copy of setlist.json, and counts as stale
    // though only setlist.json is passed below.
    const QStringList stale{"setlist.json.trevalon-save-AbCdEf",
                            "setlist.json.unreadable-2.trevalon-save-x9Yz0q",
                            "settings.json.trevalon-save-QWERTY"};
    // The near misses each break one rule: five characters after the last hyphen instead of six,
    // text after them, a hyphen among them, or a file that is not in the list passed below.
    const QStringList kept{
        "setlist.json",
        "setlist.json.unreadable",
        // The user's own, however alike.
        "setlist.json.backup",
        "setlist.json.trevalon-save-AbCdE",
        "setlist.json.trevalon-save-AbCdEf.txt",
        "setlist.json.trevalon-save-AbC-Ef",
        "notes.txt.trevalon-save-AbCdEf",
        // Another program's temporary name for the file.
        "setlist.json.KmRtXa",
    };
    for (const QString &name : stale + kept)
        QVERIFY(put(dir.filePath(name), "bytes"));
    // Only files go: a folder and a link of such a name stay.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("setlist.json.trevalon-save-Folder")));
    // "Folder" and "LinkOf" have six letters, so both names fit the pattern and only the kind of
    // entry keeps them.
    QVERIFY(QFile::link(QStringLiteral("setlist.json"),
                        dir.filePath(QStringLiteral("setlist.json.trevalon-save-LinkOf"))));

    // The result is the number of files removed, here the three stale ones.
    QCOMPARE(AtomicFile::removeStaleTemporaries(dir.path(), {"setlist.json", "settings.json"}), 3);
    QStringList expected = kept;
    expected << "setlist.json.trevalon-save-Folder"
             << "setlist.json.trevalon-save-LinkOf";
    expected.sort();
    QCOMPARE(entries(dir.path()), expected);
    // A second run finds nothing, so the folder and the link that stayed are not counted either.
    QCOMPARE(AtomicFile::removeStaleTemporaries(dir.path(), {"setlist.json", "settings.json"}), 0);
}

QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_atomicfile.moc"
