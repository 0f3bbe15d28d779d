// The Advanced Editor's OSC input as its settings file sets it, seen from outside the program:
// the UDP sockets the running program holds, read from the system (/proc). A port of 0 binds no
// socket; a number that is no UDP port is corrected to the nearest one (0 to 65535), and the user
// is told, as of any value out of range; the built-in settings (address 0.0.0.0, ports 0) bind
// nothing. The program runs on Qt's offscreen platform, where no MIDI system answers.
#include "tests/program/programfiles.h"
#include "tests/program/programrun.h"
#include "tests/support/udpsockets.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

namespace {

const QString advancedName = QStringLiteral("Trevalon Advanced Editor");

} // namespace

class tst_ProgramOscPorts : public QObject
{
    Q_OBJECT

private slots:
    void inputPortAsTheFileSetsIt_data();
    void inputPortAsTheFileSetsIt();
};

void tst_ProgramOscPorts::inputPortAsTheFileSetsIt_data()
{
    // The ports the settings file holds (none: the built-in file is used), on address 127.0.0.x.
    QTest::addColumn<QVariant>("port");
    QTest::addColumn<int>("x");
    // The UDP sockets the running program holds.
    QTest::addColumn<QStringList>("bound");
    // What the user is told of the file, empty for nothing.
    QTest::addColumn<QString>("told");
    QTest::newRow("the built-in settings") << QVariant() << 1 << QStringList() << QString();
    QTest::newRow("0") << QVariant(0) << 1 << QStringList() << QString();
    QTest::newRow("65535") << QVariant(65535) << 1 << QStringList{"127.0.0.1:65535"} << QString();
    // The settings hand the input port over before the address: the input still moves there.
    QTest::newRow("65535 on 127.0.0.2") << QVariant(65535) << 2 << QStringList{"127.0.0.2:65535"} << QString();
    QTest::newRow("65536") << QVariant(65536) << 1 << QStringList{"127.0.0.1:65535"}
                           << QStringLiteral(
                                  "osc_in_port 65536 (now 65535), osc_out_port 65536 (now 65535)");
    QTest::newRow("-1") << QVariant(-1) << 1 << QStringList()
                        << QStringLiteral("osc_in_port -1 (now 0), osc_out_port -1 (now 0)");
    QTest::newRow("1e9")
        << QVariant(1e9) << 1 << QStringList{"127.0.0.1:65535"}
        << QStringLiteral(
               "osc_in_port 1000000000 (now 65535), osc_out_port 1000000000 (now 65535)");
}

void tst_ProgramOscPorts::inputPortAsTheFileSetsIt()
{
    QFETCH(QVariant, port);
    QFETCH(int, x);
    QFETCH(QStringList, bound);
    QFETCH(QString, told);
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(ProgramSession::writeStore(home.storeFile(advancedName)));
    if (port.isValid()) {
        QJsonObject settings = ProgramSession::builtInFile(QStringLiteral("settings.json"));
        ProgramSession::setGlobal(settings, {{"osc_ip_1", 127},
                                             {"osc_ip_2", 0},
                                             {"osc_ip_3", 0},
                                             {"osc_ip_4", x},
                                             {"osc_in_port", port},
                                             {"osc_out_port", port}});
        QVERIFY(ProgramSession::writeJson(
            home.dataFolder(advancedName) + QStringLiteral("/settings.json"), settings));
    }

    ProgramRun program;
    QString error;
    QVERIFY2(program.start({QStringLiteral(TREVALON_ADVANCED_EDITOR), {}, {}, {}}, home, &error),
             qPrintable(error));
    // The start has recalled the settings and handed them to the OSC interface by then.
    QVERIFY2(program.waitForLine(QStringLiteral("start done"), 120000), qPrintable(program.tail()));
    QCOMPARE(udpLocalAddressesOf(program.pid()), bound);

    if (told.isEmpty()) {
        QVERIFY2(program.linesContaining(QStringLiteral("Settings File: ")).isEmpty(),
                 qPrintable(program.tail()));
    } else {
        const QString line = QStringLiteral("Out of range: ") + told + QLatin1Char('.');
        QVERIFY2(program.waitForLine(line, 10000), qPrintable(program.tail()));
        // Told in the window's message dialog: once it is on screen, the store remembers the
        // copy kept aside, so that the next start does not tell it again.
        const QString copy =
            home.dataFolder(advancedName) + QStringLiteral("/settings.json.unreadable");
        QVERIFY(QFile::exists(copy));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
            QSettings store(home.storeFile(advancedName), QSettings::IniFormat);
            return store.value(QStringLiteral("settingsFileCopiesShown")).toStringList()
                   == QStringList{copy};
                     },
                     20000),
                 qPrintable(program.tail()));
    }
    program.stop();
    QVERIFY2(program.sanitizerReports().isEmpty(),
             qPrintable(program.sanitizerReports().join('\n')));
}

QTEST_MAIN(tst_ProgramOscPorts)
#include "tst_programoscports.moc"
