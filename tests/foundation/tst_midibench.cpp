// The MIDI test bench itself: two clients of the project's MIDI layer talk over the private
// JACK server that the CTest fixture started.
#include "device/midi/midiport.h"
#include "tests/support/midicapture.h"
#include "tests/support/testenv.h"

#include <QtTest>

class tst_MidiBench : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlChangeAndSysExCross();
    void vanishedPortFailsToOpen();
};

// Qt Test runs this first and skips the other tests if it fails, so a bench that is not ready is
// reported once, with its reason.
void tst_MidiBench::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
}

void tst_MidiBench::controlChangeAndSysExCross()
{
    QString error;
    auto sender = MidiBackend::system().createOut(QStringLiteral("bench sender"), &error);
    QVERIFY2(sender, qPrintable(error));
    QVERIFY2(sender->openVirtualPort(QStringLiteral("bench-source"), &error), qPrintable(error));

    auto receiver = MidiBackend::system().createIn(QStringLiteral("bench receiver"), &error);
    QVERIFY2(receiver, qPrintable(error));
    MidiCapture capture;
    // Set before the port is opened, so no message can arrive without a receiver for it.
    receiver->setCallback(&MidiCapture::callback, &capture);
    int index = -1;
    // The new port may take a while to show up. The macro evaluates the whole expression again on
    // each try, so index ends up holding the position found.
    QTRY_VERIFY_WITH_TIMEOUT((index = MidiTestPorts::findInput(*receiver, QStringLiteral("bench-source"))) >= 0, 5000);
    QVERIFY2(receiver->openPort(unsigned(index), &error), qPrintable(error));
    QVERIFY(receiver->isPortOpen());

    // A control change of three bytes: channel 1, controller 16, value 127. The SysEx below is
    // framed by f0 and f7.
    const QByteArray cc = QByteArray::fromHex("b0107f");
    const QByteArray sysex = QByteArray::fromHex("f07d0102030405f7");
    QVERIFY(sender->sendMessage(reinterpret_cast<const unsigned char *>(cc.constData()), std::size_t(cc.size()), &error));
    QVERIFY(sender->sendMessage(reinterpret_cast<const unsigned char *>(sysex.constData()), std::size_t(sysex.size()), &error));
    QTRY_COMPARE_WITH_TIMEOUT(capture.count(), 2, 5000);
    QCOMPARE(capture.messages().at(0), cc);
    QCOMPARE(capture.messages().at(1), sysex);
    // The capture is declared after the receiver and so destroyed before it; the callback must let
    // go of its address first.
    receiver->cancelCallback();
}

void tst_MidiBench::vanishedPortFailsToOpen()
{
    QString error;
    auto receiver = MidiBackend::system().createIn(QStringLiteral("bench late"), &error);
    QVERIFY(receiver);
    const unsigned count = receiver->portCount();
    // An index past the end, whatever the server lists: with 2 ports it asks for index 7.
    QVERIFY(!receiver->openPort(count + 5, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!receiver->isPortOpen());
}

QTEST_GUILESS_MAIN(tst_MidiBench)
#include "tst_midibench.moc"
