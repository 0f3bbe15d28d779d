// The slots of one JACK client, without JACK: which slot an open takes, and that a closed slot is
// taken again only once the process thread and the delivering thread have been seen to leave the
// pass they may have been in when it closed. The two threads are stood in for by their pass
// counters, entered and left by hand.
#include "device/midi/jack/jackslots.h"

#include <QtTest>

#include <chrono>
#include <future>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QString stateName(JackSlots::State state)
{
    switch (state) {
    case JackSlots::State::Free: return QStringLiteral("free");
    case JackSlots::State::Opening: return QStringLiteral("opening");
    case JackSlots::State::Active: return QStringLiteral("active");
    case JackSlots::State::Closing: return QStringLiteral("closing");
    case JackSlots::State::Retired: return QStringLiteral("retired");
    }
    return QString();
}

QString fitName(JackSlots::Fit fit)
{
    switch (fit) {
    case JackSlots::Fit::Exact: return QStringLiteral("exact");
    case JackSlots::Fit::Numbered: return QStringLiteral("numbered");
    case JackSlots::Fit::Fresh: return QStringLiteral("fresh");
    case JackSlots::Fit::Renamed: return QStringLiteral("renamed");
    }
    return QString();
}

// A port's open as the backend makes it: take a slot, name its port, activate it.
struct Rig
{
    explicit Rig(std::size_t count)
        : table(count, process, delivery, lost, "closed")
    {
    }
    PassCounter process;
    PassCounter delivery;
    std::atomic<bool> lost{false};
    JackSlots table;
};

} // namespace

class tst_JackSlots : public QObject
{
    Q_OBJECT

private slots:
    void lifecycle_data();
    void lifecycle();
    void openWaitsForTheThreadToLeave();
    void bearsItsNameOrANumberedOne();
};

// Each step runs one call and compares what it gives:
//   "open <name> in|out => <index> <fit>"  take, name the port as asked, activate
//   "take <name> in|out => <index> <fit>"  take only (an open under way); "=> none" when none left
//   "name <index> <name> in|out"           the port is registered or renamed so
//   "activate <index>", "retire <index>", "release <index>"
//   "close <index> => true|false"
//   "process|delivery enter|leave"         the passing threads
//   "state <index> => <state>", "reusable <index> => true|false"
//   "lose"                                 the server goes away
// Takes never wait here: a slot whose threads have not left is passed over at once.
void tst_JackSlots::lifecycle_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("open") << 4
                          << QStringList{"open m1 in => 0 fresh", "state 0 => active", "open m2 out => 1 fresh",
                                         "state 2 => free"};
    QTest::newRow("close and open again, the threads outside")
        << 4
        << QStringList{"open m1 in => 0 fresh", "close 0 => true", "state 0 => closing", "close 0 => false",
                       "retire 0", "reusable 0 => true", "open m1 in => 0 exact", "state 0 => active"};
    QTest::newRow("open again while the process thread is inside its period")
        << 4
        << QStringList{"open m1 in => 0 fresh", "process enter", "close 0 => true", "retire 0",
                       "reusable 0 => false", "take m1 in => 1 fresh", "name 1 m1 2 in", "activate 1",
                       "process leave", "reusable 0 => true", "open m1 in => 0 exact"};
    QTest::newRow("a period that began after the close does not hold the slot")
        << 4
        << QStringList{"open m1 in => 0 fresh", "close 0 => true", "retire 0", "process enter",
                       "reusable 0 => true", "process leave"};
    QTest::newRow("open again while the delivering thread is inside its pass")
        << 4
        << QStringList{"open m1 in => 0 fresh", "delivery enter", "close 0 => true", "retire 0",
                       "reusable 0 => false", "process enter", "process leave", "reusable 0 => false",
                       "delivery leave", "reusable 0 => true", "open m1 in => 0 exact"};
    QTest::newRow("both threads inside, one leaves") << 4
                                                     << QStringList{"open m1 in => 0 fresh", "process enter",
                                                                    "delivery enter", "close 0 => true", "retire 0",
                                                                    "delivery leave", "reusable 0 => false",
                                                                    "process leave", "reusable 0 => true"};
    QTest::newRow("an open under way keeps its slot from others")
        << 4
        << QStringList{"take m1 in => 0 fresh", "name 0 m1 in", "state 0 => opening", "take m1 in => 1 fresh",
                       "close 0 => false"};
    // A late open ends after its owner closed it: nothing used the slot, so it is reusable at once.
    QTest::newRow("abandoned open")
        << 4
        << QStringList{"process enter", "take m1 in => 0 fresh", "name 0 m1 in", "release 0", "state 0 => retired",
                       "reusable 0 => true", "open m1 in => 0 exact", "process leave"};
    QTest::newRow("an open that registered nothing frees its slot")
        << 4 << QStringList{"take m1 in => 0 fresh", "release 0", "state 0 => free", "open m2 in => 0 fresh"};
    QTest::newRow("a numbered port of the name")
        << 4
        << QStringList{"open m1 in => 0 fresh", "open m1 in => 1 fresh", "name 1 m1 2 in", "close 1 => true",
                       "retire 1", "open m1 in => 1 numbered"};
    QTest::newRow("the other direction is another port")
        << 4 << QStringList{"open m1 in => 0 fresh", "close 0 => true", "retire 0", "open m1 in => 0 exact",
                            "close 0 => true", "retire 0", "open m1 out => 1 fresh"};
    // A closed share port renamed away is taken before a fresh slot, so ports do not pile up.
    QTest::newRow("a spare before a free slot")
        << 4
        << QStringList{"open Trevalon Share in => 0 fresh", "close 0 => true", "name 0 closed 1 in", "retire 0",
                       "open Trevalon Share in => 0 renamed", "state 1 => free"};
    QTest::newRow("a full client renames a held port")
        << 2
        << QStringList{"open m1 in => 0 fresh", "open m2 in => 1 fresh", "take m3 in => none", "close 1 => true",
                       "retire 1", "open m3 in => 1 renamed"};
    QTest::newRow("a full client whose held port is still in use")
        << 1 << QStringList{"open m1 in => 0 fresh", "process enter", "close 0 => true", "retire 0",
                            "take m2 in => none", "process leave", "open m2 in => 0 renamed"};
    QTest::newRow("server lost")
        << 4
        << QStringList{"open m1 in => 0 fresh", "close 0 => true", "retire 0", "lose", "take m1 in => none",
                       "take m2 in => none", "state 1 => free"};
}

void tst_JackSlots::lifecycle()
{
    QFETCH(int, count);
    QFETCH(QStringList, steps);
    Rig rig{std::size_t(count)};
    JackSlots &table = rig.table;

    for (const QString &step : std::as_const(steps)) {
        const QStringList sides = step.split(QStringLiteral(" => "));
        QStringList words = sides.first().split(QLatin1Char(' '));
        const QString expected = sides.size() > 1 ? sides.at(1) : QString();
        const QString verb = words.takeFirst();
        QString got;
        if (verb == QLatin1String("open") || verb == QLatin1String("take")) {
            const bool input = words.takeLast() == QLatin1String("in");
            const std::string name = words.join(QLatin1Char(' ')).toStdString();
            const JackSlots::Taken taken = table.take(name, input, Clock::now());
            got = taken.index < 0 ? QStringLiteral("none")
                                  : QStringLiteral("%1 %2").arg(taken.index).arg(fitName(taken.fit));
            if (taken.index >= 0 && verb == QLatin1String("open")) {
                table.named(taken.index, name, input);
                table.activate(taken.index);
            }
        } else if (verb == QLatin1String("name")) {
            const int index = words.takeFirst().toInt();
            const bool input = words.takeLast() == QLatin1String("in");
            table.named(index, words.join(QLatin1Char(' ')).toStdString(), input);
            QCOMPARE(QString::fromStdString(table.name(index)), words.join(QLatin1Char(' ')));
        } else if (verb == QLatin1String("activate")) {
            table.activate(words.first().toInt());
        } else if (verb == QLatin1String("retire")) {
            table.retire(words.first().toInt());
        } else if (verb == QLatin1String("release")) {
            table.release(words.first().toInt());
        } else if (verb == QLatin1String("close")) {
            got = table.close(words.first().toInt()) ? QStringLiteral("true") : QStringLiteral("false");
        } else if (verb == QLatin1String("process") || verb == QLatin1String("delivery")) {
            PassCounter &counter = verb == QLatin1String("process") ? rig.process : rig.delivery;
            if (words.first() == QLatin1String("enter"))
                counter.enter();
            else
                counter.leave();
        } else if (verb == QLatin1String("state")) {
            got = stateName(table.state(words.first().toInt()));
        } else if (verb == QLatin1String("reusable")) {
            got = table.reusable(words.first().toInt()) ? QStringLiteral("true") : QStringLiteral("false");
        } else if (verb == QLatin1String("lose")) {
            rig.lost.store(true);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
        QVERIFY2(got == expected, qPrintable(QStringLiteral("%1 gave %2").arg(step, got)));
    }
}

// An open of the port its owner just closed waits for a thread still inside its pass, and takes
// the port as soon as the thread is seen to leave, on whichever thread.
void tst_JackSlots::openWaitsForTheThreadToLeave()
{
    Rig rig(4);
    JackSlots &table = rig.table;
    const JackSlots::Taken first = table.take("m1 in", true, Clock::now());
    table.named(first.index, "m1 in", true);
    table.activate(first.index);
    rig.process.enter();
    QVERIFY(table.close(first.index));
    table.retire(first.index);

    std::promise<void> waiting;
    std::future<JackSlots::Taken> again = std::async(std::launch::async, [&] {
        waiting.set_value();
        return table.take("m1 in", true, Clock::now() + std::chrono::seconds(30));
    });
    waiting.get_future().wait();
    // The period the thread was in ends (on another thread than the waiting open's).
    std::thread([&rig] { rig.process.leave(); }).join();
    const JackSlots::Taken taken = again.get();
    QCOMPARE(taken.index, first.index);
    QCOMPARE(fitName(taken.fit), QStringLiteral("exact"));
}

void tst_JackSlots::bearsItsNameOrANumberedOne()
{
    QVERIFY(bearsName("m1 in", "m1 in"));
    QVERIFY(bearsName("m1 in 2", "m1 in"));
    QVERIFY(bearsName("m1 in 12", "m1 in"));
    QVERIFY(!bearsName("m1 in 2x", "m1 in"));
    QVERIFY(!bearsName("m1 in ", "m1 in"));
    QVERIFY(!bearsName("m1 inx", "m1 in"));
    QVERIFY(!bearsName("m1", "m1 in"));
}

QTEST_GUILESS_MAIN(tst_JackSlots)
#include "tst_jackslots.moc"
