#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

// Puts an input port's SysEx messages together from the pieces a MIDI system delivers them in
// (JACK hands a long SysEx message over as several events: the first starts with F0, the last
// ends with F7, the ones between hold data bytes only), and passes every other message on as it
// comes. A real-time message (F8 to FF) may arrive between the pieces and does not end the SysEx
// message; any other status byte does, and what was held of it goes. A message that grows beyond
// the bound without end is dropped, with the rest of it up to its end.
//
// One thread feeds it; heldBytes() and requestRestart() may be called from any thread.
class SysExAssembler
{
public:
    // What one event gave: the whole message it completed or passed on (none when `size` is 0),
    // valid until the next feed, and whether it dropped a SysEx message that outgrew the bound.
    struct Result
    {
        const unsigned char *data = nullptr;
        std::size_t size = 0;
        bool overflowed = false;
    };

    explicit SysExAssembler(std::size_t maxHeldBytes);

    Result feed(const unsigned char *data, std::size_t size);

    // The bytes of an unfinished SysEx message held now.
    std::size_t heldBytes() const { return m_held.load(std::memory_order_relaxed); }
    // What is held is dropped before the next event is taken.
    void requestRestart() { m_restart.store(true, std::memory_order_relaxed); }

private:
    void dropHeld();

    const std::size_t m_maxHeld;
    std::vector<unsigned char> m_message;
    // A SysEx message is under way in m_message.
    bool m_assembling = false;
    // The rest of a SysEx message that outgrew the bound is left out up to its end.
    bool m_discarding = false;
    // The last feed handed out m_message whole: it goes at the next.
    bool m_handedOut = false;
    std::atomic<std::size_t> m_held{0};
    std::atomic<bool> m_restart{false};
};
