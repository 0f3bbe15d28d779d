// The main window's connection on real MIDI ports (the private JACK server) against the
// simulated controller: connect and unplug with the indicator, the packets every connection
// sends and the revision it stores, and the settings block a settings file that lacks settings
// gives.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "device/mididevicemanager.h"
#include "image/compiler/commandpackets.h"
#include "image/sysexcomposer.h"
#include "settings/settings.h"
#include "tests/app/connectionrig.h"
#include "tests/image/compilertestsupport.h"
#include "tests/support/modalcloser.h"
#include "tools/simcontroller/zelmessage.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

namespace {

template<std::size_t N>
QByteArray bytesOf(const std::array<unsigned char, N> &packet)
{
    return QByteArray(reinterpret_cast<const char *>(packet.data()), int(N));
}

const QString lostPortStyle = QStringLiteral("font: 8pt \"Futura-Normal\";color: rgba(200,200,200,255);padding-top: "
                                             "2px; padding-bottom: 2px;background: rgba(40, 40, 40, 255);");

} // namespace

class tst_MainWindowConnection : public ConnectionRigTest
{
    Q_OBJECT

private slots:
    void connectAndUnplug_data();
    void connectAndUnplug();
    void incompleteSettingsFileSendsWhatAWholeFileSends();

private:
    // Starts a window in a fresh home whose settings file is `settingsFile` and connects it: the
    // settings block the controller then receives (empty when none arrives).
    QByteArray settingsBlockAtConnection(const QJsonObject &settingsFile);
    // Records each new indicator state of the rig's window while the event loop runs.
    void watchIndicator();

    QStringList m_indicator;
};

void tst_MainWindowConnection::watchIndicator()
{
    m_indicator.clear();
    QPushButton *label = m_rig->window->ui->connectedLabel;
    // The window's own: it stops when the rig takes the window down.
    auto *watch = new QTimer(m_rig->window.get());
    connect(watch, &QTimer::timeout, this, [this, label] {
        const QString state = label->text() + QLatin1Char('|') + label->styleSheet();
        if (m_indicator.isEmpty() || m_indicator.last() != state)
            m_indicator << state;
    });
    watch->start(2);
}

QByteArray tst_MainWindowConnection::settingsBlockAtConnection(const QJsonObject &settingsFile)
{
    m_rig = std::make_unique<ConnectionRig>();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QFile file(folder + QStringLiteral("/settings.json"));
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(settingsFile).toJson()) < 0)
        return {};
    file.close();
    if (!m_rig->startSimulator(SimController::Mode::Application, {2, 0, 4}, 13))
        return {};
    m_rig->closer = std::make_unique<ModalCloser>();
    m_rig->buildWindow();
    MainWindow *w = m_rig->window.get();
    if (!QTest::qWaitFor([this] { return m_rig->device()->isInputOpen() && m_rig->device()->isOutputOpen(); },
                         10000))
        return {};
    m_rig->tick();
    if (!QTest::qWaitFor([w] { return w->ui->connectedLabel->text() == QLatin1String("TREVALON CONNECTED"); },
                         10000))
        return {};
    QByteArray block;
    const bool arrived = QTest::qWaitFor(
        [this, &block] {
            for (const QByteArray &message : ZelMessage::splitSysEx(m_rig->sim->received(SimController::Main))) {
                block = settingsBlockOf(message);
                if (!block.isEmpty())
                    return true;
            }
            return false;
        },
        5000);
    return arrived ? block : QByteArray();
}

void tst_MainWindowConnection::incompleteSettingsFileSendsWhatAWholeFileSends()
{
    // A file that holds a few settings and a key of its user's own.
    const QJsonObject few{{"scenechange_enable", true},   {"backlight_slider", 12},
                          {"key3_settings_onthresh", 70}, {"nav_east_settings_offthresh", 30},
                          {"global_gain", 2.5},           {"multiplekeymode", true},
                          {"keylockoutmode", false}};
    const QByteArray lacking = settingsBlockAtConnection(QJsonObject{{"Global", few}, {"mine", "keep me"}});
    QVERIFY(!lacking.isEmpty());
    MainWindow *w = m_rig->window.get();
    // The window shows the defaults of the settings the file lacks, and its own values.
    auto *onThreshold = w->settings->settingsWindow()->findChild<QSpinBox *>(QStringLiteral("key1_settings_onthresh"));
    QVERIFY(onThreshold);
    QCOMPARE(onThreshold->value(), 50);
    QCOMPARE(w->settings->settingsWindow()->findChild<QSpinBox *>(QStringLiteral("key3_settings_onthresh"))->value(), 70);
    QCOMPARE(w->settings->settingsMapGlobal.value(QStringLiteral("mine")), QVariant(QStringLiteral("keep me")));

    // The whole built-in file with the same values.
    QFile builtIn(QStringLiteral(":/presets/settings.json"));
    QVERIFY(builtIn.open(QIODevice::ReadOnly));
    QJsonObject whole = QJsonDocument::fromJson(builtIn.readAll()).object();
    QJsonObject global = whole.value(QStringLiteral("Global")).toObject();
    for (auto it = few.constBegin(); it != few.constEnd(); ++it)
        global.insert(it.key(), it.value());
    whole.insert(QStringLiteral("Global"), global);
    const QByteArray full = settingsBlockAtConnection(whole);
    QCOMPARE(lacking.toHex(' '), full.toHex(' '));
    // Not the zeros a lacking setting would give: the default thresholds of key 1.
    QCOMPARE(full.mid(24 + 5, 2).toHex(' '), QByteArray("32 2d"));
}

void tst_MainWindowConnection::connectAndUnplug_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("storedRevision");
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("width");

    QTest::newRow("third revision") << 13 << 1 << 3 << 880;
    QTest::newRow("first revision") << 10 << 3 << 1 << 690;
    QTest::newRow("identifier 12 keeps the stored revision") << 12 << 1 << 1 << 690;
}

void tst_MainWindowConnection::connectAndUnplug()
{
    QFETCH(int, pid);
    QFETCH(int, storedRevision);
    QFETCH(int, revision);
    QFETCH(int, width);
    AppTest::store()->setValue(QStringLiteral("LAST_TV_REV_CONNECTED"), storedRevision);
    QVERIFY(m_rig->startSimulator(SimController::Mode::Application, {2, 0, 4}, uchar(pid)));
    m_rig->closer = std::make_unique<ModalCloser>();
    m_rig->buildWindow();
    MainWindow *w = m_rig->window.get();
    QVERIFY(!w->forceFirmwareUpdateAction->isEnabled());
    watchIndicator();
    // The version poll ticks as the clock moves: once, when the controller's ports are open and
    // before it answers, so the settings window's own sends fall due while nothing is connected
    // and the composer's 500 ms rule leaves the connection's settings block alone.
    QTRY_VERIFY_WITH_TIMEOUT(m_rig->device()->isInputOpen() && m_rig->device()->isOutputOpen(),
                             10000);
    m_rig->tick();

    QTRY_COMPARE_WITH_TIMEOUT(w->ui->connectedLabel->text(), QStringLiteral("TREVALON CONNECTED"), 10000);
    QVERIFY(w->composer->connected);
    QVERIFY(w->deviceConnected);
    QVERIFY(w->forceFirmwareUpdateAction->isEnabled());
    QCOMPARE(AppTest::store()->value(QStringLiteral("LAST_TV_REV_CONNECTED")).toInt(), revision);
    QCOMPARE(int(w->lastConnectedRevision), revision);
    QCOMPARE(w->width(), width);
    QCOMPARE(w->calibrateCVAction->isEnabled(), revision == 3);
    QCOMPARE(w->aboutUi->fwInfo->text(), QStringLiteral("Device Bootloader Version: 1.0.0\n\nApplication Firmware "
                                                        "Version: 2.0.4\n\nDevice Firmware Version: 2.0.4"));
    QVERIFY(m_rig->console().contains(QLatin1String("\nTrevalon Connected\n")));

    // After the version request: the CV request, the settings block, the four hosted-off packets.
    const auto messages = [this] {
        QList<QByteArray> out;
        for (const QByteArray &m :
             ZelMessage::splitSysEx(m_rig->sim->received(SimController::Main))) {
            if (!m.startsWith(QByteArray::fromHex("f07e")))
                out << m;
        }
        return out;
    };
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 6, 5000);
    const QList<QByteArray> sent = messages();
    QCOMPARE(sent.at(0).mid(4).toHex(' '), QByteArray("00 0d 00 00 00 00 00 01 01 04 00 04 6e 30 00 00 f7"));
    QVERIFY(!settingsBlockOf(sent.at(1)).isEmpty());
    QCOMPARE(sent.mid(2), (QList<QByteArray>{bytesOf(CommandPackets::P4_0), bytesOf(CommandPackets::P3_1),
                                             bytesOf(CommandPackets::P8_11), bytesOf(CommandPackets::P9_11)}));
    QCOMPARE(m_rig->sim->cvRequestsSeen(), 1);

    // Unplugged: the indicator of a lost port; the About panel keeps the versions.
    m_rig->sim->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!m_rig->device()->isInputOpen() && !m_rig->device()->isOutputOpen(),
                             5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_indicator.last(), QStringLiteral("TREVALON NOT CONNECTED|") + lostPortStyle, 2000);
    QVERIFY(!w->composer->connected);
    QVERIFY(!w->forceFirmwareUpdateAction->isEnabled());
    QVERIFY(w->deviceConnected);
    QVERIFY(w->aboutUi->fwInfo->text().startsWith(QLatin1String("Device Bootloader Version: 1.0.0")));
    QVERIFY(m_rig->console().contains(QLatin1String("\nTrevalon Disconnected\n")));
    QCOMPARE(m_indicator.first().section(QLatin1Char('|'), 0, 0), QStringLiteral("TREVALON NOT CONNECTED"));
    QStringList texts;
    for (const QString &state : std::as_const(m_indicator)) {
        const QString text = state.section(QLatin1Char('|'), 0, 0);
        if (texts.isEmpty() || texts.last() != text)
            texts << text;
    }
    QCOMPARE(texts, QStringList({"TREVALON NOT CONNECTED", "TREVALON DETECTED", "TREVALON CONNECTED",
                                 "TREVALON NOT CONNECTED"}));
    QVERIFY(m_indicator.contains(QStringLiteral(
        "TREVALON DETECTED|font: 8pt \"Futura-Normal\";color: yellow;background: rgb(255, 125, 0);padding: 0px 0px 0px 3px;")));
    QVERIFY(m_indicator.contains(QStringLiteral(
        "TREVALON CONNECTED|font:8pt \"Futura\";color: rgba(0,200,0,255); background: rgba(40, 40, 40, 255); "
        "padding-top: 2px; padding-bottom: 2px;")));
    QCOMPARE(m_rig->closer->closed(), 0);
}

QTEST_MAIN(tst_MainWindowConnection)
#include "tst_mainwindowconnection.moc"
