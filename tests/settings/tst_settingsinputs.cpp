// The inputs page: the device drop-downs of the auxiliary MIDI rows, the rows' filters, and the
// OSC inputs over a real UDP socket.
#include "tests/settings/settingsrig.h"
#include "tests/support/freeudpport.h"
#include "tests/support/logcapture.h"

#include "engine/midiinput.h"
#include "engine/oscinterface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QSpinBox>
#include <QUdpSocket>
#include <QtTest>

// Drives the settings widgets through a fresh SettingsRig in each test and reads the outcome from
// signals, stored values and the engine objects. An edit takes effect in two steps: its value is
// stored at once, but it reaches a MidiInput or the OscInterface only when rig.clock is advanced.
// In the other direction, a control change or datagram that passes ends up in a row's value
// display. The _data slots feed their namesakes one row at a time, and the tests share no state.
class tst_SettingsInputs : public QObject
{
    Q_OBJECT

private slots:
    void refillKeepsOrDropsThePort_data();
    void refillKeepsOrDropsThePort();
    void userPickIsReported();
    void rowsReachTheirFiltersAtTheSave();
    void recalledRowsPassAtOnce();
    void deviceRowsComeFromTheirNames();
    void oscDisplayValue_data();
    void oscDisplayValue();
    void oscInputOverUdp();
};

namespace {

// Keeps the entries in the order they are shown, so comparing the result checks the sorting as
// well as the contents.
QStringList items(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

// The column ports is what the refill offers after P was picked from a list holding only P; shows
// is the text the drop-down must then display.
void tst_SettingsInputs::refillKeepsOrDropsThePort_data()
{
    QTest::addColumn<QStringList>("ports");
    QTest::addColumn<QString>("shows");

    // The names are out of order here. The QMap built from them sorts its keys, so the drop-down
    // must list None, Alpha, P, Zeta.
    QTest::newRow("port still there") << QStringList{"Zeta", "P", "Alpha"} << "P";
    QTest::newRow("port gone") << QStringList{"Q"} << "None";
    QTest::newRow("no ports") << QStringList() << "None";
}

void tst_SettingsInputs::refillKeepsOrDropsThePort()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, shows);

    SettingsRig rig;
    Settings *settings = rig.startUp(QStringLiteral("hosted"));
    settings->slotPopulateInputMenus({{QStringLiteral("P"), 3}});
    QComboBox *row = rig.widget<QComboBox>("midic_settings_device");
    row->setCurrentText(QStringLiteral("P"));
    // Runs what the pick left pending on the rig's clock before the spies exist, so that they
    // count only what the refill causes.
    rig.clock.advance(2000);

    QSignalSpy ports1(settings, &Settings::signalUpdateMIDIAuxDropdowns);
    QSignalSpy user(settings, &Settings::signalUserChangedMIDIaux);
    QSignalSpy store(settings, &Settings::signalStoreValue);
    QSignalSpy emitAll(settings, &Settings::signalSetGlobalGain);
    QMap<QString, int> sources;
    for (int i = 0; i < ports.size(); ++i)
        sources.insert(ports.at(i), i);
    settings->slotPopulateInputMenus(sources);

    QStringList expected{"None"};
    expected << sources.keys();
    for (int r = 0; r < 8; ++r)
        QCOMPARE(items(settings->deviceCombo(r)), expected);
    QCOMPARE(row->currentText(), shows);
    // The refill must be silent even where the text falls from P to None: no port change, no user
    // pick and nothing to store.
    QCOMPARE(ports1.count(), 0);
    QCOMPARE(user.count(), 0);
    QCOMPARE(store.count(), 0);
    rig.clock.advance(2000);
    QCOMPARE(emitAll.count(), 0);
    // The stored choice stays P even where the drop-down shows None, so a port that is absent for
    // a while does not erase the setting.
    QCOMPARE(rig.global().value("midic_settings_device").toString(), QStringLiteral("P"));
}

// Logs three signals into one list, so that their order is checked as well as their number.
void tst_SettingsInputs::userPickIsReported()
{
    SettingsRig rig;
    Settings *settings = rig.startUp(QStringLiteral("hosted"));
    settings->slotPopulateInputMenus({{QStringLiteral("P"), 3}, {QStringLiteral("Q"), 4}});
    QStringList events;
    connect(settings, &Settings::signalUpdateMIDIAuxDropdowns, this,
            [&](const QString &row, const QString &port) { events << "ports " + row + " " + port; });
    connect(settings, &Settings::signalStoreValue, this,
            [&](const QString &key, const QVariant &value) { events << "store " + key + " " + value.toString(); });
    connect(settings, &Settings::signalUserChangedMIDIaux, this,
            [&](const QString &row, const QString &port) { events << "user " + row + " " + port; });

    // The user steps the drop-down of row c to "P".
    QComboBox *row = rig.widget<QComboBox>("midic_settings_device");
    // The list is None, P, Q with None current, so one Down key lands on P.
    QTest::keyClick(row, Qt::Key_Down);
    QCOMPARE(events, (QStringList{"ports midic_settings_device P", "store midic_settings_device P",
                                  "user midic_settings_device P"}));
    // A change made by the program is no pick of the user's.
    events.clear();
    row->setCurrentText(QStringLiteral("Q"));
    QCOMPARE(events, (QStringList{"ports midic_settings_device Q", "store midic_settings_device Q"}));
}

// Sends the same control change before and after the clock moves: first the filter of row b is
// still off and blocks it, then it passes.
void tst_SettingsInputs::rowsReachTheirFiltersAtTheSave()
{
    SettingsRig rig;
    Settings *settings = rig.startUp(QStringLiteral("hosted"));
    settings->slotPopulateInputMenus({{QStringLiteral("P"), 0}});
    rig.widget<QCheckBox>("midib_settings_enable")->click();
    rig.widget<QComboBox>("midib_settings_device")->setCurrentText(QStringLiteral("P"));
    rig.widget<QSpinBox>("midib_settings_channel")->setValue(3);
    rig.widget<QComboBox>("midib_settings_messagetype")->setCurrentText(QStringLiteral("CC"));
    rig.widget<QSpinBox>("midib_settings_number")->setValue(7);
    MidiInput *input = settings->midiInput(1);
    QCOMPARE(input->instance(), QStringLiteral("B"));
    QVERIFY(!input->isInputEnabled());
    QSignalSpy passed(input, &MidiInput::signalSendInputToModlines);
    // The channel argument counts from 0 while the spin box counts from 1, so the 2 here is the
    // channel 3 set above. 0xB0 is the control change status, 7 the controller and 99 the value.
    input->slotReceiveInput(0xB0, 7, 99, 2, QStringLiteral("P"));
    QCOMPARE(passed.count(), 0);

    // One second on the rig's clock brings all five edits to the filter together; until then it
    // must not work with half of them.
    rig.clock.advance(1000);
    QVERIFY(input->isInputEnabled());
    QCOMPARE(input->deviceName(), QStringLiteral("P"));
    QCOMPARE(input->channel(), 3);
    QCOMPARE(input->messageType(), QStringLiteral("CC"));
    QCOMPARE(input->number(), 7);
    input->slotReceiveInput(0xB0, 7, 99, 2, QStringLiteral("P"));
    QCOMPARE(passed.count(), 1);
    // The signal carries the value and the row's letter, which is how a receiver tells the rows
    // apart.
    QCOMPARE(passed.at(0), (QList<QVariant>{99, QStringLiteral("B")}));
    QCOMPARE(rig.widget<QSpinBox>("midib_settings_inputvalue")->value(), 99);
    // The value display shows what passes, and stores nothing.
    QVERIFY(!rig.global().contains("midib_settings_inputvalue"));
    // Rows 0 to 7 must answer to A to H: row 1, for example, gives 'A' + 1, which is B.
    for (int row = 0; row < 8; ++row)
        QCOMPARE(settings->midiInput(row)->instance(), QString(QLatin1Char('A' + row)));
}

// Starts from stored values instead of edits, so the test calls the start-up steps itself, in
// order, and never advances the clock.
void tst_SettingsInputs::recalledRowsPassAtOnce()
{
    SettingsRig rig;
    QVERIFY(rig.prepareFile(R"({"Global": {"midia_settings_enable": true, "midia_settings_device": "P",
        "midia_settings_channel": 1, "midia_settings_messagetype": "CC", "midia_settings_number": 60}})"));
    Settings *settings = rig.build();
    // The port list comes first, so that P is already an entry of the drop-down when its stored
    // name is recalled.
    settings->slotPopulateInputMenus({{QStringLiteral("P"), 0}});
    settings->slotReadSettings();
    settings->slotConnectElements();
    settings->slotRecallSettings();
    MidiInput *input = settings->midiInput(0);
    QSignalSpy passed(input, &MidiInput::signalSendInputToModlines);

    // No edit, no save: the control change passes.
    input->slotReceiveInput(0xB0, 60, 100, 0, QStringLiteral("P"));
    QCOMPARE(passed.count(), 1);
    QCOMPARE(passed.at(0), (QList<QVariant>{100, QStringLiteral("A")}));
    QCOMPARE(rig.widget<QSpinBox>("midia_settings_inputvalue")->value(), 100);
    // Another channel, controller or port passes nothing.
    input->slotReceiveInput(0xB0, 60, 101, 1, QStringLiteral("P"));
    input->slotReceiveInput(0xB0, 61, 102, 0, QStringLiteral("P"));
    // Port names are compared with case, so p is not P.
    input->slotReceiveInput(0xB0, 60, 103, 0, QStringLiteral("p"));
    // The blocked values 101 to 103 all differ from 100, so the display check below would show any
    // that got through.
    QCOMPARE(passed.count(), 1);
    QCOMPARE(rig.widget<QSpinBox>("midia_settings_inputvalue")->value(), 100);
}

// Ties row indexes to widget names: 0 is midia_settings_device and 7 is midih_settings_device. An
// index outside 0 to 7 gives a null pointer, which a caller has to expect.
void tst_SettingsInputs::deviceRowsComeFromTheirNames()
{
    SettingsRig rig;
    Settings *settings = rig.startUp(QStringLiteral("hosted"));
    for (int row = 0; row < 8; ++row)
        QCOMPARE(settings->deviceCombo(row)->objectName(), QStringLiteral("midi%1_settings_device").arg(QLatin1Char('a' + row)));
    QCOMPARE(settings->deviceCombo(8), nullptr);
    QCOMPARE(settings->deviceCombo(-1), nullptr);
    QCOMPARE(settings->midiInput(8), nullptr);

    // A drop-down whose name carries no row letter a to h is left out, whatever it claims.
    QWidget *page = rig.widget<QWidget>("midiinputframe");
    // The letter z lies past h, the second name has no letter at all, and the third lacks the full
    // midi prefix. The page is the parent of these boxes and deletes them.
    for (const char *name : {"midiz_settings_device", "midi_settings_device", "mid_settings_device"})
        (new QComboBox(page))->setObjectName(QString::fromLatin1(name));
    // The capture has to be in place before slotConnectElements runs, since the message is logged
    // there, once for each of the three boxes.
    LogCapture log;
    settings->slotConnectElements();
    QCOMPARE(log.matching(QStringLiteral("device drop-down without a row a to h ignored")).size(), 3);
    // The extra boxes must not have displaced any of the eight real rows.
    for (int row = 0; row < 8; ++row)
        QCOMPARE(settings->deviceCombo(row)->objectName(), QStringLiteral("midi%1_settings_device").arg(QLatin1Char('a' + row)));
}

// Takes both ends of the valid range, 0 and 7, and the nearest index outside each, 8 and -1.
void tst_SettingsInputs::oscDisplayValue_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("display");   // empty: no display changes

    QTest::newRow("A") << 0 << "osca_input_value";
    QTest::newRow("H") << 7 << "osch_input_value";
    QTest::newRow("8") << 8 << "";
    QTest::newRow("-1") << -1 << "";
}

void tst_SettingsInputs::oscDisplayValue()
{
    QFETCH(int, input);
    QFETCH(QString, display);

    SettingsRig rig;
    Settings *settings = rig.startUp(QStringLiteral("hosted"));
    settings->slotSetOSCDisplayValue(input, 55);
    // Reads all eight displays, so a value that lands in the wrong row is caught too. For input 7
    // only osch_input_value may hold 55; an empty display equals no name, so for 8 and -1 all must
    // still be 0.
    for (int i = 0; i < 8; ++i) {
        const QString name = QStringLiteral("osc%1_input_value").arg(QLatin1Char('a' + i));
        QCOMPARE(rig.widget<QSpinBox>(name)->value(), name == display ? 55 : 0);
    }
}

// Follows one datagram from a socket to the display of input a: the settings give the interface
// its port and address, and the value comes back through signalSetOSCDisplayValue.
void tst_SettingsInputs::oscInputOverUdp()
{
    SettingsRig rig;
    Settings *settings = rig.startUp(QStringLiteral("hosted"));
    settings->slotOpenSettings();
    // The OSC interface, wired to the settings window as the main window wires it.
    OscInterface osc;
    connect(settings, &Settings::signalSetOscAddress, &osc, &OscInterface::slotSetOSCAddressTags);
    connect(settings, &Settings::signalSetOscEnable, &osc, &OscInterface::slotSetInputEnable);
    connect(settings, &Settings::signalSetOscInPort, &osc, &OscInterface::slotSetInputPort);
    connect(settings, &Settings::signalSetOscIP, &osc, &OscInterface::slotSetOutputIPAddress);
    connect(settings, &Settings::signalSetOscOutPort, &osc, &OscInterface::slotSetOutputPort);
    connect(&osc, &OscInterface::signalSetOSCDisplayValue, settings, &Settings::slotSetOSCDisplayValue);

    const quint16 port = freeUdpPort();
    QVERIFY(port != 0);
    rig.widget<QSpinBox>("osc_in_port")->setValue(port);
    rig.widget<QCheckBox>("osca_input_enable")->click();
    QLineEdit *route = rig.widget<QLineEdit>("osca_input_route");
    route->setFocus();
    QTest::keyClicks(route, QStringLiteral("/a"));
    QCOMPARE(rig.global().value("osca_input_route").toString(), QStringLiteral("/a"));
    // The route is stored as it is typed, but the interface must keep its old port until the clock
    // is advanced.
    QVERIFY(osc.inputPort() != port);

    rig.clock.advance(1000);
    QCOMPARE(osc.inputPort(), port);
    QVERIFY(osc.isListening());
    QUdpSocket sender;
    // writeDatagram returns the number of bytes sent, or -1 when it fails, so the full size shows
    // that the datagram left whole.
    QCOMPARE(sender.writeDatagram(OscInterface::buildDatagram(QStringLiteral("/a"), 77), QHostAddress::LocalHost, port),
             qint64(OscInterface::buildDatagram(QStringLiteral("/a"), 77).size()));
    QSpinBox *value = rig.widget<QSpinBox>("osca_input_value");
    // The datagram is delivered through the event loop, so the check is repeated for up to 5
    // seconds instead of made once.
    QTRY_COMPARE_WITH_TIMEOUT(value->value(), 77, 5000);
    // Input b was given no route here and must not react to /a.
    QCOMPARE(rig.widget<QSpinBox>("oscb_input_value")->value(), 0);
}

QTEST_MAIN(tst_SettingsInputs)
#include "tst_settingsinputs.moc"
