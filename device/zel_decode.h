#pragma once

#include <QByteArray>
#include <QWidget>

#include <cstdint>

// Reads the controller's framed reply packets and reports each one whose CRCs are right.
class ZEL_Decode : public QWidget
{
    Q_OBJECT

public:
    static constexpr int payloadBufferSize = 1024;

    explicit ZEL_Decode(QWidget *parent = nullptr);

signals:
    // `ptr` is valid only while the signal is delivered (the receiver runs synchronously).
    void signalRxZELPacket(uint8_t PID, uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length);

public slots:
    // One complete SysEx message, F0 to F7.
    void slotDecodePacket(QByteArray sysExBA);

private:
    uint16_t m_crc = 0;
    uint8_t m_groupFill = 0;
    uint8_t m_groupRead = 0;
    uint8_t m_group[8] = {};
};
