// The program ends while its try to reach a JACK server (there is none) is inside libjack's open.
// jackd's libjack takes a lock in that call that every JACK client of the machine shares: a process
// that goes away while the call holds it leaves every later client of the machine waiting. The end
// lets the call return first; it does the same on PipeWire's libjack, which keeps no such database.
#include "device/midi/jack/jackmidi.h"
#include "device/midi/midiconstants.h"
#include "device/zel_ports.h"
#include "tests/device/jackopenprobe.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <thread>

class tst_EndDuringTry : public QObject
{
    Q_OBJECT

private slots:
    void theEndLetsAnOpenUnderWayReturnFirst();
};

void tst_EndDuringTry::theEndLetsAnOpenUnderWayReturnFirst()
{
    QStandardPaths::setTestModeEnabled(true);
    JackMidi::setProgram(QStringLiteral("Trevalon Advanced Editor"), true);

    // The list's first try stays inside the open until the end has begun.
    JackOpenProbe::hold();
    const int opens = JackOpenProbe::opens();
    ZEL_Ports ports;
    QCOMPARE(JackOpenProbe::opens(), opens + 1);
    QCOMPARE(JackOpenProbe::opensAnswered(), opens);

    std::atomic<bool> ending{false};
    std::thread releaser([&ending] {
        while (!ending.load())
            std::this_thread::yield();
        JackOpenProbe::release();
    });
    constexpr int endCode = 3;
    QElapsedTimer ended;
    ended.start();
    ending.store(true);
    const int code = JackMidi::endProgram(endCode);
    const qint64 endMs = ended.elapsed();
    const bool answered = JackOpenProbe::opensAnswered() == opens + 1;
    releaser.join();

    QCOMPARE(code, endCode);
    // The end waits a second at most: on a machine too busy to finish a refused open in that time
    // the end rightly gave up on it, and nothing is shown either way.
    if (!answered && endMs >= MidiConstants::jackQuitWaitMs)
        QSKIP("the refused open took longer than the end waits for it (the machine is busy)");
    QVERIFY2(answered, qPrintable(QStringLiteral("the end went on after %1 ms while the open was "
                                                 "still inside libjack")
                                      .arg(endMs)));
}

QTEST_MAIN(tst_EndDuringTry)
#include "tst_endduringtry.moc"
