// The built Advanced Editor as a user runs it, driven from outside: on an X server of its own,
// against the simulated controller (third revision, firmware 2.0.4) and a "Trevalon Share"
// loopback on the JACK bench. The user plugs the controller in, sends the setlist, switches to
// hosted mode, presses a key and closes the window; the test acts through X (clicks, the window
// manager's close request) and checks what a user could see: the connection indicator on screen,
// the bytes the controller receives, the MIDI on the share port, an OSC datagram on 127.0.0.1
// and the settings store the program leaves behind.
#include "engine/oscinterface.h"
#include "tests/program/programrun.h"
#include "tests/program/programsession.h"
#include "tests/support/midicapture.h"
#include "tools/simcontroller/shareloopback.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"

#include <QSettings>
#include <QUdpSocket>
#include <QtTest>

namespace {

const QString application = QStringLiteral("Trevalon Advanced Editor");

// The setlist the user made earlier: three of the built-in presets, one position left empty.
const QStringList userSetlist{QStringLiteral("Notes"), QStringLiteral("[EMPTY]"), QStringLiteral("Pressure"),
                              QStringLiteral("Toggles")};

// Key 1 (index 0) of the first hosted preset: its four sensors are controllers 44 to 47.
const QList<QByteArray> keyOnePressed{QByteArray::fromHex("b02c7f"), QByteArray::fromHex("b02d7f"),
                                      QByteArray::fromHex("b02e7f"), QByteArray::fromHex("b02f7f")};
const QList<QByteArray> keyOneReleased{QByteArray::fromHex("b02c00"), QByteArray::fromHex("b02d00"),
                                       QByteArray::fromHex("b02e00"), QByteArray::fromHex("b02f00")};

// The controller sends the key's sensor values until `seen` holds, at most for 5 s: under load
// the JACK bench may drop a cycle's MIDI, and the same values again change nothing.
bool pressUntil(SimController &controller, const QList<QByteArray> &sensors, const std::function<bool()> &seen)
{
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        for (const QByteArray &message : sensors)
            controller.send(message);
        if (QTest::qWaitFor(seen, 300))
            return true;
    }
    return false;
}
const QString oscRoute = QStringLiteral("/trevalon/key1");

} // namespace

class tst_ProgramEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aUserSession();

private:
    ProgramBench m_bench;
};

void tst_ProgramEndToEnd::initTestCase()
{
    QString why;
    QVERIFY2(m_bench.start(&why), qPrintable(why));
}

void tst_ProgramEndToEnd::aUserSession()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    QString error;

    // What the user's system offers: a loopback named "Trevalon Share", a program reading it, and
    // an OSC receiver on this machine.
    ShareLoopback loopback;
    QVERIFY2(loopback.start(&error), qPrintable(error));
    MidiCapture share;
    std::unique_ptr<MidiInPort> shareReader = MidiBackend::system().createIn(QStringLiteral("Share reader"), &error);
    QVERIFY2(shareReader, qPrintable(error));
    QVERIFY2(MidiTestPorts::openInput(*shareReader, loopback.portName(), &share, &error), qPrintable(error));
    QUdpSocket oscReceiver;
    QVERIFY(oscReceiver.bind(QHostAddress::LocalHost, 0));

    // Made by the user in earlier sessions: the setlist, a hosted preset whose key 1 sends a
    // control change to "Trevalon Share" and an OSC message, and the OSC output's address.
    QJsonObject hosted = ProgramSession::builtInFile(QStringLiteral("hosted_presets.json"));
    QJsonObject first = hosted.value(QStringLiteral("Preset_000")).toObject();
    ProgramSession::setModline(first, QStringLiteral("key1_modline1_"),
                               {{"enable", 1}, {"source", "Foot On"}, {"destination", "CC"}, {"cc", 20}, {"min", 0}, {"max", 127},
                                {"channel", 1}, {"device", "Trevalon Share"}});
    ProgramSession::setModline(first, QStringLiteral("key1_modline2_"),
                               {{"enable", 1}, {"source", "Foot On"}, {"destination", "OSC"}, {"oscroute", oscRoute}});
    hosted.insert(QStringLiteral("Preset_000"), first);
    const QString data = home.dataFolder(application);
    QVERIFY(ProgramSession::writeJson(data + QStringLiteral("/hosted_presets.json"), hosted));
    QVERIFY(ProgramSession::writeJson(data + QStringLiteral("/setlist.json"), ProgramSession::setlistFile(userSetlist)));
    QJsonObject settings = ProgramSession::builtInFile(QStringLiteral("settings.json"));
    ProgramSession::setGlobal(settings, {{"osc_ip_1", 127}, {"osc_ip_2", 0}, {"osc_ip_3", 0}, {"osc_ip_4", 1},
                                         {"osc_out_port", int(oscReceiver.localPort())}});
    QVERIFY(ProgramSession::writeJson(data + QStringLiteral("/settings.json"), settings));
    QVERIFY(ProgramSession::writeStore(home.storeFile(application)));

    ProgramRun program;
    QVERIFY2(program.start({QStringLiteral(TREVALON_ADVANCED_EDITOR), {}, {}, m_bench.display()}, home, &error),
             qPrintable(error));
    ProgramWindow window(m_bench.desktop(), program, ProgramWindow::advanced);
    QVERIFY2(window.find(), qPrintable(program.tail()));
    QVERIFY2(!window.showsConnected(), "connected before the controller was plugged in");

    // The user plugs the controller in: the indicator turns to "TREVALON CONNECTED".
    SimController controller;
    SimController::Identity identity;
    identity.pid = SimController::thirdRevisionPid;
    controller.setIdentity(identity);
    QVERIFY2(controller.start(&error), qPrintable(error));
    QVERIFY2(QTest::qWaitFor([&] { return window.showsConnected(); }, 15000),
             qPrintable(program.tail()));

    // "Send To Trevalon": the settings block, then the image of the setlist's presets, byte for
    // byte what the composer builds from the same files.
    QList<QByteArray> arrived;
    QVERIFY2(ProgramSession::sendClicked(controller, window, &arrived), qPrintable(program.tail()));
    const QList<QByteArray> expected =
        ProgramSession::composedSetlist(data, userSetlist, settings);
    QCOMPARE(expected.size(), 2);
    QCOMPARE(arrived, ZelMessage::asOneTransfer(expected));

    // To hosted mode with the mode button; a press of key 1 on the controller reaches the share
    // port and the OSC receiver, and so does its release.
    const qsizetype mark = program.mark();
    QVERIFY(window.click(ProgramWindow::advancedModeButton));
    QVERIFY2(program.waitForLine(QStringLiteral("slot set mode:  \"hosted\""), 10000, mark), qPrintable(program.tail()));
    share.clear();
    // (A key's first value goes out whatever it is: a 0 may come before the press.)
    QVERIFY2(pressUntil(controller, keyOnePressed, [&] { return share.stream().endsWith(QByteArray::fromHex("b0147f")); }),
             qPrintable(share.stream().toHex(' ')));
    QList<QByteArray> datagrams;
    const auto received = [&](int value) {
        while (oscReceiver.hasPendingDatagrams()) {
            QByteArray datagram(int(oscReceiver.pendingDatagramSize()), '\0');
            oscReceiver.readDatagram(datagram.data(), datagram.size());
            datagrams << datagram;
        }
        return !datagrams.isEmpty() && datagrams.last() == OscInterface::buildDatagram(oscRoute, value);
    };
    QVERIFY(QTest::qWaitFor([&] { return received(127); }, 5000));
    QVERIFY2(pressUntil(controller, keyOneReleased,
                        [&] { return share.stream().endsWith(QByteArray::fromHex("b0147f b01400")); }),
             qPrintable(share.stream().toHex(' ')));
    QVERIFY(QTest::qWaitFor([&] { return received(0); }, 5000));

    // The user closes the window: the program ends and the store says the next start is in
    // standalone mode.
    QVERIFY2(ProgramSession::closedCleanly(window, program, &error), qPrintable(error));
    QSettings store(home.storeFile(application), QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("previousMode")).toString(), QStringLiteral("standalone"));
}

QTEST_MAIN(tst_ProgramEndToEnd)
#include "tst_programendtoend.moc"
