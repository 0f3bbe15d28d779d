// Hosted-mode routing and the share port through the real main window on real MIDI ports (the
// private JACK server): the simulated controller, a "Trevalon Share" loopback and the test's own
// ports "P" and a 30-character output. The auxiliary inputs' picks: tst_mainwindowauxinputs.
#include "app/Mainwindow.h"
#include "app/hostedoutputports.h"
#include "app/mainform.h"
#include "device/midi/jack/jackmidi.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/modlinevocabulary.h"
#include "editors/navkey.h"
#include "engine/datacooker.h"
#include "engine/navdatacooker.h"
#include "engine/midiinput.h"
#include "library/presetinterface.h"
#include "settings/setlist.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/manualclock.h"
#include "tests/engine/recordedstream.h"
#include "tests/support/launchrecorder.h"
#include "tests/support/logcapture.h"
#include "tests/support/midicapture.h"
#include "tests/support/modalcloser.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/shareloopback.h"
#include "tools/simcontroller/simcontroller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

const QString thirtyCharacters = QStringLiteral("A port with thirty characters!");
const QString share = QStringLiteral("Trevalon Share");

// The program's JACK periods held up, as a stalled graph holds them: while `g_holdGraph` is set,
// the program's process thread stays inside its period (three seconds at most), and on the
// synchronous server every client's periods wait with it.
std::atomic<bool> g_holdGraph{false};
std::atomic<bool> g_graphHeld{false};

void holdTheGraph()
{
    if (!g_holdGraph.load())
        return;
    g_graphHeld.store(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (g_holdGraph.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_graphHeld.store(false);
}

// The deadlines at which the window's waits for the MIDI system ran out (a wait on another
// thread is not the window's).
std::mutex g_ranOutMutex;
std::vector<std::chrono::steady_clock::time_point> g_ranOut;

void recordRanOut(std::chrono::steady_clock::time_point deadline)
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    const std::lock_guard<std::mutex> lock(g_ranOutMutex);
    g_ranOut.push_back(deadline);
}

} // namespace

class tst_MainWindowRouting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void routingOrder();
    void busyPortShownOnce();
    void echoBlock();
    void programChange_data();
    void programChange();
    void keyPressReachesTheSharePort();
    void sensorStreamReachesTheCookers();
    void rowPortsOpenAheadOfUse();
    void rowPortsOnAHeldGraphShareOneWait();
    // Switches modes: after the tests that count what reaches the controller in one mode.
    void portsFollowModeSwitches();
    void otherPortsMove();
    // Last: the window's run ends.
    void theCloseDeliversWhatHostsWereSent();

private:
    // Waits until everything the window sent the controller so far has arrived; the CV requests
    // the controller has seen by then.
    int controllerSettled();

    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<ShareLoopback> m_loopback;
    // Reads what leaves the loopback, as any program on the share port would.
    std::unique_ptr<MidiInPort> m_shareReader;
    std::unique_ptr<MidiOutPort> m_shareWriter;
    // A host's MIDI clock into the share port, from a thread of its own.
    std::unique_ptr<MidiOutPort> m_clockWriter;
    MidiCapture m_shareCapture;
    TestPort m_p;
    TestPort m_long;
    // Opened before the controller's ports and closed by a test: the ports behind it move to
    // other indexes of the port list.
    TestPort m_gone;
    // Real time for MIDI, plus the test's steps; held still for the echo window.
    ManualClock m_clock{ManualClock::Base::RealTime};
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindowRouting::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    m_home = std::make_unique<AppTest::FreshHome>();
    QVERIFY(m_gone.open(QStringLiteral("Gone"), true, true));
    m_sim = std::make_unique<SimController>();
    SimController::Identity identity;
    identity.pid = SimController::thirdRevisionPid;
    m_sim->setIdentity(identity);
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_loopback = std::make_unique<ShareLoopback>();
    QVERIFY2(m_loopback->start(&error), qPrintable(error));
    QVERIFY(m_p.open(QStringLiteral("P"), true, true));
    QVERIFY(m_long.open(thirtyCharacters, true, false));
    m_shareReader = MidiBackend::system().createIn(QStringLiteral("Share reader"), &error);
    QVERIFY(m_shareReader);
    QTRY_VERIFY_WITH_TIMEOUT(MidiTestPorts::findInput(*m_shareReader, share) >= 0, 5000);
    m_shareReader->setCallback(&MidiCapture::callback, &m_shareCapture);
    QVERIFY(m_shareReader->openPort(unsigned(MidiTestPorts::findInput(*m_shareReader, share)), &error));

    m_shareWriter = MidiBackend::system().createOut(QStringLiteral("Share writer"), &error);
    QVERIFY(m_shareWriter);
    QVERIFY(m_shareWriter->openPort(unsigned(MidiTestPorts::findOutput(*m_shareWriter, share)), &error));
    m_clockWriter = MidiBackend::system().createOut(QStringLiteral("Share clock"), &error);
    QVERIFY(m_clockWriter);
    QVERIFY(m_clockWriter->openPort(unsigned(MidiTestPorts::findOutput(*m_clockWriter, share)),
                                    &error));

    ModalCloser closer;
    {
        // The window's timers, windows and gates run on a clock the test moves.
        const Clock::Scope scope(&m_clock);
        m_window = AppTest::buildWindow();
    }
    MainWindow *w = m_window.get();
    // The version poll runs on this clock too: its next tick asks once the port scan has opened
    // the controller's ports.
    QTRY_VERIFY_WITH_TIMEOUT(w->deviceManager->isInputOpen() && w->deviceManager->isOutputOpen(),
                             10000);
    // The composer's settings gate opens, as it has long before a controller answers.
    m_clock.advance(1000);
    QTRY_COMPARE_WITH_TIMEOUT(w->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(w->externalDevices.contains(share)
                                 && w->midiSources.contains(QStringLiteral("P"))
                                 && w->externalDevices.contains(thirtyCharacters),
                             5000);
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QVERIFY(w->shareManager->isOutputOpen() && w->shareManager->isInputOpen());
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowRouting::cleanupTestCase()
{
    m_window.reset();
    m_shareReader.reset();
    m_shareWriter.reset();
    m_clockWriter.reset();
    m_gone.reader.reset();
    m_gone.writer.reset();
    m_loopback.reset();
    m_sim.reset();
    m_home.reset();
}

void tst_MainWindowRouting::init()
{
    m_home->activate();
    m_shareCapture.clear();
    m_p.capture.clear();
    m_long.capture.clear();
}

int tst_MainWindowRouting::controllerSettled()
{
    AppTest::controllerSettled(m_window->deviceManager, *m_sim, 5000);
    return m_sim->cvRequestsSeen();
}

using AppTest::aimRow;

void tst_MainWindowRouting::routingOrder()
{
    MainWindow *w = m_window.get();
    MidiDeviceManager *auxA = w->auxInputManagers.at(0);
    MidiDeviceManager *auxH = w->auxInputManagers.at(7);
    const int pOut = w->ports->outputPortIndex(QStringLiteral("P"));
    QVERIFY(pOut >= 0);

    // The share port: remembered for the echo block, sent by the 1 ms queue.
    w->hosted_slotSendPacket(share, 0x90, 60, 100, 0);
    QCOMPARE(w->lastSharePacket, quint32(0x903C6400));
    QTRY_COMPARE_WITH_TIMEOUT(m_shareCapture.stream().toHex(' '), QByteArray("90 3c 64"), 5000);

    // An auxiliary manager that holds P. Its output has just been opened: the message waits
    // until the new connection carries it, then leaves.
    QVERIFY(auxH->slotUpdatePortOut(pOut));
    w->hosted_slotSendPacket(QStringLiteral("P"), 0xC0, 5, 0, 3);
    QTRY_COMPARE_WITH_TIMEOUT(m_p.capture.stream().toHex(' '), QByteArray("c3 05"), 5000);
    QCOMPARE(auxH->pendingOutputBytes(), 0);
    // The first auxiliary manager comes before the last.
    QVERIFY(auxA->slotUpdatePortOut(pOut));
    w->hosted_slotSendPacketArray(QStringLiteral("P"), QByteArray::fromHex("f07d01f7"));
    QCOMPARE(auxA->pendingOutputBytes(), 0);
    QCOMPARE(auxH->pendingOutputBytes(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_p.capture.stream().toHex(' '), QByteArray("c3 05 f0 7d 01 f7"),
                              5000);
    // The MIDI thru holding the same port comes before both. It is given a SysEx message to hold
    // first, so the routed message must queue behind it there (a short message finding an idle
    // queue leaves at once), while an auxiliary manager would have sent it at once.
    QVERIFY(w->thruManager->slotUpdatePortOut(pOut));
    // What the thru manager is given before its new connection carries messages would be lost.
    QTRY_VERIFY_WITH_TIMEOUT(w->thruManager->isOutputLive(), 5000);
    w->thruManager->slotSendSysExBA(QByteArray::fromHex("f07d03f7"));
    w->hosted_slotSendPacket(QStringLiteral("P"), 0xC0, 6, 0, 3);
    QCOMPARE(w->thruManager->pendingOutputBytes(), 6);
    // Closed only once everything has arrived: in the cycle in which one of a port's sources goes
    // away, JACK may drop what the others send it.
    const QByteArray all("c3 05 f0 7d 01 f7 f0 7d 03 f7 c3 06");
    QTRY_COMPARE_WITH_TIMEOUT(m_p.capture.stream().toHex(' '), all, 5000);
    w->thruManager->slotCloseMidiOut();
    auxA->slotCloseMidiOut();
    auxH->slotCloseMidiOut();

    // Nothing leaves in standalone mode.
    w->editorMode = EditorMode::Standalone;
    w->hosted_slotSendPacket(QStringLiteral("P"), 0xB0, 7, 9, 0);
    w->editorMode = EditorMode::Hosted;
    QTest::qWait(50);
    QCOMPARE(m_p.capture.stream().toHex(' '), all);
}

void tst_MainWindowRouting::rowPortsOpenAheadOfUse()
{
    // A key row aims at a port no thru and no auxiliary row holds (a synthesiser's input): the
    // window opens it once, when the row comes to name it, and keeps it while the row does;
    // routing a message neither opens nor closes it, and nothing is lost, the first message
    // after the pick included.
    MainWindow *w = m_window.get();
    ModalCloser closer;
    TestPort synth;
    TestPort synth2;
    QVERIFY(synth.open(QStringLiteral("Synth"), true, false));
    QVERIFY(synth2.open(QStringLiteral("Synth 2"), true, false));
    QTRY_VERIFY_WITH_TIMEOUT(w->externalDevices.contains(QStringLiteral("Synth"))
                                 && w->externalDevices.contains(QStringLiteral("Synth 2")),
                             5000);
    // A row every key shows; put back as it was at the end.
    Modline *row = w->keys.at(9)->modline(1);
    const bool wasEnabled = row->form().enable->isChecked();
    const int wasDestination = row->form().destination->currentIndex();
    const QString wasDevice = row->form().dest_device->currentText();
    LogCapture log;
    const QString opened = QStringLiteral("hosted output port opened ahead of use");
    const auto values = [](const TestPort &port) {
        QList<int> out;
        for (const QByteArray &message : port.capture.messages())
            out << (message.size() == 3 && quint8(message.at(0)) == 0xB0 ? int(message.at(2)) : -1);
        return out;
    };

    aimRow(row, true, QStringLiteral("Synth"));
    // The row's first message comes before the open that follows the pick: it waits for it.
    w->hosted_slotSendPacket(QStringLiteral("Synth"), 0xB0, 1, 0, 0);
    QVERIFY(!w->hostedOutputs->holder(QStringLiteral("Synth")));
    QTRY_VERIFY_WITH_TIMEOUT(w->hostedOutputs->holder(QStringLiteral("Synth")), 5000);
    MidiDeviceManager *held = w->hostedOutputs->holder(QStringLiteral("Synth"));
    QList<int> sent{0};
    for (int i = 1; i < 100; ++i) {
        w->hosted_slotSendPacket(QStringLiteral("Synth"), 0xB0, 1, uchar(i), 0);
        QCOMPARE(w->hostedOutputs->holder(QStringLiteral("Synth")), held);
        sent << i;
        if (i % 10 == 0)
            QTest::qWait(1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(values(synth), sent, 5000);
    QCOMPARE(log.matching(opened).size(), 1);
    QCOMPARE(w->hostedOutputs->heldNames(), QStringList{QStringLiteral("Synth")});

    // The row moves to another port: the first closes, the second opens; a row that is switched
    // off names none.
    aimRow(row, true, QStringLiteral("Synth 2"));
    QTRY_COMPARE_WITH_TIMEOUT(w->hostedOutputs->heldNames(), QStringList{QStringLiteral("Synth 2")},
                              5000);
    row->form().enable->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->hostedOutputs->heldNames().isEmpty(), 5000);
    row->form().enable->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->hostedOutputs->heldNames(), QStringList{QStringLiteral("Synth 2")},
                              5000);

    // A port that goes while the row names it: its messages are dropped with one debug line, and
    // it is opened again when it returns.
    synth2.reader.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!w->externalDevices.contains(QStringLiteral("Synth 2")), 5000);
    QVERIFY(!w->hostedOutputs->holder(QStringLiteral("Synth 2")));
    log.clear();
    for (int i = 0; i < 50; ++i)
        w->hosted_slotSendPacket(QStringLiteral("Synth 2"), 0xB0, 2, uchar(i), 0);
    QCOMPARE(log.matching(QStringLiteral("port gone")).size(), 1);
    QVERIFY(synth2.open(QStringLiteral("Synth 2"), true, false));
    QTRY_VERIFY_WITH_TIMEOUT(w->hostedOutputs->holder(QStringLiteral("Synth 2")), 5000);
    QCOMPARE(row->form().dest_device->currentText(), QStringLiteral("Synth 2"));
    w->hosted_slotSendPacket(QStringLiteral("Synth 2"), 0xB0, 2, 100, 0);
    QTRY_COMPARE_WITH_TIMEOUT(values(synth2), QList<int>{100}, 5000);

    // A row's menu shows a long name cut to 25 characters: the port it stands for opens.
    aimRow(row, true, thirtyCharacters.left(25));
    QTRY_COMPARE_WITH_TIMEOUT(w->hostedOutputs->heldNames(), QStringList{thirtyCharacters}, 5000);
    w->hosted_slotSendPacket(thirtyCharacters.left(25), 0xB0, 1, 2, 0);
    QTRY_COMPARE_WITH_TIMEOUT(m_long.capture.stream().toHex(' '), QByteArray("b0 01 02"), 5000);

    // Leaving hosted mode and coming back: portsFollowModeSwitches.
    aimRow(row, wasEnabled, wasDevice);
    row->form().destination->setCurrentIndex(wasDestination);
    QTRY_VERIFY_WITH_TIMEOUT(w->hostedOutputs->heldNames().isEmpty(), 5000);
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowRouting::rowPortsOnAHeldGraphShareOneWait()
{
    // Three rows come to name three ports at once (a preset recalled) while the JACK graph runs
    // no period: the opens are decided but their connections cannot turn live. The window waits
    // for them once, not once per port: all its waits for the MIDI system end by one deadline,
    // and each port carries the row's messages once the graph runs again.
    MainWindow *w = m_window.get();
    ModalCloser closer;
    const QStringList names{QStringLiteral("Slow A"), QStringLiteral("Slow B"), QStringLiteral("Slow C")};
    TestPort synths[3];
    for (int i = 0; i < 3; ++i)
        QVERIFY(synths[i].open(names.at(i), true, false));
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(names.begin(), names.end(),
                                         [w](const QString &name) { return w->externalDevices.contains(name); }),
                             5000);
    Modline *rows[3] = {w->keys.at(9)->modline(0), w->keys.at(9)->modline(1), w->keys.at(9)->modline(2)};
    struct Was
    {
        bool enabled;
        int destination;
        QString device;
    } was[3];
    for (int i = 0; i < 3; ++i)
        was[i] = {rows[i]->form().enable->isChecked(), rows[i]->form().destination->currentIndex(),
                  rows[i]->form().dest_device->currentText()};

    // Put back as they were, and the graph let go, whatever fails.
    const auto putBack = qScopeGuard([&] {
        JackMidi::setRanOutHookForTests(nullptr);
        g_holdGraph.store(false);
        QTest::qWaitFor([] { return !g_graphHeld.load(); }, 5000);
        JackMidi::setProcessHookForTests(nullptr);
        for (int i = 0; i < 3; ++i) {
            aimRow(rows[i], was[i].enabled, was[i].device);
            rows[i]->form().destination->setCurrentIndex(was[i].destination);
        }
        QTest::qWaitFor([w] { return w->hostedOutputs->heldNames().isEmpty(); }, 5000);
    });

    g_holdGraph.store(true);
    JackMidi::setProcessHookForTests(&holdTheGraph);
    const bool held = QTest::qWaitFor([] { return g_graphHeld.load(); }, 5000);
    {
        const std::lock_guard<std::mutex> lock(g_ranOutMutex);
        g_ranOut.clear();
    }
    JackMidi::setRanOutHookForTests(&recordRanOut);
    // The picks are the rows' edits; the ports open in the event loop's next turn.
    for (int i = 0; i < 3; ++i)
        aimRow(rows[i], true, names.at(i));
    const bool allHeld = QTest::qWaitFor([w] { return w->hostedOutputs->heldNames().size() == 3; }, 5000);
    // What the opens left to the event loop runs too, so that a wait of theirs is counted.
    QCoreApplication::processEvents();
    JackMidi::setRanOutHookForTests(nullptr);
    const bool stillHeld = g_graphHeld.load();
    std::set<std::chrono::steady_clock::time_point> deadlines;
    {
        const std::lock_guard<std::mutex> lock(g_ranOutMutex);
        deadlines.insert(g_ranOut.begin(), g_ranOut.end());
    }
    g_holdGraph.store(false);
    QVERIFY(QTest::qWaitFor([] { return !g_graphHeld.load(); }, 5000));
    JackMidi::setProcessHookForTests(nullptr);
    QVERIFY2(held, "no period of the program was held");
    QVERIFY2(allHeld, qPrintable(w->hostedOutputs->heldNames().join(QStringLiteral(", "))));
    QVERIFY2(stillHeld, "the graph ran again before the opens were over; nothing was checked");
    // A connection that cannot turn live keeps the first open waiting until its deadline; the
    // other opens end by the same one (or do not wait at all), where waits of their own would
    // each run out at a deadline of their own.
    QVERIFY2(
        deadlines.size() == 1,
        qPrintable(QStringLiteral("the window's waits for the MIDI system ran out at %1 deadlines")
                       .arg(deadlines.size())));

    for (int i = 0; i < 3; ++i) {
        w->hosted_slotSendPacket(names.at(i), 0xB0, 1, uchar(10 + i), 0);
        QTRY_COMPARE_WITH_TIMEOUT(synths[i].capture.stream().toHex(' '),
                                  QByteArray("b0 01 0") + QByteArray::number(10 + i, 16), 5000);
    }
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowRouting::busyPortShownOnce()
{
    // A stream to a port that cannot be opened: the first failure is shown, the rest are only
    // logged while that dialog is open.
    MainWindow *w = m_window.get();
    const int cvRequests = controllerSettled();
    ModalCloser closer;
    for (int i = 0; i < 200; ++i)
        QMetaObject::invokeMethod(w, "hosted_slotSendPacket", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("Nowhere")),
                                  Q_ARG(uchar, 0xB0), Q_ARG(uchar, 1), Q_ARG(uchar, uchar(i % 128)), Q_ARG(uchar, 0));
    QTRY_VERIFY_WITH_TIMEOUT(closer.closed() >= 1, 5000);
    QTest::qWait(300);
    QCOMPARE(closer.texts(), QStringList({"ERROR: MIDI output port \"Nowhere\"\ncould not be opened:\n"
                                          "the port is not there"}));
    // The failed open makes the port list report every port again; the controller's open ports
    // stay as they are and the controller stays connected.
    QVERIFY(w->deviceManager->isConnected());
    QVERIFY(!w->deviceManager->pollingStatus());
    QCOMPARE(controllerSettled(), cvRequests);
    QCOMPARE(w->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"));
}

void tst_MainWindowRouting::echoBlock()
{
    MainWindow *w = m_window.get();
    m_clock.hold();
    // Counted through a queued connection made after the window's own: each count comes after
    // the window has handled that message (a signal spy counts on the MIDI thread, before).
    int arrived = 0;
    QObject counting;
    connect(
        w->shareManager, &MidiDeviceManager::signalRxMidi_raw, &counting, [&arrived] { ++arrived; },
        Qt::QueuedConnection);
    LogCapture log;
    const QString warning = QStringLiteral("WARNING: Blocked Trevalon Share message/feedback");

    // The echo of a message sent a moment ago (the window's clock has not moved) is blocked.
    w->hosted_slotSendPacket(share, 0xB0, 20, 30, 1);
    QTRY_COMPARE_WITH_TIMEOUT(arrived, 1, 5000);
    QCOMPARE(log.matching(warning).size(), 1);
    QCOMPARE(w->lastSharePacket, quint32(0));
    // The same message coming in again passes.
    w->hosted_slotReceiveMIDI(0xB0, 20, 30, 1);
    QCOMPARE(log.matching(warning).size(), 1);

    // 2 ms after the send an identical message is no echo.
    w->hosted_slotSendPacket(share, 0xB0, 21, 30, 1);
    m_clock.advance(2);
    QTRY_COMPARE_WITH_TIMEOUT(arrived, 2, 5000);
    QCOMPARE(log.matching(warning).size(), 1);

    // A byte array restarts the window but keeps the remembered message.
    w->hosted_slotSendPacket(share, 0x90, 1, 2, 3);
    m_clock.advance(5);
    w->hosted_slotSendPacketArray(share, QByteArray::fromHex("f07d02f7"));
    QCOMPARE(w->lastSharePacket, quint32(0x90010203));
    w->hosted_slotReceiveMIDI(0x90, 1, 2, 3);
    QCOMPARE(log.matching(warning).size(), 2);
    m_clock.release();
}

void tst_MainWindowRouting::programChange_data()
{
    QTest::addColumn<int>("program");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("preset");   // position among A, B, C; -1 ignored
    // A host's MIDI clock on the share port around the change: the port is never quiet.
    QTest::addColumn<bool>("clock");

    QTest::newRow("PC 2 on channel 9: C") << 2 << 9 << 2 << false;
    QTest::newRow("PC 0 on channel 9: A") << 0 << 9 << 0 << false;
    QTest::newRow("channel 0") << 2 << 0 << -1 << false;
    QTest::newRow("PC 3: beyond the active names") << 3 << 9 << -1 << false;
    QTest::newRow("PC 127") << 127 << 9 << -1 << false;
    QTest::newRow("PC 2 amid MIDI clock: C") << 2 << 9 << 2 << true;
}

void tst_MainWindowRouting::programChange()
{
    QFETCH(int, program);
    QFETCH(int, channel);
    QFETCH(int, preset);
    QFETCH(bool, clock);
    MainWindow *w = m_window.get();
    QComboBox *selector = w->ui->presetmenu;
    QVERIFY(selector->count() >= 4);
    // The setlist A, [EMPTY], B, C, the rest empty.
    const QStringList names{selector->itemText(3), selector->itemText(1), selector->itemText(2)};
    const QList<QComboBox *> &menus = w->setlist->menus();
    for (int i = 0; i < menus.size(); ++i)
        menus.at(i)->setCurrentText(QStringLiteral("[EMPTY]"));
    menus.at(0)->setCurrentText(names.at(0));
    menus.at(2)->setCurrentText(names.at(1));
    menus.at(3)->setCurrentText(names.at(2));
    QCOMPARE(w->setlist->activePresetNames(), names);

    const int expected = preset < 0 ? -1 : selector->findText(names.at(preset));
    QCOMPARE(w->shareProgramChangeTarget(uchar(program), uchar(channel)), expected);

    // The same change from another program on the share port reaches the handler.
    LogCapture log;
    const unsigned char message[2] = {uchar(0xC0 | channel), uchar(program)};
    const unsigned char tick = 0xF8;
    QString error;
    // The host's clock runs on a thread and a connection of its own, every 10 ms whatever the
    // window's thread is doing.
    std::atomic<bool> ticking{clock};
    std::thread clockTicks;
    if (clock) {
        // Away from the target first, so that the selection shows.
        w->slotSetPresetMenu(selector->findText(names.at(preset == 0 ? 1 : 0)));
        clockTicks = std::thread([&ticking, writer = m_clockWriter.get(), tick] {
            QString tickError;
            while (ticking.load()) {
                writer->sendMessage(&tick, 1, &tickError);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    const auto stopTicks = [&] {
        ticking = false;
        if (clockTicks.joinable())
            clockTicks.join();
    };
    // A failed check returns early: the thread still ends before what it uses goes.
    const auto stopTicksOnReturn = qScopeGuard(stopTicks);
    const QString seen = QStringLiteral("Trevalon Share Program Change received - PC:  %1").arg(program);
    // Sent once: the window's share port has long been open.
    QVERIFY2(m_shareWriter->sendMessage(message, 2, &error), qPrintable(error));
    // Ticks right behind the change: it waits for the port to be quiet.
    for (int i = 0; clock && i < 3; ++i)
        m_shareWriter->sendMessage(&tick, 1, &error);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(seen), 5000);
    if (clock)
        QTRY_COMPARE_WITH_TIMEOUT(selector->currentIndex(), expected, 5000);
    stopTicks();
    // The selection the change started ends here, not in a later test's preset.
    QTRY_VERIFY_WITH_TIMEOUT(!w->shareSelectionPending(), 5000);
}

void tst_MainWindowRouting::keyPressReachesTheSharePort()
{
    // The first hosted preset gives key 1 "Foot On" to a program change on "Trevalon Share".
    MainWindow *w = m_window.get();
    w->presets->slotRecallPreset(0);
    m_shareCapture.clear();
    // Key 1's four sensors (controllers 44 to 47) pressed, then released, by the controller.
    QVERIFY(m_sim->send(QByteArray::fromHex("b02c7f b02d7f b02e7f b02f7f")));
    QTRY_VERIFY_WITH_TIMEOUT(m_shareCapture.stream().startsWith(QByteArray::fromHex("c0")), 5000);
    QVERIFY(m_sim->send(QByteArray::fromHex("b02c00 b02d00 b02e00 b02f00")));
    // The release leaves the key-safety lists as they were.
    QTRY_VERIFY_WITH_TIMEOUT(w->keys.first()->cooker()->pressedKeys().isEmpty(), 5000);
}

void tst_MainWindowRouting::sensorStreamReachesTheCookers()
{
    // The recorded sensor stream from the controller, on changing channels, through the window
    // in hosted mode to the ten key cookers and the nav cooker: the same source values as from
    // the cookers alone, and the window's key-safety lockout leaves every cooker's list as the
    // presses and releases say.
    using namespace RecordedStream;
    MainWindow *w = m_window.get();
    // The Hardware menu's "Trevalon 1/2"; in the settings window sensor response "Maximum" and
    // the keys' thresholds the stream was recorded with, handed to the cookers as the window's
    // next save does.
    w->slotPortOptionSelected(QStringLiteral("Trevalon 1/2"));
    QWidget *form = w->settings->settingsWindow();
    auto *maximum = form->findChild<QCheckBox *>(QStringLiteral("sensorresponse_checkbox"));
    const auto setThresholds = [form](int on, int off) {
        for (int row = 1; row <= 10; ++row) {
            form->findChild<QSpinBox *>(QStringLiteral("key%1_settings_onthresh").arg(row))
                ->setValue(on);
            form->findChild<QSpinBox *>(QStringLiteral("key%1_settings_offthresh").arg(row))
                ->setValue(off);
        }
    };
    const int on = form->findChild<QSpinBox *>(QStringLiteral("key1_settings_onthresh"))->value();
    const int off = form->findChild<QSpinBox *>(QStringLiteral("key1_settings_offthresh"))->value();
    maximum->setChecked(true);
    setThresholds(10, 5);
    w->settings->slotEmitAllSettings();
    QList<DataCooker *> cookers;
    for (Key *key : std::as_const(w->keys))
        cookers << key->cooker();
    NavDataCooker *nav = &w->navKey->cooker();
    for (int n = 0; n < 6; ++n) {
        for (DataCooker *cooker : std::as_const(cookers))
            cooker->slotSetSource(QStringLiteral("None"), n);
        nav->slotSetSource(QStringLiteral("None"), n);
    }
    for (const SourceSetting &setting : sources) {
        if (setting.cooker == 99)
            nav->slotSetSource(QString::fromLatin1(setting.source), setting.modline);
        else
            cookers.at(setting.cooker)
                ->slotSetSource(QString::fromLatin1(setting.source), setting.modline);
    }
    QCOMPARE(cookers.first()->keySafetyMode(), 0);
    QList<Output> outputs;
    QObject context;
    for (int k = 0; k < 10; ++k) {
        connect(cookers.at(k), &DataCooker::signalTransformSource, &context,
                [&outputs, k](int v, int n, const QString &source) {
            outputs.append({k, v, n, source});
        });
    }
    connect(nav, &NavDataCooker::signalTransformSource, &context,
            [&outputs](int v, int n, const QString &source) {
        outputs.append({99, v, n, source});
    });
    // Every cooker's list as text ("3", "0 3", "" for none).
    const auto lists = [&cookers] {
        QStringList out;
        for (DataCooker *cooker : std::as_const(cookers)) {
            QStringList keys;
            for (int key : cooker->pressedKeys())
                keys << QString::number(key);
            out << keys.join(QLatin1Char(' '));
        }
        return out;
    };
    const auto all = [](const QString &keys) { return QStringList(10, keys); };
    // What the controller sent before has been handled once a control change sent now has been
    // (control 20 is no cooker's).
    QSignalSpy sensors(w, &MainWindow::signalUpdateSensor);
    QVERIFY(m_sim->send(QByteArray::fromHex("b01401")));
    QTRY_VERIFY_WITH_TIMEOUT(!sensors.isEmpty() && sensors.last().at(0).value<uchar>() == 20, 5000);
    outputs.clear();
    QCOMPARE(lists(), all(QString()));

    // Played in parts, each ending on the control change that changes the lists, so that they can
    // be read between the parts.
    struct Part
    {
        int last;        // index of the part's last control change
        QString pressed; // every cooker's list after it
    };
    const QList<Part> parts = {{0, QStringLiteral("0")},
                               {7, QString()},
                               {8, QStringLiteral("3")},
                               {int(recordedStream.size()) - 1, QString()}};
    int next = 0;
    for (const Part &part : parts) {
        for (; next <= part.last; ++next) {
            // The controller's channel does not matter.
            const auto &[cc, val] = recordedStream.at(next);
            const char message[3] = {char(0xB0 | (next % 16)), char(cc), char(val)};
            QVERIFY(m_sim->send(QByteArray(message, 3)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(lists(), all(part.pressed), 5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(outputs.size(), expectedOutputs.size(), 5000);
    QCOMPARE(outputs, expectedOutputs);
    maximum->setChecked(false);
    setThresholds(on, off);
    w->settings->slotEmitAllSettings();
    w->slotPortOptionSelected(QStringLiteral("Auto Detect"));
}

void tst_MainWindowRouting::portsFollowModeSwitches()
{
    // The MIDI thru is a standalone feature: the user's port is opened in standalone mode, closed
    // (and shown as "None") in hosted mode, and opened again back in standalone mode. The hosted
    // rows' own ports go the other way: closed when the editor leaves hosted mode, opened again
    // for the saved preset's rows on the way back. Mode switches are slow: the same four serve
    // both.
    MainWindow *w = m_window.get();
    ModalCloser closer;
    QComboBox *thru = w->settingsThruMenu;
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    Modline *row = w->keys.at(9)->modline(1);
    const bool wasEnabled = row->form().enable->isChecked();
    const int wasDestination = row->form().destination->currentIndex();
    const QString wasDevice = row->form().dest_device->currentText();
    aimRow(row, true, thirtyCharacters.left(25));
    QTest::mouseClick(w->ui->save, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(w->hostedOutputs->heldNames(), QStringList{thirtyCharacters}, 5000);

    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    QVERIFY(w->hostedOutputs->heldNames().isEmpty());
    const int item = thru->findText(QStringLiteral("P"));
    QVERIFY(item >= 0);
    thru->setCurrentIndex(item);
    emit thru->activated(item);
    QVERIFY(w->thruManager->isOutputOpen() && w->thruManager->isInputOpen());
    QCOMPARE(AppTest::store()->value(QStringLiteral("midi_thru_port")).toString(),
             QStringLiteral("P"));
    // The first message from the controller after the thru opened passes, sent once.
    const auto passesThru = [this](const QByteArray &message) {
        m_p.capture.clear();
        m_sim->send(message);
        return QTest::qWaitFor([&] { return m_p.capture.stream().startsWith(message); }, 5000);
    };
    QVERIFY(passesThru(QByteArray::fromHex("b00b40")));

    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QCOMPARE(thru->currentText(), QStringLiteral("None"));
    QVERIFY(!w->thruManager->isOutputOpen() && !w->thruManager->isInputOpen());
    QTRY_COMPARE_WITH_TIMEOUT(w->hostedOutputs->heldNames(), QStringList{thirtyCharacters}, 5000);
    QCOMPARE(AppTest::store()->value(QStringLiteral("midi_thru_port")).toString(),
             QStringLiteral("P"));

    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    QCOMPARE(thru->currentText(), QStringLiteral("P"));
    QVERIFY(w->thruManager->isOutputOpen() && w->thruManager->isInputOpen());
    QVERIFY(passesThru(QByteArray::fromHex("b00b41")));

    // The user switches the thru off; the window goes back to hosted mode for the tests after.
    thru->setCurrentIndex(0);
    emit thru->activated(0);
    QVERIFY(!w->thruManager->isOutputOpen());
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QVERIFY(w->shareManager->isOutputOpen());
    QTRY_COMPARE_WITH_TIMEOUT(w->hostedOutputs->heldNames(), QStringList{thirtyCharacters}, 5000);
    aimRow(row, wasEnabled, wasDevice);
    row->form().destination->setCurrentIndex(wasDestination);
    QTest::mouseClick(w->ui->save, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w->hostedOutputs->heldNames().isEmpty(), 5000);
    QCOMPARE(closer.closed(), 0);
    // What the mode switches sent the controller has arrived before the next test counts.
    controllerSettled();
}

void tst_MainWindowRouting::otherPortsMove()
{
    // Another program leaves: every port listed behind its ports moves to another index. At the
    // same moment a port fails to open, so the port list forgets its ports and reports them all
    // again. The controller stays connected (nothing is re-opened, no second connection), hosted
    // output still reaches it, and an auxiliary input still delivers.
    MainWindow *w = m_window.get();
    Settings *s = w->settings;
    const QString controller = QStringLiteral("Trevalon Control Surface");
    // Row A takes control change 9 on channel 1 from P, set in the settings window as the user
    // does; the settings save copies the rows into their input filters.
    QWidget *form = s->settingsWindow();
    s->slotSetMidiInputLineParams();
    form->findChild<QCheckBox *>(QStringLiteral("midia_settings_enable"))->setChecked(true);
    form->findChild<QSpinBox *>(QStringLiteral("midia_settings_channel"))->setValue(1);
    form->findChild<QComboBox *>(QStringLiteral("midia_settings_messagetype"))
        ->setCurrentText(QStringLiteral("CC"));
    form->findChild<QSpinBox *>(QStringLiteral("midia_settings_number"))->setValue(9);
    s->deviceCombo(0)->setCurrentText(QStringLiteral("P"));
    s->slotSetMidiInputLineParams();
    MidiInput *rowA = s->midiInput(0);
    QCOMPARE(rowA->deviceName(), QStringLiteral("P"));
    QVERIFY(w->auxInputManagers.at(0)->isInputOpen());
    QSignalSpy delivered(rowA, &MidiInput::signalSendInputToModlines);
    QVERIFY(w->deviceManager->isConnected());
    const int cvRequests = controllerSettled();
    const int controllerIn = w->ports->inputMap().value(controller, -1);
    const int controllerOut = w->ports->outputMap().value(controller, -1);
    const int pIn = w->ports->inputMap().value(QStringLiteral("P"), -1);

    ModalCloser closer;
    m_gone.reader.reset();
    m_gone.writer.reset();
    w->hosted_slotSendPacket(QStringLiteral("Nowhere"), 0xB0, 1, 2, 0);
    QCOMPARE(closer.closed(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(w->ports->inputMap().value(controller, -1) != -1
                                 && w->ports->inputMap().value(controller) != controllerIn
                                 && w->ports->outputMap().value(controller, -1) != -1
                                 && w->ports->outputMap().value(controller) != controllerOut
                                 && w->ports->inputMap().value(QStringLiteral("P"), -1) != -1
                                 && w->ports->inputMap().value(QStringLiteral("P")) != pIn,
                             5000);
    QVERIFY(w->deviceManager->isConnected());
    QVERIFY(!w->deviceManager->pollingStatus());
    QCOMPARE(w->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"));

    // The ports moved; the first message each way still arrives, sent once.
    m_sim->clearReceived();
    w->hosted_slotSendPacket(controller, 0xB0, 5, 6, 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->received().contains(QByteArray::fromHex("b00506")), 5000);
    QVERIFY(m_p.send(QByteArray::fromHex("b00942")));
    QTRY_VERIFY_WITH_TIMEOUT(!delivered.isEmpty(), 5000);
    QCOMPARE(delivered.last().at(0).toInt(), 0x42);
    QCOMPARE(controllerSettled(), cvRequests);
    s->deviceCombo(0)->setCurrentText(QStringLiteral("None"));
    form->findChild<QCheckBox *>(QStringLiteral("midia_settings_enable"))->setChecked(false);
}

// The user plays right up to the close: a burst of notes and then their note-offs, queued for the
// share port and for the port a hosted row sends to, leave whole and in order before the ports
// close, so no note hangs in the host.
void tst_MainWindowRouting::theCloseDeliversWhatHostsWereSent()
{
    MainWindow *w = m_window.get();
    if (w->editorMode != EditorMode::Hosted)
        QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    const QString synthName = QStringLiteral("Synth at the end");
    TestPort synth;
    QVERIFY(synth.open(synthName, true, false));
    QTRY_VERIFY_WITH_TIMEOUT(w->externalDevices.contains(synthName), 5000);
    aimRow(w->keys.at(9)->modline(1), true, synthName);
    QTRY_VERIFY_WITH_TIMEOUT(w->hostedOutputs->holder(synthName), 5000);
    MidiDeviceManager *row = w->hostedOutputs->holder(synthName);
    QTRY_VERIFY_WITH_TIMEOUT(row->isOutputLive() && w->shareManager->isOutputLive(), 5000);
    m_shareCapture.clear();
    synth.capture.clear();

    // The burst comes within one millisecond, as the engine sends a key's notes: the window's
    // clock is held still while it is queued for the share port (the sanitizers make each call
    // take longer). The row's port, opened later, keeps time on the system's clock: its burst goes
    // straight to the manager the routing hands it to.
    m_clock.hold();
    QByteArray notes;
    for (int n = 0; n < 40; ++n) {
        w->hosted_slotSendPacket(share, 0x90, uchar(40 + n), 100, 0);
        notes += QByteArray::fromHex("90") + char(40 + n) + char(100);
    }
    for (int n = 0; n < 40; ++n) {
        w->hosted_slotSendPacket(share, 0x80, uchar(40 + n), 0, 0);
        notes += QByteArray::fromHex("80") + char(40 + n) + char(0);
    }
    for (int n = 0; n < 40; ++n)
        row->slotSendMIDI(0x90, uchar(40 + n), 100, 0);
    for (int n = 0; n < 40; ++n)
        row->slotSendMIDI(0x80, uchar(40 + n), 0, 0);
    // More than a chunk waits for the share port: a single pass at its close would cut the
    // note-offs.
    qInfo("queued at the close: share %d bytes, row %d bytes",
          w->shareManager->pendingOutputBytes(), row->pendingOutputBytes());
    const bool queued = w->shareManager->pendingOutputBytes() > 48;
    if (!queued)
        m_clock.release();
    QVERIFY(queued);
    auto launcher = std::make_unique<LaunchRecorder>();
    LaunchRecorder *recorder = launcher.get();
    w->launcher = std::move(launcher);
    const bool closed = w->close();
    m_clock.release();
    QVERIFY(closed);
    QCOMPARE(recorder->quits, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_shareCapture.stream().toHex(' '), notes.toHex(' '), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(synth.capture.stream().toHex(' '), notes.toHex(' '), 5000);
}

QTEST_MAIN(tst_MainWindowRouting)
#include "tst_mainwindowrouting.moc"
