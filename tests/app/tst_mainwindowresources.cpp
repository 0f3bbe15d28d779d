// The firmware images at start: a build without any says so in one log line and starts without a
// box; a build configured with an image folder that lacks the expected images says so in a box
// for each, and starts all the same.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "device/mididevicemanager.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalcloser.h"

#include <QComboBox>
#include <QtTest>

class tst_MainWindowResources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firmwareAtStart_data();
    void firmwareAtStart();
};

void tst_MainWindowResources::initTestCase()
{
    // A build without images, until a test gives it its image folder.
    Q_CLEANUP_RESOURCE(other_firmware);
}

void tst_MainWindowResources::firmwareAtStart_data()
{
    QTest::addColumn<bool>("imageFolder");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("noFirmwareLines");
    QTest::newRow("a build without images") << false << QStringList() << 1;
    QTest::newRow("a build whose folder lacks the expected images")
        << true
        << QStringList(
               {QStringLiteral(
                    "Error: Bootloader file not found!\n\nPlease re-install the Trevalon editor."),
                QStringLiteral(
                    "Error: Firmware file not found!\n\nPlease re-install the Trevalon editor.")})
        << 0;
}

void tst_MainWindowResources::firmwareAtStart()
{
    QFETCH(bool, imageFolder);
    QFETCH(QStringList, boxes);
    QFETCH(int, noFirmwareLines);
    if (imageFolder)
        Q_INIT_RESOURCE(other_firmware);
    AppTest::FreshHome home;
    ModalCloser closer;
    QStringList connectWarnings;
    QStringList lines;
    auto window = AppTest::buildWindow(&connectWarnings, &lines);
    Q_CLEANUP_RESOURCE(other_firmware);
    QCOMPARE(closer.texts(), boxes);
    QCOMPARE(lines.filter(QStringLiteral("This build carries no controller firmware")).size(),
             noFirmwareLines);
    QCOMPARE(window->deviceManager->firmwareCarried(), imageFolder);
    QCOMPARE(connectWarnings, QStringList());
    QCOMPARE(window->windowTitle(), QStringLiteral("Trevalon Advanced Editor"));
    QCOMPARE(window->editorMode, EditorMode::Standalone);
    QVERIFY(window->ui->presetmenu->count() > 0);
    QCOMPARE(AppTest::store()->value("previousMode").toString(), QStringLiteral("standalone"));
}

QTEST_MAIN(tst_MainWindowResources)
#include "tst_mainwindowresources.moc"
