// The output queue: what each send slot queues, and how the 1 ms flush hands it to the port,
// against an output client that records every send and a clock the test advances. Every message
// is one send, so that the MIDI system carries it as one event; a long SysEx message towards the
// controller leaves in 48-byte pieces, one per millisecond.
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/device/fakemidibackend.h"
#include "tests/device/managerstate.h"
#include "tests/support/logcapture.h"
#include "tests/support/manualclock.h"

#include <QtTest>

using Bytes = QList<QByteArray>;

class tst_MidiOutputQueue : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sysExChunks_data();
    void sysExChunks();
    void everyMessageIsOneSend_data();
    void everyMessageIsOneSend();
    void finalChunkFlagAcrossTicks();
    void finalChunkNotPaddedUnlessShortAndEndingF7();
    void shortMessagesLeaveWhole();
    void shortMessageBeforeSysExLeavesFirst();
    void splitterClosesCutSysEx_data();
    void splitterClosesCutSysEx();
    void immediateFlushAboveSixtyFourBytes();
    void overflowLimit();
    void sendMidiComposition_data();
    void sendMidiComposition();
    void shortFormsUse255();
    void notConnectedQueuesNothing();
    void outputClosedIsLogged();
    void nrpnUsesPerChannelCache();
    void sysExCompletedWithStartAndEnd_data();
    void sysExCompletedWithStartAndEnd();
    void emptySysExIgnored();
    void sendErrorClosesEverything_data();
    void sendErrorClosesEverything();
    void finalChunkFlagIsPerManager();
    void txTimerDrains();
    void queuedBytesSurviveOutputClose();
    void finishOutputBeforeAClose();
    void finishOutputsSideBySide();
    void finishOutputStopsWhereNothingWouldArrive_data();
    void finishOutputStopsWhereNothingWouldArrive();
    void loneShortMessageLeavesAtOnce_data();
    void loneShortMessageLeavesAtOnce();
    void mixedStreamKeepsOrder();

private:
    // One flush 1 ms after the last.
    void tick(int count = 1);
    static QByteArray sysEx(int size);

    FakeMidiBackend m_midi;
    ManualClock m_clock;
    // Every manager the test builds reads the test's clock.
    Clock::Scope m_clockScope{&m_clock};
    std::unique_ptr<ZEL_Ports> m_ports;
    // A plain manager, as for a computer's port, and the controller's manager, recognised.
    std::unique_ptr<MidiDeviceManager> m_manager;
    std::unique_ptr<MidiDeviceManager> m_controller;
};

void tst_MidiOutputQueue::init()
{
    m_midi.inputs = {QStringLiteral("Synth")};
    m_midi.outputs = {QStringLiteral("Synth")};
    m_ports = std::make_unique<ZEL_Ports>(nullptr, &m_midi);
    m_manager = std::make_unique<MidiDeviceManager>(nullptr, 0, QStringLiteral("m"), m_ports.get(),
                                                    &m_midi);
    QVERIFY(m_manager->slotUpdatePortIn(0));
    QVERIFY(m_manager->slotUpdatePortOut(0));
    m_controller = std::make_unique<MidiDeviceManager>(nullptr, 11, QStringLiteral("Trevalon"), m_ports.get(),
                                                       &m_midi);
    QVERIFY(m_controller->slotUpdatePortOut(0));
    MidiDeviceManagerState::setConnected(*m_controller, true);
    m_midi.clearSent();
}

void tst_MidiOutputQueue::cleanup()
{
    m_controller.reset();
    m_manager.reset();
    m_ports.reset();
}

void tst_MidiOutputQueue::tick(int count)
{
    for (int i = 0; i < count; ++i) {
        m_clock.advance(1);
        m_manager->slotEmptyMIDIBuffer();
        m_controller->slotEmptyMIDIBuffer();
    }
}

QByteArray tst_MidiOutputQueue::sysEx(int size)
{
    QByteArray bytes(size, '\0');
    bytes[0] = char(0xF0);
    for (int i = 1; i < size - 1; ++i)
        bytes[i] = char(i % 0x80);
    bytes[size - 1] = char(0xF7);
    return bytes;
}

void tst_MidiOutputQueue::sysExChunks_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("sends");
    QTest::newRow("200 bytes: four chunks and the rest") << 200 << QList<int>{48, 48, 48, 48, 8};
    QTest::newRow("52 bytes: short final chunk padded") << 52 << QList<int>{48, 14};
    QTest::newRow("49 bytes: lone F7 padded") << 49 << QList<int>{48, 11};
    QTest::newRow("48 bytes: one message through the splitter") << 48 << QList<int>{48};
    QTest::newRow("96 bytes: a 48-byte rest is the last piece") << 96 << QList<int>{48, 48};
    QTest::newRow("4 bytes: one message") << 4 << QList<int>{4};
    QTest::newRow("2 bytes: one message") << 2 << QList<int>{2};
}

void tst_MidiOutputQueue::sysExChunks()
{
    QFETCH(int, size);
    QFETCH(QList<int>, sends);
    const QByteArray message = sysEx(size);
    m_controller->slotSendSysExBA(message);
    QCOMPARE(m_controller->pendingOutputBytes(), size);
    for (int i = 0; i < 20 && m_controller->pendingOutputBytes() > 0; ++i)
        tick();
    QList<int> seen;
    for (const QByteArray &m : m_midi.sent)
        seen << int(m.size());
    QCOMPARE(seen, sends);
    // Without the padding the stream is the message itself.
    QByteArray joined = m_midi.sentStream();
    if (size > 48 && size % 48 != 0 && size % 48 < 6) {
        QCOMPARE(joined.size(), size + 10);
        QCOMPARE(joined.mid(size - 1, 10), QByteArray(10, '\0'));
        joined.remove(size - 1, 10);
    }
    QCOMPARE(joined, message);
    QCOMPARE(m_controller->pendingOutputBytes(), 0);
}

// Worked out by hand: what leaves each send, whatever the queue held, for a computer's port and
// for the controller.
void tst_MidiOutputQueue::everyMessageIsOneSend_data()
{
    QTest::addColumn<bool>("controller");
    QTest::addColumn<Bytes>("handed"); // to slotSendSysExBA when it begins with F0, else slotSendMIDI
    QTest::addColumn<Bytes>("sends");
    Bytes burst;
    for (int i = 0; i < 40; ++i)
        burst << QByteArray::fromHex("b007") + char(i);
    QTest::newRow("a burst of control changes") << false << burst << burst;
    QTest::newRow("the controller: a burst of control changes") << true << burst << burst;
    QTest::newRow("a long SysEx message, whole, then what follows it")
        << false << Bytes({sysEx(200), QByteArray::fromHex("c005"), QByteArray::fromHex("b00102")})
        << Bytes({sysEx(200), QByteArray::fromHex("c005"), QByteArray::fromHex("b00102")});
    // 100 bytes: 48, 48 and a last piece of 4, padded only where it ends the queue.
    QTest::newRow("the controller: a SysEx message's end alone, then what follows it")
        << true << Bytes({sysEx(100), QByteArray::fromHex("b00102")})
        << Bytes({sysEx(100).left(48), sysEx(100).mid(48, 48), sysEx(100).mid(96), QByteArray::fromHex("b00102")});
    QTest::newRow("the controller: two SysEx messages, each in its own pieces")
        << true << Bytes({sysEx(60), sysEx(50)})
        << Bytes({sysEx(60).left(48), sysEx(60).mid(48), sysEx(50).left(48),
                  sysEx(50).mid(48, 1) + QByteArray(10, '\0') + QByteArray::fromHex("f7")});
    // A status byte inside a SysEx message ends it: the last piece gets its F7, the status byte's
    // message leaves, and the stray F7 goes alone.
    QTest::newRow("the controller: a message cut short by a status byte")
        << true << Bytes({sysEx(70).left(60) + QByteArray::fromHex("b00102f7")}) + burst
        << Bytes({sysEx(70).left(48), sysEx(70).mid(48, 12) + QByteArray::fromHex("f7"),
                  QByteArray::fromHex("b00102"), QByteArray::fromHex("f7")})
               + burst;
}

void tst_MidiOutputQueue::everyMessageIsOneSend()
{
    QFETCH(bool, controller);
    QFETCH(Bytes, handed);
    QFETCH(Bytes, sends);
    MidiDeviceManager &manager = controller ? *m_controller : *m_manager;
    // Handed over all at once, as the hosted routing and the composer do.
    for (const QByteArray &message : handed) {
        const uchar status = uchar(message.at(0));
        if (status == 0xF0)
            manager.slotSendSysExBA(message);
        else
            manager.slotSendMIDI(status & 0xF0, uchar(message.at(1)),
                                 message.size() > 2 ? uchar(message.at(2)) : uchar(255), status & 0x0F);
    }
    for (int i = 0; i < 100 && manager.pendingOutputBytes() > 0; ++i)
        tick();
    QCOMPARE(m_midi.sent, sends);
}

void tst_MidiOutputQueue::finalChunkFlagAcrossTicks()
{
    m_controller->slotSendSysExBA(sysEx(200));
    tick(3);
    QVERIFY(!m_controller->finalChunkPending());
    tick();
    QVERIFY(m_controller->finalChunkPending());
    QCOMPARE(m_controller->pendingOutputBytes(), 8);
    // One chunk per millisecond at most.
    m_controller->slotEmptyMIDIBuffer();
    QCOMPARE(int(m_midi.sent.size()), 4);
    tick();
    QVERIFY(!m_controller->finalChunkPending());
    QCOMPARE(int(m_midi.sent.size()), 5);
}

void tst_MidiOutputQueue::finalChunkNotPaddedUnlessShortAndEndingF7()
{
    // 54 bytes: a final chunk of 6 is sent unchanged.
    m_controller->slotSendSysExBA(sysEx(54));
    tick(2);
    QCOMPARE(m_midi.sent.last(), sysEx(54).right(6));
    m_midi.clearSent();
    // A last piece with a message queued behind it does not end the transfer: it leaves
    // unchanged, and the control change on its own.
    m_controller->slotSendSysExBA(sysEx(50));
    m_controller->slotSendMIDI(0xB0, 1, 2);
    tick(3);
    QCOMPARE(m_midi.sent, Bytes({sysEx(50).left(48), sysEx(50).mid(48), QByteArray::fromHex("b00102")}));
}

void tst_MidiOutputQueue::shortMessagesLeaveWhole()
{
    m_manager->slotSendMIDI(0xB0, 1, 2, 0);
    m_manager->slotSendMIDI(0xB0, 3, 4, 1);
    m_manager->slotSendMIDI(0xB0, 5, 6, 2);
    LogCapture log;
    tick();
    QCOMPARE(m_midi.sent, Bytes({QByteArray::fromHex("b00102"), QByteArray::fromHex("b10304"), QByteArray::fromHex("b20506")}));
    // Each status byte that ends a pending packet is logged, like every line of the manager,
    // after the device name.
    QCOMPARE(log.lines(), QStringList({"AUX: Clear Packet1", "AUX: Clear Packet1"}));
}

void tst_MidiOutputQueue::shortMessageBeforeSysExLeavesFirst()
{
    m_manager->slotSendMIDI(0x90, 60, 100, 0);
    m_manager->slotSendSysExBA(QByteArray::fromHex("f0010203f7"));
    m_manager->slotSendMIDI(0xC0, 5, 0, 0);
    tick();
    QCOMPARE(m_midi.sent, Bytes({QByteArray::fromHex("903c64"), QByteArray::fromHex("f0010203f7"), QByteArray::fromHex("c005")}));
}

// A status byte inside a SysEx message ends it: the splitter closes the part before it with F7,
// sends the status byte's message, and the stray F7 goes alone.
void tst_MidiOutputQueue::splitterClosesCutSysEx_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<Bytes>("sends");
    QTest::newRow("status byte inside") << QByteArray::fromHex("f001b00203f7")
                                        << Bytes({QByteArray::fromHex("f001f7"), QByteArray::fromHex("b00203"), QByteArray::fromHex("f7")});
    QTest::newRow("status byte last") << QByteArray::fromHex("f00102b0")
                                      << Bytes({QByteArray::fromHex("f00102f7"), QByteArray::fromHex("b0"), QByteArray::fromHex("f7")});
    QTest::newRow("new SysEx inside") << QByteArray::fromHex("f001f00203f7")
                                      << Bytes({QByteArray::fromHex("f001f7"), QByteArray::fromHex("f00203f7")});
}

void tst_MidiOutputQueue::splitterClosesCutSysEx()
{
    QFETCH(QByteArray, given);
    QFETCH(Bytes, sends);
    m_manager->slotSendMIDI(0x90, 60, 100, 0);
    m_manager->slotSendSysExBA(given);
    m_manager->slotSendMIDI(0xC0, 5, 0, 0);
    tick();
    QCOMPARE(m_midi.sent, Bytes({QByteArray::fromHex("903c64")}) + sends + Bytes({QByteArray::fromHex("c005")}));
    QCOMPARE(m_manager->pendingOutputBytes(), 0);
}

void tst_MidiOutputQueue::immediateFlushAboveSixtyFourBytes()
{
    m_controller->slotSendSysExBA(sysEx(63));
    QVERIFY(m_midi.sent.isEmpty());
    m_clock.advance(5);
    m_controller->slotSendMIDI(0xB0, 1, 2);
    QCOMPARE(int(m_midi.sent.size()), 1);
    QCOMPARE(m_midi.sent.first().size(), 48);
    m_midi.clearSent();

    // Less than 1 ms after the last chunk: nothing leaves at once.
    m_controller->slotSendSysExBA(sysEx(63));
    m_controller->slotSendMIDI(0xB0, 1, 2);
    QVERIFY(m_midi.sent.isEmpty());

    // A computer's port: the whole message at once, the control change at the next tick.
    m_clock.advance(5);
    m_manager->slotSendSysExBA(sysEx(63));
    m_manager->slotSendMIDI(0xB0, 1, 2);
    QCOMPARE(m_midi.sent, Bytes({sysEx(63)}));
}

void tst_MidiOutputQueue::overflowLimit()
{
    LogCapture log;
    m_manager->slotSendSysExBA(sysEx(150000));
    int ticks = 0;
    while (m_manager->pendingOutputBytes() > 0 && ticks < 5000) {
        tick();
        ++ticks;
    }
    QCOMPARE(m_midi.sentStream().size(), 150000);
    QVERIFY(!log.contains(QStringLiteral("OVERFLOW")));

    m_midi.clearSent();
    m_manager->slotSendSysExBA(sysEx(150001));
    tick();
    QVERIFY(m_midi.sent.isEmpty());
    QCOMPARE(m_manager->pendingOutputBytes(), 0);
    QVERIFY(log.lines().contains(QStringLiteral("AUX: ERROR: SYSEX TX BUFFER OVERFLOW, DISCARDING")));
}

void tst_MidiOutputQueue::sendMidiComposition_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("d1");
    QTest::addColumn<int>("d2");
    QTest::addColumn<int>("chan");
    QTest::addColumn<QByteArray>("queued");
    QTest::newRow("note on, channel 3") << 0x90 << 60 << 127 << 2 << QByteArray::fromHex("923c7f");
    QTest::newRow("status with channel bits") << 0x92 << 60 << 127 << 2 << QByteArray();
    QTest::newRow("system message through the channel") << 0xF0 << 255 << 255 << 8 << QByteArray::fromHex("f8");
    QTest::newRow("program change") << 0xC0 << 5 << 255 << 0 << QByteArray::fromHex("c005");
    QTest::newRow("MTC quarter frame") << 0xF1 << 0x23 << 255 << 255 << QByteArray::fromHex("f123");
    QTest::newRow("song position") << 0xF2 << 1 << 2 << 255 << QByteArray::fromHex("f20102");
    QTest::newRow("song select data too high") << 0xF3 << 0x80 << 255 << 255 << QByteArray();
    QTest::newRow("channel 255 means channel 1") << 0xB0 << 7 << 100 << 255 << QByteArray::fromHex("b00764");
    QTest::newRow("chan 16..0x7F: status alone") << 0xB0 << 7 << 100 << 0x20 << QByteArray::fromHex("b00764");
    QTest::newRow("chan 0x80 dropped") << 0xB0 << 7 << 100 << 0x80 << QByteArray();
    QTest::newRow("chan 0xFE dropped") << 0xC0 << 7 << 255 << 0xFE << QByteArray();
    QTest::newRow("data above 0x7F dropped") << 0x80 << 0x80 << 0 << 0 << QByteArray();
    QTest::newRow("second data above 0x7F dropped") << 0xE0 << 0 << 0xFF << 0 << QByteArray();
    QTest::newRow("aftertouch ignores d2") << 0xD0 << 9 << 0xFF << 4 << QByteArray::fromHex("d409");
    QTest::newRow("F0 alone dropped") << 0xF0 << 255 << 255 << 255 << QByteArray();
    QTest::newRow("F7 dropped") << 0xF7 << 255 << 255 << 255 << QByteArray();
    QTest::newRow("F4 dropped") << 0xF0 << 255 << 255 << 4 << QByteArray();
    QTest::newRow("tune request") << 0xF6 << 255 << 255 << 255 << QByteArray::fromHex("f6");
    QTest::newRow("reset via channel 15") << 0xF0 << 255 << 255 << 15 << QByteArray::fromHex("ff");
    QTest::newRow("data byte as status dropped") << 0x10 << 1 << 2 << 255 << QByteArray();
}

void tst_MidiOutputQueue::sendMidiComposition()
{
    QFETCH(int, status);
    QFETCH(int, d1);
    QFETCH(int, d2);
    QFETCH(int, chan);
    QFETCH(QByteArray, queued);
    LogCapture log;
    m_manager->slotSendMIDI(uchar(status), uchar(d1), uchar(d2), uchar(chan));
    QCOMPARE(m_manager->pendingOutputBytes(), int(queued.size()));
    tick();
    QCOMPARE(m_midi.sentStream(), queued);
    QVERIFY(log.lines().isEmpty());
}

void tst_MidiOutputQueue::shortFormsUse255()
{
    m_manager->slotSendMIDI(0xF8);
    m_manager->slotSendMIDI(0xC0, 3);
    m_manager->slotSendMIDI(0x90, 64, 1);
    m_manager->slotSendMIDI(0x90, 64);
    tick();
    QCOMPARE(m_midi.sent, Bytes({QByteArray::fromHex("f8"), QByteArray::fromHex("c003"), QByteArray::fromHex("904001")}));
}

void tst_MidiOutputQueue::notConnectedQueuesNothing()
{
    MidiDeviceManager controller(nullptr, 11, QStringLiteral("Trevalon"), m_ports.get(), &m_midi);
    QVERIFY(controller.slotUpdatePortOut(0));
    LogCapture log;
    controller.slotSendMIDI(0xB0, 1, 2, 0);
    controller.slotSendMIDI_NRPN(1000, 3, 0);
    QCOMPARE(controller.pendingOutputBytes(), 0);
    QCOMPARE(log.lines().size(), 1); // only the NRPN call line
    // SysEx does not wait for the connection.
    controller.slotSendSysExBA(QByteArray::fromHex("f07e7f0601f7"));
    QCOMPARE(controller.pendingOutputBytes(), 6);
}

void tst_MidiOutputQueue::outputClosedIsLogged()
{
    QVERIFY(m_manager->slotCloseMidiOut());
    QVERIFY(m_manager->slotUpdatePortIn(0)); // connected through the input alone
    LogCapture log;
    m_manager->slotSendMIDI(0x90, 1, 2, 0);
    m_manager->slotSendSysExBA(QByteArray::fromHex("f001f7"));
    QCOMPARE(m_manager->pendingOutputBytes(), 0);
    QCOMPARE(log.lines(), QStringList({"AUX: ERROR: midi_out is not open, aborting slotSendMIDI! - Status: 144",
                                       "AUX: ERROR: midi_out is not open, aborting slotSendMIDI!"}));
    QVERIFY(m_manager->ioGate());
}

void tst_MidiOutputQueue::nrpnUsesPerChannelCache()
{
    LogCapture log;
    m_manager->slotSendMIDI_NRPN(1000, 300, 2);
    tick();
    QCOMPARE(m_midi.sent, Bytes({QByteArray::fromHex("b26307"), QByteArray::fromHex("b26268"),
                                 QByteArray::fromHex("b20602"), QByteArray::fromHex("b2262c")}));
    QVERIFY(log.lines().contains(QStringLiteral("slotSendMIDI_NRPN called parameter_number: 1000 value: 300 channel: 2")));
    m_midi.clearSent();
    m_manager->slotSendMIDI_NRPN(1000, 5, 2);
    tick();
    QCOMPARE(m_midi.sent, Bytes({QByteArray::fromHex("b20600"), QByteArray::fromHex("b22605")}));
    m_midi.clearSent();
    m_manager->slotSendMIDI_NRPN(1000, 5, 16);
    tick();
    QVERIFY(m_midi.sent.isEmpty());
    // Another channel has its own cache; a new output open forgets them all.
    m_manager->slotSendMIDI_NRPN(1000, 5, 3);
    tick();
    QCOMPARE(m_midi.sent.size(), 4);
    m_midi.clearSent();
    QVERIFY(m_manager->slotUpdatePortOut(0));
    m_manager->slotSendMIDI_NRPN(1000, 5, 2);
    tick();
    QCOMPARE(m_midi.sent.size(), 4);
}

void tst_MidiOutputQueue::sysExCompletedWithStartAndEnd_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("queued");
    QTest::newRow("neither") << QByteArray::fromHex("010203") << QByteArray::fromHex("f0010203f7");
    QTest::newRow("both") << QByteArray::fromHex("f0010203f7") << QByteArray::fromHex("f0010203f7");
    QTest::newRow("no end") << QByteArray::fromHex("f00102") << QByteArray::fromHex("f00102f7");
    QTest::newRow("lone F7") << QByteArray::fromHex("f7") << QByteArray::fromHex("f0f7");
    QTest::newRow("lone F0") << QByteArray::fromHex("f0") << QByteArray::fromHex("f0f7");
}

void tst_MidiOutputQueue::sysExCompletedWithStartAndEnd()
{
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, queued);
    m_manager->slotSendSysEx(reinterpret_cast<uchar *>(given.data()), int(given.size()));
    tick();
    QCOMPARE(m_midi.sent, Bytes({queued}));
}

void tst_MidiOutputQueue::emptySysExIgnored()
{
    LogCapture log;
    uchar byte = 0xF0;
    m_manager->slotSendSysEx(&byte, 0);
    m_manager->slotSendSysEx(nullptr, 5);
    m_manager->slotSendSysExBA(QByteArray());
    QCOMPARE(m_manager->pendingOutputBytes(), 0);
    QCOMPARE(log.matching(QStringLiteral("empty SysEx message ignored")).size(), 3);
}

void tst_MidiOutputQueue::sendErrorClosesEverything_data()
{
    QTest::addColumn<bool>("controller");
    QTest::addColumn<QByteArray>("queued");
    QTest::addColumn<QString>("line");
    QTest::newRow("SysEx piece") << true << sysEx(100) << "Trevalon2: MIDI SEND LARGE SYSEX ERR: broken pipe \n Size: 100";
    QTest::newRow("whole SysEx") << false << sysEx(10) << "AUX: MIDI SEND SMALL SYSEX ERR: broken pipe \n Size: 10";
    QTest::newRow("long SysEx, whole") << false << sysEx(100) << "AUX: MIDI SEND SMALL SYSEX ERR: broken pipe \n Size: 100";
    QTest::newRow("short message") << false << QByteArray::fromHex("b00102") << "AUX: MIDI SEND PACKET ERR: broken pipe \n Size: 3";
}

void tst_MidiOutputQueue::sendErrorClosesEverything()
{
    QFETCH(bool, controller);
    QFETCH(QByteArray, queued);
    QFETCH(QString, line);
    MidiDeviceManager *manager = controller ? m_controller.get() : m_manager.get();
    if (controller)
        QVERIFY(manager->slotUpdatePortIn(0));
    MidiDeviceManagerState::setConnected(*manager, true);
    if (uchar(queued.at(0)) == 0xF0)
        manager->slotSendSysExBA(queued);
    else
        manager->slotSendMIDI(uchar(queued.at(0)), uchar(queued.at(1)), uchar(queued.at(2)));
    QSignalSpy connected(manager, &MidiDeviceManager::signalConnected);
    QSignalSpy cleared(m_ports.get(), &ZEL_Ports::signalClearPortMaps);
    m_midi.failSends = true;
    m_midi.sendError = QStringLiteral("broken pipe");
    LogCapture log;
    tick();
    m_midi.failSends = false;
    QVERIFY2(log.lines().contains(line), qPrintable(log.lines().join('|')));
    QCOMPARE(manager->pendingOutputBytes(), 0);
    QVERIFY(!manager->isInputOpen());
    QVERIFY(!manager->isOutputOpen());
    QVERIFY(!manager->finalChunkPending());
    QCOMPARE(connected.count(), 1);
    QCOMPARE(connected.first().first().toBool(), false);
    QCOMPARE(cleared.count(), 1);
    QVERIFY(log.contains(QStringLiteral("slotCloseMidiIn called, send disconnect signal: true")));
    QVERIFY(log.contains(QStringLiteral("slotCloseMidiOut called, send disconnect signal: true")));
}

// Two managers each keep their own final-chunk flag: one manager's transfer does not change
// how another's short queue leaves.
void tst_MidiOutputQueue::finalChunkFlagIsPerManager()
{
    MidiDeviceManager other(nullptr, 0, QStringLiteral("other"), m_ports.get(), &m_midi);
    QVERIFY(other.slotUpdatePortOut(0));
    m_controller->slotSendSysExBA(sysEx(60));
    tick();
    QVERIFY(m_controller->finalChunkPending());
    m_midi.clearSent();
    other.slotSendMIDI(0xB0, 1, 2);
    other.slotSendMIDI(0xB0, 3, 4);
    m_clock.advance(1);
    other.slotEmptyMIDIBuffer();
    QCOMPARE(m_midi.sent, Bytes({QByteArray::fromHex("b00102"), QByteArray::fromHex("b00304")}));
    QVERIFY(m_controller->finalChunkPending());
    tick();
    QCOMPARE(m_midi.sent.last(), sysEx(60).right(12));
}

void tst_MidiOutputQueue::txTimerDrains()
{
    m_manager->slotSendMIDI(0xB0, 1, 2);
    QTRY_COMPARE_WITH_TIMEOUT(m_midi.sent.size(), 1, 2000);
}

void tst_MidiOutputQueue::queuedBytesSurviveOutputClose()
{
    m_controller->slotSendSysExBA(sysEx(120));
    m_clock.advance(1);
    QVERIFY(m_controller->slotCloseMidiOut());
    // The close flushes once: one chunk; the rest waits for the next open.
    QCOMPARE(int(m_midi.sent.size()), 1);
    QCOMPARE(m_controller->pendingOutputBytes(), 72);
    QVERIFY(m_controller->slotUpdatePortOut(0));
    tick(3);
    QCOMPARE(m_midi.sentStream(), sysEx(120));
}

// At a program's end the queue is sent whole before the output closes, at its own pace.
void tst_MidiOutputQueue::finishOutputBeforeAClose()
{
    const qsizetype sleptBefore = m_clock.sleeps().size();
    QVERIFY(m_controller->finishOutput(5000));
    QCOMPARE(m_clock.sleeps().size(), sleptBefore);

    const QByteArray cc = QByteArray::fromHex("b00740");
    m_controller->slotSendSysExBA(sysEx(200));
    m_controller->slotSendMIDI(0xB0, 7, 64, 0);
    QVERIFY(m_controller->finishOutput(5000));
    QCOMPARE(m_controller->pendingOutputBytes(), 0);
    QCOMPARE(m_midi.sentStream(), sysEx(200) + cc);
    QList<int> sizes;
    for (const QByteArray &m : m_midi.sent)
        sizes << int(m.size());
    QCOMPARE(sizes, (QList<int>{48, 48, 48, 48, 8, 3}));
    // A millisecond between two sends, as the drain timer keeps them.
    QCOMPARE(m_clock.sleeps().mid(sleptBefore), QList<int>(6, 1));
    QVERIFY(m_controller->slotCloseMidiOut());
    QCOMPARE(m_midi.sentStream(), sysEx(200) + cc);

    // What a closed output kept of its queue is given up, and not sent at a later open.
    QVERIFY(m_controller->slotUpdatePortOut(0));
    m_controller->slotSendSysExBA(sysEx(120));
    m_clock.advance(1);
    QVERIFY(m_controller->slotCloseMidiOut());
    QCOMPARE(m_controller->pendingOutputBytes(), 72);
    m_midi.clearSent();
    QVERIFY(!m_controller->finishOutput(5000));
    QCOMPARE(m_controller->pendingOutputBytes(), 0);
    QVERIFY(m_controller->slotUpdatePortOut(0));
    tick(3);
    QVERIFY(m_midi.sent.isEmpty());
}

// The outputs a program holds leave side by side within one deadline, each at its own pace: a
// host's port (a burst of notes, the note-offs last) beside the controller's download. The end
// waits for the longest queue, not for their sum.
void tst_MidiOutputQueue::finishOutputsSideBySide()
{
    m_midi.outputs = {QStringLiteral("Synth"), QStringLiteral("Host")};
    QVERIFY(m_manager->slotUpdatePortOut(1));
    m_midi.clearSent();
    QByteArray notes;
    for (int n = 0; n < 40; ++n) {
        m_manager->slotSendMIDI(0x90, uchar(40 + n), 100, 0);
        notes += QByteArray::fromHex("90") + char(40 + n) + char(100);
    }
    for (int n = 0; n < 40; ++n) {
        m_manager->slotSendMIDI(0x80, uchar(40 + n), 0, 0);
        notes += QByteArray::fromHex("80") + char(40 + n) + char(0);
    }
    m_controller->slotSendSysExBA(sysEx(300));
    // More than one chunk waits: a close's single pass would cut the note-offs.
    QVERIFY(m_manager->pendingOutputBytes() > 48);
    const qint64 startMs = m_clock.nowMs();

    QVERIFY(MidiDeviceManager::finishOutputs({m_controller.get(), m_manager.get(), nullptr}, 5000));
    QCOMPARE(m_manager->pendingOutputBytes(), 0);
    QCOMPARE(m_controller->pendingOutputBytes(), 0);
    QByteArray host;
    QByteArray controller;
    for (qsizetype i = 0; i < m_midi.sent.size(); ++i)
        (m_midi.sentPort.at(i) == 1 ? host : controller) += m_midi.sent.at(i);
    QCOMPARE(host, notes);
    QCOMPARE(controller, sysEx(300));
    // Seven pieces of the download (six of 48 bytes, then 12), the notes beside them.
    QCOMPARE(m_clock.nowMs() - startMs, qint64(7));
}

// The close does not wait past its time on the manager's clock, nor for a port that would carry
// nothing: what is left is dropped and told as a warning, and nothing of it leaves later, at the
// output's close or at a later open; a SysEx message cut short after some of its pieces left ends
// with its F7. A send that fails mid-way ends it as every failed send does (the queue dropped,
// both ports closed, the disconnection announced).
void tst_MidiOutputQueue::finishOutputStopsWhereNothingWouldArrive_data()
{
    QTest::addColumn<int>("sysExSize"); // queued with a control change behind it
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("pieces"); // what left of the queue
    QTest::addColumn<bool>("endedWithF7");
    QTest::addColumn<QString>("warning");
    const QString prefix = QStringLiteral("Trevalon2: output not finished before the close");
    // 2,084 pieces at one a millisecond: the first 1,000 leave in the time.
    QTest::newRow("time runs out on the manager's clock")
        << 100000 << 1000 << "" << 1000 << true
        << prefix
               + " (no time is left): 52003 bytes not sent, the SysEx message under way ended with F7";
    // The SysEx message leaves whole in the time; its control change is left.
    QTest::newRow("time runs out between two messages")
        << 240 << 5 << "" << 5 << false << prefix + " (no time is left): 3 bytes not sent";
    QTest::newRow("a send fails mid-way") << 200 << 5000 << "two sends, then failures" << 2 << false
                                          << prefix + ": a send failed, the rest was dropped";
    // The controller unplugged while its pieces leave: its port leaves JACK's graph.
    QTest::newRow("the port's connection gone mid-way")
        << 200 << 5000 << "two sends, then gone" << 2 << false
        << prefix + " (the output is not connected): 107 bytes not sent";
    QTest::newRow("the port closed under the queue")
        << 200 << 5000 << "port closed" << 0 << false
        << prefix + " (the output is closed): 203 bytes not sent";
    QTest::newRow("the port's connection not live")
        << 200 << 5000 << "not live" << 0 << false
        << prefix + " (the output is not connected): 203 bytes not sent";
}

void tst_MidiOutputQueue::finishOutputStopsWhereNothingWouldArrive()
{
    QFETCH(int, sysExSize);
    QFETCH(int, deadlineMs);
    QFETCH(QString, cause);
    QFETCH(int, pieces);
    QFETCH(bool, endedWithF7);
    QFETCH(QString, warning);
    QVERIFY(m_controller->slotUpdatePortIn(0));
    const QByteArray queued = sysEx(sysExSize) + QByteArray::fromHex("b00740");
    m_controller->slotSendSysExBA(sysEx(sysExSize));
    m_controller->slotSendMIDI(0xB0, 7, 64, 0);
    QCOMPARE(m_controller->pendingOutputBytes(), sysExSize + 3);
    m_midi.clearSent();
    if (cause == QLatin1String("two sends, then failures"))
        m_midi.sendsBeforeFailing = 2;
    else if (cause == QLatin1String("port closed"))
        QVERIFY(m_midi.openOutput()->closePort(nullptr));
    else if (cause == QLatin1String("not live"))
        m_midi.connectionsLive = false;
    else if (cause == QLatin1String("two sends, then gone"))
        m_midi.sendsBeforeGone = 2;
    QSignalSpy connected(m_controller.get(), &MidiDeviceManager::signalConnected);
    const qint64 startMs = m_clock.nowMs();
    LogCapture log;

    QVERIFY(!m_controller->finishOutput(deadlineMs));
    m_midi.sendsBeforeFailing = -1;
    m_midi.sendsBeforeGone = -1;
    m_midi.connectionsLive = true;
    QCOMPARE(m_controller->pendingOutputBytes(), 0);
    QCOMPARE(log.matching(QStringLiteral("output not finished")), QStringList{warning});
    // What left is the queue's front, as it was queued; then, for a message cut short, its F7.
    QByteArray left;
    for (qsizetype i = 0; i < qMin<qsizetype>(pieces, m_midi.sent.size()); ++i)
        left += m_midi.sent.at(i);
    QCOMPARE(left, queued.left(left.size()));
    QCOMPARE(int(m_midi.sent.size()), pieces + (endedWithF7 ? 1 : 0));
    if (endedWithF7)
        QCOMPARE(m_midi.sent.last(), QByteArray::fromHex("f7"));
    // A millisecond for each piece that left or was tried, and no more.
    const int tried = pieces + (cause == QLatin1String("two sends, then failures") ? 1 : 0);
    QCOMPARE(m_clock.nowMs() - startMs, qint64(tried));
    const bool failed = cause == QLatin1String("two sends, then failures");
    QCOMPARE(m_controller->isOutputOpen(), !failed);
    QCOMPARE(m_controller->isInputOpen(), !failed);
    QCOMPARE(connected.count(), failed ? 1 : 0);

    // Nothing more leaves after the drain gave up: not at the close, nor at the next open.
    const qsizetype sent = m_midi.sent.size();
    m_controller->slotCloseMidiOut(false);
    QVERIFY(m_controller->slotUpdatePortOut(0));
    tick(3);
    QCOMPARE(m_midi.sent.size(), sent);
}

// A short message skips the drain timer only when it cannot overtake or crowd anything: the
// queue empty, no SysEx message leaving in pieces, nothing sent within the last millisecond.
void tst_MidiOutputQueue::loneShortMessageLeavesAtOnce_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("idle for a millisecond") << "wait" << true;
    QTest::newRow("just after the output opened") << "" << false;
    QTest::newRow("right after the last chunk of a SysEx") << "wait sysex:60 tick tick" << false;
    QTest::newRow("a millisecond after the last chunk") << "wait sysex:60 tick tick wait" << true;
    QTest::newRow("during a SysEx transfer") << "wait sysex:200 tick" << false;
    QTest::newRow("right after one that left at once") << "wait cc" << false;
    QTest::newRow("right after the queue sent whole messages") << "cc tick" << false;
    QTest::newRow("behind a queued message") << "cc wait" << false;
}

void tst_MidiOutputQueue::loneShortMessageLeavesAtOnce()
{
    QFETCH(QString, before);
    QFETCH(bool, atOnce);
    QByteArray queued; // everything handed to the manager, in order
    for (const QString &step : before.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("wait")) {
            m_clock.advance(1);
        } else if (step == QLatin1String("tick")) {
            tick();
        } else if (step == QLatin1String("cc")) {
            m_controller->slotSendMIDI(0xB0, 7, 1, 0);
            queued += QByteArray::fromHex("b00701");
        } else {
            const QByteArray message = sysEx(step.section(QLatin1Char(':'), 1).toInt());
            m_controller->slotSendSysExBA(message);
            queued += message;
        }
    }
    const qsizetype sentBefore = m_midi.sent.size();
    const int pendingBefore = m_controller->pendingOutputBytes();
    m_controller->slotSendMIDI(0x90, 60, 100, 3);
    queued += QByteArray::fromHex("933c64");
    if (atOnce) {
        QCOMPARE(m_midi.sent.size(), sentBefore + 1);
        QCOMPARE(m_midi.sent.last(), QByteArray::fromHex("933c64"));
        QCOMPARE(m_controller->pendingOutputBytes(), 0);
    } else {
        QCOMPARE(m_midi.sent.size(), sentBefore);
        QCOMPARE(m_controller->pendingOutputBytes(), pendingBefore + 3);
    }
    for (int i = 0; i < 20 && m_controller->pendingOutputBytes() > 0; ++i)
        tick();
    // Nothing overtaken, nothing lost.
    QCOMPARE(m_midi.sentStream(), queued);
}

// Short messages, NRPNs and SysEx interleaved over a few milliseconds towards the controller: the
// wire carries exactly what was handed over, in order, whichever way each part left.
void tst_MidiOutputQueue::mixedStreamKeepsOrder()
{
    QByteArray queued;
    int atOnce = 0;
    auto cc = [&](uchar value) {
        const int pending = m_controller->pendingOutputBytes();
        const QByteArray message = QByteArray::fromHex("b110") + char(value);
        m_controller->slotSendMIDI(0xB0, 16, value, 1);
        queued += message;
        if (m_controller->pendingOutputBytes() == pending && m_midi.sent.last() == message)
            ++atOnce;
    };
    for (int ms = 0; ms < 40; ++ms) {
        m_clock.advance(1);
        if (ms % 3 == 0)
            cc(uchar(ms));
        if (ms == 4 || ms == 21) {
            const QByteArray image = sysEx(130);
            m_controller->slotSendSysExBA(image);
            queued += image;
        }
        if (ms == 10) {
            m_controller->slotSendMIDI_NRPN(300, 1000, 2);
            queued += QByteArray::fromHex("b26302b2622cb20607b22668");
        }
        if (ms % 2 == 0)
            m_controller->slotEmptyMIDIBuffer();
    }
    for (int i = 0; i < 20 && m_controller->pendingOutputBytes() > 0; ++i)
        tick();
    QCOMPARE(m_midi.sentStream(), queued);
    // Some control changes found the queue idle, others waited behind a transfer.
    QVERIFY(atOnce > 0);
    QVERIFY(atOnce < 14);
}

QTEST_MAIN(tst_MidiOutputQueue)
#include "tst_midioutputqueue.moc"
