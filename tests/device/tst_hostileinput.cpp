// Input that never ends or never stops, on real ports of the private JACK server: a SysEx message
// without its end on the controller's port (which reads SysEx) and on a plain port (which reads
// none), the tail of a SysEx message cut short, and a flood faster than the GUI thread takes it.
#include "device/deviceconstants.h"
#include "device/midi/midiport.h"
#include "device/mididevicemanager.h"
#include "tests/support/logcapture.h"
#include "tests/support/manualclock.h"
#include "tests/support/midicapture.h"
#include "tests/support/testenv.h"

#include <QtTest>

#include <memory>

namespace {

// A manager reading the test's `source`, called `name`, once a probe has gone through: note-offs
// that no test counts, each with its own number, sent again until the last one sent arrives.
// Whatever was sent before it has then arrived too, so nothing of the handshake is on its way.
std::unique_ptr<MidiDeviceManager> readerOf(int pid, TestPort &source, const QString &name,
                                            QString *why)
{
    auto manager =
        std::make_unique<MidiDeviceManager>(nullptr, pid, QStringLiteral("reader of ") + name);
    std::unique_ptr<MidiInPort> lister =
        MidiBackend::system().createIn(QStringLiteral("hostile-lister"), why);
    const int index = lister ? MidiTestPorts::findInput(*lister, name) : -1;
    if (index < 0 || !manager->slotUpdatePortIn(index)) {
        *why = QStringLiteral("the manager did not open %1").arg(name);
        return nullptr;
    }
    QSignalSpy probes(manager.get(), &MidiDeviceManager::signalRxMidi_noteOff);
    const auto arrived = [&probes](int probe) {
        return !probes.isEmpty() && probes.last().at(1).value<uchar>() == probe;
    };
    const QDeadlineTimer deadline(10000);
    for (int probe = 0; !deadline.hasExpired(); probe = (probe + 1) % 128) {
        source.send(QByteArray::fromHex("80") + char(probe) + char(0));
        const QDeadlineTimer resend(250);
        while (!arrived(probe) && !resend.hasExpired())
            QTest::qWait(5);
        if (arrived(probe))
            return manager;
    }
    *why = QStringLiteral("no probe from %1 reached the manager").arg(name);
    return nullptr;
}

// F0, the maker's identifier and data bytes in pieces, each piece a message of its own on the
// wire, with no end.
void sendSysExWithoutEnd(TestPort &source, int pieces)
{
    source.send(QByteArray::fromHex("f07d"));
    for (int i = 0; i < pieces; ++i)
        source.send(QByteArray(48, char(i % 128)));
}

} // namespace

class tst_HostileInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sysExWithoutEnd_data();
    void sysExWithoutEnd();
    void tailOfACutMessageIsNoNote_data();
    void tailOfACutMessageIsNoNote();
    void floodBeyondWhatTheWindowTakesIsDropped();
};

void tst_HostileInput::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
}

void tst_HostileInput::sysExWithoutEnd_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<bool>("polled");
    QTest::newRow("the controller's port, which reads SysEx") << 11 << true;
    QTest::newRow("the controller's port while its polls stop") << 11 << false;
    QTest::newRow("a plain port, which reads none") << 0 << false;
}

void tst_HostileInput::sysExWithoutEnd()
{
    QFETCH(int, pid);
    QFETCH(bool, polled);
    const bool readsSysEx = pid != 0;
    // The test runs the poll ticks itself.
    ManualClock clock;
    Clock::Scope scope(&clock);
    QString why;
    TestPort source;
    TestPort other;
    QVERIFY2(source.open(QStringLiteral("hostile-sysex"), false, true, &why), qPrintable(why));
    QVERIFY2(other.open(QStringLiteral("hostile-other"), false, true, &why), qPrintable(why));
    const auto manager = readerOf(pid, source, QStringLiteral("hostile-sysex"), &why);
    QVERIFY2(manager, qPrintable(why));
    const auto otherManager = readerOf(0, other, QStringLiteral("hostile-other"), &why);
    QVERIFY2(otherManager, qPrintable(why));
    if (readsSysEx && !polled)
        manager->slotStopPolling(QStringLiteral("the test"));
    QSignalSpy sysEx(manager.get(), &MidiDeviceManager::signalRxSysExBA);
    QSignalSpy programs(manager.get(), &MidiDeviceManager::signalRxMidi_progChange);
    QSignalSpy otherPrograms(otherManager.get(), &MidiDeviceManager::signalRxMidi_progChange);
    LogCapture log;

    // Whole messages: only the port that reads SysEx assembles them, the long one too.
    source.send(QByteArray::fromHex("f07d") + QByteArray(2000, 0x11) + QByteArray::fromHex("f7"));
    source.send(QByteArray::fromHex("f07d010203f7"));
    source.send(QByteArray::fromHex("c001"));
    QTRY_COMPARE_WITH_TIMEOUT(programs.count(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(sysEx.count(), readsSysEx ? 1 : 0, 5000);
    QCOMPARE(log.contains(QStringLiteral("MIDI Message greater than 999 bytes (2003 bytes)")),
             readsSysEx);

    // A message that never ends holds the port back; other ports go on.
    sendSysExWithoutEnd(source, 40);
    source.send(QByteArray::fromHex("c002"));
    other.send(QByteArray::fromHex("c003"));
    QTRY_COMPARE_WITH_TIMEOUT(otherPrograms.count(), 1, 5000);
    QVERIFY(manager->isInputOpen());
    if (readsSysEx) {
        // Two kilobytes are no reason to start over: such a message may still end.
        clock.advance(DeviceConstants::pollIntervalMs);
        clock.advance(DeviceConstants::pollIntervalMs);
        QVERIFY(!log.contains(QStringLiteral("without end")));
        // Beyond 64 KB the port drops what it holds of the message, and the rest of it.
        sendSysExWithoutEnd(source, 1400);
        QTRY_VERIFY_WITH_TIMEOUT(
            log.contains(QStringLiteral("a SysEx message of over 65536 bytes without end is dropped")),
            5000);
        QVERIFY(manager->isInputOpen());
    } else {
        // Nothing of it was kept; its end lets the port go on.
        sendSysExWithoutEnd(source, 1400);
        source.send(QByteArray::fromHex("f7"));
    }
    // The next message arrives, the first one sent.
    source.send(QByteArray::fromHex("c004"));
    QTRY_VERIFY_WITH_TIMEOUT(!programs.isEmpty() && programs.last().at(1).value<uchar>() == 4, 5000);
    QCOMPARE(sysEx.count(), readsSysEx ? 1 : 0);
}

void tst_HostileInput::tailOfACutMessageIsNoNote_data()
{
    QTest::addColumn<int>("pid");
    QTest::newRow("the controller's port, which reads SysEx") << 11;
    QTest::newRow("a plain port, which reads none") << 0;
}

// F0 01 02, a note on, 03 04 F7, each an event of its own: the note on is the only message. JACK
// carries no running status, so data after a status byte is the tail of a message cut short (or
// data nobody sent a status for): dropped and counted, never read as a second note on.
void tst_HostileInput::tailOfACutMessageIsNoNote()
{
    QFETCH(int, pid);
    QString why;
    TestPort source;
    QVERIFY2(source.open(QStringLiteral("hostile-tail"), false, true, &why), qPrintable(why));
    const auto manager = readerOf(pid, source, QStringLiteral("hostile-tail"), &why);
    QVERIFY2(manager, qPrintable(why));
    QSignalSpy notes(manager.get(), &MidiDeviceManager::signalRxMidi_noteOn);
    QSignalSpy sysEx(manager.get(), &MidiDeviceManager::signalRxSysExBA);
    QSignalSpy programs(manager.get(), &MidiDeviceManager::signalRxMidi_progChange);
    LogCapture log;
    source.send(QByteArray::fromHex("f07d0102"));
    source.send(QByteArray::fromHex("903c40"));
    source.send(QByteArray::fromHex("0304f7"));
    source.send(QByteArray::fromHex("1020"));
    source.send(QByteArray::fromHex("c005"));
    QTRY_COMPARE_WITH_TIMEOUT(programs.count(), 1, 5000);
    QCOMPARE(notes.count(), 1);
    QCOMPARE(notes.first().at(1).value<uchar>(), uchar(0x3C));
    QCOMPARE(notes.first().at(2).value<uchar>(), uchar(0x40));
    QCOMPARE(sysEx.count(), 0);
    QVERIFY(!log.contains(QStringLiteral("running status!")));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("tail(s) or data without a message dropped")), 5000);
}

void tst_HostileInput::floodBeyondWhatTheWindowTakesIsDropped()
{
    QString why;
    TestPort source;
    QVERIFY2(source.open(QStringLiteral("hostile-flood"), false, true, &why), qPrintable(why));
    const auto manager = readerOf(0, source, QStringLiteral("hostile-flood"), &why);
    QVERIFY2(manager, qPrintable(why));
    // A second reader of the same source sees the whole flood arrive.
    TestPort witness;
    witness.reader = MidiBackend::system().createIn(QStringLiteral("hostile-witness"), &why);
    QVERIFY2(witness.reader, qPrintable(why));
    QVERIFY2(MidiTestPorts::openInput(*witness.reader, QStringLiteral("hostile-flood"),
                                      &witness.capture, &why),
             qPrintable(why));
    int received = 0;
    QObject window;
    connect(manager.get(), &MidiDeviceManager::signalRxMidi_controlChange, &window,
            [&received](uchar, uchar, uchar) { ++received; });
    LogCapture log;

    // The GUI thread takes nothing while three thousand control changes arrive: the port's inbox
    // keeps the first 1024.
    const int flood = 3000;
    for (int i = 0; i < flood; ++i)
        QVERIFY(source.send(QByteArray::fromHex("b007") + char(i % 128)));
    QDeadlineTimer arrived(10000);
    while (witness.capture.count() < flood && !arrived.hasExpired())
        QThread::msleep(10);
    QCOMPARE(witness.capture.count(), flood);
    // The MIDI layer hands the port's messages over on a thread of its own: until it has handed
    // over the last one.
    while (!manager->inputHandedOverFor(200) && !arrived.hasExpired())
        QThread::msleep(10);
    QVERIFY(log.contains(
        QStringLiteral("input arrives faster than the window takes it: 1 messages dropped")));

    // The GUI thread takes them a few milliseconds at a time: one round of the event loop does
    // not take them all when each costs it a millisecond.
    connect(manager.get(), &MidiDeviceManager::signalRxMidi_controlChange, &window,
            [] { QThread::msleep(1); });
    QCoreApplication::processEvents();
    QVERIFY2(received > 0 && received < 100, qPrintable(QString::number(received)));
    QTRY_COMPARE_WITH_TIMEOUT(received, 1024, 10000);

    // Once the inbox has room, messages arrive again.
    source.send(QByteArray::fromHex("b00801"));
    QTRY_COMPARE_WITH_TIMEOUT(received, 1025, 5000);
}

QTEST_MAIN(tst_HostileInput)
#include "tst_hostileinput.moc"
