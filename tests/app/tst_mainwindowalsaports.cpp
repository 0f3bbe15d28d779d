// The window on ALSA's sequencer as the fake backend plays it (no sequencer runs here): an action
// that opens a port's input and its output takes that port both times, although the client the
// first open makes (ALSA gives it the lowest free number) puts the program's own new port before
// the wanted one in the other direction's list. Another program's "Trevalon Share" for hosted
// mode, and an auxiliary input row's port.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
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
    void sharePairTakesTheLoopback();
    void auxRowTakesItsPort();
    void refusedControllerToldOnce_data();
    void refusedControllerToldOnce();

private:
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
                         FakeMidiBackend::seqDevice(141, "Synth App", {"Synth App in/out"})};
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
