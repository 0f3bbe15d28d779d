// The main window's wiring of the settings, setlist and calibration windows: how many receivers
// the busy signals have, the order in which the cookers hear an input, and settings reaching the
// hosted engine and the calibration dialogs through the real window.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "device/mididevicemanager.h"
#include "editors/key.h"
#include "editors/navkey.h"
#include "engine/datacooker.h"
#include "foundation/clock.h"
#include "tests/support/manualclock.h"
#include "engine/midiinput.h"
#include "engine/navdatacooker.h"
#include "engine/oscinterface.h"
#include "image/sysexcomposer.h"
#include "library/presetinterface.h"
#include "settings/setlist.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/modalcloser.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QtTest>

namespace {

// QObject::receivers() is protected: reach it through a member pointer.
struct ReceiversOf : QObject
{
    using QObject::receivers;
};

int receiverCount(const QObject *sender, const char *signal)
{
    int (QObject::*count)(const char *) const = &ReceiversOf::receivers;
    return (sender->*count)(signal);
}

// Every cooker's source transforms, as the cooker's key index (the nav cooker as 10), in the
// order they happen.
class TransformOrder : public QObject
{
public:
    TransformOrder(MainWindow &w, const QString &source)
    {
        for (Key *key : w.keys) {
            key->cooker()->slotSetSource(source, 0);
            const int index = key->keyIndex();
            connect(key->cooker(), &DataCooker::signalTransformSource, this, [this, index] { order << index; });
        }
        NavDataCooker *nav = &w.navKey->cooker();
        nav->setMode(QStringLiteral("modline"));
        nav->slotSetSource(source, 0);
        connect(nav, &NavDataCooker::signalTransformSource, this, [this] { order << 10; });
    }
    QList<int> order;
};

const QList<int> keysThenNav{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The built-in settings file with some "Global" values replaced, put where the window reads it.
bool prepareSettingsFile(const QVariantMap &changes)
{
    QFile seed(QStringLiteral(":/presets/settings.json"));
    if (!seed.open(QIODevice::ReadOnly))
        return false;
    QJsonObject document = QJsonDocument::fromJson(seed.readAll()).object();
    QJsonObject global = document.value(QStringLiteral("Global")).toObject();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isValid())
            global.insert(it.key(), QJsonValue::fromVariant(it.value()));
        else
            global.remove(it.key());
    }
    document.insert(QStringLiteral("Global"), global);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QFile file(folder + QStringLiteral("/settings.json"));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly)
        && file.write(QJsonDocument(document).toJson()) > 0;
}

} // namespace

class tst_MainWindowWiring : public QObject
{
    Q_OBJECT

private slots:
    void receiverCounts_data();
    void receiverCounts();
    void inputsReachKeyCookersThenNavCooker();
    void settingsEditReachesTheCookers();
    void recallAtStartReachesTheCalibrationDialogs_data();
    void recallAtStartReachesTheCalibrationDialogs();
    void pedalSaveGoesThroughTheSettings();
    void controllerDataReachesTheCalibrationDialogs();
    void fileProblemsAreToldInTheMessageDialogOnce();
    void cleanupTestCase();

private:
    // One window, on a clock the tests step, for the tests that need no window of their own:
    // those that read what a start recalls from the settings file build theirs.
    ManualClock m_clock;
    AppTest::SharedWindow m_shared{&m_clock};
};

void tst_MainWindowWiring::fileProblemsAreToldInTheMessageDialogOnce()
{
    MainWindow *w = m_shared.get();
    ModalCloser closer;
    // A folder in each file's place: every save fails the same way.
    const QStringList files{w->settings->settingsFilePath(), w->setlist->path()};
    for (const QString &file : files) {
        QVERIFY(QFile::rename(file, file + QStringLiteral(".moved")));
        QVERIFY(QDir().mkpath(file));
    }
    for (int twice = 0; twice < 2; ++twice) {
        w->settings->slotWriteSettings();
        w->setlist->slotWriteSetlist();
    }
    QTRY_COMPARE_WITH_TIMEOUT(closer.closed(), 2, 10000);
    // Each dialog runs its own event loop, in which the other one may open: in either order.
    QStringList texts = closer.texts();
    texts.sort();
    QCOMPARE(texts,
             (QStringList{QStringLiteral("The setlist could not be saved:\nIs a directory.\n"
                                         "%1 keeps its previous content.")
                              .arg(QFileInfo(files.at(1)).fileName()),
                          QStringLiteral("The settings could not be saved:\nIs a directory.\n"
                                         "settings.json keeps its previous content.")}));
    for (const QString &file : files) {
        QVERIFY(QDir(file).removeRecursively());
        QVERIFY(QFile::rename(file + QStringLiteral(".moved"), file));
    }
    w->settings->slotWriteSettings();
    w->setlist->slotWriteSetlist();
    QCoreApplication::processEvents();
    QCOMPARE(closer.closed(), 2);
}

void tst_MainWindowWiring::cleanupTestCase()
{
    m_shared.reset();
}

void tst_MainWindowWiring::receiverCounts_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<int>("count");
    // Ten key cookers and the nav cooker, unless said otherwise.
    QTest::newRow("window: sensor update") << "window" << QByteArray(SIGNAL(signalUpdateSensor(uchar,uchar))) << 11;
    // The window, then ten keys with their two recalls and six rows, then the nav pad likewise.
    QTest::newRow("presets: recall") << "presets"
                                     << QByteArray(SIGNAL(signalRecallPreset(QVariantMap,QVariantMap))) << 89;
    QTest::newRow("settings: global gain") << "settings" << QByteArray(SIGNAL(signalSetGlobalGain(float))) << 11;
    QTest::newRow("osc: input to sources") << "osc" << QByteArray(SIGNAL(signalSendOscMessageToSource(int,int))) << 11;
    // The MIDI thru first, then the connection indicator.
    QTest::newRow("device: connected") << "deviceManager" << QByteArray(SIGNAL(signalConnected(bool))) << 2;
    // The settings window's own recall of its widgets, and the pedal dialog.
    QTest::newRow("settings: recall") << "settings" << QByteArray(SIGNAL(signalRecallSettings(QVariantMap))) << 2;
    QTest::newRow("settings: program channel") << "settings" << QByteArray(SIGNAL(signalUpdateNRPNChannel(int))) << 1;
    QTest::newRow("settings: send settings") << "settings" << QByteArray(SIGNAL(signalUpdateSettings())) << 1;
    // Every cooker, and the row's value display.
    QTest::newRow("aux input H") << "midiInputH" << QByteArray(SIGNAL(signalSendInputToModlines(int,QString))) << 12;
    // The overlay, then the tether.
    QTest::newRow("pedal dialog: closed") << "pedalCalDialog" << QByteArray(SIGNAL(signalWindowClosed())) << 2;
    QTest::newRow("CV dialog: closed") << "cvCalDialog" << QByteArray(SIGNAL(signalWindowClosed())) << 1;
}

void tst_MainWindowWiring::receiverCounts()
{
    QFETCH(QString, sender);
    QFETCH(QByteArray, signal);
    QFETCH(int, count);
    MainWindow *w = m_shared.get();
    const QMap<QString, const QObject *> senders{
        {QStringLiteral("window"), w},
        {QStringLiteral("presets"), w->presets},
        {QStringLiteral("settings"), w->settings},
        {QStringLiteral("osc"), w->osc},
        {QStringLiteral("deviceManager"), w->deviceManager},
        {QStringLiteral("midiInputH"), w->settings->midiInput(7)},
        {QStringLiteral("pedalCalDialog"), w->pedalCalDialog.data()},
        {QStringLiteral("cvCalDialog"), w->cvCalDialog.data()},
    };
    QCOMPARE(receiverCount(senders.value(sender), signal.constData()), count);
}

void tst_MainWindowWiring::inputsReachKeyCookersThenNavCooker()
{
    MainWindow *w = m_shared.get();
    for (int row = 0; row < 8; ++row) {
        const QString letter = QString(QLatin1Char(char('A' + row)));
        TransformOrder seen(*w, QStringLiteral("MIDI ") + letter);
        emit w->settings->midiInput(row)->signalSendInputToModlines(64, letter);
        QCOMPARE(seen.order, keysThenNav);
    }
    TransformOrder seen(*w, QStringLiteral("OSC C"));
    emit w->osc->signalSendOscMessageToSource(2, 99);
    QCOMPARE(seen.order, keysThenNav);
}

void tst_MainWindowWiring::settingsEditReachesTheCookers()
{
    ManualClock &clock = m_clock;
    ModalCloser closer;
    MainWindow *w = m_shared.get();
    clock.advance(100);
    Settings *s = w->settings;
    QWidget *window = s->settingsWindow();
    auto *gain = window->findChild<QSlider *>(QStringLiteral("global_gain_slider"));
    auto *key1On = window->findChild<QSpinBox *>(QStringLiteral("key1_settings_onthresh"));
    auto *key0Off = window->findChild<QSpinBox *>(QStringLiteral("key10_settings_offthresh"));
    auto *northOn = window->findChild<QSpinBox *>(QStringLiteral("nav_north_settings_onthresh"));
    QVERIFY(gain && key1On && key0Off && northOn);

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QTest::mouseClick(w->ui->opensettings, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), 5000);
    gain->setFocus();
    QTest::keyClick(gain, Qt::Key_Up);
    key1On->setValue(61);
    key0Off->setValue(40);
    northOn->setValue(70);
    // Nothing reaches the engine before the settings are saved, a second after the last edit.
    clock.advance(999);
    QCOMPARE(w->keys.at(0)->cooker()->globalGain(), 1.0f);
    clock.advance(1);
    for (Key *key : w->keys) {
        DataCooker *cooker = key->cooker();
        QCOMPARE(cooker->globalGain(), 1.01f);
        // Row key1 belongs to the key labelled 0 (index 9), row key10 to the key labelled 9 (index 8).
        QCOMPARE(cooker->onThreshold(), key->keyIndex() == 9 ? 61 : 50);
        QCOMPARE(cooker->offThreshold(), key->keyIndex() == 8 ? 40 : 45);
    }
    QCOMPARE(w->navKey->cooker().globalGain(), 1.01f);
}

void tst_MainWindowWiring::recallAtStartReachesTheCalibrationDialogs_data()
{
    QTest::addColumn<QVariant>("channel");
    QTest::addColumn<int>("nrpnChannel");
    QTest::addColumn<QVariant>("curve");
    QTest::addColumn<QString>("curveShown");
    // What the user is told of the file, once, in the message dialog.
    QTest::addColumn<QStringList>("told");
    QTest::newRow("channel 4, Cosine") << QVariant(3) << 3 << QVariant(2) << "Cosine" << QStringList();
    QTest::newRow("program changes disabled, DeadZone")
        << QVariant(-1) << 15 << QVariant(5) << "DeadZone" << QStringList();
    // A setting the file lacks takes its default, channel 10; a curve out of range too, Linear.
    QTest::newRow("channel absent, curve out of range")
        << QVariant() << 9 << QVariant(9) << "Linear"
        << QStringList{"Missing: 1 of the 144 settings.\nOut of range: pedal_calibration_table 9 (now 0).\n",
                       "settings.json.unreadable\n"};
}

void tst_MainWindowWiring::recallAtStartReachesTheCalibrationDialogs()
{
    QFETCH(QVariant, channel);
    QFETCH(int, nrpnChannel);
    QFETCH(QVariant, curve);
    QFETCH(QString, curveShown);
    QFETCH(QStringList, told);
    AppTest::FreshHome home;
    QVERIFY(prepareSettingsFile({{QStringLiteral("progChgCh"), channel},
                                 {QStringLiteral("pedal_calibration_min"), 40},
                                 {QStringLiteral("pedal_calibration_max"), 200},
                                 {QStringLiteral("pedal_calibration_table"), curve}}));
    ModalCloser closer;
    auto w = AppTest::buildWindow();
    QCOMPARE(int(w->cvCalDialog->nrpnChannel), nrpnChannel);
    QCOMPARE(w->pedalCalDialog->calMin, 40);
    QCOMPARE(w->pedalCalDialog->calMax, 200);
    QCOMPARE(w->pedalCalDialog->findChild<QComboBox *>(QStringLiteral("dropdown_table"))->currentText(), curveShown);
    // Told once the event loop runs, never from inside the start.
    QCOMPARE(closer.closed(), 0);
    if (told.isEmpty()) {
        QTest::qWait(100);
        QCOMPARE(closer.closed(), 0);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(closer.closed(), 1, 10000);
    for (const QString &part : told)
        QVERIFY2(closer.texts().first().contains(part), qPrintable(closer.texts().first()));
    QTest::qWait(100);
    QCOMPARE(closer.closed(), 1);
}

void tst_MainWindowWiring::pedalSaveGoesThroughTheSettings()
{
    ModalCloser closer;
    MainWindow *w = m_shared.get();
    // A second passes before the controller connects: the settings sends asked for so far find
    // no controller, and the composer's settings gate is open by the time the user saves.
    m_clock.advance(1000);
    w->composer->connected = true;
    QSignalSpy blocks(w->composer, &SysExComposer::signalSendSysEx);
    pedalCal *pedal = w->pedalCalDialog;
    const QString file = w->settings->settingsFilePath();
    auto storedGlobal = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly)
            ? QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("Global")).toObject()
            : QJsonObject();
    };
    // When the settings block goes out, the file does not hold the new values yet.
    int blocksAtSend = -1;
    int tableInFileAtSend = -1;
    QObject listening;
    connect(pedal, &pedalCal::signalSendCalibration, &listening, [&] {
        blocksAtSend = int(blocks.count());
        tableInFileAtSend = storedGlobal().value(QStringLiteral("pedal_calibration_table")).toInt();
    });
    pedal->findChild<QComboBox *>(QStringLiteral("dropdown_table"))->setCurrentIndex(3);
    pedal->findChild<QSlider *>(QStringLiteral("slider_min"))->setValue(44);
    pedal->slotSaveAndSendCalibrationValues();
    QCOMPARE(blocksAtSend, 1);
    QCOMPARE(tableInFileAtSend, 0);
    const QVariantMap global = w->settings->settingsMapGlobal.value(QStringLiteral("Global")).toMap();
    QCOMPARE(global.value(QStringLiteral("pedal_calibration_min")), QVariant(44));
    QCOMPARE(global.value(QStringLiteral("pedal_calibration_max")), QVariant(220));
    QCOMPARE(global.value(QStringLiteral("pedal_calibration_table")), QVariant(3));
    const QJsonObject stored = storedGlobal();
    QCOMPARE(stored.value(QStringLiteral("pedal_calibration_min")), QJsonValue(44));
    QCOMPARE(stored.value(QStringLiteral("pedal_calibration_max")), QJsonValue(220));
    QCOMPARE(stored.value(QStringLiteral("pedal_calibration_table")), QJsonValue(3));
    QCOMPARE(blocks.count(), 1);
}

void tst_MainWindowWiring::controllerDataReachesTheCalibrationDialogs()
{
    MainWindow *w = m_shared.get();
    // NRPN 86 carries the live pedal value; any other number and the channel are ignored.
    w->pedalCalDialog->slotLoadJSONCalibrationValues({{QStringLiteral("pedal_calibration_min"), 30},
                                                      {QStringLiteral("pedal_calibration_max"), 220},
                                                      {QStringLiteral("pedal_calibration_table"), 0}});
    auto *out = w->pedalCalDialog->findChild<QLabel *>(QStringLiteral("label_out_val"));
    w->slotProcessNRPN(3, 85, 200);
    QCOMPARE(w->pedalCalDialog->inputVal, 0);
    w->slotProcessNRPN(3, 86, 125);
    QCOMPARE(out->text(), QStringLiteral("63"));

    // Category 1 type 5 is the CV record; other packets are only logged.
    QByteArray record(270, '\0');
    record[0] = 1;
    record[1] = 1;
    record[2] = 0x01;
    record[3] = 0x23;
    auto *first = w->cvCalDialog->findChild<QSpinBox *>(QStringLiteral("cv1_008v"));
    QVERIFY(first);
    const int before = first->value();
    w->slotProcessZELPacket(13, 1, 4, reinterpret_cast<uint8_t *>(record.data()), 270);
    w->slotProcessZELPacket(13, 0, 5, reinterpret_cast<uint8_t *>(record.data()), 270);
    QCOMPARE(first->value(), before);
    w->slotProcessZELPacket(13, 1, 5, reinterpret_cast<uint8_t *>(record.data()), 270);
    QCOMPARE(first->value(), 0x0123);
}

QTEST_MAIN(tst_MainWindowWiring)
#include "tst_mainwindowwiring.moc"
