// The start mode: hosted only when the store says exactly "hosted"; closing the window always
// leaves "standalone" behind. The share port is a real JACK port that another client offers, as
// a virtual-port driver would, or, when no client offers one, the program's own pair of that name.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "device/mididevicemanager.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/navkey.h"
#include "device/midiport.h"
#include "library/presetinterface.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/modalcloser.h"
#include "tests/support/testenv.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

namespace {

// A client that offers the share port in both directions while it lives.
class SharePort
{
public:
    bool open(QString *error)
    {
        m_in = MidiBackend::system().createIn(QStringLiteral("share-driver-in"), error);
        m_out = MidiBackend::system().createOut(QStringLiteral("share-driver-out"), error);
        return m_in && m_out && m_in->openVirtualPort(QStringLiteral("Trevalon Share"), error)
               && m_out->openVirtualPort(QStringLiteral("Trevalon Share"), error);
    }

private:
    std::unique_ptr<MidiInPort> m_in;
    std::unique_ptr<MidiOutPort> m_out;
};

} // namespace

class tst_MainWindowStartMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startMode_data();
    void startMode();
    void closeInHostedMode();
};

void tst_MainWindowStartMode::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
}

void tst_MainWindowStartMode::startMode_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("sharePort");
    QTest::addColumn<QString>("mode");
    const QList<QPair<const char *, QVariant>> stored{{"absent", QVariant()},
                                                      {"Hosted", QVariant("Hosted")},
                                                      {"hosted", QVariant("hosted")},
                                                      {"standalone", QVariant("standalone")},
                                                      {"xyz", QVariant("xyz")}};
    for (const auto &[name, value] : stored) {
        for (bool share : {false, true}) {
            const bool hosted = value == QVariant("hosted");
            QTest::addRow("%s, share port %s", name, share ? "present" : "absent")
                << value << share << (hosted ? QStringLiteral("hosted") : QStringLiteral("standalone"));
        }
    }
}

void tst_MainWindowStartMode::startMode()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, sharePort);
    QFETCH(QString, mode);
    AppTest::FreshHome home;
    if (stored.isValid())
        AppTest::store()->setValue("previousMode", stored);
    SharePort share;
    if (sharePort) {
        QString error;
        QVERIFY2(share.open(&error), qPrintable(error));
    }
    ModalCloser closer;
    QStringList connectWarnings;
    auto window = AppTest::buildWindow(&connectWarnings);
    QCOMPARE(connectWarnings, QStringList());
    // No dialog while the window starts, whatever is missing.
    QCOMPARE(closer.closed(), 0);
    QCOMPARE(window->editorMode, mode);
    QCOMPARE(AppTest::store()->value("previousMode").toString(), mode);
    const bool hosted = mode == QLatin1String("hosted");
    QCOMPARE(window->ui->mode->text(), hosted ? QStringLiteral("Hosted") : QStringLiteral("Standalone"));
    QCOMPARE(window->ui->update->isEnabled(), !hosted);
    for (QWidget *cvSource : {static_cast<QWidget *>(window->ui->cv1_sources), static_cast<QWidget *>(window->ui->cv2_sources),
                              static_cast<QWidget *>(window->ui->cv1label_sources),
                              static_cast<QWidget *>(window->ui->cv2label_sources)})
        QCOMPARE(cvSource->isHidden(), hosted);
    QCOMPARE(window->shareManager->isOutputOpen(), hosted);
    QCOMPARE(window->shareManager->isInputOpen(), hosted);
    // Without a port of that name the program offers its own.
    QCOMPARE(window->shareManager->hasVirtualPorts(), hosted && !sharePort);
    QCOMPARE(window->presets->presetFilePath.section(QLatin1Char('/'), -1),
             hosted ? QStringLiteral("hosted_presets.json") : QStringLiteral("presets.json"));
    QCOMPARE(window->ui->presetmenu->count(), window->presets->slotGetNumPresetsInJson());
    // The editors offer the lists of the mode.
    QCOMPARE(window->keys.at(0)->modline(0)->findChild<QComboBox *>(QStringLiteral("source"))->count(),
             hosted ? 57 : 35);
    QCOMPARE(window->navKey->displayModeComboBox()->count(), hosted ? 5 : 4);
}

void tst_MainWindowStartMode::closeInHostedMode()
{
    AppTest::FreshHome home;
    AppTest::store()->setValue("previousMode", "hosted");
    SharePort share;
    QString error;
    QVERIFY2(share.open(&error), qPrintable(error));
    ModalCloser closer;
    auto window = AppTest::buildWindow();
    QCOMPARE(window->editorMode, QStringLiteral("hosted"));
    window->show();
    QVERIFY(window->close());
    QCOMPARE(window->editorMode, QStringLiteral("standalone"));
    QCOMPARE(AppTest::store()->value("previousMode").toString(), QStringLiteral("standalone"));
    QVERIFY(!window->shareManager->isOutputOpen());
    QVERIFY(!window->shareManager->isInputOpen());
    QCOMPARE(closer.closed(), 0);
}

QTEST_MAIN(tst_MainWindowStartMode)
#include "tst_mainwindowstartmode.moc"
