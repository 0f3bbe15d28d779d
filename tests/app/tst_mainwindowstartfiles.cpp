// The Advanced Editor's start where its data folder cannot keep its files: a new user whose home
// cannot be written (a read-only mount where the test can make one), or a file where the data
// folder goes. The window starts on the built-in presets, settings and setlist, tells the user
// once with the folder and the system's reason, and writes nothing.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "library/presetinterface.h"
#include "settings/setlist.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/modalcloser.h"
#include "tests/support/scratchmount.h"

#include <QApplication>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

namespace {

QJsonObject builtIn(const char *file)
{
    QFile resource(QLatin1String(":/presets/") + QLatin1String(file));
    return resource.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(resource.readAll()).object() : QJsonObject();
}

// Every file and folder below `folder`, with each file's bytes.
QMap<QString, QByteArray> everything(const QString &folder)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        found.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return found;
}

} // namespace

class tst_MainWindowStartFiles : public QObject
{
    Q_OBJECT

public:
    static void initMain() { ScratchMount::enterOwnNamespace(); }

private slots:
    void startsOnTheBuiltInDefaults_data();
    void startsOnTheBuiltInDefaults();
    void settingsNoticeIsToldOnceShown();
};

void tst_MainWindowStartFiles::startsOnTheBuiltInDefaults_data()
{
    QTest::addColumn<bool>("readOnlyHome"); // else a file where the data folder goes
    QTest::addColumn<QString>("reason");
    QTest::newRow("a read-only home") << true << "Read-only file system";
    QTest::newRow("a file in the data folder's place") << false << "Not a directory";
}

void tst_MainWindowStartFiles::startsOnTheBuiltInDefaults()
{
    QFETCH(bool, readOnlyHome);
    QFETCH(QString, reason);
    AppTest::FreshHome home;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ScratchMount mount;
    QString why;
    // What must stay as it is: the whole home when it cannot be written, else the data folder's
    // place (the settings store beside it is the platform's, which takes what it can).
    QString kept = home.path();
    if (readOnlyHome) {
        SKIP_UNLESS_SCRATCH_MOUNTS("read-only");
        QVERIFY2(mount.readOnly(home.path(), &why), qPrintable(why));
    } else {
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly) && blocker.write("not a folder") > 0);
        blocker.close();
        kept = QFileInfo(folder).absolutePath();
    }
    const QMap<QString, QByteArray> before = everything(kept);

    ModalCloser closer;
    std::unique_ptr<MainWindow> window = AppTest::buildWindow();
    // Told once, when the event loop runs, with the folder and the system's reason.
    QTRY_COMPARE_WITH_TIMEOUT(closer.closed(), 1, 5000);
    const QString told = closer.texts().first();
    QVERIFY2(told.contains(folder) && told.contains(reason) && told.contains(QStringLiteral("nothing you change")),
             qPrintable(told));

    // The built-in presets, settings and setlist.
    const QJsonObject presets = builtIn("presets.json");
    QCOMPARE(window->ui->presetmenu->count(), presets.size());
    QCOMPARE(window->ui->presetmenu->itemText(0),
             presets.value(QStringLiteral("Preset_000")).toObject().value(QStringLiteral("preset_name")).toString());
    QCOMPARE(QJsonObject::fromVariantMap(window->settings->settingsMapGlobal), builtIn("settings.json"));
    QCOMPARE(QJsonObject::fromVariantMap(window->setlist->setlistMap()), builtIn("setlist.json"));

    // Edits, a save, a settings save and the close's mode switch: nothing more is said, and
    // nothing is written.
    window->presets->slotStoreValue(QStringLiteral("preset_name"), QStringLiteral("Mine"), -1);
    QTest::mouseClick(window->ui->save, Qt::LeftButton);
    window->settings->settingsWindow()->findChild<QSpinBox *>(QStringLiteral("key2_settings_onthresh"))->setValue(66);
    window->settings->slotSaveSettingsTimeout();
    window->setlist->menus().at(3)->setCurrentIndex(2);
    window->close();
    window.reset();
    QTest::qWait(200);
    QCOMPARE(closer.closed(), 1);
    QCOMPARE(everything(kept), before);
}

void tst_MainWindowStartFiles::settingsNoticeIsToldOnceShown()
{
    AppTest::FreshHome home;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/settings.json"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{\"Global\": {\"backlight_slider\": 12}}") > 0);
    file.close();
    ModalCloser closer;
    // Whether the window's event loop has run what its start queued: a call queued after it
    // has run.
    const auto startRan = [](MainWindow *window) {
        bool ran = false;
        QMetaObject::invokeMethod(window, [&ran] { ran = true; }, Qt::QueuedConnection);
        return QTest::qWaitFor([&ran] { return ran && !QApplication::activeModalWidget(); }, 10000);
    };

    // A start that ends before its event loop runs keeps the file aside but has told nothing.
    AppTest::buildWindow().reset();
    QVERIFY(QFile::exists(folder + QStringLiteral("/settings.json.unreadable")));
    QCOMPARE(closer.closed(), 0);

    // The next start tells it once its event loop runs.
    std::unique_ptr<MainWindow> window = AppTest::buildWindow();
    QTRY_COMPARE_WITH_TIMEOUT(closer.closed(), 1, 10000);
    QVERIFY2(closer.texts().first().contains(QStringLiteral("Missing: 143 of the 144 settings.")),
             qPrintable(closer.texts().first()));
    QVERIFY(startRan(window.get()));
    window.reset();

    // Seen once, it is not told again, though the file still lacks what it lacked.
    window = AppTest::buildWindow();
    QVERIFY(startRan(window.get()));
    QCOMPARE(closer.closed(), 1);
}

QTEST_MAIN(tst_MainWindowStartFiles)
#include "tst_mainwindowstartfiles.moc"
