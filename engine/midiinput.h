#pragma once

#include <QString>
#include <QWidget>

// One auxiliary MIDI input filter ("A" to "H"): passes the value of one kind of message (a
// controller, a note, or program changes) on one channel of one input port to the cookers,
// where the sources "MIDI A" to "MIDI H" pick it up. Never shown; the settings window fills it.
class MidiInput : public QWidget
{
    Q_OBJECT

public:
    explicit MidiInput(QWidget *parent = nullptr);

    bool isInputEnabled() const { return m_enabled; }
    void setInputEnabled(bool enabled) { m_enabled = enabled; }
    QString deviceName() const { return m_deviceName; }
    void setDeviceName(const QString &name) { m_deviceName = name; }
    int channel() const { return m_channel; }
    void setChannel(int channel) { m_channel = channel; }
    QString messageType() const { return m_messageType; }
    void setMessageType(const QString &type) { m_messageType = type; }
    int number() const { return m_number; }
    void setNumber(int number) { m_number = number; }
    QString instance() const { return m_instance; }
    void setInstance(const QString &letter) { m_instance = letter; }

signals:
    void signalSendInputToModlines(int val, QString instance);

public slots:
    // status without channel bits, the 0-based channel and the name of the port it came from.
    void slotReceiveInput(int status, int firstByte, int secondByte, int chan, QString deviceName);

private:
    bool m_enabled = false;
    QString m_deviceName;
    int m_channel = 0;   // 1..16 once set
    QString m_messageType;
    int m_number = 0;
    QString m_instance;
};
