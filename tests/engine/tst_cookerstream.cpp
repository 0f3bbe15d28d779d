#include "cookertestsupport.h"

#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "engine/datacooker.h"
#include "engine/navdatacooker.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"

#include <QStandardPaths>
#include <QTest>

// End to end: ten key cookers and the nav cooker, wired as the main window wires them, turn a
// recorded sensor stream into source values, with the harness applying key-safety lockout.
class tst_CookerStream : public QObject
{
    Q_OBJECT

private slots:
    void recordedStreamGivesExpectedSources();
    void streamFromSimulatedControllerOverMidi();
};

namespace {

// One source value with the cooker it came from (key index, 99 for the nav pad).
struct Output
{
    int cooker;
    int value;
    int modline;
    QString source;
    bool operator==(const Output &o) const
    {
        return cooker == o.cooker && value == o.value && modline == o.modline && source == o.source;
    }
};

char *toString(const Output &o)
{
    return qstrdup(QStringLiteral("(cooker %1: %2, modline %3, \"%4\")")
                       .arg(o.cooker).arg(o.value).arg(o.modline).arg(o.source).toUtf8().constData());
}

// The recorded stream: control number and value, channel already dropped.
const QList<QPair<int, int>> recordedStream = {
    {44, 127},   // key index 0 presses (listed), the others hear it
    {45, 100},   // still held: X moves to the right
    {68, 90},    // key index 3 is locked out while 0 is held: silent
    {82, 0},     // nav: all released, the counter arms
    {82, 100},   // north press: Nav Y steps to 1
    {82, 0},
    {44, 0},
    {45, 0},     // key index 0 releases and leaves the list
    {68, 90},    // key index 3 now presses and hears the nav decade
    {44, 127},   // key index 0 is locked out by 3
    {86, 50},    // the pedal
    {20, 127},   // numbers of nobody
    {85, 127},
    {127, 127},
    {68, 0},     // key index 3 releases
};

const QList<Output> expectedOutputs = {
    // {44, 127}
    {3, 0, 1, "Key 1 Pressed"},
    {3, 127, 1, "Key 1 Pressed"},
    {9, 0, 0, "Other Key Pressed"},
    {9, 127, 0, "Other Key Pressed"},
    {0, 127, 0, "Pressure Live"},
    {0, 127, 1, "Foot On"},
    {0, 63, 2, "X Live"},
    // {45, 100}
    {0, 127, 0, "Pressure Live"},
    {0, 127, 1, "Foot On"},
    {0, 127, 2, "X Live"},
    // {82, 0}
    {99, 0, 0, "Nav Y"},
    {99, 0, 1, "Nav N Foot On"},
    {9, 0, 5, "Nav Y"},
    // {82, 100}
    {99, 1, 0, "Nav Y"},
    {99, 127, 1, "Nav N Foot On"},
    {9, 1, 5, "Nav Y"},
    // {82, 0}
    {99, 1, 0, "Nav Y"},
    {99, 0, 1, "Nav N Foot On"},
    {9, 1, 5, "Nav Y"},
    // {44, 0}: still held on s1
    {0, 97, 0, "Pressure Live"},
    {0, 127, 1, "Foot On"},
    {0, 127, 2, "X Live"},
    // {45, 0}
    {0, 0, 0, "Pressure Live"},
    {0, 0, 1, "Foot On"},
    {0, 63, 2, "X Live"},
    // {68, 90}
    {3, 0, 1, "Key 4 Pressed"},
    {3, 127, 1, "Key 4 Pressed"},
    {3, 14, 2, "Nav Yx10 & Key"},
    {9, 0, 0, "Other Key Pressed"},
    {9, 127, 0, "Other Key Pressed"},
    {3, 127, 0, "Foot On"},
    // {86, 50}
    {9, 77, 1, "Pedal"},
    // {68, 0}
    {3, 0, 0, "Foot On"},
};

class Wiring
{
public:
    Wiring()
    {
        h.setHardwareRevision(2);
        emit h.signalSetKeySafetyMode(0);
        h.key(0)->slotSetSource("Pressure Live", 0);
        h.key(0)->slotSetSource("Foot On", 1);
        h.key(0)->slotSetSource("X Live", 2);
        h.key(3)->slotSetSource("Foot On", 0);
        h.key(3)->slotSetSource("Key 1 Pressed", 1);
        h.key(3)->slotSetSource("Nav Yx10 & Key", 2);
        h.key(9)->slotSetSource("Other Key Pressed", 0);
        h.key(9)->slotSetSource("Pedal", 1);
        h.key(9)->slotSetSource("Nav Y", 5);
        h.nav()->slotSetSource("Nav Y", 0);
        h.nav()->slotSetSource("Nav N Foot On", 1);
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

const QList<QPair<int, bool>> expectedLockout = {{0, true}, {0, false}, {3, true}, {3, false}};

} // namespace

void tst_CookerStream::recordedStreamGivesExpectedSources()
{
    Wiring wiring;
    for (const auto &[cc, val] : recordedStream)
        wiring.h.feed(cc, val);
    QCOMPARE(wiring.outputs, expectedOutputs);
    QCOMPARE(wiring.h.lockoutCalls(), expectedLockout);
    QVERIFY(wiring.h.key(0)->pressedKeys().isEmpty());
}

void tst_CookerStream::streamFromSimulatedControllerOverMidi()
{
    // The device connection's control changes, played to the cookers as the main window's
    // slotProcessInputToHostedMode does in hosted mode: channel dropped, on the GUI thread.
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
    SimController sim;
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    ZEL_Ports ports;
    ports.pollTimer()->start(100);
    const QString portName = QStringLiteral("Trevalon Control Surface");
    QTRY_VERIFY_WITH_TIMEOUT(ports.inputMap().contains(portName), 5000);
    MidiDeviceManager device(nullptr, 11, QStringLiteral("Trevalon"), &ports);
    QVERIFY(device.slotUpdatePortIn(ports.inputMap().value(portName, -1)));

    Wiring wiring;
    connect(&device, &MidiDeviceManager::signalRxMidi_controlChange, &wiring.h,
            [&wiring](uchar, uchar cc, uchar val) { emit wiring.h.signalUpdateSensor(cc, val); });
    for (int i = 0; i < recordedStream.size(); ++i) {
        const auto &[cc, val] = recordedStream[i];
        QByteArray message(3, '\0');
        message[0] = char(0xB0 | (i % 16));   // the controller's channel does not matter
        message[1] = char(cc);
        message[2] = char(val);
        QVERIFY2(sim.send(message, SimController::Main, &error), qPrintable(error));
    }
    QTRY_COMPARE_WITH_TIMEOUT(wiring.outputs.size(), expectedOutputs.size(), 5000);
    QCOMPARE(wiring.outputs, expectedOutputs);
    QCOMPARE(wiring.h.lockoutCalls(), expectedLockout);
    device.slotCloseMidiIn();
}

QTEST_MAIN(tst_CookerStream)
#include "tst_cookerstream.moc"
