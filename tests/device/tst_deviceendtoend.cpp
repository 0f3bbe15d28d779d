// End to end on real MIDI ports (the private JACK server): the port list finds the simulated
// controller, managers open its ports, and SysEx and control changes cross both ways.
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"

#include <QtTest>

// Runs the port list and the managers against a simulated controller on real MIDI ports. The
// fixture is built once: the simulator starts first, then the port list begins polling, then the
// controller's manager is made on that list. The tests run in the order declared and build on each
// other: the second opens the ports that the next three send and receive through, and the last
// opens a separate manager on the expander port.
class tst_DeviceEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void portListReportsController();
    void controllerPortsOpen();
    void longSysExReachesController();
    void controlChangeReachesGuiThread();
    void sysExFromControllerReachesApplication();
    void plainManagerTalksBothWays();

private:
    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<ZEL_Ports> m_ports;
    std::unique_ptr<MidiDeviceManager> m_device;
    QStringList m_reports;
};

void tst_DeviceEndToEnd::initTestCase()
{
    QString why;
    // Fails here with the reason when the MIDI bench is not available, before anything is opened.
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
    m_sim = std::make_unique<SimController>();
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_ports = std::make_unique<ZEL_Ports>();
    // Connected before the timer starts, so the first poll's reports are not missed. Each is kept
    // as direction, event and name, such as "IN CONNECT Trevalon Expander".
    connect(m_ports.get(), &ZEL_Ports::signalPortUpdated, this, [this](QString name, uchar dir, uchar ev, int) {
        m_reports << QStringLiteral("%1 %2 %3").arg(m_ports->directionNames().at(dir), m_ports->eventNames().at(ev), name);
    });
    m_ports->pollTimer()->start(100);
    m_device = std::make_unique<MidiDeviceManager>(nullptr, 11, QStringLiteral("Trevalon"), m_ports.get());
}

void tst_DeviceEndToEnd::cleanupTestCase()
{
    // Users go before what they use: the manager holds a pointer to the port list, and the
    // simulator goes last.
    m_device.reset();
    m_ports.reset();
    m_sim.reset();
}

void tst_DeviceEndToEnd::portListReportsController()
{
    for (const char *report : {"IN CONNECT Trevalon Control Surface", "IN CONNECT Trevalon Expander",
                               "OUT CONNECT Trevalon Control Surface", "OUT CONNECT Trevalon Expander"})
        QTRY_VERIFY2_WITH_TIMEOUT(m_reports.contains(QLatin1String(report)), qPrintable(m_reports.join(", ")), 5000);
}

void tst_DeviceEndToEnd::controllerPortsOpen()
{
    QSignalSpy connected(m_device.get(), &MidiDeviceManager::signalConnected);
    // A port missing from the map gives -1, which the slot is expected to refuse.
    QVERIFY(m_device->slotUpdatePortIn(m_ports->inputMap().value(QStringLiteral("Trevalon Control Surface"), -1)));
    QVERIFY(m_device->slotUpdatePortOut(m_ports->outputMap().value(QStringLiteral("Trevalon Control Surface"), -1)));
    QCOMPARE(m_device->inputPortName(), QStringLiteral("Trevalon Control Surface"));
    QCOMPARE(m_device->outputPortName(), QStringLiteral("Trevalon Control Surface"));
    // Open ports alone do not make the controller connected; a plain manager, in the last test, is
    // connected once both its ports are open.
    QCOMPARE(connected.count(), 0);
}

void tst_DeviceEndToEnd::longSysExReachesController()
{
    QByteArray message(200, '\0');
    message[0] = char(0xF0);
    // The 198 bytes between F0 and F7 must stay below 0x80 to be SysEx data, so the count wraps:
    // 127 is followed by 0.
    for (int i = 1; i < 199; ++i)
        message[i] = char(i % 0x80);
    message[199] = char(0xF7);
    m_sim->clearReceived(SimController::Main);
    m_device->slotSendSysEx(reinterpret_cast<uchar *>(message.data()), int(message.size()));
    // Waits for the full length first, as a message this long may come in pieces, and then
    // compares the content.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->received(SimController::Main).size(), message.size(), 5000);
    QCOMPARE(m_sim->received(SimController::Main), message);
}

void tst_DeviceEndToEnd::controlChangeReachesGuiThread()
{
    QThread *seenOn = nullptr;
    QList<int> seen;
    auto connection = connect(m_device.get(), &MidiDeviceManager::signalRxMidi_controlChange, this,
                              [&](uchar chan, uchar cc, uchar value) {
                                  seenOn = QThread::currentThread();
                                  seen = {chan, cc, value};
                              });
    // B2 10 7F is a control change on channel 2 counted from 0, controller 16, value 127.
    QVERIFY(m_sim->send(QByteArray::fromHex("b2107f")));
    QTRY_COMPARE_WITH_TIMEOUT(seen, QList<int>({2, 0x10, 0x7F}), 5000);
    QCOMPARE(seenOn, QThread::currentThread());
    // The receiver writes to locals of this function, so it must not outlive them.
    disconnect(connection);
}

void tst_DeviceEndToEnd::sysExFromControllerReachesApplication()
{
    QSignalSpy sysEx(m_device.get(), &MidiDeviceManager::signalRxSysExBA);
    const QByteArray message = QByteArray::fromHex("f07d01020304f7");
    QVERIFY(m_sim->send(message));
    QTRY_COMPARE_WITH_TIMEOUT(sysEx.count(), 1, 5000);
    QCOMPARE(sysEx.first().first().toByteArray(), message);
}

void tst_DeviceEndToEnd::plainManagerTalksBothWays()
{
    MidiDeviceManager thru(nullptr, 0, QStringLiteral("MIDI THRU"), m_ports.get());
    QSignalSpy connected(&thru, &MidiDeviceManager::signalConnected);
    // The expander is opened under its own name, apart from the control surface that the shared
    // manager holds.
    QVERIFY(thru.slotUpdatePortOut(m_ports->outputPortIndex(QStringLiteral("Trevalon Expander"))));
    QVERIFY(thru.slotUpdatePortIn(m_ports->inputPortIndex(QStringLiteral("Trevalon Expander"))));
    QCOMPARE(connected.count(), 1);

    m_sim->clearReceived(SimController::Expander);
    // Status B0 and channel 3 combine to B3, and 100 is 0x64, so the simulator must receive B3 07
    // 64 and then the SysEx, in that order.
    thru.slotSendMIDI(0xB0, 7, 100, 3);
    const QByteArray sysEx = QByteArray::fromHex("f07d0a0b0cf7");
    thru.slotSendSysExBA(sysEx);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->received(SimController::Expander), QByteArray::fromHex("b30764") + sysEx, 5000);

    // Only the controller's manager reads SysEx: a plain one takes its channel messages and
    // lets SysEx go, so the message after it still arrives.
    QSignalSpy cc(&thru, &MidiDeviceManager::signalRxMidi_controlChange);
    QSignalSpy rxSysEx(&thru, &MidiDeviceManager::signalRxSysExBA);
    QVERIFY(m_sim->send(QByteArray::fromHex("b50102"), SimController::Expander));
    QVERIFY(m_sim->send(sysEx, SimController::Expander));
    QVERIFY(m_sim->send(QByteArray::fromHex("b60304"), SimController::Expander));
    // Once the second control change is in, the SysEx sent before it has gone by, so a count of 0
    // below means that it was dropped and is not just late.
    QTRY_COMPARE_WITH_TIMEOUT(cc.count(), 2, 5000);
    QCOMPARE(cc.at(0).at(0).value<uchar>(), uchar(5));
    QCOMPARE(cc.at(1).at(0).value<uchar>(), uchar(6));
    QCOMPARE(rxSysEx.count(), 0);
}

QTEST_MAIN(tst_DeviceEndToEnd)
#include "tst_deviceendtoend.moc"
