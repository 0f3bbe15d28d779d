// The window on ALSA's sequencer as the fake backend plays it (no sequencer runs here): an action
// that opens a port's input and its output takes that port both times, although the client the
// first open makes (ALSA gives it the lowest free number) puts the program's own new port before
// the wanted one in the other direction's list. Another program's "Trevalon Share" for hosted
// mode, and an auxiliary input row's port. The MIDI thru as the controller connects: the stored
// port taken once announced, or kept while its device is away and opened once it is back, the
// user's "None" kept, a port that does not open told once, and hosted mode keeping it off and
// stored.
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
    void thruKeptWhileItsPortIsAway_data();
    void thruKeptWhileItsPortIsAway();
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
    // Three scans, as after a failed open, which makes the port list announce every port again.
    void scan();
    // The synthesiser whose port "Synth App in/out" the thru takes, unplugged and plugged in.
    void unplugSynth();
    void plugInSynth();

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

void tst_MainWindowAlsaPorts::scan()
{
    for (int pass = 0; pass < 3; ++pass)
        m_window->ports->slotPollDevices();
}

void tst_MainWindowAlsaPorts::unplugSynth()
{
    m_midi.removeClient(141);
    scan();
}

void tst_MainWindowAlsaPorts::plugInSynth()
{
    m_midi.seqClients.append(FakeMidiBackend::seqDevice(141, "Synth App", {"Synth App in/out"}));
    scan();
}

// The controller connects while the thru menu shows "None" (the stored port was recalled before
// the port list offered it): the stored port is taken, unless the user chose "None" meanwhile
// (also where the port is announced again after that), which is then stored; a port that does not
// open is told once, not again at the next connection. A stored port whose device is away at the
// connection stays stored, shown as not there, and opens when the device appears; so it does when
// the device goes and comes back while the controller stays.
void tst_MainWindowAlsaPorts::thruAsTheControllerConnects_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("noneChosen");
    QTest::addColumn<bool>("absentAtConnection");
    QTest::addColumn<int>("connections");
    QTest::addColumn<int>("absences"); // the device gone and back while connected
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<int>("told");

    const QString synth = QStringLiteral("Synth App in/out");
    QTest::newRow("the stored port") << synth << false << false << 1 << 0 << "141:0" << synth << 0;
    QTest::newRow("the stored port, at a second connection")
        << synth << false << false << 2 << 0 << "141:0" << synth << 0;
    QTest::newRow("None chosen while not connected") << synth << true << false << 1 << 0 << ""
                                                     << "None" << 0;
    QTest::newRow("a port that does not open, two connections")
        << "Sink Only" << false << false << 2 << 0 << ""
        << "None" << 1;
    QTest::newRow("the stored port absent at the connection, then present")
        << synth << false << true << 1 << 0 << "141:0" << synth << 0;
    QTest::newRow("the stored port absent at two connections, then present")
        << synth << false << true << 2 << 0 << "141:0" << synth << 0;
    QTest::newRow("the stored port gone and back ten times while connected")
        << synth << false << false << 1 << 10 << "141:0" << synth << 0;
}

void tst_MainWindowAlsaPorts::thruAsTheControllerConnects()
{
    QFETCH(QString, stored);
    QFETCH(bool, noneChosen);
    QFETCH(bool, absentAtConnection);
    QFETCH(int, connections);
    QFETCH(int, absences);
    QFETCH(QString, opened);
    QFETCH(QString, storedAfter);
    QFETCH(int, told);
    MainWindow *w = m_window.get();
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    ModalCloser closer;
    storeThruPort(stored);
    const QString absentText = stored + QStringLiteral(" (not present)");
    // Away at the connection: the choice is kept and shown as not there, nothing opens.
    const auto keptWhileAway = [&] {
        QCOMPARE(AppTest::store()->value(QStringLiteral("midi_thru_port")).toString(), stored);
        QCOMPARE(w->settingsThruMenu->currentText(), absentText);
        QVERIFY(!w->thruManager->isOutputOpen() && !w->thruManager->isInputOpen());
        QCOMPARE(m_midi.openAddress(false, QStringLiteral("MIDI THRU")), QString());
    };
    if (absentAtConnection)
        unplugSynth();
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
        scan();
        if (absentAtConnection)
            keptWhileAway();
    }
    if (absentAtConnection)
        plugInSynth();
    for (int absence = 0; absence < absences; ++absence) {
        QCOMPARE(m_midi.openAddress(false, QStringLiteral("MIDI THRU")), opened);
        unplugSynth();
        keptWhileAway();
        plugInSynth();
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

// The chosen port is away while the controller is connected, on two paths that could lose its
// item: another program's port that bears the item's text ("<port> (not present)") comes and goes
// (its own item goes, not the chosen port's), or the port failed to open when it came (told once,
// "None" shown, not tried again while it stays) and then went (shown as not there again). Either
// way the stored choice stands, also across a reconnection, and the thru opens when the port is
// back.
void tst_MainWindowAlsaPorts::thruKeptWhileItsPortIsAway_data()
{
    QTest::addColumn<bool>("namesake");
    QTest::addColumn<int>("told");
    QTest::newRow("a namesake of its item comes and goes") << true << 0;
    QTest::newRow("its open failed, then it went") << false << 1;
}

void tst_MainWindowAlsaPorts::thruKeptWhileItsPortIsAway()
{
    QFETCH(bool, namesake);
    QFETCH(int, told);
    MainWindow *w = m_window.get();
    ModalCloser closer;
    const QString stored = QStringLiteral("Synth App in/out");
    const QString shown = stored + QStringLiteral(" (not present)");
    storeThruPort(stored);
    unplugSynth();
    connectController();
    QCOMPARE(w->settingsThruMenu->currentText(), shown);
    if (namesake) {
        m_midi.seqClients.append(FakeMidiBackend::seqDevice(150, "Odd App", {shown}));
        scan();
        m_midi.removeClient(150);
        scan();
    } else {
        m_midi.openError = QStringLiteral("Device or resource busy");
        m_midi.seqClients.append(FakeMidiBackend::seqDevice(141, "Synth App", {stored}));
        w->ports->slotPollDevices();
        m_midi.openError.clear();
        scan();
        QCOMPARE(w->settingsThruMenu->currentText(), QStringLiteral("None"));
        QVERIFY(!w->thruManager->isOutputOpen() && !w->thruManager->isInputOpen());
        unplugSynth();
    }
    QCOMPARE(w->settingsThruMenu->currentText(), shown);
    disconnectController();
    connectController();
    QCOMPARE(AppTest::store()->value(QStringLiteral("midi_thru_port")).toString(), stored);
    QCOMPARE(w->settingsThruMenu->currentText(), shown);

    plugInSynth();
    QCOMPARE(m_midi.openAddress(false, QStringLiteral("MIDI THRU")), QStringLiteral("141:0"));
    QCOMPARE(m_midi.openAddress(true, QStringLiteral("MIDI THRU")), QStringLiteral("141:0"));
    QCOMPARE(w->settingsThruMenu->currentText(), stored);
    QCOMPARE(AppTest::store()->value(QStringLiteral("midi_thru_port")).toString(), stored);
    QCOMPARE(closer.closed(), told);
    if (told > 0)
        QVERIFY(closer.texts().first().startsWith("ERROR: MIDI output port \"Synth App in/out\""));

    w->settingsThruMenu->setCurrentIndex(0);
    emit w->settingsThruMenu->activated(0);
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
