// An input port's SysEx messages put together from the pieces a MIDI system delivers them in,
// everything else passed on as it comes, tails and data without a message dropped, and a message
// without end dropped at the bound.
#include "device/deviceconstants.h"
#include "device/midi/sysexassembler.h"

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
// messages passed on, the SysEx messages dropped at the bound, the tails and data without a message
// dropped, and the bytes held at the end. Rows marked "library" hand over messages as RtMidi's ALSA
// input does (feedMessage): a SysEx message cut short comes with the event that cut it, and its
// rest comes without F0.
void tst_SysExAssembler::assembles_data()
{
    QTest::addColumn<bool>("library");
    QTest::addColumn<QList<QByteArray>>("events");
    QTest::addColumn<QList<QByteArray>>("delivered");
    QTest::addColumn<int>("overflows");
    QTest::addColumn<int>("strays");
    QTest::addColumn<int>("heldAfter");

    const int bound = int(DeviceConstants::maxHeldSysExBytes);
    const QByteArray cc = hex("b00740");

    QTest::newRow("short messages pass on") << false << QList<QByteArray>{cc, hex("c105"), hex("f8")}
                                            << QList<QByteArray>{cc, hex("c105"), hex("f8")} << 0 << 0 << 0;
    QTest::newRow("a whole SysEx in one event")
        << false << QList<QByteArray>{hex("f07e7f0601f7")} << QList<QByteArray>{hex("f07e7f0601f7")} << 0 << 0 << 0;
    QTest::newRow("a SysEx in three pieces")
        << false << QList<QByteArray>{hex("f00102"), hex("0304"), hex("05f7"), cc}
        << QList<QByteArray>{hex("f00102030405f7"), cc} << 0 << 0 << 0;
    QTest::newRow("a last piece that is F7 alone")
        << false << QList<QByteArray>{hex("f00102"), hex("f7")} << QList<QByteArray>{hex("f00102f7")} << 0 << 0 << 0;
    QTest::newRow("a real-time byte between the pieces")
        << false << QList<QByteArray>{hex("f00102"), hex("f8"), hex("0304f7")}
        << QList<QByteArray>{hex("f8"), hex("f001020304f7")} << 0 << 0 << 0;
    // The tail is never read as running status: one note on, nothing else.
    QTest::newRow("a status byte cuts it short, its tail is dropped")
        << false << QList<QByteArray>{hex("f00102"), hex("903c40"), hex("0304f7")}
        << QList<QByteArray>{hex("903c40")} << 0 << 1 << 0;
    QTest::newRow("a new SysEx replaces an unfinished one")
        << false << QList<QByteArray>{hex("f00102"), hex("f00505f7")} << QList<QByteArray>{hex("f00505f7")} << 0 << 0
        << 0;
    QTest::newRow("held while it has no end")
        << false << QList<QByteArray>{hex("f00102"), hex("0304")} << QList<QByteArray>{} << 0 << 0 << 5;
    QTest::newRow("data with no message under way")
        << false << QList<QByteArray>{hex("0102"), cc, hex("40")} << QList<QByteArray>{cc} << 0 << 2 << 0;
    QTest::newRow("an F7 with no message under way") << false << QList<QByteArray>{hex("f7")} << QList<QByteArray>{}
                                                     << 0 << 1 << 0;
    // A port opened again starts with an assembler of its own, in the middle of a message.
    QTest::newRow("the rest of a message the port opened in")
        << false << QList<QByteArray>{hex("0304"), hex("05f7"), hex("f00102f7")}
        << QList<QByteArray>{hex("f00102f7")} << 0 << 2 << 0;
    QTest::newRow("the bound itself is still held")
        << false << QList<QByteArray>{sysEx(bound - 1, false)} << QList<QByteArray>{} << 0 << 0 << bound;
    // 64 KB + 1 without end: dropped once, its rest left out up to its end, then all is as before.
    QTest::newRow("one byte beyond the bound")
        << false
        << QList<QByteArray>{sysEx(bound - 1, false), dataBytes(1, false), dataBytes(100, false), dataBytes(10, true), cc}
        << QList<QByteArray>{cc} << 1 << 0 << 0;
    QTest::newRow("a SysEx after one that outgrew the bound")
        << false << QList<QByteArray>{sysEx(bound + 10, false), hex("f00102f7")} << QList<QByteArray>{hex("f00102f7")}
        << 1 << 0 << 0;
    QTest::newRow("a restart drops what is held, and the tail after it")
        << false << QList<QByteArray>{hex("f00102"), restartMark, hex("0304f7"), hex("f00909f7")}
        << QList<QByteArray>{hex("f00909f7")} << 0 << 1 << 0;
    QTest::newRow("a restart with nothing held")
        << false << QList<QByteArray>{cc, restartMark, cc} << QList<QByteArray>{cc, cc} << 0 << 0 << 0;

    QTest::newRow("library: a whole SysEx") << true << QList<QByteArray>{hex("f00102f7"), cc}
                                            << QList<QByteArray>{hex("f00102f7"), cc} << 0 << 0 << 0;
    QTest::newRow("library: cut by a clock byte, the rest without F0")
        << true << QList<QByteArray>{hex("f00102f8"), hex("0304f7")}
        << QList<QByteArray>{hex("f8"), hex("f001020304f7")} << 0 << 0 << 0;
    QTest::newRow("library: cut by a note, the rest dropped")
        << true << QList<QByteArray>{hex("f00102903c40"), hex("0304f7")} << QList<QByteArray>{hex("903c40")} << 0 << 1
        << 0;
    QTest::newRow("library: the rest cut again by a clock byte")
        << true << QList<QByteArray>{hex("f001fe"), hex("02fe"), hex("03f7")}
        << QList<QByteArray>{hex("fe"), hex("fe"), hex("f0010203f7")} << 0 << 0 << 0;
    QTest::newRow("library: a new SysEx joined onto an unfinished one")
        << true << QList<QByteArray>{hex("f00102f00505f7")} << QList<QByteArray>{hex("f00505f7")} << 0 << 0 << 0;
    QTest::newRow("library: data alone") << true << QList<QByteArray>{hex("1020"), hex("11f7")} << QList<QByteArray>{}
                                         << 0 << 2 << 0;
    QTest::newRow("library: bytes after the status of a message stay with it")
        << true << QList<QByteArray>{hex("9001020304")} << QList<QByteArray>{hex("9001020304")} << 0 << 0 << 0;
    // A long dump with a clock running beside it: the pieces RtMidi hands over between clock bytes
    // grow the message beyond the bound, which drops it once; the clock bytes all pass.
    QList<QByteArray> dump{hex("f0") + dataBytes(1000, false) + hex("f8")};
    for (int i = 0; i < bound / 1000 + 2; ++i)
        dump << dataBytes(1000, false) + hex("f8");
    dump << dataBytes(10, true) << hex("f00102f7");
    QList<QByteArray> clocks(dump.size() - 2, hex("f8"));
    QTest::newRow("library: endless SysEx between clock bytes")
        << true << dump << (clocks << hex("f00102f7")) << 1 << 0 << 0;
}

void tst_SysExAssembler::assembles()
{
    QFETCH(bool, library);
    QFETCH(QList<QByteArray>, events);
    QFETCH(QList<QByteArray>, delivered);
    QFETCH(int, overflows);
    QFETCH(int, strays);
    QFETCH(int, heldAfter);

    SysExAssembler assembler(DeviceConstants::maxHeldSysExBytes);
    QList<QByteArray> passed;
    int dropped = 0;
    int strayed = 0;
    const auto take = [&](const SysExAssembler::Result &result) {
        if (result.size > 0)
            passed.append(QByteArray(reinterpret_cast<const char *>(result.data), qsizetype(result.size)));
        dropped += result.overflowed ? 1 : 0;
        strayed += result.strayDropped ? 1 : 0;
    };
    for (const QByteArray &event : std::as_const(events)) {
        if (event == restartMark) {
            assembler.requestRestart();
            continue;
        }
        const auto *bytes = reinterpret_cast<const unsigned char *>(event.constData());
        if (library)
            assembler.feedMessage(bytes, std::size_t(event.size()), take);
        else
            take(assembler.feed(bytes, std::size_t(event.size())));
    }
    QCOMPARE(passed, delivered);
    QCOMPARE(dropped, overflows);
    QCOMPARE(strayed, strays);
    QCOMPARE(int(assembler.heldBytes()), heldAfter);
}

QTEST_GUILESS_MAIN(tst_SysExAssembler)
#include "tst_sysexassembler.moc"
