/*
 * A timer on the constructing thread stamps the time every 100 ms, and a second thread compares
 * that stamp with the clock every 200 ms. A stamp that grows too old means the event loop is
 * stuck.
 */
#include "tests/support/hangwatch.h"

#include <QByteArray>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

long long nowMs()
{
    using namespace std::chrono;
    // The steady clock never jumps, so setting the system time cannot fake a hang.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

HangWatch::HangWatch(int seconds)
    : m_seconds(seconds)
    , m_lastBeatMs(nowMs())
{
    m_beat.setInterval(100);
    connect(&m_beat, &QTimer::timeout, this, [this] { m_lastBeatMs.store(nowMs()); });
    m_beat.start();
    m_thread = std::thread([this] { watch(); });
}

HangWatch::~HangWatch()
{
    // The flag must be set before the join, which then waits out at most the current sleep.
    m_stop.store(true);
    m_thread.join();
}

void HangWatch::watch()
{
    while (!m_stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const long long still = nowMs() - m_lastBeatMs.load();
        if (still < m_seconds * 1000LL)
            continue;
        std::fprintf(stderr, "HANG: the GUI thread's event loop has not turned for %lld s; the "
                             "stacks of every thread follow\n", still / 1000);
        std::fflush(stderr);
        const QByteArray command = "timeout -k 5 60 gdb -p " + QByteArray::number(qint64(getpid()))
                                   + " -batch -nx -ex 'thread apply all bt' 1>&2";
        // The result does not matter: without gdb the process still aborts.
        [[maybe_unused]] const int ignored = std::system(command.constData());
        std::abort();
    }
}
