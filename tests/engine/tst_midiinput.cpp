/*
 * Feeds single messages to a MIDI input filter and checks whether a value comes out, and which. A
 * data row holds the filter settings, the message and the expected value; the test sets up a fresh
 * input from it and calls the receive slot once. A message passes only if the filter is enabled
 * and device, channel and type match; notes and control changes must match the number as well.
 */
#include "engine/midiinput.h"

#include <QSignalSpy>
#include <QTest>

// The auxiliary MIDI input filters: which messages pass, and with which value.
class tst_MidiInput : public QObject
{
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void unsetFilterPassesNothing();
};

void tst_MidiInput::filter_data()
{
    // Four columns set the filter, the next five are the message. The filter's channel counts from
    // 1 and the message's from 0, so 16 matches 15.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("d1");
    QTest::addColumn<int>("d2");
    QTest::addColumn<int>("chan");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("passed");   // −1: nothing

    const QString port = QStringLiteral("Trevalon Share");
    QTest::newRow("note on 60 vel 100") << true << "Note" << 1 << 60 << 0x90 << 60 << 100 << 0 << port << 100;
    // A note-off passes too, with its release velocity as the value.
    QTest::newRow("note off 60 release 64") << true << "Note" << 1 << 60 << 0x80 << 60 << 64 << 0 << port << 64;
    QTest::newRow("note 61 ignored") << true << "Note" << 1 << 60 << 0x90 << 61 << 100 << 0 << port << -1;
    QTest::newRow("channel 2 ignored") << true << "Note" << 1 << 60 << 0x90 << 60 << 100 << 1 << port << -1;
    // A program change passes its first data byte, 12; the filter number 99 plays no part.
    QTest::newRow("program 12 on channel 3") << true << "Program Change" << 3 << 99 << 0xC0 << 12 << 0 << 2 << port << 12;
    QTest::newRow("program on channel 4 ignored") << true << "Program Change" << 3 << 99 << 0xC0 << 12 << 0 << 3 << port << -1;
    QTest::newRow("disabled") << false << "Note" << 1 << 60 << 0x90 << 60 << 100 << 0 << port << -1;
    QTest::newRow("CC 7 value 90") << true << "CC" << 16 << 7 << 0xB0 << 7 << 90 << 15 << port << 90;
    QTest::newRow("CC 8 ignored") << true << "CC" << 16 << 7 << 0xB0 << 8 << 90 << 15 << port << -1;
    // Number and channel match in this and the next three rows, so the type alone stops the
    // message.
    QTest::newRow("CC filter, note") << true << "CC" << 1 << 60 << 0x90 << 60 << 90 << 0 << port << -1;
    QTest::newRow("note filter, CC") << true << "Note" << 1 << 60 << 0xB0 << 60 << 90 << 0 << port << -1;
    QTest::newRow("note filter, program") << true << "Note" << 1 << 60 << 0xC0 << 60 << 0 << 0 << port << -1;
    QTest::newRow("program filter, note") << true << "Program Change" << 1 << 60 << 0x90 << 60 << 1 << 0 << port << -1;
    QTest::newRow("type is case-sensitive") << true << "note" << 1 << 60 << 0x90 << 60 << 100 << 0 << port << -1;
    QTest::newRow("device case differs") << true << "Note" << 1 << 60 << 0x90 << 60 << 100 << 0
                                         << "trevalon share" << -1;
    QTest::newRow("other device") << true << "Note" << 1 << 60 << 0x90 << 60 << 100 << 0 << "MIDI In 2" << -1;
    QTest::newRow("pitch bend") << true << "CC" << 1 << 60 << 0xE0 << 60 << 100 << 0 << port << -1;
    QTest::newRow("clock byte") << true << "CC" << 1 << 60 << 0xF8 << 0 << 0 << 0 << port << -1;
    // The status must come bare, with the channel given apart: b3 is not taken as b0, though
    // channel and number match.
    QTest::newRow("status with channel bits") << true << "CC" << 1 << 7 << 0xB3 << 7 << 1 << 0 << port << -1;
    QTest::newRow("out-of-range data passes as is") << true << "CC" << 1 << 7 << 0xB0 << 7 << 300 << 0 << port << 300;
}

void tst_MidiInput::filter()
{
    QFETCH(bool, enabled);
    QFETCH(QString, type);
    QFETCH(int, channel);
    QFETCH(int, number);
    QFETCH(int, status);
    QFETCH(int, d1);
    QFETCH(int, d2);
    QFETCH(int, chan);
    QFETCH(QString, device);
    QFETCH(int, passed);

    MidiInput input;
    QVERIFY(input.isHidden());
    // The name given here must come back as the second argument of the signal.
    input.setInstance(QStringLiteral("D"));
    input.setInputEnabled(enabled);
    input.setDeviceName(QStringLiteral("Trevalon Share"));
    input.setChannel(channel);
    input.setMessageType(type);
    input.setNumber(number);
    QSignalSpy spy(&input, &MidiInput::signalSendInputToModlines);
    input.slotReceiveInput(status, d1, d2, chan, device);
    if (passed < 0) {
        QCOMPARE(spy.count(), 0);
        return;
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), passed);
    QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("D"));
}

void tst_MidiInput::unsetFilterPassesNothing()
{
    MidiInput input;
    QSignalSpy spy(&input, &MidiInput::signalSendInputToModlines);
    // Channel −1 and a null device name are what an unset filter could match by accident, if it
    // held channel 0 and no name.
    for (int status : {0x80, 0x90, 0xB0, 0xC0})
        input.slotReceiveInput(status, 0, 0, -1, QString());
    input.setInputEnabled(true);   // enabled but never given a port
    input.setMessageType(QStringLiteral("CC"));
    input.setChannel(1);
    // Type and channel now agree, and the empty name equals an unset one; that must not count as a
    // match.
    input.slotReceiveInput(0xB0, 0, 0, 0, QString());
    QCOMPARE(spy.count(), 0);
}

QTEST_MAIN(tst_MidiInput)
#include "tst_midiinput.moc"
