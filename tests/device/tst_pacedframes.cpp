// Paced output keeps its pace in the JACK graph, on a private server of the test's own (jackd with
// 1,024-frame periods, or PipeWire with its own default of 1,024): another client records the frame
// at which each event reaches it. The controller's manager sends a long SysEx message in 48-byte
// pieces a millisecond apart; in the graph they stay as far apart as they were handed over (not
// bunched at the first frame of a period, as a period's events used to be), at 1,024 frames, at
// 128 and again at 1,024 after the period changed while the program runs (jackd), and the transfer
// ends one period after its last piece was handed over. Messages that are not paced (a computer's
// port) go at the first frame of the next period, as early as JACK allows.
//
// Every moment is judged by the test's own clients and the server, never by the program's own
// reckoning: when a frame was due, from the moments the recorder saw each period begin (its
// wakeup, and the start the server measured or says, read in the recorder); whether the server
// kept its periods, from a watch (another client of the test's, with no connection), the server's
// notices and log, how long the threads waited for a processor, and when the program's thread began
// its part of a period held up past its end. A transfer during which the server did not keep its
// periods shows nothing either way and is made again, and so is one that the program held the
// periods up in; the test skips only when every one was such, and fails when the program held them
// up in each of three transfers, or on a fault found while the server kept them.
#include "bench/support/jackserver.h"
#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/jack/jackmidi.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testskip.h"
#include "tests/support/uncappedtestmain.h"

#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

qint64 steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When the manager handed each message to its port: just before and just after the call, so that
// the moment the port took (in between) is known however the thread was held up.
struct Handed
{
    qint64 beforeUs = 0;
    qint64 afterUs = 0;
    int size = 0;
    bool paced = false;
};

// The system's output port, with each send written down.
class RecordingOut final : public MidiOutPort
{
public:
    RecordingOut(std::unique_ptr<MidiOutPort> port, QList<Handed> *handed)
        : m_port(std::move(port))
        , m_handed(handed)
    {
    }
    unsigned portCount() override { return m_port->portCount(); }
    QString portName(unsigned index) override { return m_port->portName(index); }
    bool openPort(unsigned index, QString *error) override { return m_port->openPort(index, error); }
    bool openVirtualPort(const QString &name, QString *error) override { return m_port->openVirtualPort(name, error); }
    bool closePort(QString *error) override { return m_port->closePort(error); }
    bool isPortOpen() const override { return m_port->isPortOpen(); }
    bool connectionLive() const override { return m_port->connectionLive(); }
    bool sendMessage(const unsigned char *data, std::size_t size, QString *error) override
    {
        return record(size, false, [&] { return m_port->sendMessage(data, size, error); });
    }
    bool sendPacedMessage(const unsigned char *data, std::size_t size, QString *error) override
    {
        return record(size, true, [&] { return m_port->sendPacedMessage(data, size, error); });
    }

private:
    template<typename Send>
    bool record(std::size_t size, bool paced, const Send &send)
    {
        Handed handed;
        handed.size = int(size);
        handed.paced = paced;
        handed.beforeUs = steadyUs();
        const bool sent = send();
        handed.afterUs = steadyUs();
        if (sent)
            m_handed->append(handed);
        return sent;
    }

    std::unique_ptr<MidiOutPort> m_port;
    QList<Handed> *m_handed;
};

class RecordingBackend final : public MidiBackend
{
public:
    std::unique_ptr<MidiInPort> createIn(const QString &name, QString *error) override
    {
        return system().createIn(name, error);
    }
    std::unique_ptr<MidiOutPort> createOut(const QString &name, QString *error) override
    {
        std::unique_ptr<MidiOutPort> port = system().createOut(name, error);
        return port ? std::make_unique<RecordingOut>(std::move(port), &handed) : nullptr;
    }
    std::unique_ptr<MidiInPort> createDeferredIn(const QString &name, QString *error) override
    {
        return system().createDeferredIn(name, error);
    }
    std::unique_ptr<MidiOutPort> createDeferredOut(const QString &name, QString *error) override
    {
        std::unique_ptr<MidiOutPort> port = system().createDeferredOut(name, error);
        return port ? std::make_unique<RecordingOut>(std::move(port), &handed) : nullptr;
    }

    QList<Handed> handed;
};

QByteArray sysEx(int size)
{
    QByteArray message(size, '\0');
    message[0] = char(0xF0);
    for (int i = 1; i < size - 1; ++i)
        message[i] = char((i * 13) % 0x80);
    message[size - 1] = char(0xF7);
    return message;
}

// Runs the event loop until `done` holds, `ms` at most, as the program's own loop runs: QTest's
// waits sleep 10 ms between their turns, which would space the queue's 1 ms timer out tenfold.
bool runUntil(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(5);
    deadline.start(ms);
    if (!done())
        loop.exec();
    return done();
}

constexpr double usPerFrame = 1e6 / 48000.0;

// When the recorder's period of `wake` began, by the test's own clock, never the program's. The
// recorder is woken only once the program's part of the period is done, on a loaded machine
// hundreds of microseconds after the period began, for a second at a time: its wakeup alone would
// count the program late by as much. On PipeWire the server says when the period began (its
// driver's moment, read in the recorder). jackd's figure for that is an estimate that falls a
// whole old period behind when the period changes; the start it measured (its driver's wakeup,
// read in the recorder too) is never after the recorder's wakeup, and where it lies more than a
// few periods before it, it is not this period's.
qint64 periodBegan(const OtherProgram::Wake &wake)
{
    if (JackServer::onPipeWire())
        return wake.serverUs != 0 ? wake.serverUs : wake.wokeUs;
    const bool measured =
        wake.startedUs > 0
        && double(wake.wokeUs - wake.startedUs) < 16.0 * double(wake.frames) * usPerFrame;
    return measured ? std::min(wake.wokeUs, wake.startedUs) : wake.wokeUs;
}

// When `frame` was due, as the recorder met its periods, reckoned here apart from the program's
// code: a period begins when it is due or later, never sooner, so the earliest beginning over the
// last second (of one period length, with no jump of the frame count) marks when the frames were
// due. A late reckoning only makes the program look slower, never faster.
qint64 recorderMoment(const QList<OtherProgram::Wake> &wakes, quint32 frame)
{
    if (wakes.isEmpty())
        return 0;
    const OtherProgram::Wake &newest = wakes.last();
    double zero = double(periodBegan(newest));
    for (qsizetype i = wakes.size() - 1; i >= 0; --i) {
        const OtherProgram::Wake &wake = wakes.at(i);
        if (wake.frames != newest.frames || newest.wokeUs - wake.wokeUs > 1000000)
            break;
        if (i + 1 < wakes.size() && wakes.at(i + 1).firstFrame != wake.firstFrame + wake.frames)
            break;
        zero =
            std::min(zero, double(periodBegan(wake))
                               - double(qint32(wake.firstFrame - newest.firstFrame)) * usPerFrame);
    }
    return qint64(zero + double(qint32(frame - newest.firstFrame)) * usPerFrame);
}

// How far the graph may place an event from where the handed-over moment puts it: the two
// clients' reckonings of when a frame was due (each from the moments it saw the periods begin), a
// few frames.
constexpr qint64 toleranceUs = 200;

qint64 periodUs(const OtherProgram::Wake &wake)
{
    return qint64(double(wake.frames) * usPerFrame);
}

// The program's JACK process thread, as the hook that runs inside its periods finds it.
std::atomic<qint64> programThread{0};

// When the program's process threads began their periods' callbacks: a ring the period-begin hook
// writes in turn (a slot is whole once its `written` names its turn) and the test reads afterwards.
struct ProgramSample
{
    std::atomic<quint64> written{0};
    std::atomic<qint64> thread{0};
    std::atomic<qint64> atUs{0};
};
constexpr quint64 programSampleCount = 1u << 16;
ProgramSample programSamples[programSampleCount];
std::atomic<quint64> programSampleTurn{0};

void noteProgramThread()
{
    programThread.store(qint64(syscall(SYS_gettid)), std::memory_order_relaxed);
}

void notePeriodBegin()
{
    const qint64 thread = qint64(syscall(SYS_gettid));
    const quint64 turn = programSampleTurn.fetch_add(1, std::memory_order_relaxed);
    ProgramSample &sample = programSamples[turn % programSampleCount];
    sample.written.store(0, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    sample.thread.store(thread, std::memory_order_relaxed);
    sample.atUs.store(steadyUs(), std::memory_order_relaxed);
    sample.written.store(turn + 1, std::memory_order_release);
}

// When the program's process thread (the one that runs the port) began its periods, as far back as
// the ring goes, in order.
QList<qint64> programPasses()
{
    const qint64 thread = programThread.load(std::memory_order_relaxed);
    QList<qint64> passes;
    const quint64 end = programSampleTurn.load(std::memory_order_acquire);
    const quint64 begin = end > programSampleCount ? end - programSampleCount : 0;
    for (quint64 turn = begin; turn < end; ++turn) {
        const ProgramSample &sample = programSamples[turn % programSampleCount];
        if (sample.written.load(std::memory_order_acquire) != turn + 1
            || sample.thread.load(std::memory_order_relaxed) != thread)
            continue;
        const qint64 atUs = sample.atUs.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sample.written.load(std::memory_order_acquire) == turn + 1)
            passes.append(atUs);
    }
    std::sort(passes.begin(), passes.end());
    return passes;
}

// How long the thread `thread` of this process has waited for a processor so far, by the kernel's
// count (/proc/self/task/<thread>/schedstat), in microseconds; 0 where that is not known.
qint64 waitedForProcessorUs(qint64 thread)
{
    if (thread <= 0)
        return 0;
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/schedstat");
    long long runningNs = 0;
    long long waitingNs = 0;
    return stat >> runningNs >> waitingNs ? qint64(waitingNs / 1000) : 0;
}

// How long after the moment the periods of the second before it (of one period length, with no
// frames skipped since) have period `i` due it began, by the clock recorderMoment reckons with.
qint64 beganAfterDueUs(const QList<OtherProgram::Wake> &watch, qsizetype i)
{
    const OtherProgram::Wake &wake = watch.at(i);
    double dueUs = double(periodBegan(wake));
    for (qsizetype j = i - 1; j >= 0; --j) {
        const OtherProgram::Wake &before = watch.at(j);
        if (before.frames != wake.frames || wake.wokeUs - before.wokeUs > 1000000
            || watch.at(j + 1).firstFrame != before.firstFrame + before.frames)
            break;
        dueUs =
            std::min(dueUs, double(periodBegan(before))
                                + double(qint32(wake.firstFrame - before.firstFrame)) * usPerFrame);
    }
    return periodBegan(wake) - qint64(dueUs);
}

// How far the server's frames have fallen behind the clock within the last second, as the watch
// met its periods: a server that was held up, or skipped periods without their frames, begins
// every later period that much after the periods before would have it due, and for a second the
// recorder's reckoning puts the frames that much too early (and the program that much too late).
// A thread woken late now and then is not a server fallen behind: the least delay of the periods
// of the last 125 ms is.
qint64 fallenBehindUs(const QList<OtherProgram::Wake> &watch)
{
    if (watch.isEmpty())
        return 0;
    qint64 behind = std::numeric_limits<qint64>::max();
    for (qsizetype i = watch.size() - 1;
         i >= 0 && watch.last().wokeUs - watch.at(i).wokeUs <= 125000; --i)
        behind = std::min(behind, beganAfterDueUs(watch, i));
    return behind;
}

// How long the part of the periods ahead of the recorder (the program's: the recorder reads what
// the program wrote, so the server wakes it once the program is done) ran on past the end of a
// period over a span, in all and in how many spells; how long of the time from the program's
// beginning of its part of such a period to the recorder's pass; and how long the program's and
// the recorder's threads waited for a processor meanwhile.
struct Hold
{
    qint64 heldUs = 0;
    unsigned spells = 0;
    qint64 sinceBeganUs = 0;
    qint64 waitedUs = 0;

    // The program held the periods up in the span. A program that is done with its period in good
    // time holds nothing up unless its thread, or the recorder's, waits for a processor, as long
    // as the periods it held took from its beginning of them to the recorder's pass; what waiting
    // does not explain is the program's. A period whose part the program began only late (its
    // thread woken late, or the server's held up) is its own only from then on: a machine under
    // load now and then stops a thread for milliseconds without counting it as a wait (seen on
    // the machines the tests run on, idle too), and such a stop before the program's part begins
    // was once the whole of a hold the program was charged with.
    bool byProgram() const { return sinceBeganUs > waitedUs; }
    QString text() const
    {
        return QStringLiteral("%1 us past their end in %2 spells, %3 us from the program's beginning "
                              "of those periods on, while its thread and the recorder's waited %4 "
                              "us for a processor")
            .arg(heldUs)
            .arg(spells)
            .arg(sinceBeganUs)
            .arg(waitedUs);
    }
};

// What the server did with its periods during a transfer, measured outside the program.
struct Periods
{
    // XRuns: the server's notices to the test's clients, and the lines of its log.
    unsigned xruns = 0;
    // Periods skipped with their frames: a period the watch met whose first frame does not follow
    // the period before.
    unsigned jumps = 0;
    // How far the server's frames fell behind the clock (fallenBehindUs, at the end).
    qint64 behindUs = 0;
    // The part of the periods ahead of the recorder, during the transfer and while it waited for
    // the server to keep its periods before it.
    Hold during;
    Hold before;

    // The program held the server's periods up. Each span is judged by what the threads did in
    // it: a wait before the transfer excuses nothing held during it.
    bool programHeld() const { return during.byProgram() || before.byProgram(); }
    // The server kept its periods: what the transfer shows is the program's.
    bool serverKept() const { return xruns == 0 && jumps == 0 && behindUs <= toleranceUs; }
    QString text() const
    {
        return QStringLiteral(
                   "the server: %1 XRuns, %2 periods skipped with their frames, its frames %3 us "
                   "behind the clock; the program's part of the periods ran %4 (before the "
                   "transfer: %5)")
            .arg(xruns)
            .arg(jumps)
            .arg(behindUs)
            .arg(during.text(), before.text());
    }
};

// The counts Periods compares, taken as a transfer is set up (from which on the periods are watched
// for the program holding them up) and as it begins (the XRuns; the threads' waits at each).
struct PeriodsBefore
{
    qint64 atUs = 0;
    unsigned xruns = 0;
    qint64 waitedUs = 0;
};

// Periods the watch met between `fromUs` and `toUs` whose first frame does not follow the period
// before.
unsigned skippedWithFrames(const QList<OtherProgram::Wake> &watch, qint64 fromUs, qint64 toUs)
{
    unsigned jumps = 0;
    for (qsizetype i = 1; i < watch.size(); ++i) {
        const OtherProgram::Wake &wake = watch.at(i);
        if (wake.wokeUs >= fromUs && wake.wokeUs <= toUs
            && wake.firstFrame != watch.at(i - 1).firstFrame + watch.at(i - 1).frames)
            ++jumps;
    }
    return jumps;
}

// How long the part of the periods ahead of the recorder ran on past the end of the periods the
// watch met between `fromUs` and `toUs`, into `hold`: the recorder's first pass at or after a
// period's first frame (the period's own, or a later one where the program was not done in time
// and the server went on without the recorder) came that long after the period's end, as the
// watch's wakeup puts it, and that long after the first beginning of a period by the program
// (`passes`) since half a period before the watch's wakeup (from the watch's wakeup where none is
// known). Each moment counts once; moments held one after the other are a spell.
void heldPastPeriods(const QList<OtherProgram::Wake> &watch,
                     const QList<OtherProgram::Wake> &recorder, const QList<qint64> &passes,
                     qint64 fromUs, qint64 toUs, Hold *hold)
{
    qint64 countedTo = 0;
    qsizetype r = 0;
    for (const OtherProgram::Wake &wake : watch) {
        if (wake.wokeUs < fromUs || wake.wokeUs > toUs)
            continue;
        while (r < recorder.size() && qint32(recorder.at(r).firstFrame - wake.firstFrame) < 0)
            ++r;
        if (r == recorder.size())
            break;
        const qint64 endUs = wake.wokeUs + periodUs(wake);
        const qint64 doneUs = recorder.at(r).wokeUs;
        if (doneUs <= std::max(endUs, countedTo))
            continue;
        if (endUs > countedTo)
            ++hold->spells;
        hold->heldUs += doneUs - std::max(endUs, countedTo);
        const auto began = std::lower_bound(passes.begin(), passes.end(), wake.wokeUs - periodUs(wake) / 2);
        const qint64 beganUs = began != passes.end() ? *began : wake.wokeUs;
        hold->sinceBeganUs += std::max<qint64>(0, doneUs - std::max(beganUs, countedTo));
        countedTo = doneUs;
    }
}

} // namespace

class tst_PacedFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void piecesKeepTheirSpacing_data();
    void piecesKeepTheirSpacing();
    void plainMessagesGoAtOnce();

private:
    // Opens `manager`'s output to the recorder's input and waits until a message goes through.
    bool openToRecorder(MidiDeviceManager &manager);
    // Runs a transfer until one met a server that kept its periods; what it found wrong, or
    // nothing. Where none did, m_tooBusy says so, and the test skips.
    QString withoutSkips(MidiDeviceManager &manager, const std::function<QString()> &transfer);
    QString m_tooBusy;
    // The transfer under way lacked messages.
    bool m_incomplete = false;
    QString serverNote() const;

    PeriodsBefore periodsBefore() const;
    // Periods since `setUp` (the program holding them up, before and during the transfer) and
    // `begun` (XRuns, periods skipped).
    Periods periodsSince(const PeriodsBefore &setUp, const PeriodsBefore &begun) const;
    // Whether the server has kept its periods over the last second, which the recorder's
    // reckoning looks back over: one period length, no XRun, no frames fallen behind the clock.
    bool periodsKeptForASecond() const;

    JackServer m_server;
    std::unique_ptr<ZEL_Ports> m_ports;
    std::unique_ptr<OtherProgram> m_recorder;
    // A client with no connection: the server wakes it as each period begins.
    std::unique_ptr<OtherProgram> m_watch;
    RecordingBackend m_backend;
};

void tst_PacedFrames::initTestCase()
{
    std::string why;
    QVERIFY2(m_server.start(TREVALON_PRIVATE_JACK_KEY, &why, std::string(TREVALON_PRIVATE_JACK_KEY) + ".log", 1024),
             why.c_str());
    QStandardPaths::setTestModeEnabled(true);
    JackMidi::setProgram(QStringLiteral("Trevalon Advanced Editor"), true);
    JackMidi::startAfresh();
    JackMidi::setProcessHookForTests(&noteProgramThread);
    JackMidi::setPeriodBeginHookForTests(&notePeriodBegin);
    m_recorder = std::make_unique<OtherProgram>(QStringLiteral("recorder"));
    m_watch = std::make_unique<OtherProgram>(
        QStringLiteral("watch"), QStringLiteral("watch source"), QStringLiteral("watch sink"));
    m_ports = std::make_unique<ZEL_Ports>();
    QVERIFY(QTest::qWaitFor([this] {
        m_ports->slotPollDevices();
        return m_ports->outputPortIndex(QStringLiteral("sink")) >= 0;
    }, 10000));
}

void tst_PacedFrames::cleanupTestCase()
{
    JackMidi::setProcessHookForTests(nullptr);
    JackMidi::setPeriodBeginHookForTests(nullptr);
    m_watch.reset();
    m_recorder.reset();
}

PeriodsBefore tst_PacedFrames::periodsBefore() const
{
    PeriodsBefore before;
    before.atUs = steadyUs();
    before.xruns = m_recorder->xruns() + m_watch->xruns() + unsigned(std::max(0, m_server.xruns()));
    before.waitedUs = waitedForProcessorUs(programThread.load())
                      + waitedForProcessorUs(m_recorder->processThread());
    return before;
}

Periods tst_PacedFrames::periodsSince(const PeriodsBefore &setUp, const PeriodsBefore &begun) const
{
    const PeriodsBefore now = periodsBefore();
    Periods periods;
    periods.xruns = now.xruns - begun.xruns;
    periods.during.waitedUs = std::max<qint64>(0, now.waitedUs - begun.waitedUs);
    periods.before.waitedUs = std::max<qint64>(0, begun.waitedUs - setUp.waitedUs);
    const QList<OtherProgram::Wake> watch = m_watch->wakes();
    periods.jumps = skippedWithFrames(watch, begun.atUs, now.atUs);
    periods.behindUs = fallenBehindUs(watch);
    const QList<OtherProgram::Wake> recorder = m_recorder->wakes();
    const QList<qint64> passes = programPasses();
    heldPastPeriods(watch, recorder, passes, setUp.atUs, begun.atUs, &periods.before);
    heldPastPeriods(watch, recorder, passes, begun.atUs, now.atUs, &periods.during);
    return periods;
}

bool tst_PacedFrames::periodsKeptForASecond() const
{
    const qint64 nowUs = steadyUs();
    if (std::max(m_recorder->lastXrunUs(), m_watch->lastXrunUs()) > nowUs - 1000000)
        return false;
    const QList<OtherProgram::Wake> watch = m_watch->wakes();
    if (watch.isEmpty())
        return false;
    qsizetype i = watch.size() - 1;
    for (; i > 0 && nowUs - watch.at(i - 1).wokeUs <= 1000000; --i) {
        if (watch.at(i - 1).frames != watch.last().frames
            || watch.at(i).firstFrame != watch.at(i - 1).firstFrame + watch.at(i - 1).frames)
            return false;
    }
    // A second of them, all alike, and none fallen behind.
    return i > 0 && fallenBehindUs(watch) <= toleranceUs;
}

bool tst_PacedFrames::openToRecorder(MidiDeviceManager &manager)
{
    m_ports->slotPollDevices();
    if (!manager.slotUpdatePortOut(m_ports->outputPortIndex(QStringLiteral("sink"))))
        return false;
    m_recorder->clearReceived();
    // A short SysEx message: the controller's manager sends nothing else before it is recognised.
    const QByteArray probe = QByteArray::fromHex("f07d01f7");
    manager.slotSendSysExBA(probe);
    // What was sent before it has arrived (or was lost) once it has.
    return QTest::qWaitFor([&] { return m_recorder->received().endsWith(probe); }, 10000);
}

QString tst_PacedFrames::serverNote() const
{
    const int xruns = m_server.xruns();
    return xruns > 0 ? QStringLiteral("; the server logged %1 XRuns").arg(xruns) : QString();
}

void tst_PacedFrames::piecesKeepTheirSpacing_data()
{
    QTest::addColumn<unsigned>("frames");
    QTest::newRow("1024 frames") << 1024u;
    // PipeWire's dummy driver does not keep 128-frame periods on the machines the tests run on
    // (twenty and more periods skipped during each transfer, with a load of 2 on eight cores): the
    // period changed while the program runs is tried on jackd, and PipeWire keeps its default.
    if (JackQuirks::library() == JackQuirks::Library::PipeWire)
        return;
    QTest::newRow("128 frames, changed while the program runs") << 128u;
    QTest::newRow("1024 frames again") << 1024u;
}

void tst_PacedFrames::piecesKeepTheirSpacing()
{
    QFETCH(unsigned, frames);
    QVERIFY2(m_recorder->setPeriod(frames), "the server did not take the period");
    MidiDeviceManager controller(nullptr, 11, QStringLiteral("Trevalon"), m_ports.get(), &m_backend);
    QVERIFY2(openToRecorder(controller), "the controller's port carried nothing");

    // A preset image's worth: 99 pieces of 48 bytes and one of 19.
    const QByteArray image = sysEx(4771);
    const QString fault = withoutSkips(controller, [&]() -> QString {
        controller.slotSendSysExBA(image);
        if (!runUntil([&] { return m_recorder->received().size() >= image.size(); }, 10000)) {
            QStringList missing;
            const QList<QByteArray> got = m_recorder->messages();
            for (int i = 0, j = 0; i < 100; ++i) {
                const QByteArray piece = image.mid(i * 48, 48);
                if (j < got.size() && got.at(j) == piece)
                    ++j;
                else
                    missing << QString::number(i);
            }
            m_incomplete = true;
            return QStringLiteral("%1 of %2 bytes arrived (%3 pieces handed over; missing: %4)")
                .arg(m_recorder->received().size()).arg(image.size()).arg(m_backend.handed.size())
                .arg(missing.join(QLatin1Char(',')));
        }
        const QList<OtherProgram::Arrival> arrivals = m_recorder->arrivals();
        const QList<OtherProgram::Wake> wakes = m_recorder->wakes();
        const QList<Handed> handed = m_backend.handed;
        if (m_recorder->received() != image || arrivals.size() != 100 || handed.size() != 100)
            return QStringLiteral("%1 pieces handed over, %2 arrived, %3 bytes").arg(handed.size())
                .arg(arrivals.size()).arg(m_recorder->received().size());
        int samePeriod = 0;
        qint64 mostLatencyUs = 0;
        for (int i = 0; i < arrivals.size(); ++i) {
            if (!handed.at(i).paced)
                return QStringLiteral("piece %1 was handed over as a plain message").arg(i);
            // One period after it was handed over, never later, as the recorder saw it arrive.
            const qint64 latestUs = recorderMoment(wakes, arrivals.at(i).frame) - handed.at(i).beforeUs;
            mostLatencyUs = std::max(mostLatencyUs, latestUs);
            if (latestUs > arrivals.at(i).periodUs + toleranceUs)
                return QStringLiteral("piece %1 arrived %2 us after it was handed over, in a period of %3 us")
                    .arg(i).arg(latestUs).arg(arrivals.at(i).periodUs);
            if (i == 0)
                continue;
            // As far from the piece before, in frame time, as it was handed over after it.
            const qint64 arrivedUs =
                qint64(quint32(arrivals.at(i).frame - arrivals.at(i - 1).frame)) * 1000000 / 48000;
            const qint64 leastUs = handed.at(i).beforeUs - handed.at(i - 1).afterUs;
            const qint64 mostUs = handed.at(i).afterUs - handed.at(i - 1).beforeUs;
            if (arrivedUs < leastUs - toleranceUs || arrivedUs > mostUs + toleranceUs)
                return QStringLiteral("piece %1 arrived %2 us after piece %3 (frames %4 and %5, in periods of "
                                      "%8 and %9 us), which was handed over %6 to %7 us before it")
                    .arg(i).arg(arrivedUs).arg(i - 1).arg(arrivals.at(i).frame).arg(arrivals.at(i - 1).frame)
                    .arg(leastUs).arg(mostUs).arg(arrivals.at(i).periodUs).arg(arrivals.at(i - 1).periodUs);
            if (arrivals.at(i).frame - arrivals.at(i).offset == arrivals.at(i - 1).frame - arrivals.at(i - 1).offset)
                ++samePeriod;
        }
        // The transfer takes what its pace takes, and one period more.
        const qint64 pacedUs = handed.last().afterUs - handed.first().beforeUs;
        const qint64 tookUs = recorderMoment(wakes, arrivals.last().frame) - handed.first().beforeUs;
        if (tookUs > pacedUs + arrivals.last().periodUs + toleranceUs)
            return QStringLiteral("%1 us for a transfer handed over in %2 us").arg(tookUs).arg(pacedUs);
        qInfo("%u frames: 100 pieces handed over in %lld us arrived in %lld us, each at most %lld us after it was "
              "handed over; %d shared a period with the one before",
              frames, pacedUs, tookUs, mostLatencyUs, samePeriod);
        return QString();
    });
    if (!m_tooBusy.isEmpty()) {
        // CTest shows the test as skipped, not passed.
        TestSkip::mark();
        QSKIP(qPrintable(m_tooBusy));
    }
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void tst_PacedFrames::plainMessagesGoAtOnce()
{
    QVERIFY2(m_recorder->setPeriod(1024), "the server did not take the period");
    MidiDeviceManager computer(nullptr, 0, QStringLiteral("MIDI THRU"), m_ports.get(), &m_backend);
    QVERIFY2(openToRecorder(computer), "the port carried nothing");

    // A burst of control changes and a long SysEx message, which leaves whole.
    const QByteArray message = sysEx(600);
    const QString fault = withoutSkips(computer, [&]() -> QString {
        for (int n = 0; n < 40; ++n)
            computer.slotSendMIDI(0xB0, uchar(n), 0x40, 1);
        computer.slotSendSysExBA(message);
        if (!runUntil([&] { return m_recorder->messages().size() >= 41; }, 10000)) {
            m_incomplete = true;
            return QStringLiteral("%1 of 41 messages arrived").arg(m_recorder->messages().size());
        }
        const QList<OtherProgram::Arrival> arrivals = m_recorder->arrivals();
        const QList<OtherProgram::Wake> wakes = m_recorder->wakes();
        const QList<Handed> handed = m_backend.handed;
        if (arrivals.size() != 41 || handed.size() != 41 || m_recorder->messages().last() != message)
            return QStringLiteral("%1 messages handed over, %2 arrived").arg(handed.size()).arg(arrivals.size());
        for (int i = 0; i < arrivals.size(); ++i) {
            if (handed.at(i).paced)
                return QStringLiteral("message %1 was handed over as a paced one").arg(i);
            // At the first frame of the period after it was handed over: at most a period later.
            if (arrivals.at(i).offset != 0)
                return QStringLiteral("message %1 at frame %2 of its period").arg(i).arg(arrivals.at(i).offset);
            const qint64 latestUs = recorderMoment(wakes, arrivals.at(i).frame) - handed.at(i).beforeUs;
            if (latestUs > arrivals.at(i).periodUs + toleranceUs)
                return QStringLiteral("message %1 arrived %2 us after it was handed over, in a period of %3 us")
                    .arg(i).arg(latestUs).arg(arrivals.at(i).periodUs);
        }
        return QString();
    });
    if (!m_tooBusy.isEmpty()) {
        // CTest shows the test as skipped, not passed.
        TestSkip::mark();
        QSKIP(qPrintable(m_tooBusy));
    }
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Runs `transfer` of `manager` (which says what was wrong, or nothing) on a fresh recording, once
// the server has kept its periods for the second the recorder's reckoning looks back over. A
// server that did not keep them meanwhile (an XRun, periods skipped, its frames fallen behind the
// clock: the dummy driver on a busy machine) drops or delays what those periods carried, and puts
// the recorder's reckoning out, through no fault of the program's: what such a transfer shows is
// no result either way, and it is made again, up to three times in all, and said so. Where the
// server kept them, what the transfer shows stands. A transfer the program held the periods up in
// is made again too: a machine under load now and then stops a thread for milliseconds without
// counting it as a wait, which the test cannot tell from the program's own slowness once its part
// of a period has begun, while a program whose part of a period is too long holds every transfer
// up; the test fails when it held all three.
QString tst_PacedFrames::withoutSkips(MidiDeviceManager &manager, const std::function<QString()> &transfer)
{
    m_tooBusy.clear();
    QString judged;
    QString held;
    int holds = 0;
    QString fault;
    Periods periods;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const PeriodsBefore setUp = periodsBefore();
        if (!QTest::qWaitFor([this] { return periodsKeptForASecond(); }, 3000))
            qInfo(
                "transfer %d: the server did not keep its periods for a second within 3 s; made all the same",
                attempt);
        m_recorder->clearReceived();
        m_backend.handed.clear();
        m_incomplete = false;
        const PeriodsBefore begun = periodsBefore();
        fault = transfer();
        periods = periodsSince(setUp, begun);
        if (periods.programHeld()) {
            ++holds;
            held = QStringLiteral("the program held the server's periods up (%1)%2")
                       .arg(periods.text(), fault.isEmpty() ? QString() : QStringLiteral("; ") + fault);
            qInfo("transfer %d: %s; made again", attempt, qPrintable(held));
        } else {
            if (periods.serverKept()) {
                // A message the program hands over is never dropped on its way out (what a period
                // cannot take waits for the next), so one that went missing went missing in the
                // server: PipeWire drops some on a busy machine without telling its clients of a
                // skip. Such a transfer is made again too, but the test fails if it never arrives
                // whole.
                if (!m_incomplete)
                    return fault.isEmpty() ? fault
                                           : fault + QStringLiteral(" (%1)").arg(periods.text());
                judged = fault;
            }
            qInfo("transfer %d: %s (%s); made again", attempt,
                  fault.isEmpty() ? "it arrived as handed over, but the server did not keep its periods"
                                  : qPrintable(fault),
                  qPrintable(periods.text()));
        }
        // Whatever the skipped periods held back has come once a message sent after it has.
        if (!openToRecorder(manager))
            return (fault.isEmpty() ? QStringLiteral("the port carried nothing")
                                    : fault + QStringLiteral("; and the port carried nothing"))
                   + QStringLiteral(" afterwards");
    }
    if (holds == 3)
        return held + QStringLiteral(", in each of three transfers");
    if (!judged.isEmpty())
        return judged;
    // Nothing was shown either way: the caller skips.
    m_tooBusy = QStringLiteral(
                    "the server did not keep its periods during any of three transfers%1 (%2%3%4): "
                    "a machine too busy for this test")
                    .arg(holds == 0 ? QString()
                                    : QStringLiteral(", or the program's thread was charged with "
                                                     "holding them up (%1 of them)")
                                          .arg(holds),
                         fault.isEmpty() ? QString() : fault + QStringLiteral("; "), periods.text(),
                         serverNote());
    return QString();
}

TREVALON_UNCAPPED_TEST_MAIN(tst_PacedFrames)
#include "tst_pacedframes.moc"
