#pragma once

// What the JACK MIDI tests that hold up the program's process thread share: a period held as on a
// loaded machine, and another program's port looked up as the port list finds it.
#include "device/zel_ports.h"

#include <QString>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace HeldPeriod {

// Once `holdNext` is armed, the next period of the program that takes an open port's messages
// stays inside, holding what it took of the port, with `held` set, until the test sets `letGo`
// (20 s at most, so that a test that fails before it lets go frees the thread in the end). Installed through JackMidi::setProcessHookForTests(&hold).
inline std::atomic<bool> holdNext{false};
inline std::atomic<bool> held{false};
inline std::atomic<bool> letGo{false};

inline void hold()
{
    if (!holdNext.exchange(false))
        return;
    held.store(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!letGo.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    held.store(false);
}

} // namespace HeldPeriod

// The index of another program's port as the port list finds it: PipeWire tells its clients of
// another client's new port a moment later, so the list is asked again until it is there (5 s at
// most); -1 when it never is.
inline int listedIndex(ZEL_Ports &ports, const QString &name, bool input)
{
    int index = -1;
    const bool listed = QTest::qWaitFor(
        [&] {
        ports.slotPollDevices();
        index = input ? ports.inputPortIndex(name) : ports.outputPortIndex(name);
        return index >= 0;
        },
        5000);
    return listed ? index : -1;
}
