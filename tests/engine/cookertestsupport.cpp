/*
 * Drives key and nav cookers without the main window and collects what they produce. CookerHarness
 * emits sensor values through its own signal, the wiring functions carry them to the cookers, and
 * a SourceRecorder connected to one cooker stores each value it emits. Lockout calls come back to
 * the harness, which spreads them over the key cookers. The CookerTest functions wait for work on
 * other threads to settle.
 */
#include "cookertestsupport.h"

#include "engine/cookerconstants.h"
#include "engine/cookerwiring.h"
#include "engine/datacooker.h"
#include "engine/navdatacooker.h"
#include "tests/support/manualclock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

// Leaves out atMs, as operator== does. The text is a heap copy from qstrdup, owned by the caller.
char *toString(const SourceValue &value)
{
    return qstrdup(QStringLiteral("(%1, modline %2, \"%3\")")
                       .arg(value.value).arg(value.modline).arg(value.source).toUtf8().constData());
}

SourceRecorder::SourceRecorder(DataCooker *cooker)
{
    m_clock.start();
    connect(cooker, &DataCooker::signalTransformSource, this, &SourceRecorder::record);
}

SourceRecorder::SourceRecorder(NavDataCooker *cooker)
{
    m_clock.start();
    connect(cooker, &NavDataCooker::signalTransformSource, this, &SourceRecorder::record);
}

void SourceRecorder::record(int value, int modline, const QString &source)
{
    m_values.append({value, modline, source, m_clock.elapsed()});
}

QList<SourceValue> SourceRecorder::of(const QString &source, int modline) const
{
    QList<SourceValue> found;
    for (const SourceValue &v : m_values) {
        if (v.source == source && (modline < 0 || v.modline == modline))
            found.append(v);
    }
    return found;
}

QList<int> SourceRecorder::valuesOf(const QString &source, int modline) const
{
    QList<int> values;
    for (const SourceValue &v : of(source, modline))
        values.append(v.value);
    return values;
}

bool SourceRecorder::waitFor(const QString &source, int count, int timeoutMs, int modline)
{
    // Values already recorded count too, so call clear() first to wait for new ones only.
    return QTest::qWaitFor([&] { return of(source, modline).size() >= count; }, timeoutMs);
}

CookerHarness::CookerHarness(bool withNav)
{
    for (int k = 0; k < EngineCooker::keyCount; ++k) {
        m_keys[std::size_t(k)] = new DataCooker(k, this);
        m_harnessKeys[std::size_t(k)] = std::make_unique<HarnessKey>(this);
        // The HarnessKey returns this harness as main window, which is how a cooker's lockout call
        // ends up here.
        m_keys[std::size_t(k)]->slotSetParentKey(m_harnessKeys[std::size_t(k)].get());
    }
    if (withNav) {
        m_nav = new NavDataCooker(this);
        m_nav->setMode(QStringLiteral("modline"));
    }

    // The sensor stream reaches the keys in index order, then the nav pad.
    const QList<DataCooker *> cookers(m_keys.begin(), m_keys.end());
    for (DataCooker *cooker : cookers)
        CookerWiring::sensorStreamToCooker(this, cooker);
    if (m_nav)
        CookerWiring::sensorStreamToCooker(this, m_nav);

    // Every key's press reaches every key cooker, its own included.
    CookerWiring::keyPressesToCookers(cookers);
    if (m_nav)
        CookerWiring::navCountersToCookers(m_nav, cookers);

    CookerWiring::keySettingsToCookers(this, cookers);
    if (m_nav)
        CookerWiring::navSettingsToCooker(this, m_nav);
}

// Members are destroyed before the QObject base deletes its children, so without this body the
// HarnessKey objects would go first.
CookerHarness::~CookerHarness()
{
    // The cookers go before the keys they point at.
    qDeleteAll(children());
}

void CookerHarness::setHardwareRevision(int revision)
{
    for (DataCooker *cooker : m_keys)
        cooker->setHardwareRevision(revision);
}

void CookerHarness::feedKey(int index, int s0, int s1, int s2, int s3)
{
    // Sends four separate changes in ascending control order. feedKey(0, 100) sends 100, 0, 0, 0:
    // omitted sensors are set to zero, not left as they were.
    const int base = DataCooker::baseControl(index);
    feed(base, s0);
    feed(base + 1, s1);
    feed(base + 2, s2);
    feed(base + 3, s3);
}

void CookerHarness::slotLockoutKeyPressedReleased(int keyNumber, bool pressedReleased)
{
    // Recorded before it is applied, so the list keeps call order even if applying leads to
    // another call.
    m_lockoutCalls.append({keyNumber, pressedReleased});
    applyKeyLockout(QList<DataCooker *>(m_keys.begin(), m_keys.end()), keyNumber, pressedReleased);
}

namespace CookerTest {
bool waitForShots(const ManualClock &clock, int count)
{
    // Waiting for "at least" ends at once on a surplus, which the second test then rejects: 3
    // pending for a count of 2 gives false without using up the 5 seconds.
    return QTest::qWaitFor([&] { return clock.pendingSingleShots() >= count; }, 5000)
           && clock.pendingSingleShots() == count;
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

int settledThreadCount()
{
    int count = threadCount();
    int stableFor = 0;
    QDeadlineTimer deadline(3000);
    while (stableFor < 4 && !deadline.hasExpired()) {
        QTest::qWait(50);
        const int now = threadCount();
        // Any change restarts the run. Starting from 9, samples 8, 8, 8, 8, 8 give 0, 1, 2, 3, 4
        // and end the loop. At the deadline the latest count is returned, settled or not.
        stableFor = now == count ? stableFor + 1 : 0;
        count = now;
    }
    return count;
}
} // namespace CookerTest
