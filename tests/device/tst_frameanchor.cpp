// When the JACK backend reckons a period was due, from the moments its process thread was woken and
// the frames the server gave, fed by hand: the earliest wakeup marks the schedule however late the
// others are; the reckoning is never early when the thread was only woken late (an early one
// holds paced messages back); and after the server's frame count fell behind the clock (a server
// held up, periods skipped without their frames) it is right again within 300 ms,
// at once after a stall of over a second.
#include "device/midi/jack/jacksession.h"

#include <QtTest>

#include <cmath>
#include <cstdint>

using JackBackend::FrameAnchor;

namespace {

constexpr std::uint32_t rate = 48000;

// The passes a process thread makes, with the moment each period was really due.
struct Timeline
{
    struct Pass
    {
        std::uint32_t firstFrame = 0;
        std::uint32_t frames = 0;
        std::int64_t ranUs = 0;
        double dueUs = 0;
    };

    std::uint32_t frame = 0;
    double dueUs = 1e9;
    // Where the reckoning may be wrong: from the first pass after a disturbance for as long as
    // it may take to come right again.
    std::int64_t unsettledFromUs = -1;
    std::int64_t unsettledForUs = 0;
    QList<Pass> passes;

    static double periodUs(std::uint32_t frames) { return double(frames) * 1e6 / rate; }

    // `count` periods of `frames`, the thread woken `delayUs(i)` after each was due.
    template<typename Delay>
    Timeline &run(int count, std::uint32_t frames, Delay delayUs)
    {
        for (int i = 0; i < count; ++i) {
            const std::int64_t ran = std::int64_t(std::ceil(dueUs)) + delayUs(i);
            if (unsettledFromUs == 0)
                unsettledFromUs = ran;
            passes.append({frame, frames, ran, dueUs});
            frame += frames;
            dueUs += periodUs(frames);
        }
        return *this;
    }
    // Woken late now and then, and promptly at least every fourth period.
    Timeline &run(int count, std::uint32_t frames = 1024)
    {
        return run(count, frames, [](int i) { return std::int64_t(i % 4) * 150; });
    }
    // The clock runs on `us` while the frame count moves by `frames` (it falls behind, or jumps
    // ahead when `us` is 0), and the reckoning may be wrong for `unsettledUs` after.
    Timeline &disturb(double us, std::int64_t frames, std::int64_t unsettledUs)
    {
        dueUs += us;
        frame += std::uint32_t(frames);
        unsettledFromUs = 0;
        unsettledForUs = unsettledUs;
        return *this;
    }
};

} // namespace

Q_DECLARE_METATYPE(Timeline)

class tst_FrameAnchor : public QObject
{
    Q_OBJECT

private slots:
    void reckoning_data();
    void reckoning();
};

void tst_FrameAnchor::reckoning_data()
{
    QTest::addColumn<Timeline>("timeline");
    const double p1024 = Timeline::periodUs(1024);

    QTest::newRow("steady, woken late now and then") << Timeline().run(400);
    QTest::newRow("one pass woken three periods late")
        << Timeline().run(40).run(1, 1024, [&](int) { return std::int64_t(3 * p1024); }).run(40);
    // Late by a period and a half at every pass for 300 ms: never early, and exact again at the
    // first prompt wakeup.
    QTest::newRow("busy for 300 ms") << Timeline().run(40).run(14, 1024, [&](int) {
        return std::int64_t(1.5 * p1024);
    }).run(40);
    QTest::newRow("busy for 3 s") << Timeline().run(40).run(140, 1024, [&](int) {
        return std::int64_t(1.5 * p1024);
    }).run(40);
    // The server held up (a synchronous jackd waiting for a client): no pass, and its frame count
    // goes on from where it stopped.
    QTest::newRow("held up for 50 ms") << Timeline().run(60).disturb(50000, 0, 300000).run(60);
    QTest::newRow("held up for 300 ms") << Timeline().run(60).disturb(300000, 0, 300000).run(60);
    QTest::newRow("held up for 4 s") << Timeline().run(60).disturb(4000000, 0, 0).run(60);
    // Periods skipped and counted with fewer frames than they took.
    QTest::newRow("three periods skipped, one counted")
        << Timeline().run(60).disturb(3 * p1024, 1024, 300000).run(60);
    // Periods skipped and counted with their frames, or more: the frame count jumps ahead.
    QTest::newRow("frames jump ahead") << Timeline().run(60).disturb(0, 5 * 1024, 0).run(60);
    // The period changed: the frame count falls a whole old period behind, and the reckoning
    // starts afresh.
    QTest::newRow("period changed") << Timeline().run(60).disturb(0, -1024, 0).run(400, 128);
    Timeline wrapping;
    wrapping.frame = 0xffffffffu - 20 * 1024;
    QTest::newRow("frame count wraps") << wrapping.run(60);
}

void tst_FrameAnchor::reckoning()
{
    QFETCH(Timeline, timeline);
    FrameAnchor anchor;
    for (const Timeline::Pass &pass : timeline.passes) {
        const std::int64_t due = anchor.pass(pass.firstFrame, pass.frames, rate, pass.ranUs);
        const bool unsettled = timeline.unsettledFromUs > 0 && pass.ranUs >= timeline.unsettledFromUs
                               && pass.ranUs < timeline.unsettledFromUs + timeline.unsettledForUs;
        if (unsettled)
            continue;
        // Exact where a prompt wakeup counts; late, never early, where none does.
        const double error = double(due) - pass.dueUs;
        if (error < -1.0 || (error > 1.0 && pass.ranUs - std::int64_t(pass.dueUs) < 1000))
            QFAIL(qPrintable(QStringLiteral("the period at frame %1, due at %2 us and run at %3 us, reckoned due at "
                                            "%4 us")
                                 .arg(pass.firstFrame)
                                 .arg(pass.dueUs, 0, 'f', 0)
                                 .arg(pass.ranUs)
                                 .arg(due)));
    }
}

QTEST_GUILESS_MAIN(tst_FrameAnchor)
#include "tst_frameanchor.moc"
