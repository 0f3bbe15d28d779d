#include "engine/oscinterface.h"
#include "foundation/inputturns.h"
#include "tests/support/freeudpport.h"
#include "tests/support/logcapture.h"
#include "tests/support/manualclock.h"
#include "tests/support/udpsockets.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>

namespace {

QByteArray beInt(qint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    return QByteArray(b, 4);
}

QByteArray beFloat(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    char b[4];
    qToBigEndian(bits, b);
    return QByteArray(b, 4);
}

// An inbound message the way OSC senders write it: padded address, padded type tag, argument.
QByteArray message(const QByteArray &address, char type, const QByteArray &argument)
{
    QByteArray d = address;
    d.append(QByteArray(4 - d.size() % 4, '\0'));
    d.append(',');
    d.append(type);
    d.append(QByteArray(2, '\0'));
    return d + argument;
}

// Garbage of every kind a reader meets, the empty datagram among them.
const QList<QByteArray> &garbageKinds()
{
    static const QList<QByteArray> kinds{
        QByteArray("/g", 2),
        QByteArray("/g\0\0\0\0\0\1", 8),
        message("/g", 'i', QByteArray::fromHex("00002c01")),
        message("/g", 'f', beFloat(std::nanf(""))),
        QByteArray("/g\0\0,", 5),
        QByteArray(64, '\xff'),
        QByteArray(),
    };
    return kinds;
}

// Why the interface cannot read `datagram`, as its report says.
QString whyUnreadable(const QByteArray &datagram)
{
    QString why;
    if (OscInterface::parseDatagram(datagram, nullptr, nullptr, &why))
        return QString();
    return why;
}

// The bytes a report shows of a datagram.
QString reportedBytes(const QByteArray &datagram)
{
    const QString size =
        QString::number(datagram.size()) + (datagram.size() == 1 ? " byte" : " bytes");
    if (datagram.isEmpty())
        return size;
    if (datagram.size() > 64)
        return size + ", the first 64: " + QString::fromLatin1(datagram.first(64).toHex(' '));
    return size + ": " + QString::fromLatin1(datagram.toHex(' '));
}

// Has the interface listen at a port of `host` that nothing else holds; 0 when none could be had.
// Another program may take a free port before the interface binds it: then again with another.
quint16 listenAtAFreePort(OscInterface &osc,
                          const QHostAddress &host = QHostAddress(QHostAddress::LocalHost))
{
    for (int tries = 0; tries < 10; ++tries) {
        quint16 port = 0;
        {
            QUdpSocket probe;
            if (!probe.bind(host, 0))
                return 0;
            port = probe.localPort();
        }
        osc.slotSetInputPort(port);
        if (osc.isListening()) {
            // Room for every datagram a test sends before the interface reads any: the system's
            // default holds some 256 small ones. Past the system's limit where the test may
            // (as root), else as much as the limit allows; sendAll tells when it was not enough.
            const int bytes = 4 * 1024 * 1024;
            const int fd = int(osc.socket().socketDescriptor());
            if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
            return port;
        }
    }
    return 0;
}

QStringList reports(const LogCapture &log)
{
    return log.linesStartingWith(QStringLiteral("OSC input dropped"));
}

// Holds the calling thread on the core it runs on while it lives.
class OnOneCore
{
public:
    OnOneCore()
    {
        CPU_ZERO(&m_before);
        const int core = sched_getcpu();
        if (core < 0 || pthread_getaffinity_np(pthread_self(), sizeof m_before, &m_before) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        m_held = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
    ~OnOneCore()
    {
        if (m_held)
            pthread_setaffinity_np(pthread_self(), sizeof m_before, &m_before);
    }
    OnOneCore(const OnOneCore &) = delete;
    OnOneCore &operator=(const OnOneCore &) = delete;
    bool held() const { return m_held; }

private:
    cpu_set_t m_before;
    bool m_held = false;
};

// Sends every datagram from `sender`, in order, to the socket of this process that listens at
// `port`, and returns once they have all reached it, without turning the event loop. On loopback
// the system hands a datagram to its socket from the queue of the core that sent it, in the
// order queued there, though not always at once: a thread that moved to another core meanwhile
// would queue what it sends next on that core, which may hand it over first. Held on one core,
// every datagram (with no steering of loopback's input across cores, which is off unless the
// machine sets it) passes one queue in the order sent, so once one more has reached a socket of
// the caller's own, the others have reached theirs, or been dropped: false, with the count, when
// the socket's receive buffer could not hold them all.
bool sendAll(QUdpSocket &sender, quint16 port, const QList<QByteArray> &datagrams,
             const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
{
    const qint64 pid = QCoreApplication::applicationPid();
    const QString target = address.toString() + QLatin1Char(':') + QString::number(port);
    const qint64 dropsBefore = udpDropsAt(pid, target);
    QUdpSocket probe;
    if (!probe.bind(address, 0))
        return false;
    {
        OnOneCore core;
        if (!core.held()) {
            qWarning("sendAll: the sending thread could not be held on one core");
            return false;
        }
        for (const QByteArray &d : datagrams) {
            if (sender.writeDatagram(d, address, port) != d.size())
                return false;
        }
        if (sender.writeDatagram("probe", address, probe.localPort()) != 5)
            return false;
    }
    if (!probe.waitForReadyRead(5000))
        return false;
    const qint64 dropped = udpDropsAt(pid, target) - dropsBefore;
    if (dropsBefore < 0 || dropped != 0) {
        qWarning("sendAll: the system dropped %lld of %lld datagrams for %s (or its count of drops "
                 "is unknown): its receive buffer is too small",
                 dropped, qlonglong(datagrams.size()), qPrintable(target));
        return false;
    }
    return true;
}

} // namespace

class tst_OscInterface : public QObject
{
    Q_OBJECT

private slots:
    void constructorListensOnLoopback7755();
    void outboundDatagrams_data();
    void outboundDatagrams();
    void parse_data();
    void parse();
    void inboundValuesReachEnabledInputs();
    void aFloodIsReadInBoundedTurns_data();
    void aFloodIsReadInBoundedTurns();
    void unreadableDatagramsAreToldAtMostOnceASecond();
    void theReportShowsTheSenderAndTheFirstBytes_data();
    void theReportShowsTheSenderAndTheFirstBytes();
    void rebindMovesTheInputPort();
    void rebindToAnAddressThatIsNoAddress();
    void inputListensOnTheAddressInForceWhicheverComesFirst_data();
    void inputListensOnTheAddressInForceWhicheverComesFirst();
    void anAddressChangedWhileTheInputIsOffBindsNothing();
    void portZeroOrNoUdpPortTurnsThatSideOff_data();
    void portZeroOrNoUdpPortTurnsThatSideOff();
    void noInputAfterAFailedBindAndNothingListensForItsSends();
    void aSendAfterThePeerWasAwayStillGoesOut();
    void inputNumbersOutsideTheEightAreIgnored();

private:
    void sendTo(quint16 port, const QByteArray &datagram,
                const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
};

void tst_OscInterface::sendTo(quint16 port, const QByteArray &datagram, const QHostAddress &address)
{
    QUdpSocket sender;
    QVERIFY(sender.writeDatagram(datagram, address, port) == datagram.size());
}

namespace {

// The local addresses at which this process takes UDP datagrams from anyone.
QStringList listeners()
{
    return udpListenersOf(QCoreApplication::applicationPid());
}

QString endpoint(const QUdpSocket &socket)
{
    return socket.localAddress().toString() + QLatin1Char(':') + QString::number(socket.localPort());
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

void tst_OscInterface::constructorListensOnLoopback7755()
{
    OscInterface osc;
    if (osc.socket().state() == QAbstractSocket::BoundState) {
        QCOMPARE(osc.socket().localPort(), quint16(7755));
        QCOMPARE(osc.socket().localAddress(), QHostAddress(QHostAddress::LocalHost));
    } else {
        // Another program holds the port: the interface stays unbound until it is re-bound.
        QUdpSocket probe;
        QVERIFY(!probe.bind(QHostAddress::LocalHost, 7755));
    }
    QCOMPARE(osc.inputPort(), quint16(7755));
    QCOMPARE(osc.outputPort(), quint16(7788));
    QCOMPARE(osc.outputAddress(), QStringLiteral("127.0.0.1"));
}

void tst_OscInterface::outboundDatagrams_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two characters") << "/a" << 1 << QByteArray::fromHex("2f610000 2c690000 00000001");
    QTest::newRow("empty tag, -1") << "" << -1
                                   << QByteArray::fromHex("2f747265 76616c6f 6e000000 2c690000 ffffffff");
    QTest::newRow("five characters, 300") << "/abcd" << 300
                                          << QByteArray::fromHex("2f616263 64000000 2c690000 0000012c");
    QTest::newRow("four characters get four NULs") << "/abc" << 7
                                                   << QByteArray::fromHex("2f616263 00000000 2c690000 00000007");
    QTest::newRow("UTF-8 address") << QString::fromUtf8("/\xc3\xa9") << 0x01020304
                                   << QByteArray::fromHex("2fc3a900 2c690000 01020304");
    QTest::newRow("lowest integer") << "/m" << std::numeric_limits<int>::min()
                                    << QByteArray::fromHex("2f6d0000 2c690000 80000000");
}

void tst_OscInterface::outboundDatagrams()
{
    QFETCH(QString, tag);
    QFETCH(int, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(OscInterface::buildDatagram(tag, value), bytes);

    // And over a real socket to the output address and port.
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    OscInterface osc;
    osc.slotSetOutputIPAddress("127.0.0.1");
    osc.slotSetOutputPort(receiver.localPort());
    osc.slotWriteDatagram(tag, value);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), 5000);
    QCOMPARE(receiver.receiveDatagram().data(), bytes);
}

void tst_OscInterface::parse_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("value");
    QTest::newRow("integer") << message("/k1", 'i', beInt(99)) << true << "/k1" << 99;
    QTest::newRow("negative integer") << message("/k1", 'i', beInt(-7)) << true << "/k1" << -7;
    QTest::newRow("float 2.9") << message("/x", 'f', beFloat(2.9f)) << true << "/x" << 2;
    QTest::newRow("float -2.9") << message("/x", 'f', beFloat(-2.9f)) << true << "/x" << -2;
    QTest::newRow("float beyond int saturates")
        << message("/x", 'f', beFloat(1e20f)) << true << "/x" << std::numeric_limits<int>::max();
    QTest::newRow("float -infinity saturates")
        << message("/x", 'f', beFloat(-std::numeric_limits<float>::infinity())) << true << "/x"
        << std::numeric_limits<int>::min();
    QTest::newRow("float NaN dropped") << message("/x", 'f', beFloat(std::nanf(""))) << false << "" << 0;
    QTest::newRow("argument holding a comma and 01")
        << message("/x", 'i', QByteArray::fromHex("00002c01")) << false << "" << 0;
    // The last comma with a byte after it names the type, argument bytes included.
    QTest::newRow("argument holding a comma and f") << message("/x", 'i', QByteArray::fromHex("002c6600")) << true
                                                    << "/x" << 0;
    QTest::newRow("string argument") << message("/x", 's', QByteArray("abc\0", 4)) << false << "" << 0;
    QTest::newRow("no comma") << QByteArray("/x\0\0\0\0\0\1", 8) << false << "" << 0;
    QTest::newRow("comma only as last byte") << QByteArray("/xyz\0\0\0,", 8) << false << "" << 0;
    QTest::newRow("empty") << QByteArray() << false << "" << 0;
    QTest::newRow("three bytes with a type") << QByteArray(",i\0", 3) << false << "" << 0;
    QTest::newRow("four bytes: value is the whole datagram") << QByteArray(",i\0\x05", 4) << true << "" << 0x2c690005;
    QTest::newRow("address stops at the comma") << QByteArray("/ab,i\0\0\0\0\0\x2a", 11) << true << "/ab" << 42;
    QTest::newRow("address read as Latin-1") << message("/\xe9", 'i', beInt(1)) << true
                                             << QString::fromLatin1("/\xe9") << 1;
}

void tst_OscInterface::parse()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, ok);
    QFETCH(QString, address);
    QFETCH(int, value);
    QString gotAddress;
    int gotValue = 0;
    QString error;
    QCOMPARE(OscInterface::parseDatagram(datagram, &gotAddress, &gotValue, &error), ok);
    QCOMPARE(error.isEmpty(), ok);
    if (ok) {
        QCOMPARE(gotAddress, address);
        QCOMPARE(gotValue, value);
    }
}

void tst_OscInterface::inboundValuesReachEnabledInputs()
{
    OscInterface osc;
    const quint16 port = freeUdpPort();
    QVERIFY(port);
    osc.slotSetInputPort(port);
    QCOMPARE(osc.socket().localPort(), port);
    osc.slotSetOSCAddressTags(1, "/x");
    osc.slotSetOSCAddressTags(4, "/x");
    osc.slotSetOSCAddressTags(6, "/off");
    osc.slotSetInputEnable(1, true);
    osc.slotSetInputEnable(4, true);
    osc.slotSetInputEnable(6, false);

    QStringList order;
    connect(&osc, &OscInterface::signalSetOSCDisplayValue, this,
            [&](int input, int val) { order << QStringLiteral("display %1 %2").arg(input).arg(val); });
    connect(&osc, &OscInterface::signalSendOscMessageToSource, this,
            [&](int input, int val) { order << QStringLiteral("source %1 %2").arg(input).arg(val); });

    sendTo(port, message("/x", 'f', beFloat(2.9f)));
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, 5000);
    QCOMPARE(order, QStringList({"display 1 2", "source 1 2", "display 4 2", "source 4 2"}));

    order.clear();
    sendTo(port, message("/x", 'f', beFloat(-2.9f)));
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, 5000);
    QCOMPARE(order.first(), QStringLiteral("display 1 -2"));

    // A disabled input stays silent; a marker message afterwards shows the first was handled.
    order.clear();
    sendTo(port, message("/off", 'i', beInt(5)));
    sendTo(port, message("/x", 'i', beInt(6)));
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, 5000);
    QCOMPARE(order, QStringList({"display 1 6", "source 1 6", "display 4 6", "source 4 6"}));

    // Tags match exactly: same length, same case.
    order.clear();
    sendTo(port, message("/X", 'i', beInt(1)));
    sendTo(port, message("/xx", 'i', beInt(1)));
    sendTo(port, message("/x", 'i', beInt(127)));
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 4, 5000);
    QCOMPARE(order.first(), QStringLiteral("display 1 127"));
}

void tst_OscInterface::aFloodIsReadInBoundedTurns_data()
{
    QTest::addColumn<int>("msPerValue");
    // What a value leads to (cookers, rows, output) takes this long on the window's thread.
    QTest::newRow("a turn ends at its count of datagrams") << 0;
    QTest::newRow("a turn ends at its time") << 2;
}

void tst_OscInterface::aFloodIsReadInBoundedTurns()
{
    QFETCH(int, msPerValue);
    ManualClock clock;
    Clock::Scope scope(&clock);
    OscInterface osc;
    const quint16 port = listenAtAFreePort(osc);
    QVERIFY(port);
    osc.slotSetOSCAddressTags(0, "/v");
    osc.slotSetInputEnable(0, true);
    QList<int> values;
    connect(&osc, &OscInterface::signalSendOscMessageToSource, this, [&](int, int value) {
        values << value;
        clock.sleepMs(msPerValue);
    });
    QSignalSpy display(&osc, &OscInterface::signalSetOSCDisplayValue);
    LogCapture log;

    // Two and a half turns' worth from one sender: garbage of every kind, every fourth datagram
    // a value (its index), all waiting at the socket before the interface reads any.
    const int perTurn = EngineOutput::oscTurnDatagrams;
    const int total = 2 * perTurn + perTurn / 2;
    const auto isValue = [](int i) { return i % 4 == 3; };
    QList<QByteArray> flood;
    for (int i = 0; i < total; ++i)
        flood << (isValue(i) ? message("/v", 'i', beInt(i))
                             : garbageKinds().at(i % garbageKinds().size()));
    QUdpSocket sender;
    QVERIFY(sendAll(sender, port, flood));

    // The values each turn delivers, and how long it takes: a turn takes datagrams while it has
    // had fewer than its count and less than its time.
    struct Turn
    {
        QList<int> values;
        int spentMs = 0;
    };
    QList<Turn> turns;
    for (int i = 0; i < total;) {
        Turn turn;
        for (int taken = 0; i < total && taken < perTurn && turn.spentMs < InputTurns::budgetMs;
             ++taken, ++i) {
            if (isValue(i)) {
                turn.values << i;
                turn.spentMs += msPerValue;
            }
        }
        turns << turn;
    }
    QVERIFY(turns.size() >= 3);

    QList<int> expected;
    for (int t = 0; t < turns.size(); ++t) {
        if (t == 0) {
            // The first turn runs when the socket tells of input.
            expected += turns.at(t).values;
            QTRY_COMPARE_WITH_TIMEOUT(values, expected, 5000);
        } else {
            // Each later one as long after the last as that one took, a millisecond at least.
            const int pauseMs = qMax(1, turns.at(t - 1).spentMs);
            clock.advance(pauseMs - 1);
            QCOMPARE(values, expected);
            expected += turns.at(t).values;
            clock.advance(1);
            QCOMPARE(values, expected);
        }
        // However often the socket tells of the rest, it waits for the next turn.
        for (int n = 0; n < 5; ++n)
            QCoreApplication::processEvents();
        QCOMPARE(values, expected);
        QCOMPARE(osc.socket().hasPendingDatagrams(), t + 1 < turns.size());
    }
    // Every value between the garbage arrived, in order, and nothing else did.
    QList<int> sent;
    for (int i = 0; i < total; ++i) {
        if (isValue(i))
            sent << i;
    }
    QCOMPARE(values, sent);
    QCOMPARE(display.count(), sent.size());

    // The garbage is told twice: the first at once, the rest when the second has passed.
    const QString from = "127.0.0.1:" + QString::number(sender.localPort());
    const QByteArray &first = garbageKinds().at(0);
    QCOMPARE(reports(log),
             QStringList{"OSC input dropped a datagram it could not read (" + whyUnreadable(first)
                         + ") from " + from + ", " + reportedBytes(first)});
    clock.advance(InputTurns::reportIntervalMs);
    int last = total - 1;
    while (isValue(last))
        --last;
    const QByteArray &lastGarbage = garbageKinds().at(last % garbageKinds().size());
    QCOMPARE(reports(log).size(), 2);
    QCOMPARE(reports(log).at(1), "OSC input dropped " + QString::number(total - sent.size() - 1)
                                     + " datagrams it could not read; the last ("
                                     + whyUnreadable(lastGarbage) + ") from " + from + ", "
                                     + reportedBytes(lastGarbage));
    clock.advance(10 * InputTurns::reportIntervalMs);
    QCOMPARE(reports(log).size(), 2);
}

void tst_OscInterface::unreadableDatagramsAreToldAtMostOnceASecond()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    OscInterface osc;
    const quint16 port = listenAtAFreePort(osc);
    QVERIFY(port);
    osc.slotSetOSCAddressTags(5, "/mark");
    osc.slotSetInputEnable(5, true);
    QSignalSpy marks(&osc, &OscInterface::signalSendOscMessageToSource);
    LogCapture log;
    QUdpSocket one;
    QUdpSocket other;
    // Garbage from `sender`, then a value after it: once the value is in, so is the garbage.
    const auto garbageFrom = [&](QUdpSocket &sender, const QByteArray &garbage) {
        const int before = int(marks.count());
        if (!sendAll(sender, port, {garbage, message("/mark", 'i', beInt(before))}))
            return false;
        return QTest::qWaitFor([&] { return marks.count() == before + 1; }, 5000);
    };
    const auto line = [&](int count, QUdpSocket &sender, const QByteArray &garbage) {
        const QString from = "127.0.0.1:" + QString::number(sender.localPort());
        const QString what =
            "(" + whyUnreadable(garbage) + ") from " + from + ", " + reportedBytes(garbage);
        return count == 1 ? "OSC input dropped a datagram it could not read " + what
                          : "OSC input dropped " + QString::number(count)
                                + " datagrams it could not read; the last " + what;
    };
    const QByteArray a("/a", 2);
    const QByteArray b = message("/b", 's', QByteArray("text", 4));
    const QByteArray c(3, '\x01');
    const QByteArray d = message("/d", 'f', beFloat(std::nanf("")));

    // The first is told at once.
    QVERIFY(garbageFrom(one, a));
    QCOMPARE(reports(log), QStringList{line(1, one, a)});
    // What follows within the second waits, and is told with its count when the second is over,
    // by the last one's sender and bytes, even though nothing more comes.
    clock.advance(300);
    QVERIFY(garbageFrom(one, b));
    clock.advance(300);
    QVERIFY(garbageFrom(other, c));
    clock.advance(399);
    QCOMPARE(reports(log).size(), 1);
    clock.advance(1);
    QCOMPARE(reports(log), QStringList({line(1, one, a), line(2, other, c)}));
    // One more half a second later: told a second after the last report.
    clock.advance(500);
    QVERIFY(garbageFrom(one, d));
    clock.advance(499);
    QCOMPARE(reports(log).size(), 2);
    clock.advance(1);
    QCOMPARE(reports(log).size(), 3);
    QCOMPARE(reports(log).at(2), line(1, one, d));
    // Quiet: nothing more; then garbage long after is told at once again.
    clock.advance(10 * InputTurns::reportIntervalMs);
    QCOMPARE(reports(log).size(), 3);
    QVERIFY(garbageFrom(other, a));
    QCOMPARE(reports(log).size(), 4);
    QCOMPARE(reports(log).at(3), line(1, other, a));
    // The values between the garbage all came.
    QCOMPARE(marks.count(), 5);
}

void tst_OscInterface::theReportShowsTheSenderAndTheFirstBytes_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("shown");
    // Bytes that hold no comma, so that no type is found.
    const auto bytes = [](int size) {
        QByteArray d(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            d[i] = char(i % 256 == ',' ? 0 : i % 256);
        return d;
    };
    const QString first64 =
        "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d "
        "1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 00 2d 2e 2f 30 31 32 33 34 35 36 37 38 39 3a 3b "
        "3c 3d 3e 3f";
    QTest::newRow("empty") << "127.0.0.1" << QByteArray() << "0 bytes";
    QTest::newRow("one byte") << "127.0.0.1" << bytes(1) << "1 byte: 00";
    QTest::newRow("64 bytes, shown whole") << "127.0.0.1" << bytes(64) << "64 bytes: " + first64;
    QTest::newRow("65 bytes, the first 64")
        << "127.0.0.1" << bytes(65) << "65 bytes, the first 64: " + first64;
    QTest::newRow("the largest over IPv4")
        << "127.0.0.1" << bytes(65507) << "65507 bytes, the first 64: " + first64;
    QTest::newRow("an IPv6 sender") << "::1" << bytes(2) << "2 bytes: 00 01";
}

void tst_OscInterface::theReportShowsTheSenderAndTheFirstBytes()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, shown);
    const QHostAddress host(address);
    {
        QUdpSocket probe;
        if (!probe.bind(host, 0))
            QSKIP(qPrintable(address + " is no address of this machine"));
    }
    ManualClock clock;
    Clock::Scope scope(&clock);
    OscInterface osc;
    osc.slotSetOutputIPAddress(address);
    const quint16 port = listenAtAFreePort(osc, host);
    QVERIFY(port);
    LogCapture log;
    QUdpSocket sender;
    QVERIFY(sendAll(sender, port, {datagram}, host));
    QTRY_COMPARE_WITH_TIMEOUT(reports(log).size(), 1, 5000);
    const QString from =
        host.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address + "]" : address;
    QCOMPARE(reports(log).at(0),
             "OSC input dropped a datagram it could not read (no type tag) from " + from + ":"
                 + QString::number(sender.localPort()) + ", " + shown);
}

void tst_OscInterface::rebindMovesTheInputPort()
{
    OscInterface osc;
    osc.slotSetOSCAddressTags(2, "/r");
    osc.slotSetInputEnable(2, true);
    QSignalSpy spy(&osc, &OscInterface::signalSendOscMessageToSource);
    const quint16 first = freeUdpPort();
    osc.slotSetInputPort(first);
    QCOMPARE(osc.inputPort(), first);
    sendTo(first, message("/r", 'i', beInt(1)));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);

    const quint16 second = freeUdpPort();
    osc.slotSetInputPort(second);
    QCOMPARE(osc.socket().localPort(), second);
    QCOMPARE(osc.socket().localAddress(), QHostAddress(QHostAddress::LocalHost));
    sendTo(first, message("/r", 'i', beInt(2)));
    sendTo(second, message("/r", 'i', beInt(3)));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    QTest::qWait(20);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(1).toInt(), 3);
}

void tst_OscInterface::rebindToAnAddressThatIsNoAddress()
{
    OscInterface osc;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OSC input not bound - not an address: \"not.an.address\""));
    osc.slotSetOutputIPAddress("not.an.address");
    QCOMPARE(osc.socket().state(), QAbstractSocket::UnconnectedState);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OSC input not bound"));
    osc.slotSetInputPort(freeUdpPort());
    QCOMPARE(osc.socket().state(), QAbstractSocket::UnconnectedState);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OSC output address is not an address"));
    osc.slotWriteDatagram("/a", 1);
    QCOMPARE(osc.socket().state(), QAbstractSocket::UnconnectedState);
}

void tst_OscInterface::inputListensOnTheAddressInForceWhicheverComesFirst_data()
{
    QTest::addColumn<bool>("portFirst");
    // As the settings window hands them over: the port, then the address.
    QTest::newRow("port, then address") << true;
    QTest::newRow("address, then port") << false;
}

void tst_OscInterface::inputListensOnTheAddressInForceWhicheverComesFirst()
{
    QFETCH(bool, portFirst);
    const QHostAddress other(QStringLiteral("127.0.0.2"));
    {
        QUdpSocket probe;
        if (!probe.bind(other, 0))
            QSKIP("127.0.0.2 is no address of this machine");
    }
    OscInterface osc;
    osc.slotSetOSCAddressTags(0, "/in");
    osc.slotSetInputEnable(0, true);
    QSignalSpy spy(&osc, &OscInterface::signalSendOscMessageToSource);
    const quint16 port = freeUdpPort();
    QVERIFY(port);
    if (portFirst) {
        osc.slotSetInputPort(port);
        osc.slotSetOutputIPAddress(other.toString());
    } else {
        osc.slotSetOutputIPAddress(other.toString());
        osc.slotSetInputPort(port);
    }
    QVERIFY(osc.isListening());
    QCOMPARE(osc.socket().localAddress(), other);
    QCOMPARE(osc.socket().localPort(), port);
    QCOMPARE(listeners(), QStringList{QStringLiteral("127.0.0.2:%1").arg(port)});

    // What reaches the old address is not input; what reaches the new one is.
    sendTo(port, message("/in", 'i', beInt(1)));
    sendTo(port, message("/in", 'i', beInt(2)), other);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
    QCOMPARE(spy.at(0).at(1).toInt(), 2);

    // The same settings again leave it there; the address changed back takes it back.
    osc.slotSetInputPort(port);
    osc.slotSetOutputIPAddress(other.toString());
    QCOMPARE(osc.socket().localAddress(), other);
    osc.slotSetOutputIPAddress(QStringLiteral("127.0.0.1"));
    QVERIFY(osc.isListening());
    QCOMPARE(listeners(), QStringList{QStringLiteral("127.0.0.1:%1").arg(port)});
    sendTo(port, message("/in", 'i', beInt(3)), other);
    sendTo(port, message("/in", 'i', beInt(4)));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    QCOMPARE(spy.at(1).at(1).toInt(), 4);
}

void tst_OscInterface::anAddressChangedWhileTheInputIsOffBindsNothing()
{
    OscInterface osc;
    osc.slotSetInputPort(0);
    osc.slotSetOutputIPAddress(QStringLiteral("127.0.0.2"));
    osc.slotSetOutputIPAddress(QStringLiteral("0.0.0.0"));
    QVERIFY(!osc.isListening());
    QCOMPARE(osc.socket().state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(listeners(), QStringList());
}

void tst_OscInterface::portZeroOrNoUdpPortTurnsThatSideOff_data()
{
    QTest::addColumn<int>("port");
    // The port the input is bound at, 0 for none.
    QTest::addColumn<int>("bound");
    QTest::addColumn<bool>("warned");
    QTest::newRow("0") << 0 << 0 << false;
    QTest::newRow("65535") << 65535 << 65535 << false;
    QTest::newRow("65536, which 16 bits make 0") << 65536 << 0 << true;
    QTest::newRow("65537, which 16 bits make 1") << 65537 << 0 << true;
    QTest::newRow("-1") << -1 << 0 << true;
    QTest::newRow("1e9") << 1000000000 << 0 << true;
}

void tst_OscInterface::portZeroOrNoUdpPortTurnsThatSideOff()
{
    QFETCH(int, port);
    QFETCH(int, bound);
    QFETCH(bool, warned);
    OscInterface osc;
    if (warned)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^OSC input port %1 is no UDP port "
                                                                             "\\(0 to 65535\\): the input is off$")
                                                                  .arg(port)));
    osc.slotSetInputPort(port);
    QCOMPARE(osc.inputPort(), quint16(bound));
    QCOMPARE(osc.isListening(), bound != 0);
    if (bound) {
        QCOMPARE(osc.socket().localPort(), quint16(bound));
        QCOMPARE(osc.socket().localAddress(), QHostAddress(QHostAddress::LocalHost));
    } else {
        QCOMPARE(osc.socket().state(), QAbstractSocket::UnconnectedState);
    }

    // As the output port, nothing is sent: a send from an unbound socket would bind it.
    if (bound)
        osc.slotSetInputPort(0);
    if (port != 65535) {
        if (warned)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^OSC output port %1 is no UDP port").arg(port)));
        osc.slotSetOutputPort(port);
        QCOMPARE(osc.outputPort(), quint16(0));
        osc.slotWriteDatagram(QStringLiteral("/a"), 1);
        QCOMPARE(osc.socket().state(), QAbstractSocket::UnconnectedState);
    }
    QCOMPARE(listeners(), QStringList());

    // With the input off and an output port, sends go out, and still nothing listens: not the
    // input, which a send would bind at a port of the system's choosing, nor what sends them.
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    osc.slotSetOutputPort(receiver.localPort());
    osc.slotWriteDatagram(QStringLiteral("/a"), 1);
    osc.slotWriteDatagram(QStringLiteral("/a"), 2);
    for (int value : {1, 2}) {
        QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), 5000);
        QCOMPARE(receiver.receiveDatagram().data(), OscInterface::buildDatagram(QStringLiteral("/a"), value));
    }
    QCOMPARE(osc.socket().state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(listeners(), QStringList{endpoint(receiver)});
}

void tst_OscInterface::noInputAfterAFailedBindAndNothingListensForItsSends()
{
    // Another program holds the input port, so the re-bind fails.
    QUdpSocket blocker;
    QVERIFY(blocker.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
    OscInterface osc;
    osc.slotSetOSCAddressTags(3, "/t");
    osc.slotSetInputEnable(3, true);
    QSignalSpy spy(&osc, &OscInterface::signalSendOscMessageToSource);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^OSC input not bound"));
    osc.slotSetInputPort(blocker.localPort());
    QVERIFY(!osc.isListening());

    // A send still goes out; the input stays unbound, and what sent it takes nothing from
    // anyone but the receiver.
    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    osc.slotSetOutputPort(receiver.localPort());
    osc.slotWriteDatagram("/a", 1);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), 5000);
    const QNetworkDatagram sent = receiver.receiveDatagram();
    QCOMPARE(sent.data(), OscInterface::buildDatagram("/a", 1));
    QCOMPARE(osc.socket().state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(listeners(), sorted({endpoint(blocker), endpoint(receiver)}));
    sendTo(quint16(sent.senderPort()), message("/t", 'i', beInt(5)));

    // A re-bind that succeeds brings input back, and sends go out from the input's port again.
    const quint16 port = freeUdpPort();
    osc.slotSetInputPort(port);
    QVERIFY(osc.isListening());
    sendTo(port, message("/t", 'i', beInt(6)));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
    QCOMPARE(spy.at(0).at(1).toInt(), 6);
    osc.slotWriteDatagram("/a", 2);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), 5000);
    QCOMPARE(receiver.receiveDatagram().senderPort(), int(port));
    QCOMPARE(listeners(), sorted({endpoint(blocker), endpoint(receiver), endpoint(osc.socket())}));
}

void tst_OscInterface::aSendAfterThePeerWasAwayStillGoesOut()
{
    // The input is off, so sends go out from a socket connected to the output; a send to a port
    // where nothing listens leaves that socket with the news, which fails the next send.
    QTest::failOnWarning(QRegularExpression("^OSC send failed"));
    OscInterface osc;
    osc.slotSetInputPort(0);
    QUdpSocket receiver;
    for (int tries = 0; tries < 10 && receiver.state() != QAbstractSocket::BoundState; ++tries) {
        const quint16 away = freeUdpPort();
        QVERIFY(away);
        osc.slotSetOutputPort(away);
        osc.slotWriteDatagram("/a", 1);
        // Another program may take the port in between: then again with another.
        receiver.bind(QHostAddress::LocalHost, away, QUdpSocket::DontShareAddress);
    }
    QCOMPARE(receiver.state(), QAbstractSocket::BoundState);
    osc.slotWriteDatagram("/a", 2);
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), 5000);
    QCOMPARE(receiver.receiveDatagram().data(), OscInterface::buildDatagram("/a", 2));
}

void tst_OscInterface::inputNumbersOutsideTheEightAreIgnored()
{
    OscInterface osc;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("slotSetInputEnable.*no OSC input 8"));
    osc.slotSetInputEnable(8, true);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("slotSetOSCAddressTags.*no OSC input -1"));
    osc.slotSetOSCAddressTags(-1, "/a");
    QSignalSpy spy(&osc, &OscInterface::signalSendOscMessageToSource);
    osc.slotDistributeReceivedMessage("/a", 1);
    QCOMPARE(spy.count(), 0);
}

QTEST_GUILESS_MAIN(tst_OscInterface)
#include "tst_oscinterface.moc"
