/*
 * Edits the CV calibration record of the controller's two outputs in 134 spin boxes. The record is
 * the shared state: a packet from the controller is unpacked into it and shown in the fields, and
 * saving reads the fields back into it and packs it for the wire, both through one table of byte
 * pointers. Meanwhile a field that the user changes sends its value as an NRPN, so that the output
 * can be measured live. Code that fills the fields must therefore cut their signals first and join
 * them again afterwards.
 */
#include "calibration/cvcal.h"
#include "ui_cvcal.h"

#include "calibration/calibrationconstants.h"
#include "calibration/calibrationlook.h"
#include "calibration/calibrationlog.h"
#include "calibration/zelspinboxupdown.h"
#include "forms/heldstylesheets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSysInfo>

namespace {

constexpr int outputs = 2;
constexpr int notesPerOctave = 12;

// The octave fields of one output, by point: their name suffix, voltage label and note label.
constexpr const char *octaveSuffix[CV_CALIBRATION::octavePoints] = {"008v", "1v", "2v", "3v", "4v", "5v"};
// From point 1 on, point i stands for i volts and for note 12 * i of the notes page. Point 0 is
// the exception: it is note 1, a semitone above the bottom.
constexpr const char *octaveVoltage[CV_CALIBRATION::octavePoints] = {"0.0833V", "1V", "2V", "3V", "4V", "5V"};
constexpr const char *octaveNote[CV_CALIBRATION::octavePoints] = {"C#1", "C2", "C3", "C4", "C5", "C6"};
// Object names of the voltage labels under the octave fields, per output.
constexpr const char *voltageLabelName[outputs][CV_CALIBRATION::octavePoints] = {
    {"label", "label_2", "label_3", "label_4", "label_5", "label_6"},
    {"label_14", "label_15", "label_16", "label_17", "label_18", "label_19"}};
constexpr const char *noteName[notesPerOctave] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

const char greyLabelStyle[] = "color: rgb(130,130,130);";

const QString usageParagraph = QStringLiteral(
    "Use the up/down keys to increment/decrement the value. Holding shift and/or control (Windows) or "
    "command (MacOS) will inc/dec by 10 and 100.");

QString firstPointToolTip(int output)
{
    // The second output's text has always carried two blanks here.
    const QString sending = output == 0 ? QStringLiteral("Sending C1") : QStringLiteral("Sending  C1");
    return QStringLiteral("<p>This 12 bit value (0-4095) should produce 0.833V when measured at the CV output, "
                          "which matches C#1. %1 will produce around 0.003V, which is the lowest voltage that "
                          "the DAC can produce, so we begin calibration at C#1 to compensate.</p><p>%2</p>")
        .arg(sending, usageParagraph);
}

// The point's index doubles as its voltage, so this text fits points 1 to 5; point 0 has
// firstPointToolTip().
QString octavePointToolTip(int point)
{
    return QStringLiteral("<p>This 12 bit value (0-4095) should produce %1V when measured at the CV output</p><p>%2</p>")
        .arg(point)
        .arg(usageParagraph);
}

// One text serves all the note fields: the "x" stands for the volts that label the field's row.
QString noteToolTip()
{
    static const char *const voltages[notesPerOctave][2] = {
        {"C", "x.00V"}, {"C#/Db", "x.083V"}, {"D", "x.166V"}, {"D#/Eb", "x.249V"},
        {"E", "x.332V"}, {"F", "x.415V"}, {"F#/Gb", "x.498V"}, {"G", "x.581V"},
        {"G#/Ab", "x.664V"}, {"A", "x.747V"}, {"A#/Bb", "x.830V"}, {"B", "x.913V"}};
    QString text = QStringLiteral(
        "<p>Set this 12 bit value (0-4095) so that the cv outputs<br>the desired voltage/pitch.<br><br>"
        "Use the up/down keys to increment/decrement<br>the value. Holding shift and/or control (Windows)<br>"
        "or command (MacOS) will inc/dec by 10 and 100.</p><ul>");
    for (const auto &entry : voltages)
        text += QStringLiteral("<li><b>%1</b> = %2</li>").arg(QLatin1String(entry[0]), QLatin1String(entry[1]));
    return text + QStringLiteral("</ul>");
}

QLabel *centredLabel(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The range has to be set before the value: a QSpinBox starts with a maximum of 99 and would cut
// 4095 down to it. The field shows the maximum until a record is shown.
zelSpinBoxUpDown *valueField(QWidget *parent, const QString &name, const QRect &geometry, const QString &toolTip)
{
    auto *field = new zelSpinBoxUpDown(parent);
    field->setObjectName(name);
    field->setGeometry(geometry);
    field->setRange(0, Calibration::cvFieldMaximum);
    field->setValue(Calibration::cvFieldMaximum);
    QFont font = field->font();
    font.setPointSize(Calibration::cvFieldFontPointSize);
    font.setBold(false);
    font.setItalic(false);
    field->setFont(font);
    field->setToolTip(toolTip);
    return field;
}

} // namespace

cvCal::cvCal(QWidget *parent)
    : QDialog(parent)
{
    // The byte map: on the wire each word goes high byte first, whatever the host's order.
    constexpr bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    // Word k takes entries 2k (high byte) and 2k + 1 (low byte), so 0x0123 travels as 01 23. On a
    // little-endian host the high byte is the second one in memory. The pointers lead into this
    // object's own record, so they hold only as long as the record stays where it is.
    for (int k = 0; k < CV_CALIBRATION::wordCount; ++k) {
        auto *bytes = reinterpret_cast<uint8_t *>(&record.word(k));
        calBytePtrs[std::size_t(2 * k)] = littleEndian ? bytes + 1 : bytes;
        calBytePtrs[std::size_t(2 * k + 1)] = littleEndian ? bytes : bytes + 1;
    }
    // Lets the parser name a received mode in its log line.
    calModeMap.insert(QStringLiteral("Factory"), Calibration::cvModeFactory);
    calModeMap.insert(QStringLiteral("Octaves"), Calibration::cvModeOctaves);
    calModeMap.insert(QStringLiteral("Notes"), Calibration::cvModeNotes);
    settings = new QSettings(this);

    // Hidden until asked for, the dialog takes its style sheets (its own first, as given) when it
    // is first shown: made under them, its 134 fields would each cost a styling at start.
    HeldStyleSheets::hold(this);
    stylesheet = CalibrationLook::applyStyleSheet(this, Calibration::cvCalStyleSheet, "cvCal");
    ui = new Ui::cvCal;
    ui->setupUi(this);
    // The fields need the frames and tabs that setupUi() makes, and slotConnectElements() finds
    // the fields by searching the children, so this has to run between the two.
    buildValueFields();
    setWindowTitle(QStringLiteral("CV Calibration"));
    setFixedSize(Calibration::cvCalWidth, Calibration::cvCalHeight);

    // The filter sees what is sent to the dialog itself and to the mode box. Key and mouse events
    // of other children reach it only when the child ignores them and Qt passes them up to the
    // dialog.
    installEventFilter(this);
    ui->cv_cal_mode->installEventFilter(this);
    // Connected only now, after the fields got their starting value, so that building the dialog
    // sends no NRPNs.
    slotConnectElements();
    ui->no_focus->setFocus(Qt::OtherFocusReason);
    nrpnChannel = Calibration::cvDefaultNrpnChannel;
    calibrationDebug() << "set cvCal palette";
    CalibrationLook::applyPalette(this);
    setHelpText();
}

cvCal::~cvCal()
{
    // This reads ui, so it comes before the delete. The widgets themselves are children of the
    // dialog and outlive ui until the base class destroys them; with the connections gone, none of
    // them can call a slot that would use it.
    slotDisconnectElements();
    delete ui;
    ui = nullptr;
    calibrationDebug() << "cvCal ui deleted";
}

// The 134 value fields and their labels: six octave points per output on the octaves page, 61
// notes per output on the notes page's two tabs.
void cvCal::buildValueFields()
{
    QWidget *octaveFrames[outputs] = {ui->CVOut1, ui->CVOut2};
    QWidget *noteTabs[outputs] = {ui->tab, ui->tab_2};
    const QString noteTip = noteToolTip();
    for (int c = 0; c < outputs; ++c) {
        // The prefix matters beyond naming: slotValueChanged() finds a field's output by looking
        // for "cv1" or "cv2" in its object name.
        const QString prefix = QStringLiteral("cv%1_").arg(c + 1);
        for (int i = 0; i < CV_CALIBRATION::octavePoints; ++i) {
            const int x = 20 + 90 * i;
            const QString tip = i == 0 ? firstPointToolTip(c) : octavePointToolTip(i);
            m_octaveFields[c][i] = valueField(octaveFrames[c], prefix + QLatin1String(octaveSuffix[i]),
                                              QRect(x, 46, 70, 29), tip);
            centredLabel(octaveFrames[c], QLatin1String(voltageLabelName[c][i]), QLatin1String(octaveVoltage[i]),
                         QRect(x, 80, 70, 16));
            QLabel *note = centredLabel(octaveFrames[c], prefix + QStringLiteral("note_%1").arg(i),
                                        QLatin1String(octaveNote[i]), QRect(x, 100, 70, 16));
            HeldStyleSheets::setStyleSheet(note, QLatin1String(greyLabelStyle));
        }
        for (int column = 0; column < notesPerOctave; ++column) {
            QLabel *label = centredLabel(noteTabs[c], prefix + QStringLiteral("column_%1").arg(column),
                                         QLatin1String(noteName[column]), QRect(65 + 58 * column, 21, 55, 16));
            HeldStyleSheets::setStyleSheet(label, QLatin1String(greyLabelStyle));
        }
        // Gives six rows, for 0 V to 5 V; the last one starts at note 60 and holds that note
        // alone.
        for (int row = 0; row * notesPerOctave < CV_CALIBRATION::noteValues; ++row)
            centredLabel(noteTabs[c], prefix + QStringLiteral("row_%1").arg(row), QStringLiteral("%1V").arg(row),
                         QRect(37, 43 + 40 * row, 25, 30));
        for (int n = 0; n < CV_CALIBRATION::noteValues; ++n) {
            // Twelve notes to a row, a row to a volt: note 13 falls in column 1 of row 1, at x =
            // 65 + 58 = 123 and y = 43 + 40 = 83.
            const QRect geometry(65 + 58 * (n % notesPerOctave), 43 + 40 * (n / notesPerOctave), 55, 30);
            m_noteFields[c][n] = valueField(noteTabs[c], prefix + QStringLiteral("N_%1").arg(n), geometry, noteTip);
        }
    }
}

void cvCal::setHelpText()
{
    ui->text_instructions->setHtml(QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
        "<html><head><meta name=\"qrichtext\" content=\"1\" /></head>"
        "<body style=\" font-family:'Open Sans'; font-size:9pt; font-weight:400; font-style:normal;\">\n"
        "<p>Each 12bit value (0-4095) is a scaling calibration value for the listed voltage.</p>\n<p><br /></p>\n"
        "<p>To calibrate a voltage value, measure the CV out with a precision voltmeter, or connect it to a "
        "trusted oscillator and measure the pitches with a tuner. When you adjust a value, the CV is "
        "immediately updated so that it can be measured in real time.</p>\n<p><br /></p>\n"
        "<p>You can directly control the CVs with 12 bit values by using NRPN 1 for CV1, and NRPN 2 for CV2.</p>\n"
        "<p><br /></p></body></html>"));
}

// Must run once for each slotDisconnectElements(): a second run on top of the first would make
// each change call its slot twice, and so send its NRPN twice.
void cvCal::slotConnectElements()
{
    for (zelSpinBoxUpDown *field : findChildren<zelSpinBoxUpDown *>())
        connect(field, &QSpinBox::valueChanged, this, &cvCal::slotValueChanged);
    connect(ui->cv_cal_mode, &QComboBox::currentIndexChanged, this, &cvCal::slotValueChanged);
    connect(ui->button_calcNotes, &QPushButton::clicked, this, &cvCal::slotCalcNotes);
    connect(ui->button_restore, &QPushButton::clicked, this, &cvCal::slotResetDeviceCVCalibration);
    // Closing this way goes through closeEvent(), which tells the main window.
    connect(ui->button_cancel, &QPushButton::clicked, this, &cvCal::close);
    connect(ui->button_save, &QPushButton::clicked, this, &cvCal::slotSendCalibrationData);
}

// Has to name the same pairs as slotConnectElements(). Only these connections are cut; others on
// the same signals stay.
void cvCal::slotDisconnectElements()
{
    calibrationDebug() << "cvCal slotDisconnectElements called";
    for (zelSpinBoxUpDown *field : findChildren<zelSpinBoxUpDown *>())
        disconnect(field, &QSpinBox::valueChanged, this, &cvCal::slotValueChanged);
    disconnect(ui->cv_cal_mode, &QComboBox::currentIndexChanged, this, &cvCal::slotValueChanged);
    disconnect(ui->button_calcNotes, &QPushButton::clicked, this, &cvCal::slotCalcNotes);
    disconnect(ui->button_restore, &QPushButton::clicked, this, &cvCal::slotResetDeviceCVCalibration);
    disconnect(ui->button_cancel, &QPushButton::clicked, this, &cvCal::close);
    disconnect(ui->button_save, &QPushButton::clicked, this, &cvCal::slotSendCalibrationData);
}

void cvCal::slotUpdateNRPNChannel(int channel)
{
    calibrationDebug() << "slotUpdateNRPNChannel called - channel: " << channel;
    // Channels count from 0 here, so index 9 is "Channel 10" and is stored as 9. Index 16,
    // "Disabled", becomes 15, the same as "Channel 16".
    nrpnChannel = channel == Calibration::nrpnChannelDisabledIndex ? Calibration::nrpnChannelWhenDisabled
                                                                     : uint8_t(channel & 0xFF);
}

// Keeps the record's mode, the visible page and the note calculation button in step; the button
// shows on the notes page only.
void cvCal::showMode(uint8_t mode)
{
    const bool notes = mode == Calibration::cvModeNotes;
    record.cal_mode = mode;
    ui->modeStack->setCurrentIndex(notes ? 1 : 0);
    ui->button_calcNotes->setVisible(notes);
}

// Every field change or focus goes to the controller at once; the mode box switches the page.
void cvCal::slotValueChanged()
{
    // The slot takes no arguments and learns what changed from sender(), which is null when it is
    // called directly rather than by a signal.
    QObject *from = sender();
    if (!from)
        return;
    // The exact class name decides the branch, and the static_casts below rely on it. A subclass
    // with its own meta-object would match neither branch.
    const QLatin1String className(from->metaObject()->className());
    calibrationDebug() << "slotValueChanged: " << className;
    if (className == QLatin1String("zelSpinBoxUpDown")) {
        const auto *field = static_cast<zelSpinBoxUpDown *>(from);
        const QString name = field->objectName();
        // The output's number is also its NRPN: a change in "cv2_N_13" goes out as NRPN 2. A field
        // with neither name would send NRPN 0.
        const int parameter = name.contains(QLatin1String("cv1")) ? 1 : name.contains(QLatin1String("cv2")) ? 2 : 0;
        calibrationDebug() << "zelSpinBoxUpDown: " << name << " val: " << field->value();
        emit signalSendNRPN(parameter, field->value(), nrpnChannel);
    } else if (className == QLatin1String("QComboBox")) {
        const QString text = static_cast<QComboBox *>(from)->currentText();
        // Another text in the box leaves the page and the record's mode as they are.
        if (text == QLatin1String("Octaves"))
            showMode(Calibration::cvModeOctaves);
        else if (text == QLatin1String("Notes"))
            showMode(Calibration::cvModeNotes);
    }
}

// Copies the fields into the record, the reverse of slotUpdateUiVals(). The fields hold 0 to 4095,
// so the casts to 16 bits lose nothing.
void cvCal::slotUpdateCVcalData()
{
    record.version = Calibration::cvRecordVersion;
    const QString mode = ui->cv_cal_mode->currentText();
    // The mode follows the box, not what was last received: a record that came in as factory goes
    // out as octaves while the box shows "Octaves".
    if (mode == QLatin1String("Octaves"))
        record.cal_mode = Calibration::cvModeOctaves;
    else if (mode == QLatin1String("Notes"))
        record.cal_mode = Calibration::cvModeNotes;
    for (int c = 0; c < outputs; ++c) {
        for (int i = 0; i < CV_CALIBRATION::octavePoints; ++i)
            record.octavePoint(c, i) = uint16_t(m_octaveFields[c][i]->value());
        for (int n = 0; n < CV_CALIBRATION::noteValues; ++n)
            record.note(c, n) = uint16_t(m_noteFields[c][n]->value());
    }
}

// Filling the fields sends nothing to the controller; each field shows at most 4095.
void cvCal::slotUpdateUiVals()
{
    // Each setValue() that changes a field emits valueChanged, which would send an NRPN for it. A
    // word above the field's range stays in the record until the fields are read back: 5000 shows
    // as 4095 and is 4095 after the next slotUpdateCVcalData().
    slotDisconnectElements();
    for (int c = 0; c < outputs; ++c) {
        for (int i = 0; i < CV_CALIBRATION::octavePoints; ++i)
            m_octaveFields[c][i]->setValue(record.octavePoint(c, i));
        for (int n = 0; n < CV_CALIBRATION::noteValues; ++n)
            m_noteFields[c][n]->setValue(record.note(c, n));
    }
    slotConnectElements();
}

// Only asks: the request has no payload, and the fields change when the record arrives in
// slotParseDeviceCVCalibration().
void cvCal::slotGetDeviceCVCalibration()
{
    calibrationDebug() << "slotGetDeviceCVCalibration called";
    emit signalSendTrevSXPacket(Calibration::cvPacketCategory, Calibration::cvRequestType, nullptr, 0);
}

// Sends the command alone; the record and the fields here stay as they are until a record is
// received.
void cvCal::slotResetDeviceCVCalibration()
{
    calibrationDebug() << "slotResetDeviceCVCalibration called";
    emit signalSendTrevSXPacket(Calibration::cvPacketCategory, Calibration::cvRestoreType, nullptr, 0);
}

void cvCal::slotSendCalibrationData()
{
    calibrationDebug() << "slotSendCalibrationData called";
    // Without this the packet would carry the record as last received or calculated, not what the
    // fields show.
    slotUpdateCVcalData();
    uint8_t payload[CV_CALIBRATION::wireSize];
    payload[0] = record.version;
    payload[1] = record.cal_mode;
    // After the version and mode bytes the words follow in record order, high byte first: a first
    // word of 4095 fills payload[2] with 0F and payload[3] with FF. The wire size must equal the
    // table's size plus these two bytes.
    for (std::size_t i = 0; i < calBytePtrs.size(); ++i)
        payload[2 + i] = *calBytePtrs[i];
    emit signalSendTrevSXPacket(Calibration::cvPacketCategory, Calibration::cvRecordType, payload,
                                CV_CALIBRATION::wireSize);
}

void cvCal::slotParseDeviceCVCalibration(uint8_t *ptr, uint16_t length)
{
    calibrationDebug() << "slotParseDeviceCVCalibration called - length: " << length
                       << " CV_CALIBRATION: " << CV_CALIBRATION::wireSize;
    // The loop below reads a fixed number of bytes whatever the length says, so a shorter payload
    // must be turned away here, before anything in the record changes.
    if (length != CV_CALIBRATION::wireSize || !ptr) {
        calibrationDebug() << "SysEx payload does not match CV_CALIBRATION struct, halting";
        return;
    }
    record.version = ptr[0];
    record.cal_mode = ptr[1];
    // A mode other than notes, factory included, is shown as octaves.
    const bool notes = record.cal_mode == Calibration::cvModeNotes;
    // When this moves the box, its signal runs slotValueChanged() and so showMode(), which
    // rewrites the record's mode: a factory record then holds the octaves mode. When the box
    // already stands there no signal comes, so the page is set separately.
    ui->cv_cal_mode->setCurrentText(notes ? QStringLiteral("Notes") : QStringLiteral("Octaves"));
    ui->modeStack->setCurrentIndex(notes ? 1 : 0);
    // Another version is only logged; the values are still taken over.
    if (record.version != Calibration::cvRecordVersion)
        calibrationDebug() << "ERROR: cvCal version mismatch - received: " << int(int8_t(ptr[0]))
                           << " expected: " << Calibration::cvRecordVersion;
    // Looks up the received byte, because the box's signal may have changed the record's mode by
    // now.
    calibrationDebug() << "cal_mode: " << calModeMap.key(ptr[1], QString());
    for (std::size_t i = 0; i < calBytePtrs.size(); ++i)
        *calBytePtrs[i] = ptr[2 + i];
    slotUpdateUiVals();
}

// The 61 notes of each output from its six octave points: note 1 is point 0; notes 2 to 11 count
// from zero in steps of an eleventh of the distance from point 0 to point 1; each octave from
// point 1 on is split into twelve equal steps; note 60 is point 5. Results wrap at 16 bits, as
// the controller's words do, and show as at most 4095.
void cvCal::slotCalcNotes()
{
    // Starts from the octave points as the fields show them now, edits not yet saved included.
    slotUpdateCVcalData();
    for (int c = 0; c < outputs; ++c) {
        // Signed 32-bit values let two falling points give a negative step.
        const auto o = [this, c](int i) { return int32_t(record.octavePoint(c, i)); };
        const auto setNote = [this, c](int n, int32_t value) { record.note(c, n) = uint16_t(value); };
        setNote(0, 0);
        setNote(1, o(0));
        // Point 0 sits at note 1 and point 1 at note 12, eleven semitones apart. With points 100
        // and 1200 the step is 100, so note 2 is 200 and note 11 is 1100.
        const int32_t firstStep = (o(1) - o(0)) / 11;
        for (int a = 2; a <= 11; ++a)
            setNote(a, a * firstStep + int32_t(record.note(c, 0)));
        for (int l = 1; l <= 4; ++l) {
            // The division drops the remainder, and starting each octave from its own point keeps
            // that error from adding up. With points 1 and 2 at 800 and 1605 the step is 67: note
            // 13 is 867, note 23 is 1537, and note 24 is 1605 again.
            const int32_t step = (o(l + 1) - o(l)) / 12;
            for (int e = 0; e < notesPerOctave; ++e)
                setNote(12 * l + e, e * step + o(l));
        }
        calibrationDebug() << "cv: " << c << " note60: " << o(5);
        // The loop ends at note 59, so the top note is set by itself.
        setNote(60, o(5));
    }
    // Shows the notes without sending NRPNs; the save button sends them with the record.
    slotUpdateUiVals();
}

bool cvCal::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Returning true swallows the event, so no tip appears. The setting is read for each tip
        // and takes effect at once.
        return !CalibrationLook::toolTipsEnabled(settings);
    case QEvent::KeyPress: {
        // An Escape that the mode box ignores passes here twice, first for the box and then for
        // the dialog. Testing for the dialog below announces the closing once.
        auto *key = static_cast<QKeyEvent *>(event);
        calibrationDebug() << "keyPress";
        // Taken here, before QDialog sees the key, because QDialog would answer Enter by pressing
        // its default button. Moving the focus away ends the editing of the field.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            calibrationDebug() << "clear focus";
            ui->no_focus->setFocus(Qt::OtherFocusReason);
            return true;
        }
        // Escape hides the dialog through the base class, which sends no close event: announce
        // the closing here so the main window tidies up as it does for "Close".
        if (watched == this && key->matches(QKeySequence::Cancel))
            emit signalWindowClosed();
        return QDialog::eventFilter(watched, event);
    }
    case QEvent::MouseButtonPress: {
        auto *widget = qobject_cast<QWidget *>(watched);
        // These widgets need the press themselves. A press elsewhere takes the focus off the field
        // being edited and goes no further.
        if (!widget || qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
            || qobject_cast<QPushButton *>(widget))
            break;
        calibrationDebug() << "clear focus - object: " << widget->objectName() << " meta: "
                           << widget->metaObject()->className();
        ui->no_focus->setFocus(Qt::OtherFocusReason);
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Serves the cancel button and the window's own close control; Escape does not come this way and
// is announced in eventFilter(). The signal goes out before the base class handles the event.
void cvCal::closeEvent(QCloseEvent *event)
{
    calibrationDebug() << "cvCal closeEvent";
    emit signalWindowClosed();
    QDialog::closeEvent(event);
}
