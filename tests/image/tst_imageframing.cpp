/*
 * Drives the preset image compiler through attribute messages and checks the exact bytes of the
 * SysEx messages it yields, along with the CRC and the 7-bit packing underneath. A download on a
 * Context leaves up to two messages, an image and a settings message, in slots that outlive the
 * Context; takeImage and takeSettings hand them over and empty the slots. ZelMessage::decode then
 * unpacks them and checks framing and CRCs. The scene count of the last built image also survives
 * between contexts, so the tests share state and their order matters.
 */
#include "compilertestsupport.h"

#include "image/compiler/attributemessages.h"
#include "image/compiler/presetimagecompiler.h"
#include "image/compiler/zelwriter.h"

#include <QtTest>

using namespace PresetImageCompiler;

// Qt Test calls private slots in declaration order, and a slot ending in _data only fills the
// table for the test of the same name. A test that leaves a message untaken hands it on to the
// next one, so new tests should empty both slots, and tests that build images belong below the
// first slot.
class tst_ImageFraming : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: no image has been built in this process yet.
    void settingsMessageBeforeAnyImage();
    void crc16_data();
    void crc16();
    void packingFill_data();
    void packingFill();
    void decoderFindsDamage_data();
    void decoderFindsDamage();
    void settingsKeepsLastSceneCount();
    void downloadNeedsReadyState();
    void addressFlagsAddGroups();
    void developerDumps();
    void dumpsSkippedWithoutHome();
    void oversizedImageIsRefused();
    void largestDownloadFits();
};

// With no scene selected there is no image, but the settings message is still built. Its 179 bytes
// are 17 header bytes, the start marker, 20 groups of eight and F7. The groups carry 140 data
// bytes: preamble 6, descriptor 8, closing bytes 4, settings block 112, closing bytes 4, fill 6.
// In a group, bit n of the eighth byte is the top bit of byte n, so DB DD at places 4 and 5 become
// 5B 5D with 30 at the end.
void tst_ImageFraming::settingsMessageBeforeAnyImage()
{
    DiagnosticCapture quiet;
    Context x;
    download(x);
    QCOMPARE(takeImage(), QByteArray());
    // Groups of eight: seven data bytes and their top bits.
    const QByteArray expected = QByteArray::fromHex("f000215c7a01"           // F0, identifier, 7A 01
                                                    "0000000000000000000000" // eleven 00
                                                    "01"                     // start marker
                                                    "0009000c5b5d0030"       // 00 09 00 0C DB DD, descriptor 00
                                                    "0200000000000000"       // descriptor 02 00 00 00 00 00 00
                                                    "0074194d00000000")      // 00 74, CRC 194D, block bytes 0-2
        + QByteArray(15 * 8, '\0')                                           // block bytes 3-107
        + QByteArray::fromHex("0000000000001e00"                             // bytes 108-111, 00 00, CRC 1E..
                              "2900000000000001"                             // ..A9, six fill bytes
                              "f7");
    const QByteArray settings = takeSettings();
    QCOMPARE(settings.size(), 179);
    QCOMPARE(settings.toHex(' '), expected.toHex(' '));
    const ZelMessage::Decoded d = ZelMessage::decode(settings);
    QVERIFY2(d.ok, qPrintable(d.error));
    // Byte 5 of the descriptor holds the scene count, still 0 here; settingsKeepsLastSceneCount
    // sees 5 in the same place.
    QCOMPARE(d.blocks.at(0), QByteArray::fromHex("0002000000000000"));
    QCOMPARE(d.blockCrcs.at(1), quint16(0x1EA9));
}

// 29B1 is the well-known check value of the CCITT CRC that starts from FFFF. For bytes of 80 and
// above the expected values differ from that CRC, because the byte is sign-extended before it is
// mixed in: FF gives 11F0 here, where an unsigned byte would give FF00. The controller protocol
// depends on this, so the two sign-extended rows guard against a tidy-up to unsigned arithmetic.
// The digits row alone would not notice, as its bytes are below 80.
void tst_ImageFraming::crc16_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("crc");
    QTest::newRow("digits 1 to 9") << QByteArray("123456789") << 0x29B1;
    QTest::newRow("80 sign-extended") << QByteArray::fromHex("80") << 0x9E88;
    QTest::newRow("FF sign-extended") << QByteArray::fromHex("ff") << 0x11F0;
    QTest::newRow("parameter preamble") << QByteArray::fromHex("0009000b") << 0xAB3A;
    QTest::newRow("download preamble") << QByteArray::fromHex("0009000c") << 0xDBDD;
}

void tst_ImageFraming::crc16()
{
    QFETCH(QByteArray, input);
    QFETCH(int, crc);
    std::uint16_t value = ControllerProtocol::crc16Initial;
    // The byte goes in unsigned, so the sign extension the table expects has to happen inside
    // crc16Update.
    for (char c : input)
        value = ControllerProtocol::crc16Update(value, quint8(c));
    QCOMPARE(int(value), crc);
}

// Data is packed in sevens, so the stream is filled up to the next multiple of seven. A 5-byte
// block makes 6 + 5 + 4 = 15 data bytes, which need six fill bytes to reach 21, or three groups of
// eight. Totals of 14 and 21 are the edge cases where no fill, and no extra group, may appear.
void tst_ImageFraming::packingFill_data()
{
    QTest::addColumn<int>("blockLength");
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("messageLength");
    // 6 preamble + block + 4 closing bytes
    QTest::newRow("14 data bytes, no fill") << 4 << 0 << 17 + 1 + 16 + 1;
    QTest::newRow("15 data bytes, six fill") << 5 << 6 << 17 + 1 + 24 + 1;
    QTest::newRow("21 data bytes, no fill") << 11 << 0 << 17 + 1 + 24 + 1;
}

void tst_ImageFraming::packingFill()
{
    QFETCH(int, blockLength);
    QFETCH(int, fill);
    QFETCH(int, messageLength);
    unsigned char buffer[64] = {};
    // Mixes bytes with and without the top bit, so that a lost or misplaced top bit shows up in
    // the comparison; the elements not listed are zero.
    const unsigned char block[16] = {0x80, 0xFF, 0x7F, 0x01, 0x81, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0};
    ZelWriter writer(buffer, sizeof buffer);
    const int flags[3] = {1, 0, 0};
    writer.header(flags);
    // The same length goes to openStream and beginBlock, because the preamble announces the first
    // block before it is written. The order from header to end follows the order of the bytes in
    // the message.
    writer.openStream(0x0009, blockLength);
    writer.beginBlock(block, blockLength);
    writer.closeBlock(0);
    writer.flush();
    writer.end();
    QCOMPARE(writer.length(), messageLength);
    QVERIFY(!writer.overflowed());
    const ZelMessage::Decoded d =
        ZelMessage::decode(QByteArray(reinterpret_cast<const char *>(buffer), writer.length()));
    QVERIFY2(d.ok, qPrintable(d.error));
    QCOMPARE(d.fillBytes, fill);
    QCOMPARE(d.blocks.at(0), QByteArray(reinterpret_cast<const char *>(block), blockLength));
}

void tst_ImageFraming::decoderFindsDamage_data()
{
    // The tests' unpacking function must refuse what the controller would refuse, or the checks
    // that every test message decodes would prove nothing. Damage to the 179-byte settings message
    // of an all-zero block: data byte d sits at 18 + 8 * (d / 7) + d % 7.
    DiagnosticCapture quiet;
    Context x;
    download(x);
    const QByteArray intact = takeSettings();
    takeImage();
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("error");
    // Overwrites one message byte in a copy, leaving intact unchanged for the next row. The
    // position counts from F0, so data positions have to go through the formula above.
    auto damaged = [&](const char *name, int at, char value, const char *error) {
        QByteArray m = intact;
        m[at] = value;
        QTest::newRow(name) << m << QString::fromLatin1(error);
    };
    QTest::newRow("intact") << intact << QString();
    damaged("preamble CRC", 18 + 5, 0x5C, "preamble CRC wrong");
    // Data byte 15 is the low byte of the length announced for the settings block, 74 hex, or 112
    // block bytes plus 4 closing bytes. It sits in the closing bytes of block 0 and is covered by
    // that block's CRC, which is why block 0 is blamed.
    damaged("announced length", 18 + 16 + 1, 0x73, "CRC of block 0 wrong");
    damaged("settings block byte", 18 + 8 * 5 + 2, 0x01, "CRC of block 1 wrong");
    damaged("settings block CRC", 18 + 8 * 19, 0x28, "CRC of block 1 wrong");
    // Data byte 139, the last of the six fill bytes; no CRC covers it, so the decoder needs a
    // separate check for zero.
    damaged("fill byte", 18 + 8 * 19 + 6, 0x01, "fill byte not zero");
    damaged("packed byte above 7F", 40, char(0x80), "packed byte above 7F");
    damaged("start marker", 17, 0x02, "start marker missing");
    damaged("header zero", 10, 0x01, "header zero bytes missing");
    // Dropping nine bytes removes F7 and the last group, and F7 is put back. The remaining 19
    // groups hold 133 data bytes, one fewer than the 134 needed to reach the end of block 1's CRC.
    QTest::newRow("one group short") << intact.left(intact.size() - 9) + char(0xF7)
                                     << QStringLiteral("block 1 runs past the stream");
    // Here F7 and four packed bytes go, leaving 160 - 4 = 156, which eight does not divide.
    QTest::newRow("half a group") << intact.left(intact.size() - 5) + char(0xF7)
                                  << QStringLiteral("packed part of 156 bytes is not whole groups");
    QTest::newRow("no end byte") << intact.left(intact.size() - 1)
                                 << QStringLiteral("not a SysEx message of at least 19 bytes");
}

void tst_ImageFraming::decoderFindsDamage()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, error);
    const ZelMessage::Decoded d = ZelMessage::decode(message);
    QCOMPARE(d.ok, error.isEmpty());
    QCOMPARE(d.error, error);
}

// The settings message reports the scene count of the last image built, even by a Context that is
// already gone. The first download builds five scenes; the second has none, so it must repeat the
// 5, carry its own Key_Response and leave the waiting image alone.
void tst_ImageFraming::settingsKeepsLastSceneCount()
{
    DiagnosticCapture quiet;
    {
        Context x;
        for (int scene = 0; scene < 5; ++scene)
            selectPreset(x, scene);
        download(x);
    }
    takeSettings();
    // The image stays in its slot through a download that builds none.
    Context y;
    setLong(y, "Key_Response", 1);
    download(y);
    const QByteArray settings = takeSettings();
    const ZelMessage::Decoded d = ZelMessage::decode(settings);
    QVERIFY2(d.ok, qPrintable(d.error));
    QCOMPARE(settings.size(), 179);
    QCOMPARE(d.blocks.at(0), QByteArray::fromHex("0002000000050000"));
    QCOMPARE(int(d.blocks.at(1).at(SetKeyResponse)), 1);
    const ZelMessage::Image image = ZelMessage::decodeImage(takeImage());
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.scenes.size(), 5);
    QCOMPARE(takeImage(), QByteArray()); // taking emptied the slot
}

// A download is acted on only in state 'D'. In another state it must build nothing and keep the
// scene list, so that the same scenes can still be sent once the state is right. A download that
// succeeds releases the list.
void tst_ImageFraming::downloadNeedsReadyState()
{
    DiagnosticCapture quiet;
    Context x;
    selectPreset(x, 0);
    x->state = 'X';
    download(x);
    QCOMPARE(takeImage(), QByteArray());
    QCOMPARE(takeSettings(), QByteArray());
    QVERIFY(x->scene_list); // nothing was released either
    x->state = 'D';
    download(x);
    QVERIFY(ZelMessage::decodeImage(takeImage()).ok);
    QVERIFY(ZelMessage::decode(takeSettings()).ok);
    QVERIFY(!x->scene_list);
    // A second download on the used context builds the settings message only.
    download(x);
    QCOMPARE(takeImage(), QByteArray());
    QCOMPARE(takeSettings().size(), 179);
}

// Each further address flag set here adds a group of four header bytes, 21 5C 7A and a target
// number, ahead of the zero bytes. Two flags therefore lengthen the message by 8, and the packed
// part moves along with them.
void tst_ImageFraming::addressFlagsAddGroups()
{
    DiagnosticCapture quiet;
    Context x;
    x->address_flags[1] = 1;
    x->address_flags[2] = 1;
    download(x);
    const QByteArray settings = takeSettings();
    QCOMPARE(settings.left(14).toHex(' '), QByteArray("f0 00 21 5c 7a 01 21 5c 7a 14 21 5c 7a 19"));
    QCOMPARE(settings.size(), 179 + 8);
    const ZelMessage::Decoded d = ZelMessage::decode(settings);
    QVERIFY2(d.ok, qPrintable(d.error));
    QCOMPARE(d.addressTargets, QList<int>({0x01, 0x14, 0x19}));
}

// Naming a file in the download message also writes dumps under HOME. With scenes present, the
// .syx file holds the image alone while the .c file lists both the scenes and the settings;
// without scenes, the .syx file holds the settings message.
void tst_ImageFraming::developerDumps()
{
    QTemporaryDir home;
    HomeOverride dumpsHere(home.path());
    DiagnosticCapture out;
    {
        Context x;
        selectPreset(x, 0);
        setSymbol(x, "Scene_Name", "Dumped");
        selectKey(x, 3);
        setLong(x, "Modline", 1);
        setLong(x, "On", 1);
        attribute(x, 2, AtomSymbol, "download", AtomSymbol, "x");
        // Both files must already be closed when the download returns, not just when the Context
        // is destroyed.
        QVERIFY(!x->c_file && !x->syx_file);
    }
    const QByteArray image = takeImage();
    // Empties the slot, so that the settings taken below can only come from the second Context.
    takeSettings();
    {
        Context y;
        attribute(y, 2, AtomSymbol, "download", AtomSymbol, "settingsonly");
    }
    const QByteArray settings = takeSettings();

    QFile syx(home.filePath("x.syx"));
    QVERIFY(syx.open(QIODevice::ReadOnly));
    QCOMPARE(syx.readAll(), image);
    QFile c(home.filePath("x.c"));
    QVERIFY(c.open(QIODevice::ReadOnly));
    const QByteArray text = c.readAll();
    QVERIFY(text.contains("\ncode const unsigned char scenes[] = \n{\n"));
    QVERIFY(text.contains("/*0000*/ 0x00, // format\n"));
    QVERIFY(text.contains("// Key 3\n"));
    QVERIFY(text.contains("\t// Dumped\n"));
    QVERIFY(text.contains("\ncode const unsigned char standalone_settings[] = \n{\n"));
    QVERIFY(text.contains("// Key settings array (KEY_SETTINGS) for 11 keys (11 * 8 bytes)\n"));
    QVERIFY(text.endsWith("};\n"));
    QFile settingsDump(home.filePath("settingsonly.syx"));
    QVERIFY(settingsDump.open(QIODevice::ReadOnly));
    QCOMPARE(settingsDump.readAll(), settings);
    QVERIFY(out.text().contains(QStringLiteral("download_file_open[%1/x.c] [").arg(home.path())));
    QVERIFY(out.text().contains(QStringLiteral("download_file_open[%1/x.syx] [").arg(home.path())));
}

// Dumps are optional extras: whether HOME is missing or the path is too long, the settings message
// must still be built in full.
void tst_ImageFraming::dumpsSkippedWithoutHome()
{
    QTemporaryDir home;
    DiagnosticCapture out;
    // The braces matter: with round brackets, this line would declare a function instead of an
    // object.
    HomeOverride noHome{QString()};
    {
        Context x;
        attribute(x, 2, AtomSymbol, "download", AtomSymbol, "nohome");
    }
    QCOMPARE(takeSettings().size(), 179);
    // HOME is set again so that the second download fails on its path length and not on the
    // missing variable.
    noHome.set(home.path());
    {
        Context x;
        // The temporary array lives until the end of this full statement, so the pointer stays
        // valid during the call.
        attribute(x, 2, AtomSymbol, "download", AtomSymbol, QByteArray(250, 'n').constData());
    }
    QCOMPARE(takeSettings().size(), 179);
    QVERIFY(QDir(home.path()).entryList(QDir::Files).isEmpty());
    QVERIFY(out.text().contains("download_file_open: HOME is not set, no dump files\n"));
    QVERIFY(out.text().contains("longer than 199 characters, no dump file\n"));
}

// Thirty full scenes pass the limit of 49999 bytes. The image is then dropped as a whole, not cut
// short, and the settings message is still delivered.
void tst_ImageFraming::oversizedImageIsRefused()
{
    DiagnosticCapture out;
    Context x;
    for (int scene = 0; scene < 30; ++scene)
        fillFullScene(x, scene);
    download(x);
    QCOMPARE(takeImage(), QByteArray());
    QVERIFY(out.text().contains("send_standalone_image: message longer than 49999 bytes, not stored\n"));
    QCOMPARE(takeSettings().size(), 179);
}

// Sixteen scenes with all 50 records must come through whole. The lower bound on the size proves
// that the scenes really were filled, as a nearly empty image would decode just as well.
void tst_ImageFraming::largestDownloadFits()
{
    DiagnosticCapture quiet;
    Context x;
    for (int scene = 0; scene < 16; ++scene)
        fillFullScene(x, scene, 500);
    download(x);
    const QByteArray image = takeImage();
    QVERIFY(image.size() > 25000);
    QVERIFY(image.size() < 32000);
    const ZelMessage::Image decoded = ZelMessage::decodeImage(image);
    QVERIFY2(decoded.ok, qPrintable(decoded.error));
    QCOMPARE(decoded.scenes.size(), 16);
    for (const ZelMessage::Scene &scene : decoded.scenes)
        QCOMPARE(scene.records.size(), 50);
    QVERIFY(ZelMessage::decode(takeSettings()).ok);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ImageFraming)
#include "tst_imageframing.moc"
