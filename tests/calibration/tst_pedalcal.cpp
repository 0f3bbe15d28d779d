// The expression pedal calibration dialog as a real widget in an active window: the preview of
// the controller's calibration, stored settings taken over, Save's order, Cancel, defaults, keys.
#include "calibration/pedalcal.h"
#include "calibration/pedalcurvetables.h"
#include "tests/calibration/calibrationtestenv.h"
#include "tests/support/logcapture.h"
#include "tests/support/metamethods.h"
#include "ui_pedalcal.h"

#include <QHelpEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QToolTip>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
// The global settings map as the settings window hands it over, from its JSON text.
QVariantMap globalSettings(const QByteArray &json)
{
    // Malformed text parses to a null document, whose object is empty, so a typo in a row's JSON
    // acts like settings with no keys instead of raising an error.
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

QByteArray calibration(int min, int max, int table)
{
    // The three values go in as bare JSON numbers and are not limited to what the sliders can
    // show, so rows can pass 300, -5 or curve 9. Settings held as text or null are written out by
    // hand in their own rows.
    return QStringLiteral(R"({"pedal_calibration_min": %1, "pedal_calibration_max": %2, "pedal_calibration_table": %3})")
        .arg(min).arg(max).arg(table).toUtf8();
}

// A name's position is its stored table number and its index in pedalCurveTables, so Logarithmic
// is 4 throughout. The starting state test holds the dropdown to this same order; a curve inserted
// in the middle would shift the meaning of settings already stored.
const QStringList curves{"Linear", "Sine", "Cosine", "Exponential", "Logarithmic", "DeadZone"};
} // namespace

class tst_PedalCal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void interfaceAndStartingState();
    void curveTablesHaveTheirShapes();
    void previewFollowsInputThresholdsAndCurve_data();
    void previewFollowsInputThresholdsAndCurve();
    void curveChoiceAloneDoesNotRecompute();
    void storedSettingsAreTakenOver_data();
    void storedSettingsAreTakenOver();
    void saveStoresSendsWritesThenCloses();
    void cancelStoresNothing();
    void restoreDefaultsStoresNothing();
    void keysMoveFocusToTheSink_data();
    void keysMoveFocusToTheSink();
    void toolTipsFollowTheStore_data();
    void toolTipsFollowTheStore();

private:
    // Built anew for each test and each data row, so edits to thresholds, curve or focus do not
    // carry over.
    std::unique_ptr<pedalCal> m_dialog;
    // Has to exist before the dialog is built, since the starting state test looks for a message
    // from the time of construction.
    std::unique_ptr<LogCapture> m_log;
    // The four signals write into this one list, as text in the order they arrive, so a single
    // comparison checks both what was emitted and in which order.
    QStringList m_emitted;
};

void tst_PedalCal::initTestCase()
{
    QString why;
    QVERIFY2(CalibrationTestEnv::setUp(&why), qPrintable(why));
}

void tst_PedalCal::init()
{
    // The log comes before the dialog so that it also catches what the constructor reports.
    m_log = std::make_unique<LogCapture>();
    m_dialog = std::make_unique<pedalCal>();
    // Qt Test runs all rows on one test object, so without this the list would still hold the
    // signals of the previous test.
    m_emitted.clear();
    pedalCal *d = m_dialog.get();
    // The value's type name is recorded beside its text: 30 stored as a double or a string would
    // read the same as the int 30 but fail the comparison.
    connect(d, &pedalCal::signalStoreValue, this, [this](QString name, QVariant value) {
        m_emitted << QStringLiteral("store %1 %2 %3").arg(name, value.toString(), QLatin1String(value.typeName()));
    });
    connect(d, &pedalCal::signalSendCalibration, this, [this] { m_emitted << QStringLiteral("send"); });
    connect(d, &pedalCal::signalSaveCalibration, this, [this] { m_emitted << QStringLiteral("save"); });
    connect(d, &pedalCal::signalWindowClosed, this, [this] { m_emitted << QStringLiteral("closed"); });
    // Focus and key tests need an active window. When this check fails, Qt Test skips the test
    // function that would have followed.
    QVERIFY(CalibrationTestEnv::activate(d));
}

void tst_PedalCal::cleanup()
{
    // A tool tip is a window of the application and not part of the dialog, so it is taken down
    // separately before the next test looks for one.
    QToolTip::hideText();
    // The dialog goes before the log, the reverse of init(), so the log is there for the dialog's
    // whole life.
    m_dialog.reset();
    m_log.reset();
    CalibrationTestEnv::setToolTips(std::nullopt);
}

void tst_PedalCal::interfaceAndStartingState()
{
    // The comparison covers signatures and order, so a slot that is added, renamed, moved or given
    // another parameter type fails here.
    QCOMPARE(ownMethods(pedalCal::staticMetaObject),
             QStringList({"signal signalWindowClosed()", "signal signalStoreValue(QString,QVariant)",
                          "signal signalSendCalibration()", "signal signalSaveCalibration()",
                          "slotConnectElements()", "slotDisconnectElements()", "slotSetDefaultValues()",
                          "slotProcessInput(int)", "slotSetInput(int)", "slotSetMin(int)", "slotSetMax(int)",
                          "slotCalculateOutput()", "slotLoadJSONCalibrationValues(QVariantMap)",
                          "slotSaveAndSendCalibrationValues()"}));
    Ui::pedalCal *ui = m_dialog->ui;
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Expression Pedal Calibration"));
    // Equal minimum and maximum sizes are what keep the dialog from being resized.
    QCOMPARE(m_dialog->minimumSize(), QSize(640, 369));
    QCOMPARE(m_dialog->maximumSize(), QSize(640, 369));
    // The thresholds live twice, in calMin and calMax and in the sliders, and the two can differ
    // after a load. Here both copies must start out equal.
    QCOMPARE(m_dialog->calMin, 50);
    QCOMPARE(m_dialog->calMax, 233);
    QCOMPARE(m_dialog->inputVal, 0);
    QCOMPARE(m_dialog->outputVal, 0);
    QCOMPARE(ui->slider_min->value(), 50);
    QCOMPARE(ui->slider_max->value(), 233);
    QCOMPARE(ui->label_min_val->text(), QStringLiteral("50"));
    QCOMPARE(ui->label_max_val->text(), QStringLiteral("233"));
    QCOMPARE(ui->label_in_val->text(), QStringLiteral("0"));
    QCOMPARE(ui->label_out_val->text(), QStringLiteral("0"));
    QCOMPARE(ui->dropdown_table->currentText(), QStringLiteral("Linear"));
    QStringList items;
    for (int i = 0; i < ui->dropdown_table->count(); ++i)
        items << ui->dropdown_table->itemText(i);
    QCOMPARE(items, curves);
    // Only the meta-object's class name shows that the form made the promoted class; a plain
    // QSlider would behave alike in the other checks.
    QCOMPARE(ui->slider_out->metaObject()->className(), "ReadOnlySlider");
    QCOMPARE(ui->slider_out->geometry(), QRect(194, 36, 60, 255));
    QVERIFY(m_dialog->styleSheet().contains(QLatin1String("QTextEdit")));
    QVERIFY(!m_log->contains(QStringLiteral("Error opening pedalCal stylesheet")));
    QVERIFY(m_emitted.isEmpty());
}

// The curves as the controller applies them: each starts at 0, ends at 127 and never falls;
// Sine is symmetric; a few entries stand for each row of each table.
void tst_PedalCal::curveTablesHaveTheirShapes()
{
    // Starts at 1, which leaves Linear at index 0 out of the shape checks.
    for (int t = 1; t < pedalCurveCount; ++t) {
        const auto &table = pedalCurveTables[std::size_t(t)];
        QCOMPARE(int(table.front()), 0);
        QCOMPARE(int(table.back()), 127);
        for (std::size_t s = 1; s < table.size(); ++s)
            QVERIFY2(table[s] >= table[s - 1], qPrintable(QStringLiteral("%1 falls at %2").arg(curves[t]).arg(s)));
    }
    // Entries mirrored about the middle add up to 127: entry 15 is 4 and entry 112 is 123.
    for (std::size_t s = 0; s < 128; ++s)
        QCOMPARE(pedalCurveTables[1][s] + pedalCurveTables[1][127 - s], 127);
    const QList<std::array<int, 9>> rows = {
        // table, then entries 15, 31, 47, 63, 79, 95, 111, 112
        {1, 4, 17, 38, 63, 87, 108, 123, 123},
        {2, 2, 9, 21, 36, 56, 78, 102, 104},
        {3, 1, 7, 17, 31, 49, 71, 97, 99},
        {4, 40, 64, 81, 94, 104, 113, 121, 121},
        {5, 17, 36, 55, 64, 70, 89, 108, 109},
    };
    // The first number picks the table and the rest line up with the positions in `at`, one place
    // further on. In the row for table 3, i = 1 compares entry 31 with 7.
    for (const auto &row : rows) {
        const auto &table = pedalCurveTables[std::size_t(row[0])];
        const int at[8] = {15, 31, 47, 63, 79, 95, 111, 112};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(int(table[std::size_t(at[i])]), row[std::size_t(i + 1)]);
    }
}

void tst_PedalCal::previewFollowsInputThresholdsAndCurve_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    // Qt Test copies the row name, so the temporary text behind qPrintable may go once the row is
    // made.
    const auto row = [](const QString &name, int min, int max, int table, int input, int output) {
        QTest::newRow(qPrintable(name)) << calibration(min, max, table) << input << output;
    };
    row("30/220 Linear, heel", 30, 220, 0, 30, 0);
    row("30/220 Linear, below the heel", 30, 220, 0, 0, 0);
    // Scaling is (input - min) * 127 / (max - min) in whole numbers, rounded down: 95 * 127 / 190
    // is 63.5 and gives 63. An input of 160 gives 86 from 86.9, and 219 gives 126, so 127 is first
    // reached at the upper threshold itself.
    row("30/220 Linear, 125", 30, 220, 0, 125, 63);
    row("30/220 Linear, 160", 30, 220, 0, 160, 86);
    row("30/220 Linear, 219", 30, 220, 0, 219, 126);
    row("30/220 Linear, 220", 30, 220, 0, 220, 127);
    // The curve is looked up with the scaled value, not the raw input. The rows at 125 all scale
    // to 63, so each expects entry 63 of its table, such as 36 for Cosine and 94 for Logarithmic.
    row("30/220 Sine, 125", 30, 220, 1, 125, 63);
    row("30/220 Sine, 160", 30, 220, 1, 160, 97);
    row("30/220 Cosine, 125", 30, 220, 2, 125, 36);
    row("30/220 Exponential, 125", 30, 220, 3, 125, 31);
    row("30/220 Logarithmic, 125", 30, 220, 4, 125, 94);
    row("30/220 Logarithmic, 160", 30, 220, 4, 160, 108);
    row("30/220 DeadZone, 125", 30, 220, 5, 125, 64);
    // Scaled values 54 to 74 hold at 64.
    row("30/220 DeadZone, 110 (scaled 53)", 30, 220, 5, 110, 62);
    // The rows on either side of the flat part pin its edges: 81 * 127 / 190 is 54.1 and lands on
    // it, while 110 scales to 53 and still reads 62.
    row("30/220 DeadZone, 111 (scaled 54)", 30, 220, 5, 111, 64);
    row("30/220 DeadZone, 142 (scaled 74)", 30, 220, 5, 142, 64);
    row("30/220 DeadZone, 143 (scaled 75)", 30, 220, 5, 143, 65);
    // Whatever the curve, the thresholds themselves must give the full range, 0 at the heel and
    // 127 at the toe.
    for (int curve = 0; curve < 6; ++curve) {
        row(QStringLiteral("30/220 %1, 30").arg(curves[curve]), 30, 220, curve, 30, 0);
        row(QStringLiteral("30/220 %1, 220").arg(curves[curve]), 30, 220, curve, 220, 127);
    }
    // Other thresholds change the divisor: 92 * 127 / 183 is 63.8, again rounded down to 63.
    row("50/233 Linear, 142", 50, 233, 0, 142, 63);
    row("50/233 Linear, 232", 50, 233, 0, 232, 126);
    // Raw values beyond the pedal's range read as full travel, not wrapped to the heel.
    row("30/220 Linear, 256", 30, 220, 0, 256, 127);
    row("30/220 Linear, 300", 30, 220, 0, 300, 127);
    // Limiting has to come before the curve lookup. Unlimited, this input would scale to 10930,
    // far past the last table entry at 127.
    row("30/220 Logarithmic, 16383", 30, 220, 4, 16383, 127);
    row("30/220 Linear, negative", 30, 220, 0, -5, 0);
    // A stored curve outside the six previews as Linear.
    row("30/220 curve 9, 125", 30, 220, 9, 125, 63);
    row("30/220 curve -1, 125", 30, 220, -1, 125, 63);
    row("30/220 curve 255, 160", 30, 220, 255, 160, 86);
}

void tst_PedalCal::previewFollowsInputThresholdsAndCurve()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, input);
    QFETCH(int, output);
    Ui::pedalCal *ui = m_dialog->ui;
    // The settings go in first because the output is worked out when an input arrives, with the
    // thresholds and curve of that moment.
    m_dialog->slotLoadJSONCalibrationValues(globalSettings(settings));
    m_dialog->slotProcessInput(input);
    QCOMPARE(m_dialog->outputVal, output);
    QCOMPARE(ui->slider_out->value(), output);
    QCOMPARE(ui->label_out_val->text(), QString::number(output));
    // The member and the label keep the raw input while the slider stops at its range: for 300 the
    // label reads 300 and the slider stands at 255.
    QCOMPARE(m_dialog->inputVal, input);
    QCOMPARE(ui->label_in_val->text(), QString::number(input));
    QCOMPARE(ui->slider_in->value(), qBound(0, input, 255));
    QVERIFY(m_log->contains(QStringLiteral("slotProcessInput called - val: %1").arg(input)));
    // Neither loading settings nor previewing an input may store or send anything.
    QVERIFY(m_emitted.isEmpty());
}

void tst_PedalCal::curveChoiceAloneDoesNotRecompute()
{
    m_dialog->slotLoadJSONCalibrationValues(globalSettings(calibration(30, 220, 0)));
    m_dialog->slotProcessInput(125);
    QCOMPARE(m_dialog->outputVal, 63);
    m_dialog->ui->dropdown_table->setFocus();
    // End picks the last entry by way of the dropdown's own key handling, as a user would, instead
    // of setting the index from code.
    QTest::keyClick(m_dialog->ui->dropdown_table, Qt::Key_End);
    QCOMPARE(m_dialog->ui->dropdown_table->currentText(), QStringLiteral("DeadZone"));
    // Scaled value 63 reads 63 on Linear and 64 on DeadZone. The old output stands until the same
    // input is processed again, which is what tells the two steps apart.
    QCOMPARE(m_dialog->outputVal, 63);
    QCOMPARE(m_dialog->ui->label_out_val->text(), QStringLiteral("63"));
    m_dialog->slotProcessInput(125);
    QCOMPARE(m_dialog->outputVal, 64);
}

void tst_PedalCal::storedSettingsAreTakenOver_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("calMin");
    QTest::addColumn<int>("calMax");
    QTest::addColumn<int>("sliderMin");
    QTest::addColumn<int>("sliderMax");
    QTest::addColumn<int>("curveIndex");
    QTest::addColumn<int>("savedTable");
    const QByteArray none("{}");
    QTest::newRow("settings defaults") << none << calibration(30, 220, 0) << 30 << 220 << 30 << 220 << 0 << 0;
    // Absent keys, nulls and texts that are no numbers give the same result as a fresh dialog: 50,
    // 233 and Linear.
    QTest::newRow("all absent") << none << none << 50 << 233 << 50 << 233 << 0 << 0;
    QTest::newRow("all null")
        << none << QByteArray(R"({"pedal_calibration_min": null, "pedal_calibration_max": null, "pedal_calibration_table": null})")
        << 50 << 233 << 50 << 233 << 0 << 0;
    QTest::newRow("texts that are no numbers")
        << none << QByteArray(R"({"pedal_calibration_min": "low", "pedal_calibration_max": "", "pedal_calibration_table": "x"})")
        << 50 << 233 << 50 << 233 << 0 << 0;
    // Digits in quotes are accepted as numbers, so "2" selects Cosine.
    QTest::newRow("texts that are numbers")
        << none << QByteArray(R"({"pedal_calibration_min": "40", "pedal_calibration_max": "200", "pedal_calibration_table": "2"})")
        << 40 << 200 << 40 << 200 << 2 << 2;
    // The lower slider runs from 0 to 100 and the upper from 155 to 255. A slider that moves
    // writes its limited value back into the member, so 150 and 300 end as 100 and 255 in both
    // places.
    QTest::newRow("above the sliders") << none << calibration(150, 300, 5) << 100 << 255 << 100 << 255 << 5 << 5;
    QTest::newRow("below the sliders") << none << calibration(-5, 100, 1) << 0 << 155 << 0 << 155 << 1 << 1;
    // A slider that does not move leaves the stored value in the member, which Save keeps.
    QTest::newRow("above a slider that stays") << calibration(100, 255, 0) << calibration(150, 300, 0)
                                               << 150 << 300 << 100 << 255 << 0 << 0;
    // An unknown curve leaves the dropdown with no selection, index -1, yet Save stores 0 and not
    // the -1 or the loaded 9.
    QTest::newRow("curve 9") << none << calibration(30, 220, 9) << 30 << 220 << 30 << 220 << -1 << 0;
    QTest::newRow("curve -1") << none << calibration(30, 220, -1) << 30 << 220 << 30 << 220 << -1 << 0;
}

void tst_PedalCal::storedSettingsAreTakenOver()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, settings);
    QFETCH(int, calMin);
    QFETCH(int, calMax);
    QFETCH(int, sliderMin);
    QFETCH(int, sliderMax);
    QFETCH(int, curveIndex);
    QFETCH(int, savedTable);
    Ui::pedalCal *ui = m_dialog->ui;
    // This first load only puts the sliders where the row wants them, since the outcome of the
    // second depends on whether they move.
    m_dialog->slotLoadJSONCalibrationValues(globalSettings(before));
    m_dialog->slotLoadJSONCalibrationValues(globalSettings(settings));
    QCOMPARE(m_dialog->calMin, calMin);
    QCOMPARE(m_dialog->calMax, calMax);
    QCOMPARE(ui->slider_min->value(), sliderMin);
    QCOMPARE(ui->slider_max->value(), sliderMax);
    // The label follows the slider, not the member: in the row where calMin stays 150 it reads
    // 100.
    QCOMPARE(ui->label_min_val->text(), QString::number(sliderMin));
    QCOMPARE(ui->dropdown_table->currentIndex(), curveIndex);
    QVERIFY(m_emitted.isEmpty());

    m_dialog->slotSaveAndSendCalibrationValues();
    // Only the three stores are compared, and they come from the members, so 150 is stored even
    // though the slider stands at 100. What follows them is checked in
    // saveStoresSendsWritesThenCloses().
    QCOMPARE(m_emitted.mid(0, 3), QStringList({QStringLiteral("store pedal_calibration_min %1 int").arg(calMin),
                                               QStringLiteral("store pedal_calibration_max %1 int").arg(calMax),
                                               QStringLiteral("store pedal_calibration_table %1 int").arg(savedTable)}));
}

void tst_PedalCal::saveStoresSendsWritesThenCloses()
{
    m_dialog->slotLoadJSONCalibrationValues(globalSettings(calibration(30, 220, 4)));
    // Moving the slider stands for a user's edit after loading; the 210 must reach calMax and
    // replace the loaded 220 in what is stored.
    m_dialog->ui->slider_max->setValue(210);
    QTest::mouseClick(m_dialog->ui->button_save, Qt::LeftButton);
    // The order matters: the three values are stored before the send and save signals go out, so a
    // receiver that reads the store then finds the new ones. Closing comes last.
    QCOMPARE(m_emitted, QStringList({"store pedal_calibration_min 30 int", "store pedal_calibration_max 210 int",
                                     "store pedal_calibration_table 4 int", "send", "save", "closed"}));
    QVERIFY(!m_dialog->isVisible());
    QVERIFY(m_log->contains(QStringLiteral("slotSendCalibrationValues called - calMin: 30 calMax:210 tableIndex: 4")));
}

void tst_PedalCal::cancelStoresNothing()
{
    m_dialog->slotLoadJSONCalibrationValues(globalSettings(calibration(30, 220, 0)));
    m_dialog->ui->slider_min->setFocus();
    // One key step raises the slider from 30 to 31 and carries the change into calMin, so there is
    // an edit that Cancel could wrongly store.
    QTest::keyClick(m_dialog->ui->slider_min, Qt::Key_Up);
    QCOMPARE(m_dialog->calMin, 31);
    QTest::mouseClick(m_dialog->ui->button_cancel, Qt::LeftButton);
    QCOMPARE(m_emitted, QStringList({"closed"}));
    QVERIFY(!m_dialog->isVisible());
    // The edit stays in the dialog until the settings are recalled.
    QCOMPARE(m_dialog->calMin, 31);
}

void tst_PedalCal::restoreDefaultsStoresNothing()
{
    Ui::pedalCal *ui = m_dialog->ui;
    m_dialog->slotLoadJSONCalibrationValues(globalSettings(calibration(30, 220, 3)));
    m_dialog->slotProcessInput(125);
    QCOMPARE(m_dialog->outputVal, 31);
    QTest::mouseClick(ui->button_restore, Qt::LeftButton);
    QCOMPARE(m_dialog->calMin, 50);
    QCOMPARE(m_dialog->calMax, 233);
    QCOMPARE(ui->dropdown_table->currentText(), QStringLiteral("Linear"));
    QCOMPARE(ui->slider_min->value(), 50);
    QCOMPARE(ui->slider_max->value(), 233);
    // The preview is worked out again from the input still held, without a new slotProcessInput():
    // 75 * 127 / 183 gives 52 in place of 31. Choosing a curve by hand does not do this.
    QCOMPARE(m_dialog->outputVal, (125 - 50) * 127 / (233 - 50));
    QVERIFY(m_emitted.isEmpty());
    QVERIFY(m_dialog->isVisible());
}

void tst_PedalCal::keysMoveFocusToTheSink_data()
{
    QTest::addColumn<int>("key");
    // Says whether the key goes straight to the dialog or to the slider that has focus.
    QTest::addColumn<bool>("toDialog");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape in a slider") << int(Qt::Key_Escape) << false << true;
    QTest::newRow("Return in a slider") << int(Qt::Key_Return) << false << false;
    QTest::newRow("Enter in a slider") << int(Qt::Key_Enter) << false << false;
    // Sent to the dialog itself, because Tab pressed in a slider is normally used up by moving the
    // focus along.
    QTest::newRow("Tab reaching the dialog") << int(Qt::Key_Tab) << true << false;
}

void tst_PedalCal::keysMoveFocusToTheSink()
{
    QFETCH(int, key);
    QFETCH(bool, toDialog);
    QFETCH(bool, closes);
    Ui::pedalCal *ui = m_dialog->ui;
    ui->slider_in->setFocus();
    // Focus can arrive late from the window system, so it is waited for; otherwise a later check
    // could pass without the focus having moved.
    QTRY_VERIFY_WITH_TIMEOUT(ui->slider_in->hasFocus(), 2000);
    // The cast gives both branches of the conditional one type, since the dialog and the slider
    // are unrelated pointer types.
    QTest::keyClick(toDialog ? static_cast<QWidget *>(m_dialog.get()) : ui->slider_in, Qt::Key(key));
    QVERIFY(m_log->contains(QStringLiteral("clear focus")));
    QCOMPARE(m_dialog->isVisible(), !closes);
    QCOMPARE(m_emitted, closes ? QStringList({"closed"}) : QStringList());
    // Only looked at while the dialog stays open, as a hidden one no longer holds the
    // application's focus.
    if (!closes)
        QCOMPARE(QApplication::focusWidget(), ui->no_focus);
}

void tst_PedalCal::toolTipsFollowTheStore_data()
{
    // The shared rows supply the `stored` and `shown` columns fetched below.
    CalibrationTestEnv::addToolTipRows();
}

void tst_PedalCal::toolTipsFollowTheStore()
{
    QFETCH(std::optional<bool>, stored);
    QFETCH(bool, shown);
    CalibrationTestEnv::setToolTips(stored);
    // Without a text of its own the dialog would have nothing to show, and the rows that expect a
    // tool tip would fail whatever the setting.
    m_dialog->setToolTip(QStringLiteral("the dialog's own tool tip"));
    // A tool tip may take a moment to vanish; waiting makes sure that one seen later comes from
    // this event.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 3000);
    const QPoint at(5, 5);
    // Sending the event directly avoids the hover delay and the need for a real pointer. It is
    // handled before sendEvent returns, so the result can be checked at once.
    QHelpEvent help(QEvent::ToolTip, at, m_dialog->mapToGlobal(at));
    QApplication::sendEvent(m_dialog.get(), &help);
    QCOMPARE(QToolTip::isVisible(), shown);
}

QTEST_MAIN(tst_PedalCal)
#include "tst_pedalcal.moc"
