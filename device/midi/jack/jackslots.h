#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

// Counts one thread's passes over a client's ports (JACK's process thread, one period per pass; the
// thread that delivers input, one round over the inputs per pass): odd while the thread is inside
// a pass. A thread that saw a port's slot in use during a pass may use what the slot held until
// the pass ends; a slot is given to another port only once each such thread is seen to have left
// the pass it was in when the slot was closed.
//
// The closer's store of the slot's state and the passing thread's entry are sequentially
// consistent: whichever comes second sees the other, so either the mark taken after the close
// shows the thread inside (and the closer waits for it to leave) or the thread's next look at the
// slot sees it closed.
class PassCounter
{
public:
    void enter() { m_count.fetch_add(1, std::memory_order_seq_cst); }
    void leave() { m_count.fetch_add(1, std::memory_order_seq_cst); }

    // Taken after a slot has been closed.
    unsigned mark() const { return m_count.load(std::memory_order_seq_cst); }
    // Whether the thread has left the pass it was in at `mark` (true when it was in none).
    bool leftSince(unsigned mark) const
    {
        return (mark & 1u) == 0 || m_count.load(std::memory_order_acquire) != mark;
    }
    bool inside() const { return (m_count.load(std::memory_order_acquire) & 1u) != 0; }
    unsigned passes() const { return m_count.load(std::memory_order_acquire) / 2; }

private:
    std::atomic<unsigned> m_count{0};
};

// The ports of one JACK client, as slots that ports are registered on and that opens take. A port,
// once registered, stays registered as long as the client lives (libjack walks a client's ports
// without a lock as latency notifications come: a port taken off that list meanwhile can crash the
// walk), but where the library has no such walk and a port other programs find by its name must
// leave (see JackQuirks::unregisterLeaves()). A close leaves its slot out of use until the threads that pass over the ports have left
// it; then an open of the same name, of a numbered form of it, or any open once no slot is free,
// takes the port again.
//
// A slot's life:
//   Free     no port; an open may take it and register one.
//   Opening  taken by an open that registers, renames or connects its port; no thread uses it.
//   Active   its port carries messages: the passing threads use what the open brought.
//   Closing  closed by its owner; the worker has yet to disconnect the port.
//   Retired  disconnected and kept registered; reusable once each passing thread has left the
//            pass it may have been in when the slot closed.
//
// take(), activate(), release() and retire() run on the one thread that makes the calls into
// libjack (the worker); close() on the port's owner's thread; active() on any thread. No slot is
// taken again once the client's server is lost.
class JackSlots
{
public:
    enum class State : int { Free, Opening, Active, Closing, Retired };
    // How a taken slot matches the open: its port bears the name, a numbered form of it ("name 2"),
    // there is no port yet (one is registered), or the port bears another name (it is renamed).
    enum class Fit { Exact, Numbered, Fresh, Renamed };
    struct Taken
    {
        int index = -1;
        Fit fit = Fit::Fresh;
    };

    // `serverLost` turns true once the client's server is gone. A port named `spareName` (or a
    // numbered form of it) is a spare: a closed port renamed away from the name it was found by.
    JackSlots(std::size_t count, const PassCounter &process, const PassCounter &delivery,
              const std::atomic<bool> &serverLost, const std::string &spareName);
    ~JackSlots();
    JackSlots(const JackSlots &) = delete;
    JackSlots &operator=(const JackSlots &) = delete;

    State state(int index) const;
    // Whether the port of the slot carries messages now; the passing threads look once a pass.
    bool active(int index) const { return state(index) == State::Active; }
    // Whether no thread may still be inside what the slot held (a Retired slot only).
    bool reusable(int index) const;

    // Worker thread. Takes a slot for a port named `name` of the direction `input`: a retired port
    // of that name (waiting until `waitUntil` at most for the passing threads to leave it, should
    // they not have yet), else a reusable one of a numbered form of the name, else a reusable
    // spare, else a free slot, else a reusable port of another name. Index -1 when none is left,
    // or the server is lost.
    Taken take(const std::string &name, bool input, std::chrono::steady_clock::time_point waitUntil);
    // The slot's port is registered (or renamed) as `name`.
    void named(int index, const std::string &name, bool input);
    std::string name(int index) const;
    // Opening -> Active.
    void activate(int index);
    // An open that did not become active gives its slot back: free when no port was registered,
    // else retired and reusable at once (no thread used it).
    void release(int index);
    // Closing -> Retired, once the port is disconnected.
    void retire(int index);
    // Closing or Opening -> Free, once the slot's port has left the server (unregistered) and the
    // passing threads have been seen to leave it.
    void forget(int index);
    // Once the server is gone, no slot is taken again.
    bool lost() const { return m_lost.load(); }

    // Owner's thread: Active -> Closing. False when the slot was not active.
    bool close(int index);

private:
    struct Entry;
    bool takeIf(int index, State from);

    const std::size_t m_count;
    const PassCounter &m_process;
    const PassCounter &m_delivery;
    std::unique_ptr<Entry[]> m_entries;
    const std::atomic<bool> &m_lost;
    const std::string m_spareName;
};

// Whether `registered` bears `name`, as itself or numbered ("name 2").
bool bearsName(const std::string &registered, const std::string &name);
