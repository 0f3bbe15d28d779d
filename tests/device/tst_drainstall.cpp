// When a close that waits for an output's last bytes judges the server stalled: only the time a
// period count stood still while no task of the machine waited for a processor counts.
#include "device/midi/jack/drainstall.h"

#include <QtTest>

#include <vector>

class tst_DrainStall : public QObject
{
    Q_OBJECT

private slots:
    void stallCountsOnlyTimeNothingWaited_data();
    void stallCountsOnlyTimeNothingWaited();
    void kernelsCountOfWaitingIsReadWhereItIsGiven();
};

struct Look
{
    unsigned periods;
    qint64 nowUs;
    qint64 waitedUs;
};
Q_DECLARE_METATYPE(std::vector<Look>)

void tst_DrainStall::stallCountsOnlyTimeNothingWaited_data()
{
    QTest::addColumn<std::vector<Look>>("looks");
    // The look (index) at which the stall is told first, -1 for never.
    QTest::addColumn<int>("toldAt");
    // 50 ms: a server held up on a quiet machine.
    QTest::newRow("quiet machine, server held")
        << std::vector<Look>{{4, 0, 1000}, {4, 20000, 1000}, {4, 49999, 1000}, {4, 50000, 1000}}
        << 3;
    QTest::newRow("periods move on") << std::vector<Look>{{4, 0, 0},
                                                          {4, 40000, 0},
                                                          {6, 60000, 0},
                                                          {6, 100000, 0},
                                                          {6, 110000, 0}}
                                     << 4;
    // The periods stand still for 60 ms while tasks waited for a processor for 55 of them: the
    // server's thread or a client's was not run.
    QTest::newRow("busy machine") << std::vector<Look>{{4, 0, 0},
                                                       {4, 30000, 28000},
                                                       {4, 60000, 55000},
                                                       {6, 62000, 56000}}
                                  << -1;
    // Waiting for part of the time only: the rest counts.
    QTest::newRow("busy for a while, then held")
        << std::vector<Look>{{4, 0, 0}, {4, 40000, 40000}, {4, 80000, 40000}, {4, 90000, 40000}}
        << 3;
    QTest::newRow("no count of waiting from the kernel")
        << std::vector<Look>{{4, 0, -1}, {4, 30000, -1}, {4, 50000, -1}} << 2;
    // A count that goes backwards takes nothing off; one that grows by more than the time passed
    // takes off that step, no more.
    QTest::newRow("count goes backwards")
        << std::vector<Look>{{4, 0, 5000}, {4, 30000, 1000}, {4, 50000, 1000}} << 2;
    QTest::newRow("count grows past the time")
        << std::vector<Look>{{4, 0, 0}, {4, 10000, 900000}, {4, 59999, 900000}, {4, 60000, 900000}}
        << 3;
}

void tst_DrainStall::stallCountsOnlyTimeNothingWaited()
{
    QFETCH(std::vector<Look>, looks);
    QFETCH(int, toldAt);
    DrainStall stall(50000);
    int told = -1;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        if (stall.stalled(looks[i].periods, looks[i].nowUs, looks[i].waitedUs)) {
            told = int(i);
            break;
        }
    }
    QCOMPARE(told, toldAt);
}

void tst_DrainStall::kernelsCountOfWaitingIsReadWhereItIsGiven()
{
    QFile pressure(QStringLiteral("/proc/pressure/cpu"));
    if (!pressure.open(QIODevice::ReadOnly))
        QSKIP(
            "this kernel gives no count of time tasks waited for a processor (/proc/pressure/cpu)");
    const QByteArray first = pressure.readLine();
    const qint64 given = first.mid(first.indexOf("total=") + 6).trimmed().toLongLong();
    const qint64 read = DrainStall::cpuWaitTotalUs();
    QVERIFY2(read >= given,
             qPrintable(QStringLiteral("%1 read, %2 in the file").arg(read).arg(given)));
    QVERIFY(DrainStall::cpuWaitTotalUs() >= read);
}

QTEST_MAIN(tst_DrainStall)
#include "tst_drainstall.moc"
