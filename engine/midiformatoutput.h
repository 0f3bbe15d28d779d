#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// Turns the MIDI and MMC destinations of every modline into message bytes for the hosted output
// router, with the name of the output port. Keeps no state between calls.
class MidiFormatOutput : public QObject
{
    Q_OBJECT
public:
    explicit MidiFormatOutput(QObject *parent = nullptr);

    // The MMC command byte of a function name, or -1 for a name MMC does not know.
    static int mmcCommand(const QString &function);

signals:
    // One short message: status without channel bits, two data bytes (0 and unsent for the
    // two-byte kinds) and the 0-based channel (255 when the row's channel was 0).
    void signalSendMidiPacketList(const QString &port, uchar status, uchar d1, uchar d2, uchar channel);
    // A complete message (MMC SysEx).
    void signalSendMidiPacketArray(const QString &port, const QByteArray &packet);

public slots:
    // Each slot takes the row's 1-based channel; integers are cut to their low byte.
    void slotPreparePacket();
    void slotNoteSet(const QString &port, int channel, int note, int velocity);
    void slotNoteLive(const QString &port, int channel, int oldNote, int newNote, int velocity);
    void slotCC(const QString &port, int channel, int ccNum, int ccVal);
    void slotBank(const QString &port, int channel, int msb, int lsb);
    void slotProgram(const QString &port, int channel, int program);
    void slotPitchBend(const QString &port, int channel, int lsb, int msb);
    void slotMMC(const QString &port, int id, const QString &function);
    void slotAftertouch(const QString &port, int channel, int val);
    void slotPolyAftertouch(const QString &port, int channel, int note, int val);

private:
    void send(const QString &port, uchar status, int d1, int d2, int channel);
};
