/*
 * Pins the signals and slots of the engine's output classes by comparing their meta-object
 * signatures with written lists. Each data row pairs a class's static meta-object with the
 * expected strings, and one test function compares them through declaredSignatures(). No engine
 * object is created, so behaviour is not covered. A connection by name fails only at run time when
 * a signature changes, whereas these rows fail as soon as the test runs.
 */
#include "engine/alphanummanager.h"
#include "engine/delay.h"
#include "engine/displaysink.h"
#include "engine/ledmanager.h"
#include "engine/midiparse.h"
#include "engine/oscinterface.h"
#include "engine/slewer.h"
#include "engine/staterecall.h"
#include "engine/tables.h"
#include "tests/support/metamethods.h"

#include <QTest>

// The signals and slots the wiring connects by name, in their declared order.
class tst_EngineOutputInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void methods_data();
    void methods();
};

void tst_EngineOutputInterfaces::methods_data()
{
    // The column types must be exactly those named in QFETCH, since Qt Test does not convert
    // between them.
    QTest::addColumn<const QMetaObject *>("metaObject");
    QTest::addColumn<QStringList>("expected");
    // An empty list is a real expectation: a signal or slot added to Tables fails the row, and so
    // would inherited methods such as deleteLater() if they were listed.
    QTest::newRow("Tables") << &Tables::staticMetaObject << QStringList{};
    // Names are compared letter by letter, slotInputToDealy included, so a rename has to be made
    // here and wherever the slot is connected by name.
    QTest::newRow("Delay") << &Delay::staticMetaObject
                           << QStringList{"signalDelayedOutput(int)", "slotInputToDealy(int)", "slotSendOutput()"};
    QTest::newRow("Slewer") << &Slewer::staticMetaObject
                            << QStringList{"signalOutput(int)", "slotSlew(double,double)", "slotUpdate()"};
    // Signatures use Qt's normalized form: no spare spaces, and a const reference parameter is
    // written as the plain type. The const of a pointed-to type stays, as in const MIDIPacket*.
    QTest::newRow("MidiParse") << &MidiParse::staticMetaObject
                               << QStringList{"signalUpdateSensor(int,int)", "slotParsePacket(const MIDIPacket*)"};
    QTest::newRow("OscInterface")
        << &OscInterface::staticMetaObject
        << QStringList{"signalSendOscMessageToSource(int,int)", "signalSetOSCDisplayValue(int,int)",
                       "slotReadPendingDatagrams()", "slotWriteDatagram(QString,int)",
                       "slotDistributeReceivedMessage(QString,int)", "slotSetInputEnable(int,bool)",
                       "slotSetOSCAddressTags(int,QString)", "slotSetOutputPort(int)", "slotSetInputPort(int)",
                       "slotSetOutputIPAddress(QString)"};
    QTest::newRow("AlphaNumManager")
        << &AlphaNumManager::staticMetaObject
        << QStringList{"signalSendDisplayVals(QString,QList<MIDIPacket>)", "signalSendPacket(uchar,uchar,uchar)",
                       "slotDisplayKeyName(int)", "slotDisplayParam(int,int)", "slotPresetChangeDisplayPresetName()",
                       "slotFormatAndOutputString(QString)", "slotReturnToKeyName()", "slotKeyOff(int)",
                       "slotKeyOffTimeout()", "slotOpenParamDisplay()", "slotCloseParamDisplay()", "slotDrainFIFO()"};
    QTest::newRow("DisplaySink")
        << &DisplaySink::staticMetaObject
        << QStringList{"signalSendPacket(uchar,uchar,uchar)", "slotAddLEDPacket(QString,QList<MIDIPacket>)",
                       "slotAddAlphaPacket(QString,QList<MIDIPacket>)", "slotPollAlphaList()",
                       "slotDrainDisplayFIFO()"};
    // signalSendLEDControl has the same argument list as DisplaySink's slotAddLEDPacket above. A
    // connection by name needs the slot's arguments to match the signal's leading ones, so change
    // such a pair together.
    QTest::newRow("LEDManager")
        << &LEDManager::staticMetaObject
        << QStringList{"signalSendLEDControl(QString,QList<MIDIPacket>)", "slotReceiveModlineOutput(int,int)",
                       "slotSetLedModes(int,QString,QString)", "slotStateRecallLedLastPacket(QList<MIDIPacket>)",
                       "slotDrainFIFO()"};
    // The six signals come before the nine slots because moc lists signals first. Order within
    // each group counts too: putting the X signal ahead of the Y one fails the row.
    QTest::newRow("StateRecall")
        << &StateRecall::staticMetaObject
        << QStringList{"signalStateRecallToggles(int,bool)", "signalStateRecallCounter(int)",
                       "signalStateRecallYIncDec(int)", "signalStateRecallXIncDec(int)",
                       "signalStateRecallLedStates(int,bool)", "signalStateRecallLedLastPacketList(QList<MIDIPacket>)",
                       "slotInit(QStringList,int)", "slotInitNewPreset(QString)", "slotStoreToggleStates(int,bool)",
                       "slotStoreCounterState(int)", "slotStoreIncDecState(int,int)", "slotStoreLedStates(int,bool)",
                       "slotStoreLedLastPacketList(QList<MIDIPacket>)", "slotStoreInitModeState(int,bool)",
                       "slotRecallState(QString)"};
}

void tst_EngineOutputInterfaces::methods()
{
    QFETCH(const QMetaObject *, metaObject);
    QFETCH(QStringList, expected);
    // Whole lists are compared, so a missing, added, renamed or reordered method fails its row, as
    // does a changed parameter type.
    QCOMPARE(declaredSignatures(*metaObject), expected);
}

QTEST_GUILESS_MAIN(tst_EngineOutputInterfaces)
#include "tst_engineoutputinterfaces.moc"
