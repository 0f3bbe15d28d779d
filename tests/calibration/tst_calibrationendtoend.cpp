// End to end on real MIDI ports (the private JACK server): both calibration dialogs wired to the
// device's MIDI manager and packet codec as the main window wires them, against the simulated
// third-revision controller.
#include "calibration/calibrationlink.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "calibration/zelspinboxupdown.h"
#include "device/mididevicemanager.h"
#include "device/zel_decode.h"
#include "device/zel_encode.h"
#include "tests/device/managerstate.h"
#include "tests/calibration/calibrationtestenv.h"
#include "device/zel_ports.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"
#include "ui_cvcal.h"
#include "ui_pedalcal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QtTest>

// The main window's share of calibration, through the window's own calibration link: the
// dialogs' wiring to the device connection and packet codec, the tether, and the controller's
// NRPN and packets handed to the dialogs.
class CalibrationWiring : public QObject
{
    Q_OBJECT

public:
    // The encoder and decoder are members and so exist before this body hands their addresses to
    // the link. 13 is the packets' target: the tests meet it again in pidMidi() and in the decoded
    // address list. Closing the pedal dialog is tied to the tether here, so a test need not switch
    // it off itself.
    CalibrationWiring(MidiDeviceManager *device, cvCal *cv, pedalCal *pedal)
        : m_encoder(13)
        , m_cv(cv)
        , m_pedal(pedal)
    {
        CalibrationLink::toController(device, cv, &m_encoder, &m_decoder, this);
        connect(pedal, &pedalCal::signalWindowClosed, this, &CalibrationWiring::slotDisableTether);
    }

public slots:
    void slotProcessZELPacket(uint8_t, uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length)
    {
        CalibrationLink::packetToCvDialog(m_cv, category, type, ptr, length);
    }
    void slotProcessNRPN(uchar, int parameter, int value)
    {
        CalibrationLink::nrpnToPedal(m_pedal, parameter, value);
    }
    // One call turns into four packets, listed byte for byte in the pedal test.
    void slotEnableTether() { CalibrationLink::sendTether(&m_encoder, true, false); }
    void slotDisableTether() { CalibrationLink::sendTether(&m_encoder, false, false); }

private:
    ZEL_Encode m_encoder;
    ZEL_Decode m_decoder;
    // Borrowed, not owned: the fixture holds both dialogs and releases this object before them.
    cvCal *m_cv;
    pedalCal *m_pedal;
};

// One simulator, one connection and one pair of dialogs serve both tests, so state carries over
// from the first to the second. A test therefore clears the received stream or notes its length
// first, and looks only at what came after.
class tst_CalibrationEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cvDialogReadsFollowsAndWritesTheController();
    void pedalDialogFollowsThePedalWhileTethered();

private:
    // The controller's packets since `from` in its received stream, decoded.
    QList<ZelMessage::Decoded> packetsSince(int from) const;

    std::unique_ptr<SimController> m_sim;
    std::unique_ptr<ZEL_Ports> m_ports;
    std::unique_ptr<MidiDeviceManager> m_device;
    std::unique_ptr<cvCal> m_cv;
    std::unique_ptr<pedalCal> m_pedal;
    std::unique_ptr<CalibrationWiring> m_wiring;
};

// Builds the chain from the simulator up to the dialogs. If a check here fails, Qt Test runs none
// of the test functions, so they can use the members without testing for null.
void tst_CalibrationEndToEnd::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QVERIFY2(CalibrationTestEnv::setUp(&why), qPrintable(why));
    qRegisterMetaType<uchar *>("uchar*");

    // Identity and stored record are given before start(), so they are in place when the first
    // poll or request arrives.
    m_sim = std::make_unique<SimController>();
    SimController::Identity identity;
    identity.pid = SimController::thirdRevisionPid;
    m_sim->setIdentity(identity);
    m_sim->setCvCalibration(CalibrationTestEnv::patternCvRecord());
    QString error;
    QVERIFY2(m_sim->start(&error), qPrintable(error));

    // The controller's ports opened as the main window opens them; its version answer connects it.
    m_ports = std::make_unique<ZEL_Ports>();
    m_ports->pollTimer()->start(100);
    const QString controller = QStringLiteral("Trevalon Control Surface");
    // Waits for both directions, because the entries are looked up by this name just below and a
    // missing one would yield a default value.
    QTRY_VERIFY_WITH_TIMEOUT(m_ports->inputMap().contains(controller) && m_ports->outputMap().contains(controller), 5000);
    m_device = std::make_unique<MidiDeviceManager>(nullptr, 11, QStringLiteral("Trevalon"), m_ports.get());
    MidiDeviceManager *device = m_device.get();
    device->slotSetExpectedFW(QByteArray::fromHex("020004"));
    QVERIFY(device->slotUpdatePortIn(m_ports->inputMap().value(controller)));
    QVERIFY(device->slotUpdatePortOut(m_ports->outputMap().value(controller)));
    MidiDeviceManagerState::setPollingStatus(*device, true);
    device->slotPollVersion();
    QTRY_VERIFY_WITH_TIMEOUT(device->isConnected(), 5000);
    QCOMPARE(device->pidMidi(), 13);

    m_cv = std::make_unique<cvCal>();
    m_pedal = std::make_unique<pedalCal>();
    m_wiring = std::make_unique<CalibrationWiring>(device, m_cv.get(), m_pedal.get());
}

// Reverse of the set-up: the wiring goes before the dialogs and device it was given, the device
// before its ports. Resetting an empty pointer does nothing, so this also works after a set-up
// that stopped early.
void tst_CalibrationEndToEnd::cleanupTestCase()
{
    m_wiring.reset();
    m_pedal.reset();
    m_cv.reset();
    m_device.reset();
    m_ports.reset();
    m_sim.reset();
}

// `from` is a byte offset and has to fall between two messages. Results are appended unfiltered,
// so a count includes messages that failed to decode.
QList<ZelMessage::Decoded> tst_CalibrationEndToEnd::packetsSince(int from) const
{
    QList<ZelMessage::Decoded> packets;
    for (const QByteArray &message : ZelMessage::splitSysEx(m_sim->received(SimController::Main).mid(from)))
        packets << ZelMessage::decode(message);
    return packets;
}

// Takes the record full circle: controller to fields, a live value from one field, then fields
// back to the controller. The stream is cleared first, so the request starts at offset 0 and each
// later step is found behind the bytes before it.
void tst_CalibrationEndToEnd::cvDialogReadsFollowsAndWritesTheController()
{
    const QByteArray record = CalibrationTestEnv::patternCvRecord();
    m_sim->clearReceived(SimController::Main);
    // "Calibrate CV Outs": show the dialog, ask for the controller's record.
    QVERIFY(CalibrationTestEnv::activate(m_cv.get()));
    m_cv->slotGetDeviceCVCalibration();
    auto *note7 = m_cv->findChild<zelSpinBoxUpDown *>(QStringLiteral("cv2_N_7"));
    // The answer comes back over the MIDI ports, so wait for it; an untouched field shows 4095,
    // not 1000.
    QTRY_COMPARE_WITH_TIMEOUT(note7->value(), 1000, 5000);
    QCOMPARE(m_sim->cvRequestsSeen(), 1);
    const QByteArray request = QByteArray::fromHex("f000215c000d000000000001010400046e300000f7");
    // Filling the fields sent nothing.
    QCOMPARE(m_sim->received(SimController::Main).toHex(' '), request.toHex(' '));
    QCOMPARE(m_cv->ui->modeStack->currentIndex(), 1);
    // Word 3 of the pattern: 3 * 23 + 11 = 80.
    QCOMPARE(m_cv->findChild<zelSpinBoxUpDown *>(QStringLiteral("cv1_3v"))->value(), (3 * 23 + 11) % 4096);

    // Clicking into the field sends its value live.
    m_cv->ui->tabWidget->setCurrentIndex(1);
    QLineEdit *edit = note7->findChild<QLineEdit *>();
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(8, edit->height() / 2));
    // Control changes on channel nibble 9: 0x63 and 0x62 select parameter 0 * 128 + 2 = 2, for
    // output 2; 0x06 and 0x26 carry the value, 7 * 128 + 104 = 1000.
    const QByteArray nrpn = QByteArray::fromHex("b96300 b96202 b90607 b92668");
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->received(SimController::Main).size(), request.size() + nrpn.size(), 5000);
    QCOMPARE(m_sim->received(SimController::Main).mid(request.size()).toHex(' '), nrpn.toHex(' '));

    // "Save/Send": one packet of 333 bytes carrying the record as the fields show it.
    const int before = int(m_sim->received(SimController::Main).size());
    QTest::mouseClick(m_cv->ui->button_save, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->cvRecordsSeen(), 1, 5000);
    QCOMPARE(m_sim->received(SimController::Main).size(), before + 333);
    const QList<ZelMessage::Decoded> sent = packetsSince(before);
    QCOMPARE(sent.size(), 1);
    QVERIFY2(sent[0].ok, qPrintable(sent[0].error));
    QVERIFY(sent[0].shortHeader);
    QCOMPARE(sent[0].addressTargets, QList<int>({13}));
    // Category 1 in the high byte, type 5 in the low one: the pair the dialog emits on saving.
    QCOMPARE(sent[0].categoryType, 0x0105);
    // value(0) gives an empty array when there is no block, so the comparison fails instead of
    // reading past the list.
    QCOMPARE(sent[0].blocks.value(0).toHex(' '), record.toHex(' '));
    QCOMPARE(m_sim->cvCalibration(), record);

    QSignalSpy closed(m_cv.get(), &cvCal::signalWindowClosed);
    QTest::mouseClick(m_cv->ui->button_cancel, Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
}

void tst_CalibrationEndToEnd::pedalDialogFollowsThePedalWhileTethered()
{
    // One list for all three signals, so the order between them is checked too.
    QStringList emitted;
    connect(m_pedal.get(), &pedalCal::signalStoreValue, this,
            [&emitted](QString name, QVariant value) { emitted << name + QLatin1Char('=') + value.toString(); });
    connect(m_pedal.get(), &pedalCal::signalSendCalibration, this, [&emitted] { emitted << QStringLiteral("send"); });
    connect(m_pedal.get(), &pedalCal::signalSaveCalibration, this, [&emitted] { emitted << QStringLiteral("save"); });
    // The stored settings arrive at start-up.
    m_pedal->slotLoadJSONCalibrationValues(QJsonDocument::fromJson(
        R"({"pedal_calibration_min": 30, "pedal_calibration_max": 220, "pedal_calibration_table": 0})").object().toVariantMap());

    // "Calibrate Expression Pedal": show the dialog, switch the tether on.
    const int before = int(m_sim->received(SimController::Main).size());
    QVERIFY(CalibrationTestEnv::activate(m_pedal.get()));
    m_wiring->slotEnableTether();
    QTRY_VERIFY_WITH_TIMEOUT(m_sim->isTethered(), 5000);
    QList<QByteArray> blocks;
    for (const ZelMessage::Decoded &packet : packetsSince(before)) {
        QCOMPARE(packet.categoryType, 0x0009);
        blocks << packet.blocks.value(0);
    }
    QCOMPARE(blocks, (QList<QByteArray>{QByteArray::fromHex("00030000"), QByteArray::fromHex("00040200"),
                                        QByteArray::fromHex("00090000"), QByteArray::fromHex("00080000")}));

    // 125 lies halfway between the stored 30 and 220: (125 - 30) / (220 - 30) = 0.5, and half of
    // 127 is 63.5, shown as 63.
    QVERIFY(m_sim->sendPedalValue(125, 0));
    QTRY_COMPARE_WITH_TIMEOUT(m_pedal->ui->label_out_val->text(), QStringLiteral("63"), 5000);
    QCOMPARE(m_pedal->ui->label_in_val->text(), QStringLiteral("125"));
    QCOMPARE(m_pedal->ui->slider_out->value(), 63);
    // The largest 14-bit value lies above the stored maximum, so the output stands at 127 and the
    // input slider at 255.
    QVERIFY(m_sim->sendPedalValue(16383, 0));
    QTRY_COMPARE_WITH_TIMEOUT(m_pedal->ui->label_out_val->text(), QStringLiteral("127"), 5000);
    QCOMPARE(m_pedal->ui->slider_in->value(), 255);

    // Save stores, sends and writes, then closes; closing switches the tether off.
    const int beforeSave = int(m_sim->received(SimController::Main).size());
    QTest::mouseClick(m_pedal->ui->button_save, Qt::LeftButton);
    QCOMPARE(emitted, QStringList({"pedal_calibration_min=30", "pedal_calibration_max=220",
                                   "pedal_calibration_table=0", "send", "save"}));
    // Parameter 8 is in the last of the four packets, so once it reads 1 the whole set has arrived
    // and can be compared.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->deviceParameter(8), 1, 5000);
    QVERIFY(!m_sim->isTethered());
    blocks.clear();
    for (const ZelMessage::Decoded &packet : packetsSince(beforeSave))
        blocks << packet.blocks.value(0);
    QCOMPARE(blocks, (QList<QByteArray>{QByteArray::fromHex("00030100"), QByteArray::fromHex("00040000"),
                                        QByteArray::fromHex("00090100"), QByteArray::fromHex("00080100")}));
    // Without the tether no more pedal values arrive.
    QVERIFY(!m_sim->sendPedalValue(60, 0));
}

// Both Q_OBJECT classes are defined in this .cpp, so their generated moc code has to be included
// after them.
QTEST_MAIN(tst_CalibrationEndToEnd)
#include "tst_calibrationendtoend.moc"
