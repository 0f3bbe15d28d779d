#pragma once

#include <QByteArray>
#include <QWidget>

#include <cstdint>

// Builds the controller's framed packets (short header, 7-in-8 packed stream with lengths and
// CRCs) from a category, a type and a payload, and hands each finished packet on.
class ZEL_Encode : public QWidget
{
    Q_OBJECT

public:
    static constexpr int bufferSize = 1024;
    // Largest payload whose packet fits the buffer.
    static constexpr int maxPayload = 872;

    explicit ZEL_Encode(uint8_t targetPid, QWidget *parent = nullptr);

signals:
    void signalSendSysExBA(QByteArray);
    // One packet: `len` counts its bytes up to the last body byte; the closing F7 follows them
    // in the same buffer. Valid only while the signal is delivered (connect synchronously).
    void signalSendSysEx(uchar *sysEx, int len);

public slots:
    void slotEncodePacket(uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length);

private:
    void put(uint8_t byte);
    void pack(uint8_t byte, bool withCrc);

    uint8_t m_targetPid;
    uint8_t m_buffer[bufferSize] = {};
    uint16_t m_writePos = 0;
    uint8_t m_topBits = 0;
    uint8_t m_groupCount = 0;
    uint16_t m_crc = 0;
};
