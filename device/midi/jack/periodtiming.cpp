#include "device/midi/jack/periodtiming.h"

#include <algorithm>
#include <limits>

namespace JackBackend {

std::int64_t FrameAnchor::pass(std::uint32_t firstFrame, std::uint32_t frames,
                               std::uint32_t sampleRate, std::int64_t ranUs, std::int64_t beganUs)
{
    const double usPerFrame = 1e6 / double(sampleRate);
    // The earlier of the two moments, neither of which is ever before the period was due.
    const double periodUs = double(frames) * usPerFrame;
    const double seenUs =
        beganUs > 0 && beganUs < ranUs && double(ranUs - beganUs) < 16.0 * periodUs
            ? double(beganUs)
            : double(ranUs);
    if (sampleRate != m_sampleRate || frames != m_frames) {
        m_sampleRate = sampleRate;
        m_frames = frames;
        m_firstFrame = firstFrame;
        m_spansSeen = 0;
    }
    // Unsigned: the frame count wraps after a day at 48 kHz.
    const double sinceFirst = double(std::uint32_t(firstFrame - m_firstFrame)) * usPerFrame;
    const double zero = seenUs - sinceFirst;
    if (m_spansSeen == 0 || ranUs - m_spanStartUs[m_span] >= spanUs) {
        // Every wakeup of the span that ends here lay more than a period after what the spans
        // before it reckon: the frame count fell behind the clock meanwhile, and those spans would
        // hold paced messages back by as much.
        if (m_spansSeen > 1 && m_spanZeroUs[m_span] - earliest(ranUs, 1) > periodUs)
            m_spansSeen = 1;
        m_span = (m_span + 1) % spans;
        m_spanStartUs[m_span] = ranUs;
        m_spanZeroUs[m_span] = zero;
        m_spansSeen = std::min(m_spansSeen + 1, spans);
    } else {
        m_spanZeroUs[m_span] = std::min(m_spanZeroUs[m_span], zero);
    }
    const std::int64_t dueUs = std::int64_t(earliest(ranUs, 0) + sinceFirst);
    // Counts from this period after an hour, far from where the frame count wraps against the
    // first.
    if (sinceFirst > 3600e6) {
        for (double &moment : m_spanZeroUs)
            moment += sinceFirst;
        m_firstFrame = firstFrame;
    }
    return dueUs;
}

double FrameAnchor::earliest(std::int64_t nowUs, int skip) const
{
    double found = std::numeric_limits<double>::infinity();
    // Newest first: the spans behind one that no longer counts are older still.
    for (int i = skip; i < m_spansSeen; ++i) {
        const int span = (m_span + spans - i) % spans;
        if (i > 0 && nowUs - m_spanStartUs[span] >= std::int64_t(spans) * spanUs)
            break;
        found = std::min(found, m_spanZeroUs[span]);
    }
    return found;
}

long placeInPeriod(const PeriodClock &clock, std::int64_t stamp, std::uint32_t last)
{
    if (stamp == OutputStamp::none || !clock.known || clock.frames == 0)
        return long(last);
    const double due = double(stamp - clock.fromUs) * clock.framesPerUs;
    if (due >= double(clock.frames)) {
        // A message is held for a later period (a pass that ran late found it handed over after
        // its period was due), but not for longer than the clock can be wrong.
        if (due < 16.0 * double(clock.frames))
            return -1;
        return long(last);
    }
    return due <= double(last) ? long(last) : long(due);
}

} // namespace JackBackend
