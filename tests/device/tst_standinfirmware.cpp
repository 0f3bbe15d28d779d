// The stand-in firmware images the tests carry: names, sizes, SysEx framing, and the simulated
// controller's check of them.
#include "device/controllerprotocol.h"
#include "tests/device/firmware/standinimages.h"
#include "tools/simcontroller/standinfirmware.h"
#include "tools/simcontroller/zelmessage.h"

#include <QFile>
#include <QtTest>

using StandInFirmware::Receiver;

// Reads the firmware images from the test's resources, splits each into its SysEx messages and
// feeds them in order to a simulated controller's Receiver, whose last answer is the verdict. The
// intact images must match their table entries and end as Complete. Altered copies show which
// damage is refused and which padding is accepted, and the bootloader file is compared with the
// program's own command bytes.
class tst_StandInFirmware : public QObject
{
    Q_OBJECT

private slots:
    void images_data();
    void images();
    void corruptionIsRefused();
    void paddedLastMessageAccepted();
    void enterBootloaderFileIsTheCommand();
};

namespace {
// Only the last message's result is returned, so Broken here means the receiver still says so at
// the end of the image. An image that splits into no messages gives NotStandIn.
Receiver::Result feedAll(Receiver &receiver, const QByteArray &image)
{
    Receiver::Result result = Receiver::Result::NotStandIn;
    for (const QByteArray &m : ZelMessage::splitSysEx(image))
        result = receiver.feed(m);
    return result;
}

// A file that can't be opened gives an empty array, which callers must rule out before they index
// into it.
QByteArray load(const char *name)
{
    QFile file(QStringLiteral(":/firmware/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

void tst_StandInFirmware::images_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(StandInImages::images)); ++i)
        QTest::newRow(StandInImages::images[i].fileName) << i;
}

void tst_StandInFirmware::images()
{
    QFETCH(int, index);
    const StandInImages::Image &expected = StandInImages::images[index];
    const QByteArray image = load(expected.fileName);
    // Ends the test on a missing file, before front() and back() are called on an empty array.
    QCOMPARE(image.size(), expected.size);
    QCOMPARE(uchar(image.front()), uchar(0xF0));
    QCOMPARE(uchar(image.back()), uchar(0xF7));
    const QList<QByteArray> parts = ZelMessage::splitSysEx(image);
    QCOMPARE(parts.join(), image);
    for (const QByteArray &m : parts) {
        QCOMPARE(uchar(m.front()), uchar(0xF0));
        for (int i = 1; i < m.size() - 1; ++i)
            QVERIFY(uchar(m.at(i)) < 0x80);
    }
    Receiver receiver;
    QCOMPARE(feedAll(receiver, image), Receiver::Result::Complete);
    QCOMPARE(receiver.kind(), expected.kind);
    QCOMPARE(receiver.version(), expected.version);
}

void tst_StandInFirmware::corruptionIsRefused()
{
    QByteArray image = load("Trevalon_Firmware_v2.0.4.syx");
    Receiver receiver;
    // Flipping the lowest bit leaves bit 7 alone, so a data byte stays below 0x80 and the message
    // framing holds.
    image[5000] = char(image.at(5000) ^ 0x01);
    QCOMPARE(feedAll(receiver, image), Receiver::Result::Broken);
    // A message missing from the middle.
    QList<QByteArray> parts = ZelMessage::splitSysEx(load("Trevalon_Firmware_v2.0.4.syx"));
    parts.removeAt(100);
    QCOMPARE(feedAll(receiver, parts.join()), Receiver::Result::Broken);
    // Cut short: never complete.
    QCOMPARE(feedAll(receiver, load("Trevalon_Firmware_v2.0.4.syx").left(60000)), Receiver::Result::InProgress);
    // Not a stand-in at all.
    QCOMPARE(receiver.feed(QByteArray::fromHex("f07e7f0601f7")), Receiver::Result::NotStandIn);
}

// The output queue pads a final chunk under six bytes with ten zero bytes before its F7.
void tst_StandInFirmware::paddedLastMessageAccepted()
{
    QByteArray image = load("Trevalon_Firmware_v1.0.4.syx");
    // A remainder of 3 leaves a final chunk of three bytes, under the six that bring on the
    // padding.
    QCOMPARE(image.size() % 48, 3);
    image.insert(image.size() - 1, QByteArray(10, '\0'));
    Receiver receiver;
    QCOMPARE(feedAll(receiver, image), Receiver::Result::Complete);
}

void tst_StandInFirmware::enterBootloaderFileIsTheCommand()
{
    // The explicit length keeps a zero byte from ending the command early.
    QCOMPARE(load("Trevalon-enter-bootloader.syx"),
             QByteArray(reinterpret_cast<const char *>(ControllerProtocol::enterBootloaderTrevalon), 21));
}

QTEST_GUILESS_MAIN(tst_StandInFirmware)
#include "tst_standinfirmware.moc"
