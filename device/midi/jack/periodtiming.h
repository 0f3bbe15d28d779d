#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// When the program's JACK output goes: where a client's periods lie on the steady clock, and the
// frame of a period at which each message is written. Free of libjack: the process thread feeds
// it what each pass saw.
namespace JackBackend {

using SteadyClock = std::chrono::steady_clock;

// What goes before each message in an output's ring: the moment a paced message was handed over
// (MidiOutPort::sendPacedMessage), in microseconds of the steady clock, or `none`.
namespace OutputStamp {
inline constexpr std::size_t bytes = sizeof(std::int64_t);
inline constexpr std::int64_t none = 0;
inline std::int64_t now()
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
        SteadyClock::now().time_since_epoch());
    return us.count() > 0 ? us.count() : 1;
}
} // namespace OutputStamp

// Where a JACK client's periods lie on the steady clock of the stamps, from what each pass of its
// process thread saw: the moment the thread was woken, and the moment the server says it began
// the period (jack_frames_since_cycle_start: the server's own measure of its cycle's start,
// jackd's driver's and PipeWire's). Neither is ever before the period was due, so the earliest
// of them over the last second marks when the periods are due (a busy machine can wake the thread
// late for many periods in a row). The server's moment is what a pass can trust from the first
// period on: nothing runs before the server in a period, while the client's thread is woken after
// it, and after the clients ahead of it in the graph, by as much as a busy machine delays them all
// (measured right after a client was activated on jackd: its first wakeups 0.1 to 6 ms late, the
// server's moment of those periods within 0.1 ms). An anchor that had only wakeups would reckon
// late by as much until a prompt wakeup came, and then move the pace of a transfer under way. A
// server's moment that lies 16 periods or more before the wakeup is not this period's (PipeWire's
// library gives a huge count where its clock lies ahead of the thread's) and is left out.
// Each pass gives the frame its period starts at (jack_last_frame_time). The server's frame count
// may fall behind the clock: as the period changes (jackd's and PipeWire's fall a whole old period
// behind), the reckoning starts afresh; when the server was held up or skipped periods without
// counting their frames, moments from before then would reckon every later frame due too early
// (and paced messages held back by as much), so they count for a second of wall time at most, and
// none once a whole span of them lies more than a period after them. It uses none of the server's
// estimates of a period's moments (jack_get_cycle_times' filtered figures), which lag a busy
// server by hundreds of microseconds and, on jackd after the period changed, a whole old period.
// Process thread only.
class FrameAnchor
{
public:
    // The moment the period that starts at `firstFrame` was due, in microseconds of the steady
    // clock, from the moment the pass began (`ranUs`) and the moment the server says the period
    // began (`beganUs`; 0 where it does not say).
    std::int64_t pass(std::uint32_t firstFrame, std::uint32_t frames, std::uint32_t sampleRate,
                      std::int64_t ranUs, std::int64_t beganUs);

    // The wakeups looked at lie in this many spans of this length: a span counts while it began
    // less than a second ago.
    static constexpr int spans = 8;
    static constexpr std::int64_t spanUs = 125000;

private:
    // The earliest moment frame m_firstFrame was due by the spans that count at `nowUs`, leaving
    // out the newest `skip` of them; infinity where none is left.
    double earliest(std::int64_t nowUs, int skip) const;

    std::uint32_t m_sampleRate = 0;
    std::uint32_t m_frames = 0;
    std::uint32_t m_firstFrame = 0;
    // For each span: when it began, and the earliest moment frame m_firstFrame was due by the
    // wakeups in it.
    std::int64_t m_spanStartUs[spans] = {};
    double m_spanZeroUs[spans] = {};
    int m_span = 0;
    int m_spansSeen = 0;
};

// The period the process thread fills: the moment whose messages go at its first frame (the start
// of the period before) and how many frames a microsecond holds. Unknown without a sample rate.
struct PeriodClock
{
    bool known = false;
    std::int64_t fromUs = 0;
    double framesPerUs = 0.0;
    std::uint32_t frames = 0;
};

// The frame of the period at which an output message goes, given the last frame written so far
// (frames only grow within a period). A paced message keeps the spacing it was handed over with:
// it goes as far into the period as it was handed over after the clock's moment: one period after
// it was handed over. One that is late (a period missed) goes at once, in order, and so does one
// that the clock puts more than 16 periods ahead (a clock gone wrong must not hold messages). Plain
// messages go at once. -1: the message belongs to a later period (it was handed over after this
// one's messages were due), and so does everything behind it.
long placeInPeriod(const PeriodClock &clock, std::int64_t stamp, std::uint32_t last);

} // namespace JackBackend
