/*
 * Serves real time to the device code: one process-wide clock counts milliseconds from its own
 * construction and sleeps by blocking the calling thread.
 */
#include "device/deviceclock.h"

#include <QElapsedTimer>
#include <QThread>

namespace {
class SystemClock final : public DeviceClock
{
public:
    SystemClock() { m_timer.start(); }
    qint64 nowMs() const override { return m_timer.elapsed(); }
    void sleepMs(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }

private:
    QElapsedTimer m_timer;
};
} // namespace

DeviceClock &DeviceClock::system()
{
    // Built on the first call, which sets its zero.
    static SystemClock clock;
    return clock;
}
