#pragma once

#include <QWidget>

struct MIDIPacket;

// Re-emits a control change on channel 1 as a sensor update; kept for completeness, unconnected.
class MidiParse : public QWidget
{
    Q_OBJECT
public:
    explicit MidiParse(QWidget *parent = nullptr);

signals:
    void signalUpdateSensor(int cc, int data);

public slots:
    void slotParsePacket(const MIDIPacket *packet);
};
