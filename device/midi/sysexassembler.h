#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

// Puts an input port's SysEx messages together from the pieces a MIDI system delivers them in,
// and passes every other message on as it comes.
//
// JACK hands a long SysEx message over as several events: the first starts with F0, the last ends
// with F7, the ones between hold data bytes only. A real-time message (F8 to FF) may arrive
// between the pieces and does not end the SysEx message; any other status byte does, and what was
// held of it goes. A piece of data (or an F7) with no message under way is the tail of a message
// that was cut short (by a status byte, by a restart, by the port opening again) or data no status
// byte carries: it is dropped and counted (Result::strayDropped), never passed on, since a reader
// would take it for running status. A message that grows beyond the bound without end is dropped,
// with the rest of it up to its end.
//
// RtMidi's ALSA input hands over what it held of a SysEx message together with the event that cut
// it short, and the rest of the message later, without F0: feedMessage() takes such a message
// apart into its events first.
//
// One thread feeds it; heldBytes() and requestRestart() may be called from any thread.
class SysExAssembler
{
public:
    // What one event gave: the whole message it completed or passed on (none when `size` is 0),
    // valid until the next feed; whether it dropped a SysEx message that outgrew the bound; and
    // whether the event was a tail or data without a message under way, dropped.
    struct Result
    {
        const unsigned char *data = nullptr;
        std::size_t size = 0;
        bool overflowed = false;
        bool strayDropped = false;
    };

    explicit SysExAssembler(std::size_t maxHeldBytes);

    // One event (one message, or one piece of a SysEx message).
    Result feed(const unsigned char *data, std::size_t size);

    // One message as a MIDI library hands it over, which may hold several events: a SysEx piece
    // (F0 or data bytes up to F7 or up to the next status byte) and then the event that cut it
    // short, joined behind it. `take` gets the Result of each event in turn.
    template<typename Take>
    void feedMessage(const unsigned char *data, std::size_t size, Take &&take)
    {
        std::size_t at = 0;
        while (at < size) {
            const std::size_t end = eventEnd(data, size, at);
            take(feed(data + at, end - at));
            at = end;
        }
    }

    // The bytes of an unfinished SysEx message held now.
    std::size_t heldBytes() const { return m_held.load(std::memory_order_relaxed); }
    // What is held is dropped before the next event is taken.
    void requestRestart() { m_restart.store(true, std::memory_order_relaxed); }

private:
    // Where the event that starts at `from` ends: a SysEx piece ends after its F7 or before the
    // next status byte; any other message runs to the end.
    static std::size_t eventEnd(const unsigned char *data, std::size_t size, std::size_t from);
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
