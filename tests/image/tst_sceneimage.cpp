/*
 * Checks how the compiler turns the modlines of a scene into image records: which are written, in
 * what order, how references between them are renumbered, and which side lists and indexes go with
 * them. Tests select a scene and a key, set attributes, download, and read the decoded image back.
 * Since records move, addLines stores the modline number in Max and writtenRecords reads it back
 * to identify them. Messages wait in slots shared by the whole process, so downloadImage empties
 * both. The last test pins a complete message byte by byte.
 */
#include "compilertestsupport.h"

#include "image/compiler/attributemessages.h"
#include "image/compiler/presetimagecompiler.h"

#include <QtTest>

using namespace PresetImageCompiler;

// One modline of a test scene: its number, whether it is on, and its source.
struct Line
{
    int m;
    bool on;
    // Kept as a bare pointer, so rows must use string literals, which outlive the data table.
    const char *source;
};
using Lines = QList<Line>;
// A written record as the test identifies it: the modline it came from (its Max byte) and source.
using Written = QList<QPair<int, int>>;
// The aliases are needed because the comma in QPair<int, int> would split the macro argument. The
// declarations let QVariant carry both types, which is how data columns are stored.
Q_DECLARE_METATYPE(Lines)
Q_DECLARE_METATYPE(Written)

class tst_SceneImage : public QObject
{
    Q_OBJECT

private slots:
    void reorderAndDrop_data();
    void reorderAndDrop();
    void mutualReferencesAreReportedOnce();
    void limitOfFiftyPerScene();
    void pedalOnlyScene();
    void otherKeyList();
    void namelessScene();
    void scenesInOrder();
    void emptyListBuildsNoImage();
    void goldenImage();
};

namespace {

// Key `key`'s modlines; each record carries its modline number in Max so it can be found again.
void addLines(t_trevalon *x, int key, const Lines &lines)
{
    // The order is part of the interface: the key is chosen first, then Modline picks the line
    // that On, Source and Max apply to. Setting Max before Modline would mark the wrong line.
    selectKey(x, key);
    for (const Line &line : lines) {
        setLong(x, "Modline", line.m);
        setLong(x, "On", line.on ? 1 : 0);
        setSymbol(x, "Source", line.source);
        setLong(x, "Max", line.m);
    }
}

// Takes and discards the settings message as well, so that it does not wait in its slot for a
// later test.
ZelMessage::Image downloadImage(t_trevalon *x)
{
    download(x);
    takeSettings();
    return ZelMessage::decodeImage(takeImage());
}

Written writtenRecords(const ZelMessage::Scene &scene)
{
    Written written;
    // Bytes go through quint8 because plain char may be signed, and a value of 80 hex or more
    // would then turn negative.
    for (const QByteArray &record : scene.records)
        written.append({int(quint8(record.at(RecMax))), int(quint8(record.at(RecSource)))});
    return written;
}

} // namespace

// A modline can read the output of another by number. The one being read must be written first,
// and the number in the record counts written records of the key, not the modlines as entered. The
// rows cover moving, renumbering and dropping.
void tst_SceneImage::reorderAndDrop_data()
{
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Written>("written");
    const int knob = 1;
    // Source codes for the outputs of the first and second written record of the key; they follow
    // on from each other, so a renumbered reference shows as a changed code.
    const int out1 = 38;
    const int out2 = 39;
    QTest::newRow("reads a later modline")
        << Lines{{1, true, "Modline 2 Output"}, {2, true, "Knob"}} << Written{{2, knob}, {1, out1}};
    // With modline 2 off there is no output left to read, so its reader is dropped as well and the
    // key ends up with no records.
    QTest::newRow("reads a disabled modline")
        << Lines{{1, true, "Modline 2 Output"}, {2, false, "Knob"}} << Written{};
    // Modline 2 is the first record written, so the reference to it in modline 3 changes from
    // output 2 to output 1.
    QTest::newRow("reference renumbered past a disabled modline")
        << Lines{{1, false, "Knob"}, {2, true, "Knob"}, {3, true, "Modline 2 Output"}}
        << Written{{2, knob}, {3, out1}};
    // Modline 2 moves to the front, giving the order 2, 1, 3. Modline 1 now reads record 1 and
    // modline 3, which reads modline 1, now reads record 2.
    QTest::newRow("three modlines reordered")
        << Lines{{1, true, "Modline 2 Output"}, {2, true, "Knob"}, {3, true, "Modline 1 Output"}}
        << Written{{2, knob}, {1, out1}, {3, out2}};
    // Dropping spreads along references: 2 reads the disabled 1 and goes, then 3 reads 2 and goes
    // too. Modline 4 reads neither and stays.
    QTest::newRow("a chain falls with its first link")
        << Lines{{1, false, "Knob"}, {2, true, "Modline 1 Output"}, {3, true, "Modline 2 Output"}, {4, true, "Knob"}}
        << Written{{4, knob}};
    // A modline that reads its own output is neither a missing reference nor an ordering conflict,
    // so it is kept.
    QTest::newRow("reads itself")
        << Lines{{1, true, "Modline 1 Output"}} << Written{{1, out1}};
    QTest::newRow("disabled modlines are not written")
        << Lines{{1, false, "Knob"}, {5, true, "Pressure Live"}} << Written{{5, 5}};
}

void tst_SceneImage::reorderAndDrop()
{
    QFETCH(Lines, lines);
    QFETCH(Written, written);
    DiagnosticCapture quiet;
    Context x;
    selectPreset(x, 0);
    addLines(x, 1, lines);
    const ZelMessage::Image image = downloadImage(x);
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(writtenRecords(image.scenes.at(0)), written);
    // The count in the key record must match the records written, not the modlines entered, since
    // it tells how many records belong to the key.
    QCOMPARE(image.scenes.at(0).modlineCount(1), written.size());
    QVERIFY(!x->scene_list);
}

// Two modlines that read each other cannot be put in order. The compiler reports the key once,
// then writes both in their original order with their references unchanged, 39 and 38. Key 5 must
// come out as usual after that.
void tst_SceneImage::mutualReferencesAreReportedOnce()
{
    DiagnosticCapture out;
    Context x;
    selectPreset(x, 0);
    addLines(x, 4, {{1, true, "Modline 2 Output"}, {2, true, "Modline 1 Output"}});
    addLines(x, 5, {{1, true, "Knob"}});
    const ZelMessage::Image image = downloadImage(x);
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(out.text().count("******bizarre: can't rearange modlines for key[4]"), 1);
    QCOMPARE(out.text().count("bizarre"), 1);
    QCOMPARE(image.scenes.at(0).modlineCount(4), 2);
    // The extra brackets keep the commas inside the braces from being taken as macro arguments.
    QCOMPARE(writtenRecords(image.scenes.at(0)), (Written{{1, 39}, {2, 38}, {1, 1}}));
}

// A scene holds at most 50 records. Scene 0 has 10 keys of 6, so 10 are dropped; scene 1 has 9
// keys of 6, so 4 are. The log gives the scene and the number dropped, and counting starts afresh
// for each scene.
void tst_SceneImage::limitOfFiftyPerScene()
{
    DiagnosticCapture out;
    Context x;
    for (int scene = 0; scene < 2; ++scene) {
        selectPreset(x, scene);
        const int keys = scene == 0 ? 10 : 9; // 60 and 54 enabled modlines
        for (int key = 1; key <= keys; ++key) {
            addLines(x, key, {{1, true, "Knob"}, {2, true, "Knob"}, {3, true, "Knob"},
                              {4, true, "Knob"}, {5, true, "Knob"}, {6, true, "Knob"}});
        }
    }
    const ZelMessage::Image image = downloadImage(x);
    QVERIFY2(image.ok, qPrintable(image.error));
    QVERIFY2(out.text().contains("\n 0 10\n"), qPrintable(out.text().right(200)));
    QVERIFY(out.text().contains("\n 1 4\n"));
    const ZelMessage::Scene &first = image.scenes.at(0);
    QCOMPARE(first.records.size(), 50);
    int total = 0;
    for (int k = 0; k < 11; ++k)
        total += first.modlineCount(k);
    QCOMPARE(total, 50);
    // Key index order: key 10 first, then keys 1 to 9; the last ones are dropped.
    QCOMPARE(first.modlineCount(0), 6);
    // Indexes 0 to 7 use 8 * 6 = 48 records, which leaves 2 for index 8 and none for index 9. Key
    // counts must shrink with the records, or they would claim records that are not there.
    QCOMPARE(first.modlineCount(7), 6);
    QCOMPARE(first.modlineCount(8), 2);
    QCOMPARE(first.modlineCount(9), 0);
    QCOMPARE(image.scenes.at(1).records.size(), 50);
    QCOMPARE(image.scenes.at(1).modlineCount(0), 0); // key 10 has none there
    QCOMPARE(image.scenes.at(1).modlineCount(8), 6);
    QCOMPARE(image.scenes.at(1).modlineCount(9), 2);
}

// Fixes the offsets for one record. The part before the records takes 87 bytes and a record 21, so
// the lists start at 108. The empty other-key list shares that index with the pedal list, whose
// one pair, key index 3 and record 0, moves the strings to 110.
void tst_SceneImage::pedalOnlyScene()
{
    DiagnosticCapture quiet;
    Context x;
    selectPreset(x, 0);
    addLines(x, 3, {{1, true, "Pedal"}});
    const ZelMessage::Image image = downloadImage(x);
    QVERIFY2(image.ok, qPrintable(image.error));
    const ZelMessage::Scene &scene = image.scenes.at(0);
    QCOMPARE(scene.pedalList, QByteArray::fromHex("0300"));
    QCOMPARE(scene.otherKeyList, QByteArray());
    QCOMPARE(scene.otherKeyIndex, 108);
    QCOMPARE(scene.pedalIndex, 108);
    QCOMPARE(scene.stringIndex, 110);
}

// Record numbers run on across the keys of the scene in key index order, starting from 0. Key 10
// has index 0 and so supplies records 0 and 1, key 2 supplies 2 and 3, and key 11 supplies 4 to 6.
// Knob and Nav Yx10 & Key appear in neither list, and Pedal goes to its own.
void tst_SceneImage::otherKeyList()
{
    DiagnosticCapture quiet;
    Context x;
    selectPreset(x, 0);
    addLines(x, 10, {{1, true, "Knob"}, {2, true, "Nav Y"}});                 // key index 0
    addLines(x, 2, {{1, true, "Nav Yx10 & Key"}, {3, true, "Key 5 Pressed"}}); // key index 2
    addLines(x, 11, {{2, true, "Other Key Pressed"}, {4, true, "Pedal"}, {5, true, "Any Key Value"}});
    const ZelMessage::Image image = downloadImage(x);
    QVERIFY2(image.ok, qPrintable(image.error));
    const ZelMessage::Scene &scene = image.scenes.at(0);
    // (key index, record number among the written records)
    QCOMPARE(scene.otherKeyList, QByteArray::fromHex("0001" "0203" "0a04" "0a06"));
    QCOMPARE(scene.pedalList, QByteArray::fromHex("0a05"));
    QCOMPARE(scene.modlineCount(10), 3);
}

// The smallest scene: 87 fixed bytes and a string pool of one zero byte. Name index 0 points at
// that zero, so a missing name reads as an empty string, and the pool cannot be left out.
void tst_SceneImage::namelessScene()
{
    DiagnosticCapture quiet;
    Context x;
    selectPreset(x, 0);
    const ZelMessage::Image image = downloadImage(x);
    QVERIFY2(image.ok, qPrintable(image.error));
    const ZelMessage::Scene &scene = image.scenes.at(0);
    QCOMPARE(scene.pool, QByteArray(1, '\0'));
    QCOMPARE(scene.stringIndex + 1, scene.endIndex);
    QCOMPARE(scene.endIndex, 88);
    QCOMPARE(scene.nameIndex, 0);
}

// Gives the scenes different names and display modes but the same key name, so swapped scenes or
// strings taken from the wrong pool would show. Byte 5 of the descriptor carries the count, 3.
void tst_SceneImage::scenesInOrder()
{
    DiagnosticCapture quiet;
    Context x;
    for (int scene = 0; scene < 3; ++scene) {
        selectPreset(x, scene);
        setSymbol(x, "Scene_Name", QByteArray("Scene ").append(char('A' + scene)).constData());
        selectKey(x, 1);
        setSymbol(x, "Key_Name", "ONE");
        setLong(x, "Display_Mode", scene);
    }
    const ZelMessage::Image image = downloadImage(x);
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.descriptor, QByteArray::fromHex("0000000000030000"));
    QCOMPARE(image.scenes.size(), 3);
    for (int scene = 0; scene < 3; ++scene) {
        QCOMPARE(image.scenes.at(scene).name(), QByteArray("Scene ").append(char('A' + scene)));
        QCOMPARE(image.scenes.at(scene).keyName(1), QByteArray("ONE"));
        QCOMPARE(int(image.scenes.at(scene).keyRecords.at(1).at(1)), scene);
    }
}

// An image needs at least one scene, while the settings message is built regardless.
void tst_SceneImage::emptyListBuildsNoImage()
{
    DiagnosticCapture quiet;
    Context x;
    download(x);
    QCOMPARE(takeImage(), QByteArray());
    QCOMPARE(takeSettings().size(), 179);
}

// Pins the whole layout for one Pedal modline, so a change to packing, offsets or CRC shows here
// first. The block is 111 bytes and is announced as 73 hex, 111 + 4. With preamble 6, descriptor 8
// and two sets of 4 closing bytes, that makes 133 data bytes: exactly 19 groups, so there is no
// fill, and 17 + 1 + 152 + 1 = 171 bytes in all.
void tst_SceneImage::goldenImage()
{
    QTemporaryDir home;
    HomeOverride dumpsHere(home.path());
    DiagnosticCapture quiet;
    {
        Context x;
        selectPreset(x, 0);
        selectKey(x, 3);
        setLong(x, "Modline", 1);
        setLong(x, "On", 1);
        setSymbol(x, "Source", "Pedal");
        setSymbol(x, "Destination", "CC");
        setLong(x, "Control_Number", 7);
        setLong(x, "Channel", 1);
        setFloat(x, "Gain", 1.0);
        setLong(x, "Max", 127);
        attribute(x, 2, AtomSymbol, "download", AtomSymbol, "x");
    }
    const QByteArray image = takeImage();
    takeSettings();
    QFile syx(home.filePath("x.syx"));
    QVERIFY(syx.open(QIODevice::ReadOnly));
    QCOMPARE(syx.readAll(), image);
    QCOMPARE(image.size(), 171);
    // Groups of seven data bytes and their top bits.
    const QByteArray expected = QByteArray::fromHex(
        "f000215c7a01" "0000000000000000000000" "01"
        "0009000c5b5d0030"                     // 00 09 00 0C DB DD, descriptor 00
        "0000000001000000"                     // descriptor 00 00 00 00 01 00 00
        "0073051c00000008"                     // 00 73, CRC 05 9C, header 0-2
        "0000006c006c0000" "6e006f0000000000"  // indexes 006C 006C 006E 006F, CV bytes
        "0000000000000000" "0000000000000000" "0000000000000000"
        "0001000000000000"                     // key record 3: one modline
        "0000000000000000" "0000000000000000" "0000000000000000"
        "0000000000000000" "0000000000000000" "0000000000000000"
        "0d000300007f0000"                     // record: Pedal, CC, max 7F
        "0000000100000000"                     // gain 00 01 00 00
        "0000000007000000"                     // channel 0, CC 7
        "0300000000213b40"                     // pedal list 03 00, pool 00, 00 00, CRC 21 BB
        "f7");
    QCOMPARE(image.toHex(' '), expected.toHex(' '));

    const ZelMessage::Decoded d = ZelMessage::decode(image);
    QVERIFY2(d.ok, qPrintable(d.error));
    QCOMPARE(d.blockCrcs, QList<quint16>({0x059C, 0x21BB}));
    const ZelMessage::Image decoded = ZelMessage::decodeImage(image);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    const ZelMessage::Scene &scene = decoded.scenes.at(0);
    QCOMPARE(scene.otherKeyIndex, 0x6C);
    QCOMPARE(scene.pedalIndex, 0x6C);
    QCOMPARE(scene.stringIndex, 0x6E);
    QCOMPARE(scene.endIndex, 0x6F);
    QCOMPARE(scene.keyRecords.at(3), QByteArray::fromHex("010000000000"));
    // Channel 1 is stored as 0, counting from zero, while controller number 7 is stored as it is.
    // Gain 1.0 becomes the four bytes 00 01 00 00, highest byte first.
    QCOMPARE(scene.records.at(0), QByteArray::fromHex("0d000300007f000000000100000000000000070000"));
    QCOMPARE(scene.pedalList, QByteArray::fromHex("0300"));
    QCOMPARE(scene.pool, QByteArray(1, '\0'));
}

QTEST_GUILESS_MAIN(tst_SceneImage)
#include "tst_sceneimage.moc"
