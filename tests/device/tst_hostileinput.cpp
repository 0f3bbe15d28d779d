// Input that never ends or never stops, on real ports of the private JACK server: a SysEx message
// without its end on the controller's port (which reads SysEx) and on a plain port (which reads
// none), and a flood faster than the GUI thread takes it.
#include "device/midiport.h"
#include "device/mididevicemanager.h"
#include "tests/support/logcapture.h"
#include "tests/support/midicapture.h"
#include "tests/support/testenv.h"

#include <QtTest>

#include <memory>

namespace {

// A manager reading the test's source `name`.
std::unique_ptr<MidiDeviceManager> readerOf(int pid, const QString &name, QString *why)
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
    MidiTestPorts::settleNewConnection();
    return manager;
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
    QTest::newRow("the controller's port, which reads SysEx") << 11;
    QTest::newRow("a plain port, which reads none") << 0;
}

void tst_HostileInput::sysExWithoutEnd()
{
    QFETCH(int, pid);
    const bool readsSysEx = pid != 0;
    QString why;
    TestPort source;
    TestPort other;
    QVERIFY2(source.open(QStringLiteral("hostile-sysex"), false, true, &why), qPrintable(why));
    QVERIFY2(other.open(QStringLiteral("hostile-other"), false, true, &why), qPrintable(why));
    const auto manager = readerOf(pid, QStringLiteral("hostile-sysex"), &why);
    QVERIFY2(manager, qPrintable(why));
    const auto otherManager = readerOf(0, QStringLiteral("hostile-other"), &why);
    QVERIFY2(otherManager, qPrintable(why));
    // The test runs the polls itself.
    manager->pollTimer()->stop();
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
        manager->slotPollVersion();
        QVERIFY(!log.contains(QStringLiteral("without end")));
        // Beyond 64 KB the port starts over at the next poll, and takes messages again.
        sendSysExWithoutEnd(source, 1400);
        QTRY_VERIFY_WITH_TIMEOUT(
            (manager->slotPollVersion(),
             log.contains(QStringLiteral("a SysEx message without end grows in the MIDI library"))),
            5000);
        QVERIFY(manager->isInputOpen());
        MidiTestPorts::settleNewConnection();
    } else {
        // Nothing of it was kept; its end lets the port go on.
        sendSysExWithoutEnd(source, 1400);
        source.send(QByteArray::fromHex("f7"));
    }
    source.send(QByteArray::fromHex("c004"));
    QTRY_VERIFY_WITH_TIMEOUT(!programs.isEmpty() && programs.last().at(1).value<uchar>() == 4,
                             5000);
    QCOMPARE(sysEx.count(), readsSysEx ? 1 : 0);
}

void tst_HostileInput::floodBeyondWhatTheWindowTakesIsDropped()
{
    QString why;
    TestPort source;
    QVERIFY2(source.open(QStringLiteral("hostile-flood"), false, true, &why), qPrintable(why));
    const auto manager = readerOf(0, QStringLiteral("hostile-flood"), &why);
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
