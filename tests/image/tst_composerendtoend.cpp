// End to end on real MIDI ports (the private JACK server): the composer's messages go through the
// device's MIDI manager and its output queue to the simulated controller, whole and in order. The
// settings come from the settings window and its file.
#include "composertestsupport.h"
#include "compilertestsupport.h"

#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "engine/manualclock.h"
#include "image/compiler/commandpackets.h"
#include "image/sysexcomposer.h"
#include "settings/settings.h"
#include "settings/setlist.h"
#include "tests/device/fakeclock.h"
#include "tests/library/libraryfixture.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"

#include <QSlider>
#include <QtTest>

// The main window's share of a standalone download: connection, settings update, send action
// and its completion, calling the composer as the main window does.
class MainWindowStandIn : public QObject
{
    Q_OBJECT

public:
    MainWindowStandIn(SysExComposer *composer, MidiDeviceManager *device, Settings *settings)
        : settings(settings)
        , m_composer(composer)
    {
        SysExComposer::connectSendSysEx(composer, device, &MidiDeviceManager::slotSendSysEx);
        connect(composer, &SysExComposer::signalUpdateComplete, this, &MainWindowStandIn::slotConnectUpdate);
        connect(settings, &Settings::signalUpdateSettings, this, &MainWindowStandIn::slotUpdateSettings);
    }

    QString mode = QStringLiteral("standalone");
    Settings *settings;
    Setlist setlist;
    // The preset selector's item texts and the preset library's working presets, by position.
    QStringList selectorTexts;
    QList<QVariantMap> workingPresets;
    int sendActionEnabled = 0;

public slots:
    void slotConnected(bool connected)
    {
        m_composer->connected = connected;
        if (!connected)
            return;
        m_composer->slotComposeSettings(settings->settingsMapGlobal, settings->pedalTable);
        m_composer->slotHostedOnOff(mode == QLatin1String("hosted"));
    }
    void slotUpdateSettings() { m_composer->slotComposeSettings(settings->settingsMapGlobal, settings->pedalTable); }
    void slotUpdatePresets()
    {
        QList<QVariantMap> presets;
        for (const QString &name : setlist.activePresetNames()) {
            const int position = selectorTexts.indexOf(name);
            presets << (position >= 0 ? workingPresets.at(position) : QVariantMap());
        }
        m_composer->slotComposeAttributeListFromSetlist(presets, settings->settingsMapGlobal, settings->pedalTable);
    }
    void slotConnectUpdate() { ++sendActionEnabled; }

private:
    SysExComposer *m_composer;
};

class tst_ComposerEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void connectionSendsSettingsAndModePackets();
    void setlistDownloadArrivesInOrder();
    void commandPacketsArrive();
    void settingsEditReachesTheController();

private:
    // Waits until the controller holds `size` bytes, then splits them into messages.
    QList<QByteArray> receivedMessages(int size);

    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<ZEL_Ports> m_ports;
    std::unique_ptr<MidiDeviceManager> m_device;
    FakeClock m_clock;
    ManualClock m_settingsClock;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<SysExComposer> m_composer;
    std::unique_ptr<SysExRecorder> m_sent;
    std::unique_ptr<MainWindowStandIn> m_window;
    std::unique_ptr<DiagnosticCapture> m_quiet;
};

void tst_ComposerEndToEnd::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
    qRegisterMetaType<uchar *>("uchar*");
    m_quiet = std::make_unique<DiagnosticCapture>();
    m_sim = std::make_unique<SimController>();
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_ports = std::make_unique<ZEL_Ports>();
    m_ports->pollTimer()->start(100);
    m_device = std::make_unique<MidiDeviceManager>(nullptr, 11, QStringLiteral("Trevalon"), m_ports.get());
    const QString controller = QStringLiteral("Trevalon Control Surface");
    QTRY_VERIFY_WITH_TIMEOUT(m_ports->outputMap().contains(controller) && m_ports->inputMap().contains(controller), 5000);
    QVERIFY(m_device->slotUpdatePortIn(m_ports->inputMap().value(controller)));
    QVERIFY(m_device->slotUpdatePortOut(m_ports->outputMap().value(controller)));

    // The settings window as the main window starts it, on its first, default settings file.
    m_home = std::make_unique<TestHome>();
    {
        EngineClock::Scope scope(&m_settingsClock);
        m_settings = std::make_unique<Settings>();
    }
    m_settings->slotReadSettings();
    m_settings->slotConnectElements();
    m_settings->slotRecallSettings();

    m_composer = std::make_unique<SysExComposer>(nullptr, &m_clock);
    m_sent = std::make_unique<SysExRecorder>(m_composer.get());
    m_window = std::make_unique<MainWindowStandIn>(m_composer.get(), m_device.get(), m_settings.get());
    // The sends the start-up recall asked for find the controller not yet connected.
    m_settingsClock.advance(100);
}

void tst_ComposerEndToEnd::cleanupTestCase()
{
    m_window.reset();
    m_sent.reset();
    m_composer.reset();
    m_settings.reset();
    m_home.reset();
    m_device.reset();
    m_ports.reset();
    m_sim.reset();
    m_quiet.reset();
}

QList<QByteArray> tst_ComposerEndToEnd::receivedMessages(int size)
{
    if (!QTest::qWaitFor([&] { return m_sim->received(SimController::Main).size() >= size; }, 10000))
        qWarning() << "controller received too little before the deadline";
    const QByteArray stream = m_sim->received(SimController::Main);
    if (stream.size() != size)
        qWarning() << "controller received" << stream.size() << "bytes, expected" << size;
    return ZelMessage::splitSysEx(stream);
}

void tst_ComposerEndToEnd::connectionSendsSettingsAndModePackets()
{
    m_sim->clearReceived(SimController::Main);
    m_sent->messages.clear();
    m_clock.advance(1000);
    m_window->slotConnected(true);
    QCOMPARE(m_sent->messages.size(), 5);
    const QList<QByteArray> arrived = receivedMessages(179 + 4 * 43);
    QCOMPARE(arrived, m_sent->messages);
    QCOMPARE(settingsBlockOf(arrived.at(0)), exampleSettingsBlock());
    auto bytes = [](const CommandPackets::ParameterPacket &p) {
        return QByteArray(reinterpret_cast<const char *>(p.data()), int(p.size()));
    };
    QCOMPARE(arrived.mid(1), (QList<QByteArray>{bytes(CommandPackets::P4_0), bytes(CommandPackets::P3_1),
                                                bytes(CommandPackets::P8_11), bytes(CommandPackets::P9_11)}));
}

void tst_ComposerEndToEnd::setlistDownloadArrivesInOrder()
{
    m_window->selectorTexts = {QStringLiteral("Blank"), QStringLiteral("Verse"), QStringLiteral("Chorus"),
                               QStringLiteral("Bridge")};
    m_window->workingPresets = {QVariantMap{{"preset_displayname", "Blank"}}, fullPreset(QStringLiteral("Verse")),
                                fullPreset(QStringLiteral("Chorus")), fullPreset(QStringLiteral("Bridge"))};
    // The setlist was filled while "Gone" still existed; the preset has since been deleted and
    // the setlist not refreshed yet, so its name reaches the send as an empty preset.
    QComboBox selector;
    selector.addItems(m_window->selectorTexts + QStringList{QStringLiteral("Gone")});
    Setlist &setlist = m_window->setlist;
    setlist.slotSetMode(m_window->mode);
    setlist.slotUpdateJSONPath();
    setlist.slotReadSetlist();
    setlist.slotPopulateSetlistMenus(&selector);
    setlist.slotRefreshSetlistMenus(&selector);
    setlist.menus().at(0)->setCurrentText(QStringLiteral("Chorus"));
    setlist.menus().at(3)->setCurrentText(QStringLiteral("Verse"));
    setlist.menus().at(7)->setCurrentText(QStringLiteral("Gone"));
    setlist.menus().at(15)->setCurrentText(QStringLiteral("Bridge"));
    QCOMPARE(setlist.activePresetNames(),
             (QStringList{QStringLiteral("Chorus"), QStringLiteral("Verse"), QStringLiteral("Gone"), QStringLiteral("Bridge")}));

    m_sim->clearReceived(SimController::Main);
    m_sent->messages.clear();
    const int enabledBefore = m_window->sendActionEnabled;
    m_window->slotUpdatePresets();
    QCOMPARE(m_window->sendActionEnabled, enabledBefore + 1);
    QCOMPARE(m_sent->messages.size(), 2);

    const QList<QByteArray> arrived = receivedMessages(m_sent->messages.at(0).size() + m_sent->messages.at(1).size());
    QCOMPARE(arrived.size(), 2);
    QCOMPARE(arrived, m_sent->messages);
    const ZelMessage::Decoded settings = ZelMessage::decode(arrived.at(0));
    QVERIFY2(settings.ok, qPrintable(settings.error));
    QCOMPARE(settings.blocks.at(0), QByteArray::fromHex("0002000000040000"));
    const ZelMessage::Image image = ZelMessage::decodeImage(arrived.at(1));
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.scenes.size(), 4);
    QCOMPARE(image.scenes.at(0).name(), QByteArray("Chorus"));
    QCOMPARE(image.scenes.at(1).name(), QByteArray("Verse"));
    QCOMPARE(image.scenes.at(2).name(), QByteArray());
    QCOMPARE(image.scenes.at(2).records.size(), 0);
    QCOMPARE(image.scenes.at(3).name(), QByteArray("Bridge"));
    QCOMPARE(image.scenes.at(3).records.size(), 50);
}

void tst_ComposerEndToEnd::commandPacketsArrive()
{
    m_sim->clearReceived(SimController::Main);
    m_composer->slotHostedOnOff(true);
    m_composer->slotSceneChangeOnOff(false);
    m_composer->slotBackLightOnOff(true);
    const QList<QByteArray> arrived = receivedMessages(5 * 43 + 35);
    QCOMPARE(arrived.size(), 6);
    QCOMPARE(arrived.at(0).mid(17, 9).toHex(' '), QByteArray("01 00 09 00 0b 2b 3a 00 10"));
    QCOMPARE(int(arrived.at(0).at(26)), 3); // P3-0 first
    QCOMPARE(int(arrived.at(4).at(26)), 8); // P8-01
    QCOMPARE(int(arrived.at(4).at(27)), 0);
    QCOMPARE(arrived.at(5).size(), 35);
    for (const QByteArray &message : arrived)
        QVERIFY(ZelMessage::decode(message).ok);
}

void tst_ComposerEndToEnd::settingsEditReachesTheController()
{
    m_composer->connected = true;
    m_clock.advance(1000);
    m_sim->clearReceived(SimController::Main);
    m_sent->messages.clear();

    // The user moves the backlight slider: the settings block follows 100 ms later.
    m_settings->settingsWindow()->findChild<QSlider *>(QStringLiteral("backlight_slider"))->setValue(20);
    m_settingsClock.advance(99);
    QCOMPARE(m_sent->messages.size(), 0);
    m_settingsClock.advance(1);
    QCOMPARE(m_sent->messages.size(), 1);
    const QList<QByteArray> arrived = receivedMessages(179);
    QCOMPARE(arrived, m_sent->messages);
    QByteArray block = exampleSettingsBlock();
    block[20] = 20;   // brightness
    block[14] = 1;    // backlight below 24
    QCOMPARE(settingsBlockOf(arrived.at(0)), block);
    // The file holds it a second after the change.
    const QString file = m_settings->settingsFilePath();
    m_settingsClock.advance(899);
    QVERIFY(!readFileBytes(file).contains("\"backlight_slider\": 20"));
    m_settingsClock.advance(1);
    QVERIFY(readFileBytes(file).contains("\"backlight_slider\": 20"));
}

QTEST_MAIN(tst_ComposerEndToEnd)
#include "tst_composerendtoend.moc"
