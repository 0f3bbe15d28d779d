// The controller's CV calibration reply as it arrives: SysEx messages through the packet decoder,
// whose packets of category 1, type 5 the main window hands to the CV dialog. Only a payload of
// 270 bytes is taken: the fields then show the record's words (a word above 4095 as 4095) and the
// mode box its mode, and nothing goes to the controller; a payload of any other length changes
// nothing. Afterwards "Save/Send" sends one packet that carries version 1, the mode the box shows
// and every field's value, high byte first.
//
// Input: SysEx messages one after the other, each ending at its F7 byte.
#include "calibration/calibrationconstants.h"
#include "calibration/cvcal.h"
#include "calibration/zelspinboxupdown.h"
#include "device/zel_decode.h"
#include "device/zel_encode.h"
#include "fuzz/support/fuzzsupport.h"
#include "tools/simcontroller/zelmessage.h"

#include <QComboBox>
#include <QPushButton>
#include <QStackedWidget>

#include <array>

namespace {

constexpr int wordCount = CV_CALIBRATION::wordCount;
constexpr int recordSize = CV_CALIBRATION::wireSize;

struct Dialog
{
    cvCal *dialog = nullptr;
    // The fields in the record's word order.
    std::array<zelSpinBoxUpDown *, wordCount> fields{};
    QComboBox *mode = nullptr;
    QStackedWidget *pages = nullptr;
    QPushButton *save = nullptr;
};

// One dialog for the whole run, as the program keeps one: each input starts it from the same
// record.
const Dialog &dialog()
{
    static const Dialog made = [] {
        Dialog d;
        d.dialog = new cvCal;
        const char *const points[CV_CALIBRATION::octavePoints] = {"008v", "1v", "2v", "3v", "4v", "5v"};
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < CV_CALIBRATION::octavePoints; ++i)
                d.fields[std::size_t(CV_CALIBRATION::octavePoints * c + i)] =
                    d.dialog->findChild<zelSpinBoxUpDown *>(QStringLiteral("cv%1_%2").arg(c + 1).arg(QLatin1String(points[i])));
            for (int n = 0; n < CV_CALIBRATION::noteValues; ++n)
                d.fields[std::size_t(2 * CV_CALIBRATION::octavePoints + CV_CALIBRATION::noteValues * c + n)] =
                    d.dialog->findChild<zelSpinBoxUpDown *>(QStringLiteral("cv%1_N_%2").arg(c + 1).arg(n));
        }
        d.mode = d.dialog->findChild<QComboBox *>(QStringLiteral("cv_cal_mode"));
        d.pages = d.dialog->findChild<QStackedWidget *>(QStringLiteral("modeStack"));
        d.save = d.dialog->findChild<QPushButton *>(QStringLiteral("button_save"));
        for (const zelSpinBoxUpDown *field : d.fields)
            if (!field)
                FuzzSupport::fail("a CV field is missing from the dialog");
        if (!d.mode || !d.pages || !d.save)
            FuzzSupport::fail("the CV dialog's mode box, pages or save button is missing");
        return d;
    }();
    return made;
}

// What the dialog shows: the mode box's index, the page and every field.
struct Shown
{
    int mode = 0;
    int page = 0;
    std::array<int, wordCount> values{};
    bool operator==(const Shown &other) const
    {
        return mode == other.mode && page == other.page && values == other.values;
    }
};

Shown shown(const Dialog &d)
{
    Shown s;
    s.mode = d.mode->currentIndex();
    s.page = d.pages->currentIndex();
    for (int k = 0; k < wordCount; ++k) {
        const zelSpinBoxUpDown *field = d.fields[std::size_t(k)];
        if (field->value() < 0 || field->value() > Calibration::cvFieldMaximum)
            FuzzSupport::fail("a CV field shows a value outside 0 to 4095");
        s.values[std::size_t(k)] = field->value();
    }
    return s;
}

// The record a controller sends: version 1, Octaves, a pattern of words.
QByteArray startingRecord()
{
    QByteArray record;
    record.append(char(Calibration::cvRecordVersion)).append(char(Calibration::cvModeOctaves));
    for (int k = 0; k < wordCount; ++k) {
        const int word = (k * 23 + 11) % 4096;
        record.append(char(word >> 8)).append(char(word & 0xFF));
    }
    return record;
}

// The main window's part: a packet of category 1, type 5 goes to the dialog; the check around it.
void takePacket(const Dialog &d, uint8_t category, uint8_t type, uint8_t *payload, uint16_t length)
{
    if (category != Calibration::cvPacketCategory || type != Calibration::cvRecordType)
        return;
    const Shown before = shown(d);
    int nrpns = 0;
    const QMetaObject::Connection counting =
        QObject::connect(d.dialog, &cvCal::signalSendNRPN, d.dialog, [&nrpns](int, int, uchar) { ++nrpns; });
    d.dialog->slotParseDeviceCVCalibration(payload, length);
    QObject::disconnect(counting);
    if (nrpns != 0)
        FuzzSupport::fail("taking the controller's record sent live values to the controller");
    const Shown after = shown(d);
    if (length != recordSize) {
        if (!(after == before))
            FuzzSupport::fail("a CV record of the wrong length changed the dialog");
        return;
    }
    const bool notes = payload[1] == Calibration::cvModeNotes;
    if (d.mode->currentText() != (notes ? QLatin1String("Notes") : QLatin1String("Octaves")) || after.page != (notes ? 1 : 0))
        FuzzSupport::fail("the mode box or page does not show the record's mode");
    for (int k = 0; k < wordCount; ++k) {
        const int word = (payload[2 + 2 * k] << 8) | payload[3 + 2 * k];
        if (after.values[std::size_t(k)] != qMin(word, Calibration::cvFieldMaximum))
            FuzzSupport::fail("a CV field does not show its word of the record");
    }
}

// The dialog is made before the first input.
const FuzzSupport::SetUp setUp([] { dialog(); });

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Dialog &d = dialog();
    QByteArray start = startingRecord();
    d.dialog->slotParseDeviceCVCalibration(reinterpret_cast<uint8_t *>(start.data()), uint16_t(start.size()));

    ZEL_Decode decoder;
    QObject::connect(&decoder, &ZEL_Decode::signalRxZELPacket, &decoder,
                     [&d](uint8_t, uint8_t category, uint8_t type, uint8_t *payload, uint16_t length) {
                         takePacket(d, category, type, payload, length);
                     });
    const QByteArray input = FuzzSupport::bytes(data, size);
    for (qsizetype from = 0; from < input.size();) {
        const qsizetype end = input.indexOf(char(0xF7), from);
        const qsizetype next = end < 0 ? input.size() : end + 1;
        decoder.slotDecodePacket(input.mid(from, next - from));
        from = next;
    }

    // "Save/Send", through the packet encoder as the main window wires it.
    const Shown fields = shown(d);
    ZEL_Encode encoder(1);
    QObject::connect(d.dialog, &cvCal::signalSendTrevSXPacket, &encoder, &ZEL_Encode::slotEncodePacket);
    QList<QByteArray> sent;
    QObject::connect(&encoder, &ZEL_Encode::signalSendSysEx, &encoder,
                     [&sent](uchar *message, int length) {
                         // The length leaves out the closing F7 that follows in the buffer.
                         sent << QByteArray(reinterpret_cast<const char *>(message), length + 1);
                     });
    d.save->click();
    QObject::disconnect(d.dialog, &cvCal::signalSendTrevSXPacket, &encoder, &ZEL_Encode::slotEncodePacket);

    QByteArray expected;
    expected.append(char(Calibration::cvRecordVersion));
    expected.append(char(d.mode->currentText() == QLatin1String("Notes") ? Calibration::cvModeNotes : Calibration::cvModeOctaves));
    for (int value : fields.values)
        expected.append(char(value >> 8)).append(char(value & 0xFF));
    const ZelMessage::Decoded packet = sent.size() == 1 ? ZelMessage::decode(sent.first()) : ZelMessage::Decoded();
    if (!packet.ok || packet.categoryType != (Calibration::cvPacketCategory << 8 | Calibration::cvRecordType)
        || packet.blocks.size() != 1 || packet.blocks.first() != expected)
        FuzzSupport::fail("\"Save/Send\" did not send the record the fields show");
    if (!(shown(d) == fields))
        FuzzSupport::fail("\"Save/Send\" changed what the dialog shows");
    return 0;
}
