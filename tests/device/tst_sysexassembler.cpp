// An input port's SysEx messages put together from the pieces JACK delivers them in, everything
// else passed on as it comes, and a message without end dropped at the bound.
#include "device/deviceconstants.h"
#include "device/sysexassembler.h"

#include <QtTest>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// F0, `data` data bytes, and F7 when `ends`.
QByteArray sysEx(int data, bool ends)
{
    QByteArray bytes(1 + data, '\x11');
    bytes[0] = char(0xF0);
    if (ends)
        bytes.append(char(0xF7));
    return bytes;
}

QByteArray dataBytes(int count, bool ends)
{
    QByteArray bytes(count, '\x22');
    if (ends)
        bytes.append(char(0xF7));
    return bytes;
}

const QByteArray restartMark = QByteArrayLiteral("restart");

} // namespace

class tst_SysExAssembler : public QObject
{
    Q_OBJECT

private slots:
    void assembles_data();
    void assembles();
};

// Events in the order JACK hands them over ("restart" between two asks for a restart there), the
// messages passed on, the SysEx messages dropped at the bound, and the bytes held at the end.
void tst_SysExAssembler::assembles_data()
{
    QTest::addColumn<QList<QByteArray>>("events");
    QTest::addColumn<QList<QByteArray>>("delivered");
    QTest::addColumn<int>("overflows");
    QTest::addColumn<int>("heldAfter");

    const int bound = int(DeviceConstants::maxHeldSysExBytes);
    const QByteArray cc = hex("b00740");

    QTest::newRow("short messages pass on") << QList<QByteArray>{cc, hex("c105"), hex("f8")}
                                            << QList<QByteArray>{cc, hex("c105"), hex("f8")} << 0 << 0;
    QTest::newRow("a whole SysEx in one event")
        << QList<QByteArray>{hex("f07e7f0601f7")} << QList<QByteArray>{hex("f07e7f0601f7")} << 0 << 0;
    QTest::newRow("a SysEx in three pieces")
        << QList<QByteArray>{hex("f00102"), hex("0304"), hex("05f7"), cc}
        << QList<QByteArray>{hex("f00102030405f7"), cc} << 0 << 0;
    QTest::newRow("a real-time byte between the pieces")
        << QList<QByteArray>{hex("f00102"), hex("f8"), hex("0304f7")}
        << QList<QByteArray>{hex("f8"), hex("f001020304f7")} << 0 << 0;
    QTest::newRow("a status byte cuts it short")
        << QList<QByteArray>{hex("f00102"), hex("903c40"), hex("0304f7")}
        << QList<QByteArray>{hex("903c40"), hex("0304f7")} << 0 << 0;
    QTest::newRow("a new SysEx replaces an unfinished one")
        << QList<QByteArray>{hex("f00102"), hex("f00505f7")} << QList<QByteArray>{hex("f00505f7")} << 0 << 0;
    QTest::newRow("held while it has no end")
        << QList<QByteArray>{hex("f00102"), hex("0304")} << QList<QByteArray>{} << 0 << 5;
    QTest::newRow("the bound itself is still held")
        << QList<QByteArray>{sysEx(bound - 1, false)} << QList<QByteArray>{} << 0 << bound;
    // 64 KB + 1 without end: dropped once, its rest left out up to its end, then all is as before.
    QTest::newRow("one byte beyond the bound")
        << QList<QByteArray>{sysEx(bound - 1, false), dataBytes(1, false), dataBytes(100, false),
                             dataBytes(10, true), cc}
        << QList<QByteArray>{cc} << 1 << 0;
    QTest::newRow("a SysEx after one that outgrew the bound")
        << QList<QByteArray>{sysEx(bound + 10, false), hex("f00102f7")} << QList<QByteArray>{hex("f00102f7")} << 1
        << 0;
    QTest::newRow("a restart drops what is held")
        << QList<QByteArray>{hex("f00102"), restartMark, hex("0304f7"), hex("f00909f7")}
        << QList<QByteArray>{hex("0304f7"), hex("f00909f7")} << 0 << 0;
    QTest::newRow("a restart with nothing held")
        << QList<QByteArray>{cc, restartMark, cc} << QList<QByteArray>{cc, cc} << 0 << 0;
}

void tst_SysExAssembler::assembles()
{
    QFETCH(QList<QByteArray>, events);
    QFETCH(QList<QByteArray>, delivered);
    QFETCH(int, overflows);
    QFETCH(int, heldAfter);

    SysExAssembler assembler(DeviceConstants::maxHeldSysExBytes);
    QList<QByteArray> passed;
    int dropped = 0;
    for (const QByteArray &event : std::as_const(events)) {
        if (event == restartMark) {
            assembler.requestRestart();
            continue;
        }
        const SysExAssembler::Result result =
            assembler.feed(reinterpret_cast<const unsigned char *>(event.constData()), std::size_t(event.size()));
        if (result.size > 0)
            passed.append(QByteArray(reinterpret_cast<const char *>(result.data), qsizetype(result.size)));
        dropped += result.overflowed ? 1 : 0;
    }
    QCOMPARE(passed, delivered);
    QCOMPARE(dropped, overflows);
    QCOMPARE(int(assembler.heldBytes()), heldAfter);
}

QTEST_GUILESS_MAIN(tst_SysExAssembler)
#include "tst_sysexassembler.moc"
