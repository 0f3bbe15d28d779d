// End to end on real MIDI ports (the private JACK server): the composer's messages go through the
// device's MIDI manager and its output queue to the simulated controller, whole and in order. The
// main window's downloads through the same path are checked in tests/app.
#include "composertestsupport.h"
#include "compilertestsupport.h"

#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "image/compiler/commandpackets.h"
#include "image/sysexcomposer.h"
#include "tests/support/manualclock.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"

#include <QtTest>

// The tests share one chain that initTestCase builds once: composer, device manager, ports and
// simulated controller. Qt Test runs the slots in the order declared here, so each test must clear
// the controller's received bytes before it counts its own.
class tst_ComposerEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void settingsAndModePacketsArriveInOrder();
    void commandPacketsArrive();

private:
    // Waits until the controller holds `size` bytes, then splits them into messages.
    QList<QByteArray> receivedMessages(int size);

    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<ZEL_Ports> m_ports;
    std::unique_ptr<MidiDeviceManager> m_device;
    ManualClock m_clock;
    std::unique_ptr<SysExComposer> m_composer;
    std::unique_ptr<SysExRecorder> m_sent;
    std::unique_ptr<DiagnosticCapture> m_quiet;
};

void tst_ComposerEndToEnd::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    // Qt can carry an argument through a queued connection only if its type is registered.
    qRegisterMetaType<uchar *>("uchar*");
    m_quiet = std::make_unique<DiagnosticCapture>();
    m_sim = std::make_unique<SimController>();
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));
    m_ports = std::make_unique<ZEL_Ports>();
    m_ports->pollTimer()->start(100);
    m_device = std::make_unique<MidiDeviceManager>(nullptr, 11, QStringLiteral("Trevalon"), m_ports.get());
    const QString controller = QStringLiteral("Trevalon Control Surface");
    // The wait runs the event loop, so the poll timer can fire while the port maps are checked.
    // Both directions must be listed before they are opened below.
    QTRY_VERIFY_WITH_TIMEOUT(m_ports->outputMap().contains(controller) && m_ports->inputMap().contains(controller), 5000);
    QVERIFY(m_device->slotUpdatePortIn(m_ports->inputMap().value(controller)));
    QVERIFY(m_device->slotUpdatePortOut(m_ports->outputMap().value(controller)));

    {
        // The scope covers only the composer's construction, while the tests advance m_clock
        // later. As a member declared before the composer, the clock outlives it.
        const Clock::Scope scope(&m_clock);
        m_composer = std::make_unique<SysExComposer>(nullptr);
    }
    m_sent = std::make_unique<SysExRecorder>(m_composer.get());
    SysExComposer::connectSendSysEx(m_composer.get(), m_device.get(), &MidiDeviceManager::slotSendSysEx);
}

void tst_ComposerEndToEnd::cleanupTestCase()
{
    // Users go before what they use: the recorder before the composer it was given, the device
    // manager before the ports it points to. A failed initTestCase also ends here, and resetting
    // an empty pointer does nothing.
    m_sent.reset();
    m_composer.reset();
    m_device.reset();
    m_ports.reset();
    m_sim.reset();
    m_quiet.reset();
}

QList<QByteArray> tst_ComposerEndToEnd::receivedMessages(int size)
{
    // A timeout only warns, and the stream is split as it stands, so the failure shows in the
    // caller's comparison. Bytes that arrive after this wait are not seen.
    if (!QTest::qWaitFor([&] { return m_sim->received(SimController::Main).size() >= size; }, 10000))
        qWarning() << "controller received too little before the deadline";
    const QByteArray stream = m_sim->received(SimController::Main);
    if (stream.size() != size)
        qWarning() << "controller received" << stream.size() << "bytes, expected" << size;
    return ZelMessage::splitSysEx(stream);
}

void tst_ComposerEndToEnd::settingsAndModePacketsArriveInOrder()
{
    // What the main window sends when the controller connects in standalone mode: the settings
    // block, then the four hosted-off packets.
    m_sim->clearReceived(SimController::Main);
    m_sent->messages.clear();
    m_clock.advance(1000);
    m_composer->connected = true;
    m_composer->slotComposeSettings(settingsDocument(exampleGlobalSettings()), {});
    m_composer->slotHostedOnOff(false);
    QCOMPARE(m_sent->messages.size(), 5);
    // One settings message of 179 bytes and four packets of 43 make 351 bytes.
    const QList<QByteArray> arrived = receivedMessages(179 + 4 * 43);
    QCOMPARE(arrived, m_sent->messages);
    QCOMPARE(settingsBlockOf(arrived.at(0)), exampleSettingsBlock());
    auto bytes = [](const CommandPackets::ParameterPacket &p) {
        return QByteArray(reinterpret_cast<const char *>(p.data()), int(p.size()));
    };
    QCOMPARE(arrived.mid(1), (QList<QByteArray>{bytes(CommandPackets::P4_0), bytes(CommandPackets::P3_1),
                                                bytes(CommandPackets::P8_11), bytes(CommandPackets::P9_11)}));
}

void tst_ComposerEndToEnd::commandPacketsArrive()
{
    m_sim->clearReceived(SimController::Main);
    m_composer->slotHostedOnOff(true);
    m_composer->slotSceneChangeOnOff(false);
    m_composer->slotBackLightOnOff(true);
    // Five messages of 43 bytes and one of 35 make 250 bytes. m_sent is not cleared here and may
    // still hold earlier messages, so the checks use only what the controller received.
    const QList<QByteArray> arrived = receivedMessages(5 * 43 + 35);
    QCOMPARE(arrived.size(), 6);
    // These nine bytes end at index 25, just before byte 26, which the next check reads.
    QCOMPARE(arrived.at(0).mid(17, 9).toHex(' '), QByteArray("01 00 09 00 0b 2b 3a 00 10"));
    QCOMPARE(int(arrived.at(0).at(26)), 3); // P3-0 first
    QCOMPARE(int(arrived.at(4).at(26)), 8); // P8-01
    QCOMPARE(int(arrived.at(4).at(27)), 0);
    QCOMPARE(arrived.at(5).size(), 35);
    for (const QByteArray &message : arrived)
        QVERIFY(ZelMessage::decode(message).ok);
}

QTEST_MAIN(tst_ComposerEndToEnd)
#include "tst_composerendtoend.moc"
