// The auxiliary inputs' ports through the real main window in hosted mode on real MIDI ports
// (the private JACK server): the test's own ports "P" and "Q" and an input-only port. Which
// manager holds a port follows what the rows' drop-downs show, through hand-overs and quick
// re-picks, and each row hears its port's messages once.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"
#include "engine/midiinput.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/manualclock.h"
#include "tests/support/midicapture.h"
#include "tests/support/modalcloser.h"
#include "tests/support/testenv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QtTest>

class tst_MainWindowAuxInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void auxHandOver();
    void auxPicks_data();
    void auxPicks();

private:
    std::unique_ptr<AppTest::FreshHome> m_home;
    TestPort m_p;
    TestPort m_q;
    TestPort m_inputOnly;
    // Real time for MIDI, plus the test's steps: the settings window's save a second after an
    // edit.
    ManualClock m_clock{ManualClock::Base::RealTime};
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindowAuxInputs::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    m_home = std::make_unique<AppTest::FreshHome>();
    QVERIFY(m_p.open(QStringLiteral("P"), true, true));
    QVERIFY(m_q.open(QStringLiteral("Q"), true, true));
    QVERIFY(m_inputOnly.open(QStringLiteral("In Only"), false, true));
    ModalCloser closer;
    {
        const Clock::Scope scope(&m_clock);
        m_window = AppTest::buildWindow();
    }
    MainWindow *w = m_window.get();
    QTRY_VERIFY_WITH_TIMEOUT(w->midiSources.contains(QStringLiteral("P"))
                                 && w->midiSources.contains(QStringLiteral("Q"))
                                 && w->midiSources.contains(QStringLiteral("In Only")),
                             5000);
    // Hosted mode on the program's own "Trevalon Share" pair: no other program offers one here.
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowAuxInputs::cleanupTestCase()
{
    m_window.reset();
    m_home.reset();
}

void tst_MainWindowAuxInputs::init()
{
    m_home->activate();
}

void tst_MainWindowAuxInputs::auxHandOver()
{
    MainWindow *w = m_window.get();
    Settings *s = w->settings;
    ModalCloser closer;
    QList<QSignalSpy *> rows;
    for (int row = 0; row < 8; ++row) {
        MidiInput *input = s->midiInput(row);
        input->setInputEnabled(true);
        input->setChannel(1);
        input->setMessageType(QStringLiteral("CC"));
        input->setNumber(7);
        rows << new QSignalSpy(input, &MidiInput::signalSendInputToModlines);
    }
    const auto counts = [&rows] {
        QList<int> out;
        for (QSignalSpy *spy : rows)
            out << int(spy->count());
        return out;
    };
    // What the settings window copies into a row at its next save.
    const auto rowNames = [s](const QString &a, const QString &c) {
        s->midiInput(0)->setDeviceName(a);
        s->midiInput(2)->setDeviceName(c);
    };

    // Rows A and C on P: A opens it, C listens through A; a message reaches both once.
    s->deviceCombo(0)->setCurrentText(QStringLiteral("P"));
    rowNames(QStringLiteral("P"), QString());
    s->deviceCombo(2)->setCurrentText(QStringLiteral("P"));
    rowNames(QStringLiteral("P"), QStringLiteral("P"));
    QVERIFY(w->auxInputManagers.at(0)->isInputOpen());
    QVERIFY(w->auxInputManagers.at(0)->isOutputOpen());
    QVERIFY(!w->auxInputManagers.at(2)->isInputOpen());
    // The first message after the open arrives, sent once.
    QVERIFY(m_p.send(QByteArray::fromHex("b00740")));
    QTRY_COMPARE_WITH_TIMEOUT(counts(), (QList<int>{1, 0, 1, 0, 0, 0, 0, 0}), 5000);

    // A leaves P: C's manager takes it over and C keeps receiving.
    s->deviceCombo(0)->setCurrentText(QStringLiteral("None"));
    rowNames(QStringLiteral("None"), QStringLiteral("P"));
    QVERIFY(!w->auxInputManagers.at(0)->isInputOpen());
    QVERIFY(w->auxInputManagers.at(2)->isInputOpen());
    // The first message after the hand-over arrives: the open waits for JACK's connection.
    QVERIFY(m_p.send(QByteArray::fromHex("b00741")));
    QTRY_COMPARE_WITH_TIMEOUT(counts(), (QList<int>{1, 0, 2, 0, 0, 0, 0, 0}), 5000);
    QCOMPARE(rows.at(2)->last().at(0).toInt(), 0x41);

    // An input-only port opens without a dialog and without an output.
    s->deviceCombo(1)->setCurrentText(QStringLiteral("In Only"));
    QVERIFY(w->auxInputManagers.at(1)->isInputOpen());
    QVERIFY(!w->auxInputManagers.at(1)->isOutputOpen());
    QCOMPARE(closer.closed(), 0);
    // Only the user's own picks are stored.
    QVERIFY(!AppTest::store()->contains(QStringLiteral("midib_settings_device")));
    w->slotUserUpdatedMIDIAuxInputPort(QStringLiteral("midib_settings_device"),
                                       QStringLiteral("In Only"));
    QCOMPARE(AppTest::store()->value(QStringLiteral("midib_settings_device")).toString(),
             QStringLiteral("In Only"));
    // A drop-down name whose fifth letter is no row is ignored.
    w->slotUserUpdatedMIDIAuxInputPort(QStringLiteral("midiz_settings_device"),
                                       QStringLiteral("P"));
    w->slotUpdateMIDIAuxInputPorts(QStringLiteral("mid"), QStringLiteral("P"));
    QCOMPARE(closer.closed(), 0);
    for (int row = 0; row < 3; ++row)
        s->deviceCombo(row)->setCurrentText(QStringLiteral("None"));
    qDeleteAll(rows);
}

void tst_MainWindowAuxInputs::auxPicks_data()
{
    // Picks in the rows' drop-downs, in order: "A:P" row A picks P; "save" lets the settings
    // save copy the drop-downs into the rows' filters. Every sequence ends with a save.
    QTest::addColumn<QStringList>("picks");
    QTest::newRow("quick re-pick: A leaves P for Q, B picks P before the save")
        << QStringList{"A:P", "save", "A:Q", "B:P"};
    QTest::newRow("the holder leaves, the other row takes the port over")
        << QStringList{"A:P", "C:P", "save", "A:None"};
    QTest::newRow("the holder leaves before the save") << QStringList{"A:P", "C:P", "A:None"};
    QTest::newRow("a port picked again") << QStringList{"A:P", "save", "A:Q", "A:P"};
    QTest::newRow("two rows swap their ports") << QStringList{"A:P", "B:Q", "save", "A:Q", "B:P"};
    QTest::newRow("everyone leaves") << QStringList{"A:P", "B:P", "save", "A:None", "B:None"};
    QTest::newRow("the later row holds, the earlier joins, the later leaves")
        << QStringList{"B:P", "A:P", "save", "B:None"};
}

void tst_MainWindowAuxInputs::auxPicks()
{
    QFETCH(QStringList, picks);
    MainWindow *w = m_window.get();
    Settings *s = w->settings;
    QWidget *form = s->settingsWindow();
    ModalCloser closer;
    const QStringList rowNames{"A", "B", "C", "D", "E", "F", "G", "H"};
    // Every row takes control change 9 on channel 1, set in the settings window as the user does.
    for (const QString &row : rowNames) {
        const QString prefix = QStringLiteral("midi%1_settings_").arg(row.toLower());
        form->findChild<QCheckBox *>(prefix + QLatin1String("enable"))->setChecked(true);
        form->findChild<QSpinBox *>(prefix + QLatin1String("channel"))->setValue(1);
        form->findChild<QComboBox *>(prefix + QLatin1String("messagetype"))
            ->setCurrentText(QStringLiteral("CC"));
        form->findChild<QSpinBox *>(prefix + QLatin1String("number"))->setValue(9);
    }
    const auto save = [&] {
        // The settings window copies its rows into their filters a second after the last edit.
        m_clock.advance(1000);
        QTRY_COMPARE_WITH_TIMEOUT(s->midiInput(0)->deviceName(), s->deviceCombo(0)->currentText(),
                                  5000);
        for (int row = 0; row < rowNames.size(); ++row)
            QCOMPARE(s->midiInput(row)->deviceName(), s->deviceCombo(row)->currentText());
    };
    save();
    for (const QString &pick : std::as_const(picks)) {
        if (pick == QLatin1String("save")) {
            save();
            continue;
        }
        const int row = int(rowNames.indexOf(pick.section(QLatin1Char(':'), 0, 0)));
        s->deviceCombo(row)->setCurrentText(pick.section(QLatin1Char(':'), 1));
    }
    save();

    // Every port a row shows is held by exactly one manager, of a row that shows it, and no
    // manager holds a port no row shows.
    QMap<QString, QList<int>> shownBy;
    for (int row = 0; row < rowNames.size(); ++row) {
        const QString shown = s->deviceCombo(row)->currentText();
        if (shown != QLatin1String("None"))
            shownBy[shown] << row;
    }
    for (int row = 0; row < rowNames.size(); ++row) {
        MidiDeviceManager *manager = w->auxInputManagers.at(row);
        if (manager->isInputOpen())
            QCOMPARE(manager->inputPortName(), s->deviceCombo(row)->currentText());
    }
    for (auto it = shownBy.cbegin(); it != shownBy.cend(); ++it) {
        int holders = 0;
        for (MidiDeviceManager *manager : std::as_const(w->auxInputManagers))
            holders += manager->isInputOpen() && manager->inputPortName() == it.key();
        QCOMPARE(holders, 1);
    }

    // Each row hears its port's message once, and nothing of the other port.
    QList<QSignalSpy *> heard;
    for (int row = 0; row < rowNames.size(); ++row)
        heard << new QSignalSpy(s->midiInput(row), &MidiInput::signalSendInputToModlines);
    for (QSignalSpy *spy : std::as_const(heard))
        spy->clear();
    QVERIFY(m_p.send(QByteArray::fromHex("b00950")));
    QVERIFY(m_q.send(QByteArray::fromHex("b00951")));
    QList<int> expected;
    for (int row = 0; row < rowNames.size(); ++row) {
        const QString shown = s->deviceCombo(row)->currentText();
        expected << (shown == QLatin1String("P") ? 0x50 : shown == QLatin1String("Q") ? 0x51 : -1);
    }
    const auto got = [&heard] {
        QList<int> out;
        for (QSignalSpy *spy : std::as_const(heard))
            out << (spy->isEmpty() ? -1 : spy->count() > 1 ? -2 : spy->first().first().toInt());
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(got(), expected, 5000);
    // A second manager on the same port would hear the message late: once a marker sent after
    // it (a control change 10, which no row counts) has been heard, so has any such copy.
    for (TestPort *port : {&m_p, &m_q}) {
        const QString name = port == &m_p ? QStringLiteral("P") : QStringLiteral("Q");
        MidiDeviceManager *holder = nullptr;
        for (MidiDeviceManager *manager : std::as_const(w->auxInputManagers)) {
            if (manager->isInputOpen() && manager->inputPortName() == name)
                holder = manager;
        }
        if (!holder)
            continue;
        QSignalSpy marker(holder, &MidiDeviceManager::signalRxMidi_raw);
        QVERIFY(port->send(QByteArray::fromHex("b00a00")));
        QTRY_VERIFY_WITH_TIMEOUT(!marker.isEmpty(), 5000);
    }
    QCOMPARE(got(), expected);
    QCOMPARE(closer.closed(), 0);

    for (int row = 0; row < rowNames.size(); ++row) {
        s->deviceCombo(row)->setCurrentText(QStringLiteral("None"));
        form->findChild<QCheckBox *>(
                QStringLiteral("midi%1_settings_enable").arg(rowNames.at(row).toLower()))
            ->setChecked(false);
    }
    save();
    qDeleteAll(heard);
}

QTEST_MAIN(tst_MainWindowAuxInputs)
#include "tst_mainwindowauxinputs.moc"
