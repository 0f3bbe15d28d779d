// The ring that hands whole MIDI messages between two threads: framing, room, wrapping around,
// the order and bytes of a long stream between two real threads, and the check that each side
// stays on its one thread.
#include "device/midi/midiring.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Message n of a stream: its size and bytes follow from n alone.
std::vector<unsigned char> message(int n, int size)
{
    std::vector<unsigned char> bytes(std::size_t(size), 0);
    for (int i = 0; i < size; ++i)
        bytes[std::size_t(i)] = static_cast<unsigned char>((n * 31 + i * 7) & 0xFF);
    return bytes;
}

} // namespace

class tst_MidiRing : public QObject
{
    Q_OBJECT

private slots:
    void steps_data();
    void steps();
    void headedMessages();
    void streamBetweenTwoThreads();
    void eachSideKeepsItsThread();
};

// Each step is "w<size>" (write a message of that size), "r" (read one) or "s" (skip one), with
// what it gives: "ok", "full" or "refused" for a write, the size read or skipped or "none". Every message read
// must be the one written at that place in the stream, byte for byte.
void tst_MidiRing::steps_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("outcomes");

    QTest::newRow("empty ring reads nothing") << 64 << QStringList{"r"} << QStringList{"none"};
    QTest::newRow("one message, whole") << 64 << QStringList{"w3", "r", "r"} << QStringList{"ok", "3", "none"};
    QTest::newRow("a message and its framing fill it exactly")
        << 64 << QStringList{"w60", "w1", "r", "w1", "r"} << QStringList{"ok", "full", "60", "ok", "1"};
    QTest::newRow("one byte more than fits") << 64 << QStringList{"w61", "r"} << QStringList{"full", "none"};
    QTest::newRow("empty message refused") << 64 << QStringList{"w0", "r"} << QStringList{"refused", "none"};
    QTest::newRow("larger than the ring") << 64 << QStringList{"w100"} << QStringList{"full"};
    QTest::newRow("capacity rounds up") << 100 << QStringList{"w120", "r"} << QStringList{"ok", "120"};
    QTest::newRow("messages in order")
        << 64 << QStringList{"w5", "w6", "w7", "r", "r", "r"} << QStringList{"ok", "ok", "ok", "5", "6", "7"};
    // Framing and bytes cross the ring's end, at every offset.
    QTest::newRow("wrapping around")
        << 32 << QStringList{"w9", "r", "w9", "r", "w9", "r", "w13", "r", "w9", "w9", "r", "r", "w27", "r"}
        << QStringList{"ok", "9", "ok", "9", "ok", "9", "ok", "13", "ok", "ok", "9", "9", "ok", "27"};
    QTest::newRow("a message skipped unread")
        << 64 << QStringList{"w5", "w6", "s", "r", "s"} << QStringList{"ok", "ok", "5", "6", "none"};
    QTest::newRow("room comes back as messages are read")
        << 32 << QStringList{"w12", "w12", "w1", "r", "w12", "r", "r"}
        << QStringList{"ok", "ok", "full", "12", "ok", "12", "12"};
}

void tst_MidiRing::steps()
{
    QFETCH(int, capacity);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, outcomes);
    QCOMPARE(steps.size(), outcomes.size());

    MidiRing ring{std::size_t(capacity)};
    int written = 0;
    int read = 0;
    std::vector<int> sizes;
    for (int i = 0; i < steps.size(); ++i) {
        const QString step = steps.at(i);
        QString outcome;
        if (step.startsWith(QLatin1Char('w'))) {
            const int size = step.mid(1).toInt();
            const std::vector<unsigned char> bytes = message(written, size);
            const std::size_t room = ring.writeSpace();
            const bool ok = ring.write(size > 0 ? bytes.data() : nullptr, std::size_t(size));
            outcome = ok ? QStringLiteral("ok") : size == 0 ? QStringLiteral("refused") : QStringLiteral("full");
            QCOMPARE(ok, size > 0 && room >= std::size_t(size) + MidiRing::framingBytes);
            if (ok) {
                sizes.push_back(size);
                ++written;
            }
        } else if (step == QLatin1String("s")) {
            const std::size_t size = ring.skip();
            outcome = size == 0 ? QStringLiteral("none") : QString::number(size);
            if (size > 0)
                ++read;
        } else {
            std::vector<unsigned char> into(ring.nextSize());
            const std::size_t size = ring.read(into.data());
            outcome = size == 0 ? QStringLiteral("none") : QString::number(size);
            if (size > 0) {
                QCOMPARE(int(size), sizes.at(std::size_t(read)));
                QVERIFY2(into == message(read, int(size)), qPrintable(QStringLiteral("message %1").arg(read)));
                ++read;
            }
        }
        QVERIFY2(outcome == outcomes.at(i),
                 qPrintable(QStringLiteral("step %1 (%2) gave %3, not %4").arg(i).arg(step, outcome, outcomes.at(i))));
    }
    QCOMPARE(ring.misuses(), 0u);
}

// A message written with a header of its owner's before its bytes: the header is read without
// taking the message, and the bytes after it alone, also where either crosses the ring's end.
void tst_MidiRing::headedMessages()
{
    MidiRing ring(32);
    const unsigned char head[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const unsigned char cc[] = {0xB0, 0x07, 0x40};
    unsigned char seen[sizeof head] = {};
    unsigned char bytes[sizeof cc] = {};
    for (int round = 0; round < 5; ++round) {
        QVERIFY(ring.write(head, sizeof head, cc, sizeof cc));
        QCOMPARE(ring.nextSize(), sizeof head + sizeof cc);
        QVERIFY(ring.peek(seen, sizeof seen));
        QVERIFY(std::equal(std::begin(head), std::end(head), seen));
        // Peeking leaves the message where it was.
        QCOMPARE(ring.nextSize(), sizeof head + sizeof cc);
        QVERIFY(!ring.peek(seen, sizeof head + sizeof cc + 1));
        QCOMPARE(ring.readFrom(sizeof head + sizeof cc, bytes), std::size_t(0));
        QCOMPARE(ring.readFrom(sizeof head, bytes), sizeof cc);
        QVERIFY(std::equal(std::begin(cc), std::end(cc), bytes));
        QCOMPARE(ring.nextSize(), std::size_t(0));
        QVERIFY(!ring.peek(seen, 1));
    }
    // Header and bytes are one message: both fit, or neither enters.
    QVERIFY(!ring.write(head, sizeof head, cc, 32 - MidiRing::framingBytes - sizeof head + 1));
    QCOMPARE(ring.bytesWaiting(), std::size_t(0));
    QCOMPARE(ring.misuses(), 0u);
}

// A writer and a reader on threads of their own: every message arrives once, in order and whole,
// however the two meet at the ring's end.
void tst_MidiRing::streamBetweenTwoThreads()
{
    MidiRing ring(4096);
    constexpr int count = 100000;
    std::atomic<int> wrongAt{-1};
    std::thread writer([&ring] {
        for (int n = 0; n < count;) {
            const std::vector<unsigned char> bytes = message(n, 1 + n % 300);
            if (ring.write(bytes.data(), bytes.size()))
                ++n;
            else
                std::this_thread::yield();
        }
    });
    std::thread reader([&ring, &wrongAt] {
        std::vector<unsigned char> into(4096);
        for (int n = 0; n < count;) {
            const std::size_t size = ring.read(into.data());
            if (size == 0) {
                std::this_thread::yield();
                continue;
            }
            into.resize(size);
            if (into != message(n, 1 + n % 300) && wrongAt.load() < 0)
                wrongAt.store(n);
            into.resize(4096);
            ++n;
        }
    });
    writer.join();
    reader.join();
    QCOMPARE(wrongAt.load(), -1);
    QCOMPARE(ring.bytesWaiting(), std::size_t(0));
    QCOMPARE(ring.misuses(), 0u);
}

// A second writer or a second reader would tear the framing: each side belongs to the thread of
// its first call, and calls from any other are refused and counted.
void tst_MidiRing::eachSideKeepsItsThread()
{
    MidiRing ring(256);
    const unsigned char cc[] = {0xB0, 0x07, 0x40};
    QVERIFY(ring.write(cc, sizeof cc));
    bool otherWrote = true;
    std::size_t otherSpace = 1;
    std::size_t otherNext = 0;
    std::thread([&] {
        otherWrote = ring.write(cc, sizeof cc);
        otherSpace = ring.writeSpace();
        // The reading side is free: this thread takes it.
        otherNext = ring.nextSize();
    }).join();
    QVERIFY(!otherWrote);
    QCOMPARE(otherSpace, std::size_t(0));
    QCOMPARE(otherNext, std::size_t(3));
    QCOMPARE(ring.misuses(), 2u);
    unsigned char into[3] = {};
    QCOMPARE(ring.read(into), std::size_t(0));
    QCOMPARE(ring.misuses(), 3u);
    // The writer's own thread goes on writing; what was refused never entered.
    QVERIFY(ring.write(cc, sizeof cc));
    QCOMPARE(ring.bytesWaiting(), 2 * (sizeof cc + MidiRing::framingBytes));
}

QTEST_GUILESS_MAIN(tst_MidiRing)
#include "tst_midiring.moc"
