// The LEDs follow the foot: a sensor stream of one control change per millisecond through the ten
// key cookers and their LED managers into the display sink, whose drain runs between control
// changes, as in the program.
#include "cookertestsupport.h"
#include "engine/datacooker.h"
#include "engine/displaysink.h"
#include "engine/ledmanager.h"
#include "tests/support/manualclock.h"

#include <QMap>
#include <QTest>

#include <array>
#include <memory>

namespace {

constexpr int keyCount = 10;
constexpr int modlineCount = 6;

// LED and colour, as the controller tells its LEDs apart.
using LedKey = QPair<int, int>;

// Follows the controller's side of the link: every LED command must arrive whole, number,
// colour, mode, and the mode it last set for each LED and colour is its state.
class ControllerLeds : public QObject
{
public:
    void take(uchar status, uchar d1, uchar d2)
    {
        ++messages;
        if (status != 0xB0 || d1 != 40 + m_next)
            torn = true;
        if (m_next == 0)
            m_led = d2;
        else if (m_next == 1)
            m_colour = d2;
        else
            shown[{m_led, m_colour}] = d2;
        m_next = (m_next + 1) % 3;
    }

    QMap<LedKey, int> shown;
    int messages = 0;
    bool torn = false;

private:
    int m_next = 0;
    int m_led = -1;
    int m_colour = -1;
};

// At most one command waits for each LED and colour; false if one waits twice or a command is
// not whole.
bool oneEntryPerLed(const QList<MIDIPacket> &pending, QString *why)
{
    QList<LedKey> seen;
    for (qsizetype i = 0; i < pending.size(); i += 3) {
        if (i + 2 >= pending.size() || pending[i].d1() != 40 || pending[i + 1].d1() != 41 || pending[i + 2].d1() != 42) {
            *why = QStringLiteral("not a whole command at %1").arg(i);
            return false;
        }
        const LedKey key{pending[i].d2(), pending[i + 1].d2()};
        if (seen.contains(key)) {
            *why = QStringLiteral("LED %1 colour %2 waits twice").arg(key.first).arg(key.second);
            return false;
        }
        seen << key;
    }
    return true;
}

} // namespace

class tst_LedStream : public QObject
{
    Q_OBJECT

private slots:
    void ledsFollowTheFoot();
};

void tst_LedStream::ledsFollowTheFoot()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    CookerHarness cookers(false);
    DisplaySink sink;
    ControllerLeds controller;
    connect(&sink, &DisplaySink::signalSendPacket, &controller, &ControllerLeds::take);

    // Every modline of every key on a live source, lighting its key's LEDs in all kinds of ways
    // (a few modlines light none), each output straight into the key's LED manager.
    const QStringList sources{"Pressure Live", "X Live", "Y Live", "Foot On", "Pressure Live", "Y Live"};
    const QStringList green{"True", "Flash True", "Blink False", "None", "Flash Fast True", "False"};
    const QStringList red{"Flash Fast True", "False", "True", "Blink True", "None", "None"};
    std::array<std::unique_ptr<LEDManager>, keyCount> leds;
    QMap<LedKey, int> computed;   // the mode each LED manager sent last for each LED and colour
    int ledLists = 0;
    for (int k = 0; k < keyCount; ++k) {
        DataCooker *cooker = cookers.key(k);
        CookerTest::setSources(cooker, sources);
        leds[k] = std::make_unique<LEDManager>();
        LEDManager *manager = leds[k].get();
        manager->setLedNumber(k);
        for (int m = 0; m < modlineCount; ++m)
            manager->slotSetLedModes(m, green[(m + k) % modlineCount], red[(m + 2 * k) % modlineCount]);
        connect(cooker, &DataCooker::signalTransformSource, manager,
                [manager](int value, int modline, const QString &) { manager->slotReceiveModlineOutput(modline, value); });
        connect(manager, &LEDManager::signalSendLEDControl, &sink, &DisplaySink::slotAddLEDPacket);
        connect(manager, &LEDManager::signalSendLEDControl, this, [&](const QString &, const QList<MIDIPacket> &list) {
            ++ledLists;
            for (qsizetype i = 0; i + 2 < list.size(); i += 3)
                computed[{list[i].d2(), list[i + 1].d2()}] = list[i + 2].d2();
        });
    }

    // 10,000 control changes, one per millisecond: the foot presses the keys in turn, its
    // pressure and position moving, holds two at once now and then, and lets go.
    int maxQueued = 0;
    for (int i = 0; i < 10000; ++i) {
        const int press = i / 250;
        const int phase = i % 250;
        const int key = (press * 3) % keyCount;
        const int other = press % 4 == 0 ? (key + 5) % keyCount : key;
        const int target = phase % 8 < 4 ? key : other;
        const int sensor = phase % 4;
        const int value = phase < 240 ? 15 + (phase * 13 + sensor * 31 + key * 7) % 110 : 0;
        cookers.feed(DataCooker::baseControl(target) + sensor, value);
        QString why;
        QVERIFY2(oneEntryPerLed(sink.pendingMessages(), &why), qPrintable(QStringLiteral("at %1 ms: %2").arg(i).arg(why)));
        maxQueued = qMax(maxQueued, sink.queuedCount());
        clock.advance(1);
        // A millisecond after the control change that moved them, the LEDs show it.
        QVERIFY2(sink.queuedCount() == 0, qPrintable(QStringLiteral("at %1 ms: %2 waiting").arg(i).arg(sink.queuedCount())));
    }
    // Several lists a control change, as in a program playing such a preset.
    QVERIFY2(ledLists > 40000, qPrintable(QString::number(ledLists)));
    // Each control change moves the two LEDs of one key at most.
    QVERIFY2(maxQueued <= 6, qPrintable(QString::number(maxQueued)));
    QVERIFY(!controller.torn);
    QCOMPARE(computed.size(), 2 * keyCount);   // every LED of every key took part
    QCOMPARE(controller.shown, computed);
}

QTEST_MAIN(tst_LedStream)
#include "tst_ledstream.moc"
