#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <thread>

// Watches the GUI thread of a test that runs real MIDI for long: when its event loop has not
// turned for `seconds`, the stacks of every thread of the process are printed (gdb, where the
// machine has it) and the process aborts, so that a hang leaves its evidence before CTest's
// limit ends the test without any. Every wait of the test must turn the event loop
// (QTest::qWait, QTRY_*), which the tests' waits do.
class HangWatch : public QObject
{
public:
    explicit HangWatch(int seconds);
    ~HangWatch() override;
    HangWatch(const HangWatch &) = delete;
    HangWatch &operator=(const HangWatch &) = delete;

private:
    void watch();

    const int m_seconds;
    QTimer m_beat;
    std::atomic<long long> m_lastBeatMs;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
