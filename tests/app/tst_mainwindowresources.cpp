// A program built without the firmware images: the window says so, once for each image, and
// starts all the same.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/modalcloser.h"

#include <QComboBox>
#include <QtTest>

class tst_MainWindowResources : public QObject
{
    Q_OBJECT

private slots:
    void missingImagesAreReportedAndStartGoesOn();
};

void tst_MainWindowResources::missingImagesAreReportedAndStartGoesOn()
{
    AppTest::FreshHome home;
    ModalCloser closer;
    QStringList connectWarnings;
    auto window = AppTest::buildWindow(&connectWarnings);
    QCOMPARE(closer.texts(),
             QStringList({QStringLiteral("Error: Bootloader file not found!\n\nPlease re-install the Trevalon editor."),
                          QStringLiteral("Error: Firmware file not found!\n\nPlease re-install the Trevalon editor.")}));
    QCOMPARE(connectWarnings, QStringList());
    QCOMPARE(window->windowTitle(), QStringLiteral("Trevalon Advanced Editor"));
    QCOMPARE(window->editorMode, QStringLiteral("standalone"));
    QVERIFY(window->ui->presetmenu->count() > 0);
    QCOMPARE(AppTest::store()->value("previousMode").toString(), QStringLiteral("standalone"));
}

QTEST_MAIN(tst_MainWindowResources)
#include "tst_mainwindowresources.moc"
