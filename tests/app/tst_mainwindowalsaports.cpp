// The window on ALSA's sequencer as the fake backend plays it (no sequencer runs here): an action
// that opens a port's input and its output takes that port both times, although the client the
// first open makes (ALSA gives it the lowest free number) puts the program's own new port before
// the wanted one in the other direction's list. Another program's "Trevalon Share" for hosted
// mode, and an auxiliary input row's port. The MIDI thru as the controller connects: the stored
// port taken once announced, the user's "None" kept, a port that does not open told once, and
// hosted mode keeping it off and stored.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "device/controllerprotocol.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/device/controllerreplies.h"
#include "tests/device/fakemidibackend.h"
#include "tests/support/modalcloser.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

class tst_MainWindowAlsaPorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // First: they need standalone mode and no controller, and leave both so.
    void thruAsTheControllerConnects_data();
    void thruAsTheControllerConnects();
    void thruOffAndKeptInHostedMode();
    void sharePairTakesTheLoopback();
    void auxRowTakesItsPort();
    void refusedControllerToldOnce_data();
    void refusedControllerToldOnce();

private:
    // The controller plugged in and answering with the firmware the program carries; unplugged.
    void connectController();
    void disconnectController();
    // The stored thru port, announced anew by the port list.
    void storeThruPort(const QString &port);

    FakeMidiBackend m_midi;
    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindowAlsaPorts::initTestCase()
{
    // Other programs' clients lie above the lowest free numbers, as user-space clients do.
    m_midi.alsa = true;
    m_midi.seqClients = {FakeMidiBackend::seqDevice(14, "Midi Through", {"Midi Through Port-0"}),
                         FakeMidiBackend::seqDevice(140, "Loopback", {"Trevalon Share"}),
                         FakeMidiBackend::seqDevice(141, "Synth App", {"Synth App in/out"}),
                         // A port others only write to: the thru, which opens both ways, fails.
                         {142, "Sink App", {{"Sink Only", false, true}}}};
    MidiBackend::setSystemForTests(&m_midi);
    m_home = std::make_unique<AppTest::FreshHome>();
    ModalCloser closer;
    m_window = AppTest::buildWindow();
    m_window->ports->pollTimer()->stop();
    m_window->ports->slotPollDevices();
    QVERIFY(m_window->midiSources.contains(QStringLiteral("Synth App in/out")));
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowAlsaPorts::cleanupTestCase()
{
    m_window.reset();
    m_home.reset();
    MidiBackend::setSystemForTests(nullptr);
}

void tst_MainWindowAlsaPorts::connectController()
{
    MainWindow *w = m_window.get();
    m_midi.seqClients.append(
        FakeMidiBackend::seqDevice(24, "Trevalon", {"Trevalon MIDI 1", "Trevalon MIDI 2"}));
    for (int scan = 0; scan < 3; ++scan)
        w->ports->slotPollDevices();
    FakeInPort *controller = nullptr;
    for (FakeInPort *port : std::as_const(m_midi.liveInputs))
        if (port->isPortOpen() && port->clientName == QLatin1String("Trevalon"))
            controller = port;
    QVERIFY(controller);
    const QByteArray reply = ControllerReplies::identity(
        11, false, ControllerReplies::version(1, 0, 0), w->expectedFirmwareVersion.left(3));
    QVERIFY(controller->deliver(reply));
    QTRY_VERIFY_WITH_TIMEOUT(w->deviceManager->isConnected(), 5000);
}

void tst_MainWindowAlsaPorts::disconnectController()
{
    MainWindow *w = m_window.get();
    m_midi.removeClient(24);
    for (int scan = 0; scan < 3; ++scan)
        w->ports->slotPollDevices();
    QTRY_VERIFY_WITH_TIMEOUT(!w->deviceManager->isConnected(), 5000);
}

void tst_MainWindowAlsaPorts::storeThruPort(const QString &port)
{
    MainWindow *w = m_window.get();
    AppTest::store()->setValue(QStringLiteral("midi_thru_port"), port);
    w->ports->slotRefreshPortMaps();
    w->ports->slotPollDevices();
    QCOMPARE(w->thruPortName, port);
    QCOMPARE(w->settingsThruMenu->currentText(), QStringLiteral("None"));
}

// The controller connects while the thru menu shows "None" (the stored port was recalled before
// the port list offered it): the stored port is taken, unless the user chose "None" meanwhile
// (also where the port is announced again after that), which is then stored; a port that does not
// open is told once, not again at the next connection.
void tst_MainWindowAlsaPorts::thruAsTheControllerConnects_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("noneChosen");
    QTest::addColumn<int>("connections");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<int>("told");

    QTest::newRow("the stored port") << "Synth App in/out" << false << 1 << "141:0"
                                     << "Synth App in/out" << 0;
    QTest::newRow("the stored port, at a second connection")
        << "Synth App in/out" << false << 2 << "141:0"
        << "Synth App in/out" << 0;
    QTest::newRow("None chosen while not connected") << "Synth App in/out" << true << 1 << ""
                                                     << "None" << 0;
    QTest::newRow("a port that does not open, two connections") << "Sink Only" << false << 2 << ""
                                                                << "None" << 1;
}

void tst_MainWindowAlsaPorts::thruAsTheControllerConnects()
{
    QFETCH(QString, stored);
    QFETCH(bool, noneChosen);
    QFETCH(int, connections);
    QFETCH(QString, opened);
    QFETCH(QString, storedAfter);
    QFETCH(int, told);
    MainWindow *w = m_window.get();
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    ModalCloser closer;
    storeThruPort(stored);
    if (noneChosen) {
        w->settingsThruMenu->setCurrentIndex(0);
        emit w->settingsThruMenu->activated(0);
        QCOMPARE(AppTest::store()->value(QStringLiteral("midi_thru_port")).toString(), stored);
        // The ports announced again (as after a refresh) leave the choice as it is.
        w->ports->slotRefreshPortMaps();
        w->ports->slotPollDevices();
        QCOMPARE(w->thruPortName, QString());
    }
    for (int connection = 0; connection < connections; ++connection) {
        if (connection > 0)
            disconnectController();
        connectController();
        // The scans after a failed open announce every port again.
        for (int scan = 0; scan < 3; ++scan)
            w->ports->slotPollDevices();
    }
    QCOMPARE(m_midi.openAddress(false, QStringLiteral("MIDI THRU")), opened);
    QCOMPARE(m_midi.openAddress(true, QStringLiteral("MIDI THRU")), opened);
    QCOMPARE(w->thruManager->isOutputOpen(), !opened.isEmpty());
    QCOMPARE(w->settingsThruMenu->currentText(),
             opened.isEmpty() ? QStringLiteral("None") : stored);
    QCOMPARE(AppTest::store()->value(QStringLiteral("midi_thru_port")).toString(), storedAfter);
    QCOMPARE(closer.closed(), told);
    if (told > 0)
        QVERIFY(closer.texts().first().startsWith("ERROR: MIDI input port \"Sink Only\""));

    // "None" while connected closes the thru.
    w->settingsThruMenu->setCurrentIndex(0);
    emit w->settingsThruMenu->activated(0);
    QVERIFY(!w->thruManager->isOutputOpen() && !w->thruManager->isInputOpen());
    disconnectController();
}

// Hosted mode: the thru is off, and a connection there keeps the stored port for standalone mode,
// where the next switch opens it.
void tst_MainWindowAlsaPorts::thruOffAndKeptInHostedMode()
{
    MainWindow *w = m_window.get();
    ModalCloser closer;
    const QString stored = QStringLiteral("Synth App in/out");
    storeThruPort(stored);
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    connectController();
    QVERIFY(!w->thruManager->isOutputOpen() && !w->thruManager->isInputOpen());
    QCOMPARE(w->settingsThruMenu->currentText(), QStringLiteral("None"));
    QCOMPARE(AppTest::store()->value(QStringLiteral("midi_thru_port")).toString(), stored);

    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    QCOMPARE(m_midi.openAddress(false, QStringLiteral("MIDI THRU")), QStringLiteral("141:0"));
    QCOMPARE(m_midi.openAddress(true, QStringLiteral("MIDI THRU")), QStringLiteral("141:0"));
    QCOMPARE(w->settingsThruMenu->currentText(), stored);
    QCOMPARE(closer.closed(), 0);

    // "None" while connected closes the thru.
    w->settingsThruMenu->setCurrentIndex(0);
    emit w->settingsThruMenu->activated(0);
    QVERIFY(!w->thruManager->isOutputOpen() && !w->thruManager->isInputOpen());
    disconnectController();
}

// Hosted mode opens the share port's input, then its output: the output is the loopback's, not
// the program's own new input (which would loop the hosted output back into the share's input).
void tst_MainWindowAlsaPorts::sharePairTakesTheLoopback()
{
    MainWindow *w = m_window.get();
    ModalCloser closer;
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QVERIFY(!w->shareManager->hasVirtualPorts());
    QCOMPARE(m_midi.openAddress(true, QStringLiteral("Trevalon Share")), QStringLiteral("140:0"));
    QCOMPARE(m_midi.openAddress(false, QStringLiteral("Trevalon Share")), QStringLiteral("140:0"));
    QCOMPARE(w->shareManager->outputPortName(), QStringLiteral("Trevalon Share"));
    QCOMPARE(closer.closed(), 0);
}

// A row opens its port's input, then the output of the same name.
void tst_MainWindowAlsaPorts::auxRowTakesItsPort()
{
    MainWindow *w = m_window.get();
    ModalCloser closer;
    const QString port = QStringLiteral("Synth App in/out");
    w->settings->deviceCombo(0)->setCurrentText(port);
    MidiDeviceManager *row = w->auxInputManagers.at(0);
    QVERIFY(row->isInputOpen());
    QVERIFY(row->isOutputOpen());
    QCOMPARE(m_midi.openAddress(true, row->managerName()), QStringLiteral("141:0"));
    QCOMPARE(m_midi.openAddress(false, row->managerName()), QStringLiteral("141:0"));
    QCOMPARE(closer.closed(), 0);
}

// The sequencer refuses the program a client for the controller's port: the user is told once,
// with the system's reason, while every scan tries again; once the sequencer gives it, the
// controller's ports open.
// The controller's ports refused at every scan: the user is told once, in the system's words, and
// where ALSA refuses the connection to the device, that another program may hold it.
void tst_MainWindowAlsaPorts::refusedControllerToldOnce_data()
{
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("told");
    QTest::newRow("no client left")
        << "MidiInAlsa::initialize: error creating ALSA sequencer client object."
        << "error creating ALSA sequencer client object.";
    QTest::newRow("the device held by another program")
        << "MidiInAlsa::openPort: ALSA error making port connection."
        << "ALSA error making port connection.\nAnother program may hold the device: jackd with raw MIDI (-X raw), "
           "amidi, or a program using the raw MIDI device.";
}

void tst_MainWindowAlsaPorts::refusedControllerToldOnce()
{
    QFETCH(QString, error);
    QFETCH(QString, told);
    MainWindow *w = m_window.get();
    ModalCloser closer;
    m_midi.openError = error;
    m_midi.seqClients.append(FakeMidiBackend::seqDevice(24, "Trevalon", {"Trevalon MIDI 1", "Trevalon MIDI 2"}));
    for (int scan = 0; scan < 5; ++scan)
        w->ports->slotPollDevices();
    QCOMPARE(
        closer.texts(),
        QStringList({"ERROR: MIDI input port \"Trevalon Control Surface\"\ncould not be opened:\n"
                     + told}));
    QVERIFY(!w->deviceManager->isInputOpen());

    m_midi.openError.clear();
    for (int scan = 0; scan < 3; ++scan)
        w->ports->slotPollDevices();
    QVERIFY(w->deviceManager->isInputOpen());
    QVERIFY(w->deviceManager->isOutputOpen());
    QCOMPARE(m_midi.openAddress(true, QStringLiteral("Trevalon")), QStringLiteral("24:0"));
    QCOMPARE(closer.closed(), 1);

    // Unplugged: the next row plugs it in anew.
    m_midi.removeClient(24);
    for (int scan = 0; scan < 3; ++scan)
        w->ports->slotPollDevices();
    QVERIFY(!w->deviceManager->isInputOpen() && !w->deviceManager->isOutputOpen());
}

QTEST_MAIN(tst_MainWindowAlsaPorts)
#include "tst_mainwindowalsaports.moc"
