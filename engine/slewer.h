#pragma once

#include <QWidget>

#include <memory>

class ClockTimer;

// Moves a modline's output linearly to each new target over the slew time, one step per
// millisecond, and reports every whole-number value on the way.
class Slewer : public QWidget
{
    Q_OBJECT
public:
    explicit Slewer(QWidget *parent = nullptr);
    ~Slewer() override;

    bool isRamping() const;
    double currentValue() const { return m_current; }

signals:
    // The ramp's value, truncated toward zero, each time it changes.
    void signalOutput(int output);

public slots:
    // A new target and the time in ms to reach it; a repeated target leaves the ramp alone.
    void slotSlew(double target, double time);
    // One tick of the clock.
    void slotUpdate();

private:
    double m_current = 0.0;
    double m_target = 0.0;
    bool m_hasTarget = false;
    double m_step = 0.0;
    std::unique_ptr<ClockTimer> m_clock;
    int m_lastOutput = -1;
};
