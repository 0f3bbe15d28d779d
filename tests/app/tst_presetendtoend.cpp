// End to end on real MIDI ports (the private JACK server), through the real main window, its
// setlist and settings windows and its menus, against the simulated controller: the setlist the
// user picks goes out as the settings block and then the preset image; a settings edit follows
// as a settings block; "Reset Settings to Default" resets the controller, turns its tether off and
// leaves the default settings behind.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "device/mididevicemanager.h"
#include "foundation/clock.h"
#include "image/sysexcomposer.h"
#include "library/presetinterface.h"
#include "settings/setlist.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/image/compilertestsupport.h"
#include "tests/image/composertestsupport.h"
#include "tests/image/presetfixtures.h"
#include "tests/library/libraryfixture.h"
#include "tests/support/manualclock.h"
#include "tests/support/modalcloser.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

namespace {

// The mode's presets: a blank one, three full ones and two that share a name.
QVariantMap presetFileContent()
{
    const QList<QVariantMap> presets{
        {{QStringLiteral("preset_name"), QStringLiteral("Blank")}, {QStringLiteral("preset_displayname"), QStringLiteral("BLNK")}},
        fullPreset(QStringLiteral("Verse")),
        fullPreset(QStringLiteral("Chorus")),
        fullPreset(QStringLiteral("Bridge")),
        {{QStringLiteral("preset_name"), QStringLiteral("Twice")}, {QStringLiteral("preset_displayname"), QStringLiteral("TW1")}},
        {{QStringLiteral("preset_name"), QStringLiteral("Twice")}, {QStringLiteral("preset_displayname"), QStringLiteral("TW2")}}};
    QVariantMap file;
    for (int i = 0; i < presets.size(); ++i)
        file.insert(QStringLiteral("Preset_%1").arg(i, 3, 10, QLatin1Char('0')), presets.at(i));
    return file;
}

} // namespace

class tst_PresetEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sendTheSetlist_data();
    void sendTheSetlist();
    void pickSendSwitchAndBack();
    void settingsEditReachesTheController();
    void resetSettingsToDefault();

private:
    QByteArray received() const { return m_sim->received(SimController::Main); }
    // The controller's whole messages from byte `from` on, once there are `count` of them.
    QList<QByteArray> messagesSince(int from, int count);
    // Waits until everything sent so far has reached the controller; the position in its stream
    // after it.
    int settled();
    // Chooses `names` in the setlist menus from the top, the rest "[EMPTY]", as the user does.
    void chooseSetlist(const QStringList &names);
    QJsonObject fileGlobal() const;

    // The clock outlives the window that uses it.
    // Real time for MIDI, plus the test's steps for the window's timers, windows and gates.
    ManualClock m_clock{ManualClock::Base::RealTime};
    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<ModalCloser> m_closer;
    std::unique_ptr<MainWindow> m_window;
};

void tst_PresetEndToEnd::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    qRegisterMetaType<uchar *>("uchar*");
    m_home = std::make_unique<AppTest::FreshHome>();
    // The standalone presets are the user's own from the start.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(data));
    QVERIFY(writeFileBytes(data + QStringLiteral("/presets.json"),
                           QJsonDocument(QJsonObject::fromVariantMap(presetFileContent())).toJson()));

    m_sim = std::make_unique<SimController>();
    SimController::Identity identity;
    identity.pid = SimController::thirdRevisionPid;
    m_sim->setIdentity(identity);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_closer = std::make_unique<ModalCloser>();
    {
        // The window's timers, windows and gates run on a clock the test moves.
        Clock::Scope scope(&m_clock);
        m_window = AppTest::buildWindow();
    }
    MainWindow *w = m_window.get();
    // The version poll runs on this clock too: its next tick asks once the port scan has opened
    // the controller's ports.
    QTRY_VERIFY_WITH_TIMEOUT(w->deviceManager->isInputOpen() && w->deviceManager->isOutputOpen(),
                             10000);
    // The composer's settings gate opens, as it has long before a controller answers.
    m_clock.advance(1000);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->ui->presetmenu->count(), 6);

    // The window's own connection flow opens the controller's ports when the port scan finds
    // them and sends what every connection sends (CV request, settings block, hosted off); the
    // sends the start asked for fall due; the flows below start from a quiet controller.
    QTRY_COMPARE_WITH_TIMEOUT(w->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"), 10000);
    QVERIFY(w->composer->connected);
    m_clock.advance(100);
    settled();
    m_sim->clearReceived();
}

void tst_PresetEndToEnd::cleanupTestCase()
{
    m_window.reset();
    m_closer.reset();
    m_sim.reset();
    m_home.reset();
}

QList<QByteArray> tst_PresetEndToEnd::messagesSince(int from, int count)
{
    auto messages = [&] { return ZelMessage::splitSysEx(received().mid(from)); };
    if (!QTest::qWaitFor([&] { return messages().size() >= count; }, 10000))
        qWarning() << "the controller received" << messages().size() << "messages, expected" << count;
    return messages();
}

int tst_PresetEndToEnd::settled()
{
    return AppTest::controllerSettled(m_window->deviceManager, *m_sim, 10000);
}

void tst_PresetEndToEnd::chooseSetlist(const QStringList &names)
{
    const QList<QComboBox *> &menus = m_window->setlist->menus();
    for (int i = 0; i < menus.size(); ++i) {
        const QString name = i < names.size() ? names.at(i) : QStringLiteral("[EMPTY]");
        const int index = menus.at(i)->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        menus.at(i)->setCurrentIndex(index);
    }
}

QJsonObject tst_PresetEndToEnd::fileGlobal() const
{
    return QJsonDocument::fromJson(readFileBytes(m_window->settings->settingsFilePath()))
        .object()
        .value(QStringLiteral("Global"))
        .toObject();
}

void tst_PresetEndToEnd::sendTheSetlist_data()
{
    QTest::addColumn<QStringList>("setlist");
    QTest::addColumn<QStringList>("scenes");
    QTest::addColumn<QList<int>>("records");
    QTest::newRow("A, [EMPTY], B, A") << QStringList{"Chorus", "[EMPTY]", "Verse", "Chorus"}
                                      << QStringList{"Chorus", "Verse", "Chorus"} << QList<int>{50, 50, 50};
    QTest::newRow("all empty") << QStringList{} << QStringList{} << QList<int>{};
    // Every position naming it sends the one with the lower number.
    QTest::newRow("a name two presets bear") << QStringList{"[EMPTY]", "Twice", "Twice"}
                                             << QStringList{"TW1", "TW1"} << QList<int>{0, 0};
    // The preset was deleted and the setlist not refilled yet: its name goes out as an empty preset.
    QStringList spread(16, QStringLiteral("[EMPTY]"));
    spread[0] = QStringLiteral("Chorus");
    spread[3] = QStringLiteral("Verse");
    spread[7] = QStringLiteral("Gone");
    spread[15] = QStringLiteral("Bridge");
    QTest::newRow("a name no preset bears") << spread << QStringList{"Chorus", "Verse", "", "Bridge"}
                                            << QList<int>{50, 50, 0, 50};
}

void tst_PresetEndToEnd::sendTheSetlist()
{
    QFETCH(QStringList, setlist);
    QFETCH(QStringList, scenes);
    QFETCH(QList<int>, records);
    MainWindow *w = m_window.get();
    // The menus offer the mode's presets, as after every refill.
    w->slotPopulatePresetMenu();
    if (setlist.contains(QStringLiteral("Gone"))) {
        QComboBox before;
        for (int i = 0; i < w->ui->presetmenu->count(); ++i)
            before.addItem(w->ui->presetmenu->itemText(i));
        before.addItem(QStringLiteral("Gone"));
        w->setlist->slotPopulateSetlistMenus(&before);
    }
    chooseSetlist(setlist);
    QStringList active = setlist;
    active.removeAll(QStringLiteral("[EMPTY]"));
    QCOMPARE(w->setlist->activePresetNames(), active);
    const int from = settled();
    SysExRecorder sent(w->composer);

    QTest::mouseClick(w->ui->update, Qt::LeftButton);
    QVERIFY(w->ui->update->isEnabled());
    // The settings block first, then the image; without presets the composer builds no image.
    const int messages = scenes.isEmpty() ? 1 : 2;
    QCOMPARE(sent.messages.size(), messages);
    const QList<QByteArray> arrived = messagesSince(from, messages);
    QCOMPARE(arrived, ZelMessage::asOneTransfer(sent.messages));
    const ZelMessage::Decoded settings = ZelMessage::decode(ZelMessage::withoutTransferPadding(arrived.at(0)));
    QVERIFY2(settings.ok, qPrintable(settings.error));
    QCOMPARE(settingsBlockOf(ZelMessage::withoutTransferPadding(arrived.at(0))).toHex(' '),
             exampleSettingsBlock().toHex(' '));
    if (scenes.isEmpty())
        return;
    // The settings descriptor names the image's scene count.
    QByteArray descriptor = QByteArray::fromHex("0002000000000000");
    descriptor[5] = char(scenes.size());
    QCOMPARE(settings.blocks.at(0), descriptor);
    const ZelMessage::Image image = ZelMessage::decodeImage(ZelMessage::withoutTransferPadding(arrived.at(1)));
    QVERIFY2(image.ok, qPrintable(image.error));
    QStringList names;
    QList<int> counts;
    for (const ZelMessage::Scene &scene : image.scenes) {
        names << QString::fromUtf8(scene.name());
        counts << int(scene.records.size());
    }
    QCOMPARE(names, scenes);
    QCOMPARE(counts, records);
}

void tst_PresetEndToEnd::pickSendSwitchAndBack()
{
    MainWindow *w = m_window.get();
    // The user opens the setlist window and picks Bridge, then Verse; empties the first position
    // again with its box.
    QTest::mouseClick(w->ui->opensetlist, Qt::LeftButton);
    QVERIFY(w->setlist->setlistWindow()->isVisible());
    chooseSetlist({QStringLiteral("Chorus"), QStringLiteral("Bridge"), QStringLiteral("Verse")});
    QTest::mouseClick(w->setlist->enableBoxes().at(0), Qt::LeftButton);
    QCOMPARE(w->setlist->activePresetNames(), (QStringList{QStringLiteral("Bridge"), QStringLiteral("Verse")}));
    QCOMPARE(readJsonObjectFile(w->setlist->path()).value(QStringLiteral("1")).toString(), QStringLiteral("Bridge"));
    // Verse is edited and not saved: the controller gets the edit.
    w->ui->presetmenu->setCurrentIndex(1);
    w->ui->displayName->setFocus();
    w->ui->displayName->selectAll();
    QTest::keyClicks(w->ui->displayName, QStringLiteral("VRS2"));

    const int from = settled();
    QTest::mouseClick(w->ui->update, Qt::LeftButton);
    const QList<QByteArray> arrived = messagesSince(from, 2);
    QCOMPARE(arrived.size(), 2);
    QCOMPARE(settingsBlockOf(arrived.at(0)).toHex(' '), exampleSettingsBlock().toHex(' '));
    const ZelMessage::Image image = ZelMessage::decodeImage(ZelMessage::withoutTransferPadding(arrived.at(1)));
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.scenes.size(), 2);
    QCOMPARE(image.scenes.at(0).name(), QByteArray("Bridge"));
    QCOMPARE(image.scenes.at(1).name(), QByteArray("VRS2"));

    // To hosted and back: the same preset is selected again; the unsaved edit is gone, the
    // setlist stays.
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    QCOMPARE(w->ui->presetmenu->currentIndex(), 1);
    // The field shows four characters at most.
    QCOMPARE(w->ui->displayName->text(), QStringLiteral("Vers"));
    QCOMPARE(w->setlist->activePresetNames(), (QStringList{QStringLiteral("Bridge"), QStringLiteral("Verse")}));
    QCOMPARE(m_closer->closed(), 0);
}

void tst_PresetEndToEnd::settingsEditReachesTheController()
{
    MainWindow *w = m_window.get();
    m_clock.advance(1000);
    const int from = settled();
    // The user moves the backlight slider: the settings block follows 100 ms later.
    auto *slider = w->settings->settingsWindow()->findChild<QSlider *>(QStringLiteral("backlight_slider"));
    slider->setValue(20);
    m_clock.advance(99);
    QCOMPARE(received().size(), from);
    m_clock.advance(1);
    const QList<QByteArray> arrived = messagesSince(from, 1);
    QCOMPARE(arrived.size(), 1);
    QByteArray block = exampleSettingsBlock();
    block[20] = 20;   // brightness
    block[14] = 1;    // backlight below 24
    QCOMPARE(settingsBlockOf(arrived.at(0)).toHex(' '), block.toHex(' '));
    // The file holds it a second after the change.
    m_clock.advance(899);
    QCOMPARE(fileGlobal().value(QStringLiteral("backlight_slider")), QJsonValue(48));
    m_clock.advance(1);
    QCOMPARE(fileGlobal().value(QStringLiteral("backlight_slider")), QJsonValue(20));
    m_clock.advance(100);
}

void tst_PresetEndToEnd::resetSettingsToDefault()
{
    MainWindow *w = m_window.get();
    // From hosted mode, on the program's own share pair.
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QVERIFY(fileGlobal().value(QStringLiteral("backlight_slider")) != QJsonValue(48));
    m_clock.advance(1000);
    const int from = settled();
    const int resetsBefore = m_sim->resetCommandsSeen();

    QAction *reset = nullptr;
    for (QAction *action : w->menuActions) {
        if (action->text() == QLatin1String("Reset Settings to Default"))
            reset = action;
    }
    QVERIFY(reset);
    reset->trigger();

    // The reset first; the tether off later (after the switch's hosted-off and settings commands).
    auto tetherPackets = [&] {
        QList<QByteArray> payloads;
        for (const QByteArray &message : ZelMessage::splitSysEx(received().mid(from))) {
            const ZelMessage::Decoded decoded = ZelMessage::decode(message);
            if (decoded.shortHeader && decoded.categoryType == 0x0009)
                payloads << decoded.blocks.value(0);
        }
        return payloads;
    };
    QTRY_COMPARE_WITH_TIMEOUT(tetherPackets().size(), 4, 10000);
    QCOMPARE(tetherPackets(), (QList<QByteArray>{QByteArray::fromHex("00030101"), QByteArray::fromHex("00040001"),
                                                 QByteArray::fromHex("00090101"), QByteArray::fromHex("00080101")}));
    const QList<QByteArray> arrived = ZelMessage::splitSysEx(received().mid(from));
    QCOMPARE(arrived.at(0).size(), 21);
    const ZelMessage::Decoded packet = ZelMessage::decode(arrived.at(0));
    QVERIFY2(packet.ok, qPrintable(packet.error));
    QCOMPARE(packet.categoryType, 0x000E);
    QCOMPARE(packet.blocks.value(0), QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->resetCommandsSeen(), resetsBefore + 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim->isTethered() && m_sim->deviceParameter(8) == 1, 5000);

    // Standalone mode, the default settings in the file and on show, and 100 ms later on the
    // controller.
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    QCOMPARE(w->ui->mode->text(), QStringLiteral("Standalone"));
    QVERIFY(!w->shareManager->isOutputOpen());
    QVERIFY(w->settings->settingsWindow()->isVisible());
    QCOMPARE(fileGlobal(), QJsonObject::fromVariantMap(w->settings->settingsMapDefault));
    QCOMPARE(w->settings->settingsWindow()->findChild<QSlider *>(QStringLiteral("backlight_slider"))->value(), 48);
    const int beforeSend = settled();
    m_clock.advance(100);
    const QList<QByteArray> settings = messagesSince(beforeSend, 1);
    QCOMPARE(settings.size(), 1);
    QCOMPARE(settingsBlockOf(settings.at(0)).toHex(' '), exampleSettingsBlock().toHex(' '));
}

QTEST_MAIN(tst_PresetEndToEnd)
#include "tst_presetendtoend.moc"
