/*
 * Runs the protocol's CRC-16 byte by byte from its initial value against known results, and checks
 * that the manufacturer id bytes stay below 0x80.
 */
#include "device/controllerprotocol.h"

#include <QtTest>

class tst_ControllerProtocol : public QObject
{
    Q_OBJECT

private slots:
    void crc16_data();
    void crc16();
    void manufacturerIdIsSevenBit();
};

void tst_ControllerProtocol::crc16_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("crc");
    QTest::newRow("empty") << QByteArray() << 0xFFFF;
    QTest::newRow("digits 1 to 9") << QByteArray("123456789") << 0x29B1;
    // The digits are all below 0x80 and cannot show this. A plain CRC-16 with polynomial 0x1021
    // gives 0x7078 for this byte, so dropping the sign extension fails here.
    QTest::newRow("0x80 is sign-extended") << QByteArray::fromHex("80") << 0x9E88;
    QTest::newRow("0xFF is sign-extended") << QByteArray::fromHex("ff") << 0x11F0;
}

void tst_ControllerProtocol::crc16()
{
    QFETCH(QByteArray, input);
    QFETCH(int, crc);
    std::uint16_t value = ControllerProtocol::crc16Initial;
    for (char c : input)
        value = ControllerProtocol::crc16Update(value, static_cast<unsigned char>(c));
    QCOMPARE(int(value), crc);
}

void tst_ControllerProtocol::manufacturerIdIsSevenBit()
{
    for (unsigned char b : ControllerProtocol::manufacturerId)
        QVERIFY(b < 0x80);
    static_assert(ControllerProtocol::crc16Update(0xFFFF, 0x80) == 0x9E88, "usable at compile time");
}

QTEST_GUILESS_MAIN(tst_ControllerProtocol)
#include "tst_controllerprotocol.moc"
