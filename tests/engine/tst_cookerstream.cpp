/*
 * Replays a recorded list of controller values through a wired set of cookers and compares
 * everything they emit, in order, with a stored expectation. Wiring applies revision, key safety
 * and sources first and connects the outputs last, so the collected list holds only what the
 * stream causes.
 */
#include "cookertestsupport.h"

#include "engine/datacooker.h"
#include "engine/navdatacooker.h"
#include "recordedstream.h"

#include <QTest>

// End to end: ten key cookers and the nav cooker, wired as the main window wires them, turn a
// recorded sensor stream into source values, with the harness applying key-safety lockout.
class tst_CookerStream : public QObject
{
    Q_OBJECT

private slots:
    void recordedStreamGivesExpectedSources();
};

namespace {

using namespace RecordedStream;

class Wiring
{
public:
    Wiring()
    {
        h.setHardwareRevision(2);
        emit h.signalSetKeySafetyMode(0);
        for (const SourceSetting &setting : sources) {
            // Index 99 marks the nav cooker, here and in the outputs; 0 to 9 are key cookers.
            if (setting.cooker == 99)
                h.nav()->slotSetSource(QString::fromLatin1(setting.source), setting.modline);
            else
                h.key(setting.cooker)
                    ->slotSetSource(QString::fromLatin1(setting.source), setting.modline);
        }
        for (int k = 0; k < 10; ++k) {
            QObject::connect(h.key(k), &DataCooker::signalTransformSource, &h,
                             [this, k](int v, int n, const QString &s) { outputs.append({k, v, n, s}); });
        }
        QObject::connect(h.nav(), &NavDataCooker::signalTransformSource, &h,
                         [this](int v, int n, const QString &s) { outputs.append({99, v, n, s}); });
    }

    CookerHarness h;
    QList<Output> outputs;
};

} // namespace

void tst_CookerStream::recordedStreamGivesExpectedSources()
{
    Wiring wiring;
    for (const auto &[cc, val] : recordedStream)
        wiring.h.feed(cc, val);
    // The lists compare entry by entry, so a changed order fails just as a changed value does.
    QCOMPARE(wiring.outputs, expectedOutputs);
    QCOMPARE(wiring.h.lockoutCalls(), expectedLockout);
    QVERIFY(wiring.h.key(0)->pressedKeys().isEmpty());
}

QTEST_MAIN(tst_CookerStream)
#include "tst_cookerstream.moc"
