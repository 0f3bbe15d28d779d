// The ring between the tests' JACK clients' process threads and the test's thread: whole
// messages in order, a full ring refuses rather than overwrites, and what one thread pushes
// another reads intact.
#include "tests/support/messagering.h"

#include <QtTest>

#include <deque>
#include <thread>
#include <vector>

namespace {

// Message number n of a test: `size` bytes that no other n gives at the same place.
std::vector<unsigned char> message(int n, std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(n * 31 + int(i));
    return bytes;
}

} // namespace

class tst_MessageRing : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void handsOverBetweenThreads();
};

void tst_MessageRing::steps_data()
{
    // "+n": a message of n bytes goes in; "!n": one of n bytes is refused; "-n": the oldest
    // message comes out with n bytes ("-0": none is there). Each message takes n + 4 bytes.
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("one message") << 64 << QStringList{"-0", "+3", "-3", "-0"};
    QTest::newRow("in order") << 64 << QStringList{"+3", "+1", "+10", "-3", "-1", "-10", "-0"};
    QTest::newRow("filled to the last byte") << 64 << QStringList{"+28", "+28", "!1", "-28", "+1", "-28", "-1"};
    QTest::newRow("a full ring refuses, then takes again") << 64 << QStringList{"+50", "!7", "-50", "+56", "-56"};
    QTest::newRow("bytes across the end") << 64 << QStringList{"+40", "-40", "+40", "-40", "+40", "-40"};
    QTest::newRow("a length across the end") << 64 << QStringList{"+58", "-58", "+10", "-10", "-0"};
    QTest::newRow("nothing, or more than the ring holds") << 64 << QStringList{"!0", "!61", "+60", "-60"};
    QTest::newRow("capacity rounded up") << 100 << QStringList{"+120", "-120", "!125"};
}

void tst_MessageRing::steps()
{
    QFETCH(int, capacity);
    QFETCH(QStringList, steps);
    MessageRing ring{std::size_t(capacity)};
    std::deque<std::vector<unsigned char>> inside;
    int n = 0;
    for (const QString &step : std::as_const(steps)) {
        const std::size_t size = step.mid(1).toUInt();
        if (step.startsWith(QLatin1Char('-'))) {
            QCOMPARE(ring.nextSize(), size);
            if (size == 0)
                continue;
            std::vector<unsigned char> out(size);
            ring.pop(out.data());
            QVERIFY2(out == inside.front(), qPrintable(step));
            inside.pop_front();
        } else {
            const std::vector<unsigned char> bytes = message(++n, size);
            const bool taken = ring.push(bytes.data(), size);
            QVERIFY2(taken == step.startsWith(QLatin1Char('+')), qPrintable(step));
            if (taken)
                inside.push_back(bytes);
        }
    }
}

void tst_MessageRing::handsOverBetweenThreads()
{
    // A small ring, so that the producer finds it full and the indices wrap many times.
    MessageRing ring(256);
    constexpr int count = 20000;
    const QDeadlineTimer deadline(60000);
    std::thread producer([&ring, &deadline] {
        for (int n = 0; n < count; ++n) {
            const std::vector<unsigned char> bytes = message(n, std::size_t(1 + n % 97));
            while (!ring.push(bytes.data(), bytes.size())) {
                if (deadline.hasExpired())
                    return;
                std::this_thread::yield();
            }
        }
    });
    int wrong = -1;
    int n = 0;
    while (n < count && !deadline.hasExpired()) {
        const std::size_t size = ring.nextSize();
        if (size == 0) {
            std::this_thread::yield();
            continue;
        }
        std::vector<unsigned char> out(size);
        ring.pop(out.data());
        if (wrong < 0 && out != message(n, std::size_t(1 + n % 97)))
            wrong = n;
        ++n;
    }
    producer.join();
    QCOMPARE(n, count);
    QCOMPARE(wrong, -1);
    QCOMPARE(ring.nextSize(), std::size_t(0));
}

QTEST_GUILESS_MAIN(tst_MessageRing)
#include "tst_messagering.moc"
