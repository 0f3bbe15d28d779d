// The CV calibration dialog as a real widget in an active window: its record on the wire (golden
// bytes), the controller's record taken over, the note calculation, live NRPN follow, focus and
// closing.
#include "calibration/cvcal.h"
#include "calibration/zelspinboxupdown.h"
#include "tests/calibration/calibrationtestenv.h"
#include "tests/support/logcapture.h"
#include "tests/support/metamethods.h"
#include "ui_cvcal.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// The 134 fields in the record's word order.
QString fieldName(int k)
{
    static const char *const suffix[6] = {"008v", "1v", "2v", "3v", "4v", "5v"};
    // Words 0 to 11 are the octave points, six per output: k = 6 gives cv2_008v.
    if (k < 12)
        return QStringLiteral("cv%1_%2").arg(k / 6 + 1).arg(QLatin1String(suffix[k % 6]));
    // The rest are notes, 61 per output: k = 80 leaves 68, and 68 / 61 = 1 with 68 % 61 = 7 gives
    // cv2_N_7. The last, k = 133, gives cv2_N_60.
    k -= 12;
    return QStringLiteral("cv%1_N_%2").arg(k / 61 + 1).arg(k % 61);
}

// A 270-byte record: version, mode, then word k = word(k), high byte first.
QByteArray record(int version, int mode, const std::function<int(int)> &word)
{
    // Words are cut to 16 bits but not limited to 4095, so a test can build one beyond a field's
    // range, such as 5000 = 13 88.
    QByteArray bytes;
    bytes.append(char(version)).append(char(mode));
    for (int k = 0; k < 134; ++k)
        bytes.append(char((word(k) >> 8) & 0xFF)).append(char(word(k) & 0xFF));
    return bytes;
}

QByteArray allMaximum(int mode)
{
    return record(1, mode, [](int) { return 0x0FFF; });
}

// Differs for each of the 134 words, so a swapped or shifted word shows up. The remainder matters
// only at the end: word 132 is 4099 - 4096 = 3 and word 133 is 34.
int pattern(int k)
{
    return (k * 31 + 7) % 4096;
}

// One emission of signalSendTrevSXPacket. hasPayload is kept apart because a null pointer and an
// empty payload would both leave an empty array. init() fills the members by position, so their
// order matters.
struct Packet
{
    int category = -1;
    int type = -1;
    bool hasPayload = false;
    QByteArray payload;
    int length = -1;
};

} // namespace

using NoteChecks = QMap<int, int>;
// Lets a data column hold a function, which closingAnnouncesOnce() uses for the way of closing.
Q_DECLARE_METATYPE(std::function<void(cvCal *)>)

class tst_CvCal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each data row, not just each test, so a row starts
    // with a new dialog, an empty packet list and no stored tool tip key.
    void init();
    void cleanup();
    void interfaceIsWhatTheMainWindowWires();
    void formHoldsEveryField();
    void saveSendsTheRecord_data();
    void saveSendsTheRecord();
    void requestAndRestoreCarryNoPayload();
    void controllerRecordIsTakenOver_data();
    void controllerRecordIsTakenOver();
    void notesAreCalculatedFromOctaves_data();
    void notesAreCalculatedFromOctaves();
    void focusedFieldFollowsLive_data();
    void focusedFieldFollowsLive();
    void modeBoxSwitchesPagesAndSendsNothing();
    void returnAndBackgroundPressMoveFocusToTheSink_data();
    void returnAndBackgroundPressMoveFocusToTheSink();
    void closingAnnouncesOnce_data();
    void closingAnnouncesOnce();
    void modeBoxToolTipFollowsTheStore_data();
    void modeBoxToolTipFollowsTheStore();

private:
    zelSpinBoxUpDown *field(const QString &name) const { return m_dialog->findChild<zelSpinBoxUpDown *>(name); }
    void clickInto(const QString &name);
    QList<int> shownWords() const;

    std::unique_ptr<cvCal> m_dialog;
    std::unique_ptr<LogCapture> m_log;
    QList<Packet> m_packets;
    std::unique_ptr<QSignalSpy> m_nrpn;
};

void tst_CvCal::initTestCase()
{
    QString why;
    QVERIFY2(CalibrationTestEnv::setUp(&why), qPrintable(why));
}

// The log capture comes first, so it also holds messages from the dialog's constructor;
// interfaceIsWhatTheMainWindowWires() looks there for a style sheet error. The window is activated
// last, since the focus and key tests need it active.
void tst_CvCal::init()
{
    m_log = std::make_unique<LogCapture>();
    m_dialog = std::make_unique<cvCal>();
    m_packets.clear();
    // The payload lives only while the signal is delivered: copy it there.
    connect(m_dialog.get(), &cvCal::signalSendTrevSXPacket, this,
            [this](uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length) {
                Packet p{category, type, ptr != nullptr, QByteArray(), length};
                if (ptr)
                    p.payload = QByteArray(reinterpret_cast<const char *>(ptr), length);
                m_packets << p;
            });
    m_nrpn = std::make_unique<QSignalSpy>(m_dialog.get(), &cvCal::signalSendNRPN);
    QVERIFY(CalibrationTestEnv::activate(m_dialog.get()));
}

// Reverse order of init(): the spy goes before the dialog it watches, the dialog before the log
// capture. The tool tip is hidden and the key removed because both can outlive the dialog and
// would reach the next row.
void tst_CvCal::cleanup()
{
    QToolTip::hideText();
    m_nrpn.reset();
    m_dialog.reset();
    m_log.reset();
    CalibrationTestEnv::setToolTips(std::nullopt);
}

// Clicks the line edit inside the spin box, then waits for the box itself to report the focus. The
// field has to be on the visible page and tab. A failed wait returns only from this helper: the
// test is marked as failed, but the caller goes on.
void tst_CvCal::clickInto(const QString &name)
{
    zelSpinBoxUpDown *box = field(name);
    QLineEdit *edit = box->findChild<QLineEdit *>();
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(8, edit->height() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), 2000);
}

QList<int> tst_CvCal::shownWords() const
{
    QList<int> words;
    for (int k = 0; k < 134; ++k)
        words << field(fieldName(k))->value();
    return words;
}

// Pins the signals, slots and public values the wiring depends on. The list is compared in order,
// so moving a method fails just as renaming it does.
void tst_CvCal::interfaceIsWhatTheMainWindowWires()
{
    QCOMPARE(ownMethods(cvCal::staticMetaObject),
             QStringList({"signal signalWindowClosed()",
                          "signal signalSendTrevSXPacket(uint8_t,uint8_t,uint8_t*,uint16_t)",
                          "signal signalSendNRPN(int,int,uchar)",
                          "slotConnectElements()", "slotDisconnectElements()", "slotUpdateNRPNChannel(int)",
                          "slotValueChanged()", "slotCalcNotes()", "slotUpdateUiVals()",
                          "slotParseDeviceCVCalibration(uint8_t*,uint16_t)", "slotGetDeviceCVCalibration()",
                          "slotResetDeviceCVCalibration()", "slotUpdateCVcalData()", "slotSendCalibrationData()"}));
    QCOMPARE(m_dialog->nrpnChannel, uint8_t(9));
    QCOMPARE(m_dialog->calModeMap, (QMap<QString, uint8_t>{{"Factory", 0}, {"Octaves", 1}, {"Notes", 2}}));
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("CV Calibration"));
    QCOMPARE(m_dialog->minimumSize(), QSize(800, 370));
    QCOMPARE(m_dialog->maximumSize(), QSize(800, 370));
    // The built-in style sheet replaces the form's.
    QVERIFY(m_dialog->styleSheet().contains(QLatin1String("#cvCal")));
    QVERIFY(!m_log->contains(QStringLiteral("Error opening cvCal stylesheet")));
    // Not shown by its constructor.
    QVERIFY(!cvCal().isVisible());
}

// The count of 134 together with a hit for each name shows that there are these fields and no
// others. Parents and geometry are only sampled, at a few fields of each output.
void tst_CvCal::formHoldsEveryField()
{
    Ui::cvCal *ui = m_dialog->ui;
    const QList<zelSpinBoxUpDown *> all = m_dialog->findChildren<zelSpinBoxUpDown *>();
    QCOMPARE(all.size(), 134);
    for (int k = 0; k < 134; ++k) {
        zelSpinBoxUpDown *box = field(fieldName(k));
        QVERIFY2(box, qPrintable(fieldName(k)));
        QCOMPARE(box->minimum(), 0);
        QCOMPARE(box->maximum(), 4095);
        QCOMPARE(box->value(), 4095);
    }
    QCOMPARE(field("cv1_008v")->parentWidget(), ui->CVOut1);
    QCOMPARE(field("cv1_008v")->geometry(), QRect(20, 46, 70, 29));
    QCOMPARE(field("cv2_5v")->parentWidget(), ui->CVOut2);
    QCOMPARE(field("cv2_5v")->geometry(), QRect(470, 46, 70, 29));
    QCOMPARE(field("cv1_N_0")->parentWidget(), ui->tab);
    QCOMPARE(field("cv1_N_13")->geometry(), QRect(123, 83, 55, 30));
    QCOMPARE(field("cv2_N_60")->parentWidget(), ui->tab_2);
    QCOMPARE(field("cv2_N_60")->geometry(), QRect(65, 243, 55, 30));
    QVERIFY(field("cv2_008v")->toolTip().contains(QLatin1String("Sending  C1")));
    QVERIFY(field("cv2_N_5")->toolTip().contains(QLatin1String("<b>F</b> = x.415V")));
    QCOMPARE(ui->cv_cal_mode->currentText(), QStringLiteral("Octaves"));
    QCOMPARE(ui->cv_cal_mode->count(), 2);
    QCOMPARE(ui->modeStack->currentIndex(), 0);
    QVERIFY(ui->button_calcNotes->isVisible());
    QCOMPARE(QApplication::focusWidget(), ui->no_focus);
}

// Rows give their edits as `field=value` and build the expected bytes by patching the all-maximum
// record. Word k lies at offset 2 + 2 * k, behind version and mode, high byte first; 291 = 0x0123
// thus becomes 01 23 at offsets 2 and 3.
void tst_CvCal::saveSendsTheRecord_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("every field 4095 in Octaves") << "Octaves" << QStringList() << allMaximum(1);
    QByteArray word0 = allMaximum(1);
    word0[2] = 0x01;
    word0[3] = 0x23;
    QTest::newRow("word 0 = 0x0123") << "Octaves" << QStringList{"cv1_008v=291"} << word0;
    QByteArray notes = allMaximum(2);
    // Word 133 starts at 2 + 2 * 133 = 268, and 2748 = 0x0ABC.
    notes[268] = char(0x0A);
    notes[269] = char(0xBC);
    notes[2 + 2 * 6] = 0x00;
    notes[3 + 2 * 6] = 0x00;
    QTest::newRow("Notes, first point of output 2 and last note") << "Notes" << QStringList{"cv2_N_60=2748", "cv2_008v=0"} << notes;
}

void tst_CvCal::saveSendsTheRecord()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, edits);
    QFETCH(QByteArray, expected);
    m_dialog->ui->cv_cal_mode->setCurrentText(mode);
    for (const QString &edit : edits)
        field(edit.section('=', 0, 0))->setValue(edit.section('=', 1).toInt());
    // Drops whatever the edits announced, so the count below covers only the save.
    m_nrpn->clear();
    QTest::mouseClick(m_dialog->ui->button_save, Qt::LeftButton);
    QCOMPARE(m_packets.size(), 1);
    QCOMPARE(m_packets[0].category, 1);
    QCOMPARE(m_packets[0].type, 5);
    QCOMPARE(m_packets[0].length, 270);
    QCOMPARE(m_packets[0].payload.toHex(' '), expected.toHex(' '));
    QCOMPARE(m_nrpn->count(), 0);
    // Unlike the pedal dialog, this one stays open after saving.
    QVERIFY(m_dialog->isVisible());
}

// Asking (type 4) and restoring (type 6) both send a null pointer with length 0; the type tells
// them apart.
void tst_CvCal::requestAndRestoreCarryNoPayload()
{
    m_dialog->slotGetDeviceCVCalibration();
    QTest::mouseClick(m_dialog->ui->button_restore, Qt::LeftButton);
    QCOMPARE(m_packets.size(), 2);
    QCOMPARE(m_packets[0].category, 1);
    QCOMPARE(m_packets[0].type, 4);
    QCOMPARE(m_packets[0].length, 0);
    QVERIFY(!m_packets[0].hasPayload);
    QCOMPARE(m_packets[1].category, 1);
    QCOMPARE(m_packets[1].type, 6);
    QCOMPARE(m_packets[1].length, 0);
    QVERIFY(!m_packets[1].hasPayload);
    QVERIFY(m_log->contains(QStringLiteral("slotGetDeviceCVCalibration called")));
    QVERIFY(m_log->contains(QStringLiteral("slotResetDeviceCVCalibration called")));
}

// Only the length decides whether a record is taken: 269 or 271 bytes leave the fields at 4095,
// while an unexpected version or mode shows in the log and the words are loaded all the same.
// sentAfter is what a save then returns, with version 1 and mode Octaves or Notes whatever came
// in.
void tst_CvCal::controllerRecordIsTakenOver_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QByteArray>("sentAfter");

    const QByteArray good = record(1, 1, pattern);
    QTest::newRow("269 bytes") << good.left(269) << false << 0
                               << "SysEx payload does not match CV_CALIBRATION struct, halting" << allMaximum(1);
    QTest::newRow("271 bytes") << good + char(0) << false << 0
                               << "SysEx payload does not match CV_CALIBRATION struct, halting" << allMaximum(1);
    QTest::newRow("version 1, Octaves") << good << true << 0 << "cal_mode: Octaves" << good;
    QTest::newRow("version 2, Notes") << record(2, 2, pattern) << true << 1
                                      << "ERROR: cvCal version mismatch - received: 2 expected: 1"
                                      << record(1, 2, pattern);
    // The version is read as a signed byte: 254 - 256 = -2.
    QTest::newRow("version FE reads as -2") << record(0xFE, 1, pattern) << true << 0
                                            << "ERROR: cvCal version mismatch - received: -2 expected: 1" << good;
    // A received Factory mode goes back to the controller as Octaves.
    QTest::newRow("Factory mode") << record(1, 0, pattern) << true << 0 << "cal_mode: Factory" << good;
    // A mode without a name leaves the log line empty after the colon and the dialog on Octaves.
    QTest::newRow("unknown mode 7") << record(1, 7, pattern) << true << 0 << "cal_mode: " << good;
    // 5000 goes in as 13 88; the field holds it at its maximum, so 0F FF goes back.
    const QByteArray high = record(1, 1, [](int k) { return k == 0 ? 5000 : pattern(k); });
    QTest::newRow("word above 4095 shows 4095") << high << true << 0 << "cal_mode: Octaves"
                                                << record(1, 1, [](int k) { return k == 0 ? 4095 : pattern(k); });
}

void tst_CvCal::controllerRecordIsTakenOver()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, accepted);
    QFETCH(int, page);
    QFETCH(QString, logLine);
    QFETCH(QByteArray, sentAfter);
    // The main window passes every record on, also while the dialog is hidden.
    m_dialog->hide();
    m_dialog->slotParseDeviceCVCalibration(reinterpret_cast<uint8_t *>(payload.data()), uint16_t(payload.size()));
    QVERIFY(m_log->contains(QStringLiteral("slotParseDeviceCVCalibration called - length: %1 CV_CALIBRATION: 270")
                                .arg(payload.size())));
    // Matches whole lines: the `cal_mode: ` of mode 7 would as a mere fragment also be found in
    // `cal_mode: Octaves`.
    QVERIFY2(m_log->lines().contains(logLine), qPrintable(m_log->lines().join('\n')));
    // Filling the fields must not echo back to the controller as live NRPN.
    QCOMPARE(m_nrpn->count(), 0);
    QCOMPARE(m_dialog->ui->modeStack->currentIndex(), page);
    QCOMPARE(m_dialog->ui->cv_cal_mode->currentIndex(), page);
    QList<int> expectedWords;
    // A refused record leaves each field at 4095; an accepted one is rebuilt from its bytes and
    // capped.
    for (int k = 0; k < 134; ++k)
        expectedWords << (accepted ? qMin(4095, (uchar(payload[2 + 2 * k]) << 8) | uchar(payload[3 + 2 * k])) : 4095);
    QCOMPARE(shownWords(), expectedWords);

    m_dialog->slotSendCalibrationData();
    QCOMPARE(m_packets.size(), 1);
    QCOMPARE(m_packets[0].payload.toHex(' '), sentAfter.toHex(' '));
    QCOMPARE(m_nrpn->count(), 0);
}

// The expected notes fit whole-number steps. In the rising rows the first step is (819 - 68) / 11
// = 68, so note 2 is 2 * 68 = 136 and note 11 is 748. From note 12 it is (1638 - 819) / 12 = 68,
// so note 23 is 819 + 11 * 68 = 1567. Notes 12, 24 and 60 are octave points themselves.
void tst_CvCal::notesAreCalculatedFromOctaves_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<QList<int>>("octaves");
    QTest::addColumn<NoteChecks>("notes");
    // With all points equal the first step is 0, so notes 2 to 11 are 0, while note 1 is the first
    // point itself and the notes from 12 up stay at 4095.
    QMap<int, int> maximum{{0, 0}, {1, 4095}};
    for (int n = 2; n <= 11; ++n)
        maximum[n] = 0;
    for (int n = 12; n <= 60; ++n)
        maximum[n] = 4095;
    QTest::newRow("every field 4095") << 1 << QList<int>{4095, 4095, 4095, 4095, 4095, 4095} << maximum;
    QTest::newRow("rising points, output 1")
        << 1 << QList<int>{68, 819, 1638, 2457, 3276, 4095}
        << QMap<int, int>{{0, 0}, {1, 68}, {2, 136}, {11, 748}, {12, 819}, {23, 1567}, {24, 1638}, {59, 4024}, {60, 4095}};
    QTest::newRow("rising points, output 2")
        << 2 << QList<int>{68, 819, 1638, 2457, 3276, 4095}
        << QMap<int, int>{{0, 0}, {1, 68}, {2, 136}, {11, 748}, {12, 819}, {23, 1567}, {24, 1638}, {59, 4024}, {60, 4095}};
    // s0 = -4: notes 2 to 11 wrap below zero and show as 4095.
    QMap<int, int> descending{{0, 0}, {1, 100}, {12, 50}};
    for (int n = 2; n <= 11; ++n)
        descending[n] = 4095;
    QTest::newRow("descending first octave") << 2 << QList<int>{100, 50, 1000, 2000, 3000, 4000} << descending;
}

void tst_CvCal::notesAreCalculatedFromOctaves()
{
    QFETCH(int, output);
    QFETCH(QList<int>, octaves);
    // The alias is needed because the comma in QMap<int, int> would split the macro's arguments.
    QFETCH(NoteChecks, notes);
    static const char *const suffix[6] = {"008v", "1v", "2v", "3v", "4v", "5v"};
    for (int i = 0; i < 6; ++i)
        field(QStringLiteral("cv%1_%2").arg(output).arg(QLatin1String(suffix[i])))->setValue(octaves[i]);
    m_nrpn->clear();
    QTest::mouseClick(m_dialog->ui->button_calcNotes, Qt::LeftButton);
    for (auto it = notes.cbegin(); it != notes.cend(); ++it)
        QCOMPARE(field(QStringLiteral("cv%1_N_%2").arg(output).arg(it.key()))->value(), it.value());
    // The other output keeps its points at 4095 and gets notes from them.
    const int other = 3 - output;
    // Same result as in the row with every field at 4095: one button press calculates both
    // outputs.
    QCOMPARE(field(QStringLiteral("cv%1_N_1").arg(other))->value(), 4095);
    QCOMPARE(field(QStringLiteral("cv%1_N_5").arg(other))->value(), 0);
    QCOMPARE(field(QStringLiteral("cv%1_N_30").arg(other))->value(), 4095);
    // Nothing goes to the controller until the user saves.
    QCOMPARE(m_nrpn->count(), 0);
    QVERIFY(m_packets.isEmpty());
}

// Index -1 stands for not calling the slot, which leaves the starting channel 9. Index 16 ends at
// 15, the highest MIDI channel counted from 0.
void tst_CvCal::focusedFieldFollowsLive_data()
{
    QTest::addColumn<int>("channelIndex");
    QTest::addColumn<int>("channel");
    QTest::newRow("not yet chosen") << -1 << 9;
    QTest::newRow("Channel 1") << 0 << 0;
    QTest::newRow("Channel 3") << 2 << 2;
    QTest::newRow("Channel 16") << 15 << 15;
    QTest::newRow("Disabled") << 16 << 15;
}

// Checks the exact list of NRPN from two fields: entering a field sends its value, and so do a
// change and Return.
void tst_CvCal::focusedFieldFollowsLive()
{
    QFETCH(int, channelIndex);
    QFETCH(int, channel);
    if (channelIndex >= 0)
        m_dialog->slotUpdateNRPNChannel(channelIndex);
    QCOMPARE(m_dialog->nrpnChannel, uint8_t(channel));
    // Set before the spy is cleared, so this value does not count as sent.
    field("cv2_N_7")->setValue(1000);
    m_dialog->ui->cv_cal_mode->setCurrentText(QStringLiteral("Notes"));
    m_dialog->ui->tabWidget->setCurrentIndex(1);
    m_nrpn->clear();

    clickInto("cv2_N_7");
    QTest::keyClick(field("cv2_N_7"), Qt::Key_Down, Qt::ShiftModifier);
    // Return confirms the field (which announces its value once more) and leaves it, so the
    // page switch does not hand the focus to another field.
    QTest::keyClick(field("cv2_N_7"), Qt::Key_Return);
    m_dialog->ui->cv_cal_mode->setCurrentText(QStringLiteral("Octaves"));
    clickInto("cv1_3v");
    QTest::keyClick(field("cv1_3v"), Qt::Key_Up);
    QList<QList<int>> sent;
    for (const QList<QVariant> &args : *m_nrpn)
        sent << QList<int>{args[0].toInt(), args[1].toInt(), int(args[2].value<uchar>())};
    // Output, value, channel: 1000 on the click, 990 after Shift+Down (a step of 10), 990 again on
    // Return, then 4095 on the click into cv1_3v.
    QCOMPARE(sent, (QList<QList<int>>{{2, 1000, channel}, {2, 990, channel}, {2, 990, channel}, {1, 4095, channel}}));
    // At the maximum Up changes nothing and sends nothing.
    QCOMPARE(field("cv1_3v")->value(), 4095);
}

void tst_CvCal::modeBoxSwitchesPagesAndSendsNothing()
{
    Ui::cvCal *ui = m_dialog->ui;
    ui->cv_cal_mode->setFocus();
    QTest::keyClick(ui->cv_cal_mode, Qt::Key_Down);
    QCOMPARE(ui->cv_cal_mode->currentText(), QStringLiteral("Notes"));
    QCOMPARE(ui->modeStack->currentIndex(), 1);
    QVERIFY(ui->button_calcNotes->isVisible());
    QTest::keyClick(ui->cv_cal_mode, Qt::Key_Up);
    QCOMPARE(ui->modeStack->currentIndex(), 0);
    QVERIFY(!ui->button_calcNotes->isVisible());
    QCOMPARE(m_nrpn->count(), 0);
    QVERIFY(m_packets.isEmpty());
}

void tst_CvCal::returnAndBackgroundPressMoveFocusToTheSink_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("press on the background") << 0;
}

// no_focus takes the focus, so a field can be left without entering another, which would send its
// value. Return must not set off a button either: no packet and no closing. Key 0 stands for the
// mouse press.
void tst_CvCal::returnAndBackgroundPressMoveFocusToTheSink()
{
    QFETCH(int, key);
    QSignalSpy closed(m_dialog.get(), &cvCal::signalWindowClosed);
    clickInto("cv1_1v");
    if (key)
        QTest::keyClick(field("cv1_1v"), Qt::Key(key));
    else
        QTest::mouseClick(m_dialog->ui->CVOut1, Qt::LeftButton, Qt::NoModifier, QPoint(300, 120));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), m_dialog->ui->no_focus, 2000);
    QVERIFY(m_packets.isEmpty());
    QCOMPARE(closed.count(), 0);
    QVERIFY(m_dialog->isVisible());
}

void tst_CvCal::closingAnnouncesOnce_data()
{
    QTest::addColumn<std::function<void(cvCal *)>>("leave");
    QTest::newRow("Close") << std::function<void(cvCal *)>([](cvCal *d) { QTest::mouseClick(d->ui->button_cancel, Qt::LeftButton); });
    QTest::newRow("window close") << std::function<void(cvCal *)>([](cvCal *d) { d->close(); });
    // Escape goes to a spin box, not to the window, to show that the field does not swallow it.
    QTest::newRow("Escape") << std::function<void(cvCal *)>([](cvCal *d) {
        QTest::keyClick(d->findChild<zelSpinBoxUpDown *>(QStringLiteral("cv1_2v")), Qt::Key_Escape);
    });
}

// Starts with a field in focus, as in real use. The count has to be exactly one: an announcement
// from the button plus another from the window's closing would fail here.
void tst_CvCal::closingAnnouncesOnce()
{
    QFETCH(std::function<void(cvCal *)>, leave);
    clickInto("cv1_2v");
    QSignalSpy closed(m_dialog.get(), &cvCal::signalWindowClosed);
    leave(m_dialog.get());
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->isVisible(), 2000);
    QCOMPARE(closed.count(), 1);
    QVERIFY(m_packets.isEmpty());
    // The fields keep their values for the next opening.
    QVERIFY(CalibrationTestEnv::activate(m_dialog.get()));
    QCOMPARE(field("cv1_2v")->value(), 4095);
}

void tst_CvCal::modeBoxToolTipFollowsTheStore_data()
{
    CalibrationTestEnv::addToolTipRows();
}

// The key is written after init() has built the dialog, so a dialog that read the store only in
// its constructor would fail the row with true.
void tst_CvCal::modeBoxToolTipFollowsTheStore()
{
    QFETCH(std::optional<bool>, stored);
    QFETCH(bool, shown);
    CalibrationTestEnv::setToolTips(stored);
    QWidget *box = m_dialog->ui->cv_cal_mode;
    // The tool tip is shared by the whole application: wait until an earlier one is gone, or it
    // would be taken for this one.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 3000);
    const QPoint at(5, 5);
    // Sent directly instead of hovering, so no delay passes and the outcome can be checked at
    // once.
    QHelpEvent help(QEvent::ToolTip, at, box->mapToGlobal(at));
    QApplication::sendEvent(box, &help);
    QCOMPARE(QToolTip::isVisible(), shown);
    if (shown)
        QVERIFY(QToolTip::text().startsWith(QLatin1String("<p>Sets the method for calibrating the CV Outs.</p>")));
}

QTEST_MAIN(tst_CvCal)
#include "tst_cvcal.moc"
