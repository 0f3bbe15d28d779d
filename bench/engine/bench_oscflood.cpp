// A flood at the OSC input: 100,000 datagrams of garbage of 1 to 65,507 bytes (and, as a second
// case, of 1 to 64 bytes: many more of them a second) with a value between every hundred of them,
// sent over a real UDP socket on 127.0.0.1 from another thread as fast as the kernel takes them,
// while the window's thread runs its event loop with the OSC interface on it. Reports the
// longest the thread was held by one event (each turn of reading is one; so is every other event,
// the benchmark's own timers among them, so the figure is an upper bound of the longest turn),
// how late a 1 ms timer came at worst, the values delivered against what the kernel kept of the
// flood, and the reports of unreadable datagrams with the shortest time between two of them.
// A third case sends nothing: the same event loop, timers and interface for a fixed time, as the
// baseline of what the machine itself does to the thread and the timer.
//
// The kernel keeps what the socket's receive buffer holds and drops the rest, garbage and values
// alike, before the program sees them; its count of drops for the socket (/proc/self/net/udp) says
// how many datagrams it kept. Every one kept must be read: a value delivered, or garbage counted
// in a report.
#include "engine/oscinterface.h"
#include "foundation/inputturns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int garbageCount = 100000;
constexpr int garbagePerValue = 100;
constexpr int largestDatagram = 65507; // over IPv4
// The baseline's time without a flood: as long as a flood's loop runs (the flood is read within
// some 10 ms of its end; the last report waits for its second), so that both give the scheduler
// as many chances to be late.
constexpr int baselineMs = 1010;
const char valueAddress[] = "/v";

using Steady = std::chrono::steady_clock;

double msSince(Steady::time_point start, Steady::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// Times every event the window's thread handles, outside those a handler's own event loop handles.
class TimedApplication : public QCoreApplication
{
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0)
            return QCoreApplication::notify(receiver, event);
        ++m_depth;
        const auto start = Steady::now();
        const double startCpuMs = threadCpuMs();
        const bool handled = QCoreApplication::notify(receiver, event);
        longestEventMs = std::max(longestEventMs, msSince(start, Steady::now()));
        longestEventCpuMs = std::max(longestEventCpuMs, threadCpuMs() - startCpuMs);
        --m_depth;
        return handled;
    }

    // The longest by the wall clock, which counts the time other programs had the core, and by
    // the thread's own time on a core.
    double longestEventMs = 0;
    double longestEventCpuMs = 0;

private:
    int m_depth = 0;
};

TimedApplication *timedApp = nullptr;

// The reports of unreadable datagrams: how many, the datagrams they count, and when each came.
struct Reports
{
    int lines = 0;
    long long counted = 0;
    std::vector<Steady::time_point> times;
};
Reports *reports = nullptr;
QtMessageHandler defaultHandler = nullptr;

const QRegularExpression reportOfOne(QStringLiteral("^OSC input dropped a datagram "));
const QRegularExpression reportOfMany(QStringLiteral("^OSC input dropped (\\d+) datagrams "));

void countReports(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const auto now = Steady::now();
    if (reports) {
        if (reportOfOne.match(message).hasMatch()) {
            ++reports->lines;
            ++reports->counted;
            reports->times.push_back(now);
            return;
        }
        const QRegularExpressionMatch m = reportOfMany.match(message);
        if (m.hasMatch()) {
            ++reports->lines;
            reports->counted += m.captured(1).toLongLong();
            reports->times.push_back(now);
            return;
        }
    }
    defaultHandler(type, context, message);
}

// The kernel's count of datagrams it dropped for the UDP socket at 127.0.0.1:port; -1 unknown.
long long kernelDrops(quint16 port)
{
    QFile table(QStringLiteral("/proc/self/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() > 12 && fields.at(1) == local)
            return fields.last().toLongLong();
    }
    return -1;
}

QByteArray valueDatagram(qint32 value)
{
    QByteArray d("/v\0\0,i\0\0", 8);
    const quint32 be = htonl(quint32(value));
    d.append(reinterpret_cast<const char *>(&be), 4);
    return d;
}

void BM_OscFlood(benchmark::State &state)
{
    // 0: no flood, the baseline.
    const int largestGarbage = int(state.range(0));
    const bool flood = largestGarbage > 0;
    for (auto _ : state) {
        OscInterface osc;
        osc.slotSetOutputIPAddress(QStringLiteral("127.0.0.1"));
        // A port of the system's choosing that nobody else uses now (not the one it starts on,
        // which a running editor may hold), looked up again should another program take it first.
        quint16 port = 0;
        for (int tries = 0; tries < 10 && (tries == 0 || !osc.isListening()); ++tries) {
            int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in any{};
            any.sin_family = AF_INET;
            any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t length = sizeof any;
            if (::bind(probe, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0
                && ::getsockname(probe, reinterpret_cast<sockaddr *>(&any), &length) == 0)
                port = ntohs(any.sin_port);
            ::close(probe);
            osc.slotSetInputPort(port);
        }
        if (!osc.isListening()) {
            state.SkipWithError("the OSC interface could not listen on 127.0.0.1");
            return;
        }
        osc.slotSetOSCAddressTags(0, QString::fromLatin1(valueAddress));
        osc.slotSetInputEnable(0, true);
        long long delivered = 0;
        int lastValue = -1;
        bool inOrder = true;
        QObject::connect(&osc, &OscInterface::signalSendOscMessageToSource, &osc,
                         [&](int, int value) {
            inOrder = inOrder && value > lastValue;
            lastValue = value;
            ++delivered;
        });
        const long long dropsBefore = kernelDrops(port);

        Reports seen;
        reports = &seen;
        timedApp->longestEventMs = 0;
        timedApp->longestEventCpuMs = 0;

        // The window's own 1 ms timer: how late it comes is how long the window does not answer.
        double latestBeatMs = 0;
        auto lastBeat = Steady::now();
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, &beat, [&] {
            const auto now = Steady::now();
            latestBeatMs = std::max(latestBeatMs, msSince(lastBeat, now) - 1.0);
            lastBeat = now;
        });
        beat.start(1);

        // The flood, from a thread of its own: garbage without a comma (so no type is ever found,
        // and the reader looks at every byte for one), of sizes drawn evenly from 1 to the largest.
        std::atomic<bool> sent{false};
        long long garbageSent = 0;
        long long valuesSent = 0;
        long long sendFailures = 0;
        Steady::time_point floodStart = Steady::now();
        Steady::time_point floodEnd = floodStart;
        std::thread sender;
        if (flood)
            sender = std::thread([&] {
                std::mt19937 random(55);
                std::vector<char> garbage(static_cast<std::size_t>(largestDatagram));
                std::uniform_int_distribution<int> byte(0, 255);
                for (char &c : garbage)
                    c = char(byte(random));
                std::replace(garbage.begin(), garbage.end(), ',', '.');
                std::uniform_int_distribution<int> size(1, largestGarbage);
                const int out = ::socket(AF_INET, SOCK_DGRAM, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                to.sin_port = htons(port);
                const auto *target = reinterpret_cast<const sockaddr *>(&to);
                const auto send = [&](const char *data, std::size_t length) {
                    if (::sendto(out, data, length, 0, target, sizeof to) < 0)
                        ++sendFailures;
                };
                floodStart = Steady::now();
                for (int i = 0; i < garbageCount; ++i) {
                    send(garbage.data(), std::size_t(size(random)));
                    ++garbageSent;
                    if (i % garbagePerValue == garbagePerValue - 1) {
                        const QByteArray value = valueDatagram(qint32(valuesSent));
                        send(value.constData(), std::size_t(value.size()));
                        ++valuesSent;
                    }
                }
                floodEnd = Steady::now();
                ::close(out);
                sent.store(true);
            });
        else
            sent.store(true);

        // Runs until the flood is over and read, and the count held back since the last report
        // is told; at most a minute.
        QEventLoop loop;
        QTimer check;
        Steady::time_point readAt{};
        long long kept = -1;
        QObject::connect(&check, &QTimer::timeout, &check, [&] {
            // The baseline runs its fixed time, with the same check beside it.
            if (!flood || !sent.load() || osc.socket().hasPendingDatagrams())
                return;
            if (readAt == Steady::time_point{}) {
                readAt = Steady::now();
                const long long drops = kernelDrops(port);
                kept = drops < 0 ? -1
                                 : garbageSent + valuesSent - sendFailures - (drops - dropsBefore);
            }
            const bool told = kept >= 0 && delivered + seen.counted == kept;
            if (told || msSince(readAt, Steady::now()) > 3.0 * InputTurns::reportIntervalMs)
                loop.quit();
        });
        check.start(10);
        QTimer::singleShot(flood ? 60000 : baselineMs, &loop, &QEventLoop::quit);
        const auto loopStart = Steady::now();
        loop.exec();
        const auto loopEnd = Steady::now();
        if (sender.joinable())
            sender.join();
        beat.stop();
        reports = nullptr;

        state.SetIterationTime(
            std::chrono::duration<double>(flood ? floodEnd - floodStart : loopEnd - loopStart)
                .count());
        double shortestGapMs = std::numeric_limits<double>::infinity();
        for (std::size_t i = 1; i < seen.times.size(); ++i)
            shortestGapMs = std::min(shortestGapMs, msSince(seen.times[i - 1], seen.times[i]));

        state.counters["longest_turn_ms"] = timedApp->longestEventMs;
        state.counters["longest_turn_cpu_ms"] = timedApp->longestEventCpuMs;
        state.counters["timer_late_max_ms"] = latestBeatMs;
        state.counters["garbage_sent"] = double(garbageSent);
        state.counters["values_sent"] = double(valuesSent);
        state.counters["kernel_kept"] = double(kept);
        state.counters["values_delivered"] = double(delivered);
        state.counters["unreadable_told"] = double(seen.counted);
        state.counters["reports"] = seen.lines;
        state.counters["report_gap_min_ms"] = seen.times.size() > 1 ? shortestGapMs : 0;
        state.counters["loop_ms"] = msSince(loopStart, loopEnd);
        if (!flood) {
            if (delivered != 0 || seen.lines != 0) {
                state.SkipWithError("the baseline received datagrams nobody sent");
                return;
            }
            continue;
        }
        if (!sent.load() || kept < 0) {
            state.SkipWithError(
                "the flood did not end, or the kernel's count of drops could not be read");
            return;
        }
        if (delivered + seen.counted != kept || !inOrder) {
            state.SkipWithError("not every datagram the kernel kept was read, in order");
            return;
        }
    }
    state.SetLabel(flood ? "goal: no turn over 10 ms; every value the kernel kept delivered"
                         : "baseline: no flood, the same loop and timers");
}
BENCHMARK(BM_OscFlood)
    ->ArgName("largest_garbage")
    ->Arg(largestDatagram)
    ->Arg(64)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("trevalon.*.debug=false"));
    TimedApplication app(argc, argv);
    timedApp = &app;
    // Compiled before the flood, so that a turn that reports pays for the report, not for this.
    reportOfOne.optimize();
    reportOfMany.optimize();
    defaultHandler = qInstallMessageHandler(countReports);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
