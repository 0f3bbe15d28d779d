#pragma once

#include "engine/cookerkey.h"
#include "engine/keysafetylockout.h"
#include "foundation/clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class DataCooker;
class ManualClock;
class NavDataCooker;

// One source value as a cooker emitted it, with the milliseconds since the recorder started, on
// the clock current when the recorder was made.
struct SourceValue
{
    int value = 0;
    int modline = 0;
    QString source;
    qint64 atMs = 0;

    bool operator==(const SourceValue &other) const
    {
        return value == other.value && modline == other.modline && source == other.source;
    }
};

// For QCOMPARE's failure messages.
char *toString(const SourceValue &value);

// Records every signalTransformSource of one cooker.
class SourceRecorder : public QObject
{
    Q_OBJECT

public:
    explicit SourceRecorder(DataCooker *cooker);
    explicit SourceRecorder(NavDataCooker *cooker);

    QList<SourceValue> all() const { return m_values; }
    // Values of one source name, optionally of one modline only.
    QList<SourceValue> of(const QString &source, int modline = -1) const;
    QList<int> valuesOf(const QString &source, int modline = -1) const;
    void clear() { m_values.clear(); }
    qint64 elapsed() const { return m_clock.elapsed(); }
    void restartClock() { m_clock.restart(); }
    // Waits (with a deadline) until `count` values of the source have arrived.
    bool waitFor(const QString &source, int count, int timeoutMs, int modline = -1);

private:
    void record(int value, int modline, const QString &source);

    ClockElapsedTimer m_clock;
    QList<SourceValue> m_values;
};

// A key as the cooker sees it: it only hands over its main window.
class HarnessKey : public CookerKey
{
public:
    explicit HarnessKey(KeySafetyLockout *mainWindow) : m_mainWindow(mainWindow) {}
    KeySafetyLockout *cookerMainWindow() const override { return m_mainWindow; }

private:
    KeySafetyLockout *m_mainWindow;
};

// The ten key cookers and the nav cooker, wired by the main window's own cooker wiring with this
// object in the main window's and the settings window's place: the test emits the sensor stream
// and the settings signals, and every lockout change is recorded and applied to all ten cookers
// as the window applies it.
class CookerHarness : public QWidget, public KeySafetyLockout
{
    Q_OBJECT

public:
    explicit CookerHarness(bool withNav = true);
    ~CookerHarness() override;

    DataCooker *key(int index) const { return m_keys[std::size_t(index)]; }
    NavDataCooker *nav() const { return m_nav; }

    // The main window's member write of the displayed revision into every key cooker.
    void setHardwareRevision(int revision);
    // Sends one control change of the sensor stream, channel dropped.
    void feed(int cc, int val) { emit signalUpdateSensor(uchar(cc), uchar(val)); }
    // All four sensors of one key at once (s0 to s3).
    void feedKey(int index, int s0, int s1 = 0, int s2 = 0, int s3 = 0);

    void slotLockoutKeyPressedReleased(int keyNumber, bool pressedReleased) override;
    QList<QPair<int, bool>> lockoutCalls() const { return m_lockoutCalls; }

signals:
    void signalUpdateSensor(uchar cc, uchar val);
    // The settings window's cooker signals.
    void signalSetKeyOnThresh(int key, int onThresh);
    void signalSetKeyOffThresh(int key, int offThresh);
    void signalSetKeyYDeadZone(int key, int deadZone);
    void signalSetKeyXDeadZone(int key, int deadZone);
    void signalSetKeyYAccel(int key, int accel);
    void signalSetKeyXAccel(int key, int accel);
    void signalSetGlobalGain(float gain);
    void signalSetKeySafetyMode(int mode);
    void signalSetSensorResponse(int response);
    void signalSetNavNorthOnThresh(int threshold);
    void signalSetNavNorthOffThresh(int threshold);
    void signalSetNavSouthOnThresh(int threshold);
    void signalSetNavSouthOffThresh(int threshold);
    void signalSetNavEastOnThresh(int threshold);
    void signalSetNavEastOffThresh(int threshold);
    void signalSetNavWestOnThresh(int threshold);
    void signalSetNavWestOffThresh(int threshold);
    void signalSetNavYIncAccel(int accel);

private:
    std::array<DataCooker *, 10> m_keys{};
    std::array<std::unique_ptr<HarnessKey>, 10> m_harnessKeys;
    NavDataCooker *m_nav = nullptr;
    QList<QPair<int, bool>> m_lockoutCalls;
};

namespace CookerTest {
// Gives modline n of a key or nav cooker the n-th of the names.
template <typename Cooker>
void setSources(Cooker *cooker, const QStringList &names)
{
    for (int n = 0; n < names.size(); ++n)
        cooker->slotSetSource(names[n], n);
}

// Waits (with a deadline) until the clock holds `count` single-shots, and says whether it holds
// exactly that many. The latch and trigger workers schedule theirs from their own threads, a little
// after they were asked: a test waits for them before it advances the clock.
bool waitForShots(const ManualClock &clock, int count);

// Threads of this process right now (Linux: entries of /proc/self/task).
int threadCount();
// The thread count once threads of earlier tests have ended (unchanged for 200 ms, at most 3 s).
int settledThreadCount();
} // namespace CookerTest
