// The writer that puts values into the settings store off the window's thread: what it is given
// reaches the store's file, keeping the store's other keys, and the store's objects on the
// window's thread read it; while the disk holds a write, a value is handed over at once, reads
// back as the latest and values of the same key are written once; what waits when the writer
// ends is written; a store that cannot be written is told once, and once again when it can.
#include "foundation/storewriter.h"
#include "tests/support/logcapture.h"
#include "tests/support/scratchmount.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace {

const QString hostedKey = QStringLiteral("LAST_HOSTED_PRESET_SELECTED");
const QString standaloneKey = QStringLiteral("LAST_STANDALONE_PRESET_SELECTED");
constexpr auto deadline = std::chrono::seconds(20);

// The store file's lines, as another program reading it would find them.
QStringList fileLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// A disk that holds every write until it is opened (or until the deadline, when the write
// fails), and records what each write was given. Writes keep it alive: a writer left running by a
// failed check never reaches a disk that is gone.
struct HeldDisk : std::enable_shared_from_this<HeldDisk>
{
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    QList<QMap<QString, QVariant>> writes;

    StoreWriter::Write write()
    {
        return [disk = shared_from_this()](const QMap<QString, QVariant> &values) {
            std::unique_lock<std::mutex> lock(disk->mutex);
            disk->writes.append(values);
            disk->changed.notify_all();
            return disk->changed.wait_for(lock, deadline, [&disk] { return disk->open; });
        };
    }
    // True once `count` writes have begun.
    bool waitForWrites(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, deadline, [&] { return writes.size() >= count; });
    }
    void openUp()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Runs `step` on a thread of its own; true once it has returned, false when it has not by the
// deadline. The thread is then left running: what it uses must outlive the test.
bool returnsInTime(std::function<void()> step)
{
    auto returned = std::make_shared<std::promise<void>>();
    std::future<void> done = returned->get_future();
    std::thread thread([step = std::move(step), returned] {
        step();
        returned->set_value();
    });
    if (done.wait_for(deadline) != std::future_status::ready) {
        thread.detach();
        return false;
    }
    thread.join();
    return true;
}

// writer->flush(), with a deadline. A writer whose flush does not return is let go, never
// destroyed: the failure shows, rather than a test that hangs in its end.
bool flushed(std::unique_ptr<StoreWriter> &writer)
{
    if (returnsInTime([w = writer.get()] { w->flush(); }))
        return true;
    static_cast<void>(writer.release());
    return false;
}

// writer.reset(), with a deadline: the writer's end writes what waits and ends its thread.
bool ended(std::unique_ptr<StoreWriter> &writer)
{
    return returnsInTime([w = writer.release()] { delete w; });
}

} // namespace

class tst_StoreWriter : public QObject
{
    Q_OBJECT

public:
    static void initMain() { ScratchMount::enterOwnNamespace(); }

private slots:
    void initTestCase();
    void init();
    void intoTheStore_data();
    void intoTheStore();
    void aDiskThatTakesItsTime();
    void storeThatCannotBeWritten();

private:
    std::unique_ptr<QSettings> openStore(bool byFileName) const;

    QTemporaryDir m_home;
};

void tst_StoreWriter::initTestCase()
{
    QVERIFY(m_home.isValid());
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Store Writer Test"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home.path());
}

void tst_StoreWriter::init()
{
    QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()).clear();
}

std::unique_ptr<QSettings> tst_StoreWriter::openStore(bool byFileName) const
{
    // The window's store, and one a test opens by its file.
    auto store = std::make_unique<QSettings>();
    if (byFileName)
        store = std::make_unique<QSettings>(store->fileName(), QSettings::NativeFormat);
    return store;
}

void tst_StoreWriter::intoTheStore_data()
{
    QTest::addColumn<bool>("byFileName");
    QTest::addColumn<bool>("flush");
    QTest::newRow("named by organisation and application") << false << true;
    QTest::newRow("named by its file") << true << true;
    // A window closed right after a selection: the writer ends while the value waits.
    QTest::newRow("ended at once") << false << false;
}

void tst_StoreWriter::intoTheStore()
{
    QFETCH(bool, byFileName);
    QFETCH(bool, flush);
    const std::unique_ptr<QSettings> store = openStore(byFileName);
    store->setValue(QStringLiteral("previousMode"), QStringLiteral("hosted"));
    store->sync();
    QCOMPARE(store->status(), QSettings::NoError);

    auto writer = std::make_unique<StoreWriter>(*store);
    writer->setValue(hostedKey, 5);
    writer->setValue(standaloneKey, 2);
    writer->setValue(standaloneKey, 3);
    if (flush) {
        QVERIFY(flushed(writer));
        QVERIFY(!writer->pending(hostedKey));
        QVERIFY(!writer->pending(standaloneKey));
        // The window's own store object reads it, with no sync of its own.
        QCOMPARE(store->value(hostedKey), QVariant(5));
        QCOMPARE(store->value(standaloneKey), QVariant(3));
    }
    QVERIFY(ended(writer));
    QCOMPARE(fileLines(store->fileName()),
             QStringList({QStringLiteral("LAST_HOSTED_PRESET_SELECTED=5"),
                          QStringLiteral("LAST_STANDALONE_PRESET_SELECTED=3"), QStringLiteral("[General]"),
                          QStringLiteral("previousMode=hosted")}));
}

void tst_StoreWriter::aDiskThatTakesItsTime()
{
    const auto disk = std::make_shared<HeldDisk>();
    const auto second = std::make_shared<HeldDisk>();
    std::unique_ptr<StoreWriter> writer;
    // Whatever check fails, the disks open before the writer ends, so that its end does not
    // wait on them.
    const auto openAtEnd = qScopeGuard([&] {
        disk->openUp();
        second->openUp();
    });
    writer = std::make_unique<StoreWriter>(disk->write());
    writer->setValue(hostedKey, 1);
    QVERIFY(disk->waitForWrites(1));

    // The first write is held: every value after it is handed over at once and reads back as
    // the latest, and none starts a write of its own.
    for (int preset = 2; preset <= 100; ++preset)
        writer->setValue(hostedKey, preset);
    writer->setValue(standaloneKey, 7);
    QCOMPARE(writer->pending(hostedKey), std::optional<QVariant>(100));
    QCOMPARE(writer->pending(standaloneKey), std::optional<QVariant>(7));
    {
        const std::lock_guard<std::mutex> lock(disk->mutex);
        QCOMPARE(disk->writes.size(), 1);
        QVERIFY(!disk->open);
    }

    disk->openUp();
    QVERIFY(flushed(writer));
    QVERIFY(!writer->pending(hostedKey));
    const QList<QMap<QString, QVariant>> expected{{{hostedKey, 1}}, {{hostedKey, 100}, {standaloneKey, 7}}};
    {
        const std::lock_guard<std::mutex> lock(disk->mutex);
        QCOMPARE(disk->writes, expected);
    }

    // Ending while a value waits for a held write: the value is written before the end.
    QVERIFY(ended(writer));
    writer = std::make_unique<StoreWriter>(second->write());
    writer->setValue(hostedKey, 1);
    QVERIFY(second->waitForWrites(1));
    writer->setValue(hostedKey, 2);
    second->openUp();
    QVERIFY(ended(writer));
    const std::lock_guard<std::mutex> lock(second->mutex);
    QCOMPARE(second->writes.last(), (QMap<QString, QVariant>{{hostedKey, 2}}));
}

void tst_StoreWriter::storeThatCannotBeWritten()
{
    QString why;
    if (!ScratchMount::available(&why))
        QSKIP(qPrintable(why));
    const std::unique_ptr<QSettings> store = openStore(false);
    store->setValue(hostedKey, 1);
    store->sync();
    const QString folder = QFileInfo(store->fileName()).absolutePath();
    ScratchMount mount;
    QVERIFY2(mount.readOnly(folder, &why), qPrintable(why));

    LogCapture log;
    auto writer = std::make_unique<StoreWriter>(*store);
    for (int preset = 2; preset <= 5; ++preset) {
        writer->setValue(hostedKey, preset);
        QVERIFY(flushed(writer));
    }
    const QString cannot = QStringLiteral("The settings store \"%1\" cannot be written").arg(store->fileName());
    QCOMPARE(log.matching(cannot).size(), 1);
    // The program goes on with the latest value; the file keeps what it had.
    QCOMPARE(store->value(hostedKey), QVariant(5));
    QCOMPARE(fileLines(store->fileName()), QStringList({QStringLiteral("LAST_HOSTED_PRESET_SELECTED=1"),
                                                        QStringLiteral("[General]")}));

    QVERIFY2(mount.release(&why), qPrintable(why));
    writer->setValue(hostedKey, 6);
    QVERIFY(flushed(writer));
    QCOMPARE(log.matching(QStringLiteral("The settings store \"%1\" is written again").arg(store->fileName())).size(), 1);
    QCOMPARE(log.matching(cannot).size(), 1);
    QCOMPARE(fileLines(store->fileName()), QStringList({QStringLiteral("LAST_HOSTED_PRESET_SELECTED=6"),
                                                        QStringLiteral("[General]")}));
}

QTEST_GUILESS_MAIN(tst_StoreWriter)
#include "tst_storewriter.moc"
