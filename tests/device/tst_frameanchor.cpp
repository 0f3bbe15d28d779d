// When the JACK backend reckons a period was due, from the moments its process thread was woken,
// the moments the server says its periods began and the frames the server gave, fed by hand: the
// earliest moment marks the schedule however late the others are; the reckoning is never early
// when the thread was only woken late (an early one holds paced messages back), nor by a moment of
// the server's that is not this period's; it is right from the first period on where the server
// says when its periods began, however late the thread's first wakeups are, so that paced pieces
// keep their spacing from the first one; and after the server's frame count fell behind the clock
// (a server held up, periods skipped without their frames) it is right again within 300 ms, at
// once after a stall of over a second.
#include "device/midi/jack/periodtiming.h"

#include <QtTest>

#include <cmath>
#include <cstdint>

using JackBackend::FrameAnchor;
using JackBackend::PeriodClock;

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
        // The moment the server says the period began; 0 where it does not say.
        std::int64_t beganUs = 0;
        double dueUs = 0;

        // The earliest moment the pass saw that is this period's.
        std::int64_t seenUs() const
        {
            const bool told =
                beganUs > 0 && beganUs < ranUs && double(ranUs - beganUs) < 16 * periodUs(frames);
            return told ? beganUs : ranUs;
        }
    };
    static constexpr std::int64_t untold = -1;

    std::uint32_t frame = 0;
    double dueUs = 1e9;
    // Where the reckoning may be wrong: from the first pass after a disturbance for as long as
    // it may take to come right again.
    std::int64_t unsettledFromUs = -1;
    std::int64_t unsettledForUs = 0;
    QList<Pass> passes;

    static double periodUs(std::uint32_t frames) { return double(frames) * 1e6 / rate; }

    // `count` periods of `frames`, the thread woken `delayUs(i)` after each was due, and the
    // server saying each began `beganDelayUs(i)` after it was due (`untold`: it says nothing).
    template<typename Delay, typename BeganDelay>
    Timeline &run(int count, std::uint32_t frames, Delay delayUs, BeganDelay beganDelayUs)
    {
        for (int i = 0; i < count; ++i) {
            const std::int64_t due = std::int64_t(std::ceil(dueUs));
            const std::int64_t ran = due + delayUs(i);
            const std::int64_t began = beganDelayUs(i) == untold ? 0 : due + beganDelayUs(i);
            if (unsettledFromUs == 0)
                unsettledFromUs = ran;
            passes.append({frame, frames, ran, began, dueUs});
            frame += frames;
            dueUs += periodUs(frames);
        }
        return *this;
    }
    template<typename Delay>
    Timeline &run(int count, std::uint32_t frames, Delay delayUs)
    {
        return run(count, frames, delayUs, [](int) { return untold; });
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
    void piecesFromTheFirstPeriod_data();
    void piecesFromTheFirstPeriod();
};

namespace {

// A client just activated on a busy machine: its thread's first wakeups come late (by 0.1 to 6 ms,
// as measured on jackd), while the server says each period began on time, give or take a few
// microseconds; then the thread is woken promptly now and then.
Timeline justActivated(bool serverTells)
{
    const std::int64_t late[] = {5300, 4800, 6300, 4900, 900,  850,
                                 1800, 820,  2400, 1100, 3900, 830};
    const auto began = [serverTells](int i) {
        return serverTells ? std::int64_t(i % 3) * 12 : Timeline::untold;
    };
    return Timeline()
        .run(
            12, 1024, [&](int i) { return late[i]; }, began)
        .run(
            60, 1024, [](int i) { return std::int64_t(i % 4) * 150; }, began);
}

} // namespace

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

    // The server's moments: the earliest of them and the wakeups counts.
    QTest::newRow("just activated, the server telling when its periods began")
        << justActivated(true);
    QTest::newRow("the server's moments late now and then, wakeups late") << Timeline().run(
        200, 1024, [](int i) { return 400 + std::int64_t(i % 5) * 300; },
        [](int i) { return i % 7 == 0 ? 0 : 2000; });
    // A moment of the server's long before the wakeup is not this period's (PipeWire's library
    // gives a huge count of frames where its clock lies ahead of the thread's): never early.
    QTest::newRow("the server's moments 20 periods before, now and then") << Timeline().run(
        120, 1024, [](int i) { return std::int64_t(i % 4) * 150; },
        [&](int i) { return i % 9 == 4 ? -std::int64_t(20 * p1024) : 0; });
    QTest::newRow("the server's moments after the wakeups") << Timeline().run(
        120, 1024, [](int i) { return std::int64_t(i % 4) * 150; },
        [](int i) { return std::int64_t(i % 4) * 150 + 400; });
    // A busy spell after the period changed: the server's moments carry the new reckoning.
    QTest::newRow("period changed, the thread woken late, the server on time")
        << Timeline()
               .run(
                   60, 1024, [](int) { return 0; }, [](int) { return 0; })
               .disturb(0, -1024, 0)
               .run(
                   400, 128, [](int i) { return 1500 + std::int64_t(i % 3) * 500; },
                   [](int) { return 0; });
}

void tst_FrameAnchor::reckoning()
{
    QFETCH(Timeline, timeline);
    FrameAnchor anchor;
    for (const Timeline::Pass &pass : timeline.passes) {
        const std::int64_t due =
            anchor.pass(pass.firstFrame, pass.frames, rate, pass.ranUs, pass.beganUs);
        const bool unsettled = timeline.unsettledFromUs > 0 && pass.ranUs >= timeline.unsettledFromUs
                               && pass.ranUs < timeline.unsettledFromUs + timeline.unsettledForUs;
        if (unsettled)
            continue;
        // Exact where a prompt moment counts; late, never early, where none does.
        const double error = double(due) - pass.dueUs;
        if (error < -1.0 || (error > 1.0 && pass.seenUs() - std::int64_t(pass.dueUs) < 1000))
            QFAIL(qPrintable(
                QStringLiteral("the period at frame %1, due at %2 us and run at %3 us (the server: "
                               "begun at %4 us), reckoned due at %5 us")
                    .arg(pass.firstFrame)
                    .arg(pass.dueUs, 0, 'f', 0)
                    .arg(pass.ranUs)
                    .arg(pass.beganUs)
                    .arg(due)));
    }
}

void tst_FrameAnchor::piecesFromTheFirstPeriod_data()
{
    QTest::addColumn<Timeline>("timeline");
    QTest::newRow("just activated, the server telling when its periods began")
        << justActivated(true);
    QTest::newRow("woken promptly now and then") << Timeline().run(72);
}

// A transfer that begins at the first period of a client: pieces handed over 1,100 us apart are
// placed as the process thread places them (each pass takes those handed over before it ran), and
// reach the graph as far apart as they were handed over, each at most a period after it was.
void tst_FrameAnchor::piecesFromTheFirstPeriod()
{
    QFETCH(Timeline, timeline);
    FrameAnchor anchor;
    const double stepUs = 1100;
    const double firstUs = timeline.passes.first().dueUs + 300;
    const int pieces = 100;
    // Where each piece arrived, by the moment its period was really due.
    QList<double> arrivedUs;
    for (const Timeline::Pass &pass : timeline.passes) {
        const std::int64_t due =
            anchor.pass(pass.firstFrame, pass.frames, rate, pass.ranUs, pass.beganUs);
        PeriodClock clock;
        clock.known = true;
        clock.framesPerUs = double(rate) / 1e6;
        clock.frames = pass.frames;
        clock.fromUs = due - std::int64_t(double(pass.frames) / clock.framesPerUs);
        std::uint32_t last = 0;
        while (arrivedUs.size() < pieces) {
            const std::int64_t stamp = std::int64_t(firstUs + stepUs * double(arrivedUs.size()));
            if (stamp >= pass.ranUs)
                break;
            const long at = JackBackend::placeInPeriod(clock, stamp, last);
            if (at < 0)
                break;
            last = std::uint32_t(at);
            arrivedUs.append(pass.dueUs + double(at) * 1e6 / rate);
        }
    }
    QCOMPARE(arrivedUs.size(), pieces);
    // A frame's rounding, and what the server's moments are late by.
    const double toleranceUs = 1e6 / rate + 25;
    for (int i = 0; i < pieces; ++i) {
        const double handedUs = std::floor(firstUs + stepUs * i);
        const double latencyUs = arrivedUs.at(i) - handedUs;
        if (latencyUs > Timeline::periodUs(1024) + toleranceUs)
            QFAIL(qPrintable(QStringLiteral("piece %1 arrived %2 us after it was handed over")
                                 .arg(i)
                                 .arg(latencyUs)));
        if (i > 0 && std::abs(arrivedUs.at(i) - arrivedUs.at(i - 1) - stepUs) > toleranceUs)
            QFAIL(qPrintable(
                QStringLiteral("piece %1 arrived %2 us after piece %3, handed over %4 us before it")
                    .arg(i)
                    .arg(arrivedUs.at(i) - arrivedUs.at(i - 1), 0, 'f', 0)
                    .arg(i - 1)
                    .arg(stepUs)));
    }
}

QTEST_GUILESS_MAIN(tst_FrameAnchor)
#include "tst_frameanchor.moc"
