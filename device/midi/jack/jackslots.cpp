/*
 * Keeps a fixed array of port slots, each moved through its life by one atomic state. `take`
 * claims a slot as Opening, going from the best match to the worst, and the open ends in
 * `activate` or in `release`. A close first swaps Active for Closing; `retire` then records where
 * both passing threads stood, and `reusable` compares those marks with the live counters before
 * the slot is claimed again. The other fields of an entry are plain data, so only the state may be
 * read from other threads.
 */
#include "device/midi/jack/jackslots.h"

#include <algorithm>
#include <thread>

struct JackSlots::Entry
{
    std::atomic<int> state{int(State::Free)};
    // Worker thread only.
    std::string name;
    bool input = false;
    bool registered = false;
    // Taken as the slot retires; no wait is needed for a slot no thread used.
    bool waitForThreads = false;
    // Counter values read by `retire`; an odd one means that thread was inside a pass at that
    // moment.
    unsigned processMark = 0;
    unsigned deliveryMark = 0;
};

JackSlots::JackSlots(std::size_t count, const PassCounter &process, const PassCounter &delivery,
                     const std::atomic<bool> &serverLost, const std::string &spareName)
    : m_count(count)
    , m_process(process)
    , m_delivery(delivery)
    , m_entries(new Entry[count])
    , m_lost(serverLost)
    , m_spareName(spareName)
{
}

JackSlots::~JackSlots() = default;

JackSlots::State JackSlots::state(int index) const
{
    return State(m_entries[std::size_t(index)].state.load(std::memory_order_seq_cst));
}

bool JackSlots::reusable(int index) const
{
    const Entry &entry = m_entries[std::size_t(index)];
    if (state(index) != State::Retired)
        return false;
    // Both threads must be clear. With a mark of 7 the thread was inside a pass, so the slot waits
    // until the counter moves on to 8; with a mark of 8 it was outside and there is nothing to
    // wait for.
    return !entry.waitForThreads
           || (m_process.leftSince(entry.processMark) && m_delivery.leftSince(entry.deliveryMark));
}

bool JackSlots::takeIf(int index, State from)
{
    if (from == State::Retired && !reusable(index))
        return false;
    // The swap fails, and changes nothing, if the slot is no longer in `from`.
    int expected = int(from);
    return m_entries[std::size_t(index)].state.compare_exchange_strong(expected, int(State::Opening));
}

JackSlots::Taken JackSlots::take(const std::string &name, bool input,
                                 std::chrono::steady_clock::time_point waitUntil)
{
    if (lost())
        return {};
    const auto ofPort = [&](int i) {
        const Entry &entry = m_entries[std::size_t(i)];
        return state(i) == State::Retired && entry.registered && entry.input == input;
    };
    // The port of the name, as its owner opens it again: the passing threads leave it within a
    // period or a delivery, so the open waits for them a little before it takes another slot.
    for (int i = 0; i < int(m_count); ++i) {
        if (!ofPort(i) || m_entries[std::size_t(i)].name != name)
            continue;
        // Polls, since the counters signal nobody. A deadline already past means no wait at all.
        while (!reusable(i) && !lost() && std::chrono::steady_clock::now() < waitUntil)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // `takeIf` tests `reusable` again, so a wait that timed out moves on to the next
        // candidate.
        if (!lost() && takeIf(i, State::Retired))
            return {i, Fit::Exact};
    }
    // The first reusable port of the direction whose name `fits`.
    const auto retired = [&](const auto &fits) {
        for (int i = 0; i < int(m_count); ++i) {
            // `takeIf` comes last because it claims the slot.
            if (ofPort(i) && fits(m_entries[std::size_t(i)].name) && takeIf(i, State::Retired))
                return i;
        }
        return -1;
    };
    if (const int i = retired([&](const std::string &held) { return bearsName(held, name); }); i >= 0)
        return {i, Fit::Numbered};
    if (const int i = retired([this](const std::string &held) { return bearsName(held, m_spareName); }); i >= 0)
        return {i, Fit::Renamed};
    // Free slots go before ports of other names, since renaming such a port would lose the name a
    // later open could match exactly.
    for (int i = 0; i < int(m_count); ++i) {
        if (takeIf(i, State::Free))
            return {i, Fit::Fresh};
    }
    if (const int i = retired([](const std::string &) { return true; }); i >= 0)
        return {i, Fit::Renamed};
    return {};
}

void JackSlots::named(int index, const std::string &name, bool input)
{
    Entry &entry = m_entries[std::size_t(index)];
    entry.name = name;
    entry.input = input;
    entry.registered = true;
}

std::string JackSlots::name(int index) const
{
    return m_entries[std::size_t(index)].name;
}

void JackSlots::activate(int index)
{
    m_entries[std::size_t(index)].state.store(int(State::Active), std::memory_order_seq_cst);
}

void JackSlots::release(int index)
{
    Entry &entry = m_entries[std::size_t(index)];
    // No thread saw the slot active during this open, so marks from an earlier close no longer
    // matter.
    entry.waitForThreads = false;
    entry.state.store(int(entry.registered ? State::Retired : State::Free), std::memory_order_seq_cst);
}

bool JackSlots::close(int index)
{
    // Of two closes, just one gets true; a slot still Opening is left alone.
    int expected = int(State::Active);
    return m_entries[std::size_t(index)].state.compare_exchange_strong(expected, int(State::Closing),
                                                                        std::memory_order_seq_cst);
}

void JackSlots::retire(int index)
{
    Entry &entry = m_entries[std::size_t(index)];
    // Marks taken after the close: a thread outside its pass now sees the slot closed at its next.
    entry.processMark = m_process.mark();
    entry.deliveryMark = m_delivery.mark();
    entry.waitForThreads = true;
    // Stored last, so whoever sees Retired also sees the marks.
    entry.state.store(int(State::Retired), std::memory_order_seq_cst);
}

void JackSlots::forget(int index)
{
    Entry &entry = m_entries[std::size_t(index)];
    entry.name.clear();
    // Makes the next `take` report the slot as Fresh, so a port is registered on it.
    entry.registered = false;
    entry.waitForThreads = false;
    entry.state.store(int(State::Free), std::memory_order_seq_cst);
}

bool bearsName(const std::string &registered, const std::string &name)
{
    if (registered == name)
        return true;
    // At least one character must follow the space: for "out", "out 2" passes on, while "out " is
    // too short and "output 2" has no space after the name.
    if (registered.size() <= name.size() + 1 || registered.compare(0, name.size(), name) != 0
        || registered[name.size()] != ' ')
        return false;
    return std::all_of(registered.begin() + std::ptrdiff_t(name.size() + 1), registered.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}
