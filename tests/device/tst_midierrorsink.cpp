// What the MIDI library reports through its error callback, sorted into calls that failed and
// notes: a send the library's ALSA output could not hand to the sequencer is reported as a warning
// and fails the send; the bytes of an incomplete message wait in its encoder and fail nothing.
#include "device/midi/midierrorsink.h"
#include "tests/support/logcapture.h"

#include <RtMidi.h>

#include <QtTest>

class tst_MidiErrorSink : public QObject
{
    Q_OBJECT

private slots:
    void reports_data();
    void reports();
    void aNewCallForgetsTheLast();
};

void tst_MidiErrorSink::reports_data()
{
    QTest::addColumn<bool>("sending");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");

    const auto row = [](const char *name, bool sending, RtMidiError::Type type, const char *text, bool fails) {
        QTest::newRow(name) << sending << int(type) << QString::fromLatin1(text) << fails;
    };
    // RtMidi's ALSA output, each of its warnings in a send.
    row("send: sequencer refused", true, RtMidiError::WARNING, "MidiOutAlsa::sendMessage: error sending MIDI message to port.", true);
    row("send: not encodable", true, RtMidiError::WARNING, "MidiOutAlsa::sendMessage: event parsing error!", true);
    row("send: incomplete, held by the encoder", true, RtMidiError::WARNING, "MidiOutAlsa::sendMessage: incomplete message!", false);
    row("send: debug warning", true, RtMidiError::DEBUG_WARNING, "MidiOutAlsa: something to know", false);
    row("send: memory", true, RtMidiError::MEMORY_ERROR, "MidiOutAlsa::initialize: error allocating buffer memory!", true);
    row("send: driver", true, RtMidiError::DRIVER_ERROR, "MidiOutAlsa::sendMessage: ALSA error resizing MIDI event buffer.", true);
    row("send: unspecified", true, RtMidiError::UNSPECIFIED, "unspecified", true);
    row("send: invalid use", true, RtMidiError::INVALID_USE, "invalid use", true);
    row("send: system", true, RtMidiError::SYSTEM_ERROR, "system", true);
    row("send: thread", true, RtMidiError::THREAD_ERROR, "thread", true);
    // Other calls: warnings are notes, errors fail the call.
    row("open: a warning is a note", false, RtMidiError::WARNING, "MidiInAlsa::openPort: a valid connection already exists!", false);
    row("list: a warning is a note", false, RtMidiError::WARNING, "MidiInAlsa::getPortName: error looking for port name!", false);
    row("open: debug warning", false, RtMidiError::DEBUG_WARNING, "debug", false);
    row("open: no devices", false, RtMidiError::NO_DEVICES_FOUND, "MidiInAlsa::openPort: no MIDI input sources found!", true);
    row("open: invalid device", false, RtMidiError::INVALID_DEVICE, "invalid device", true);
    row("open: invalid parameter", false, RtMidiError::INVALID_PARAMETER, "MidiInAlsa::openPort: the 'portNumber' argument (7) is invalid.", true);
    row("open: driver", false, RtMidiError::DRIVER_ERROR, "MidiInAlsa::openPort: ALSA error making port connection.", true);
    row("open: thread", false, RtMidiError::THREAD_ERROR, "MidiInAlsa::openPort: error starting MIDI input thread!", true);
}

void tst_MidiErrorSink::reports()
{
    QFETCH(bool, sending);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, fails);

    MidiErrorSink sink;
    LogCapture log;
    sink.begin(sending);
    sink.report(type, text + QLatin1Char('\n'));
    QString error;
    QCOMPARE(sink.failed(&error), fails);
    QCOMPARE(error, fails ? text : QString());
    // A note reaches the log (once); a failure is the caller's to tell.
    QCOMPARE(log.matching(QStringLiteral("MIDI library: ")).size(), fails ? 0 : 1);
}

void tst_MidiErrorSink::aNewCallForgetsTheLast()
{
    MidiErrorSink sink;
    sink.begin(true);
    sink.report(RtMidiError::WARNING, QStringLiteral("MidiOutAlsa::sendMessage: error sending MIDI message to port."));
    sink.report(RtMidiError::DRIVER_ERROR, QStringLiteral("later"));
    QString error;
    QVERIFY(sink.failed(&error));
    // The first report names the failure.
    QCOMPARE(error, QStringLiteral("MidiOutAlsa::sendMessage: error sending MIDI message to port."));
    // The same warning outside a send is a note; the next call starts clean.
    sink.begin(false);
    QVERIFY(!sink.failed(nullptr));
    sink.report(RtMidiError::WARNING, QStringLiteral("MidiOutAlsa::sendMessage: error sending MIDI message to port."));
    QVERIFY(!sink.failed(nullptr));
}

QTEST_GUILESS_MAIN(tst_MidiErrorSink)
#include "tst_midierrorsink.moc"
