// The Advanced Editor's OSC input as its settings file sets it, seen from outside the program:
// the UDP sockets the running program holds, read from the system (/proc). A port of 0 binds no
// socket; a number that is no UDP port is corrected to the nearest one (0 to 65535), and the user
// is told, as of any value out of range; the built-in settings (address 0.0.0.0, ports 0) bind
// nothing. The program runs on Qt's offscreen platform, where no MIDI system answers.
#include "tests/program/programfiles.h"
#include "tests/program/programrun.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QtTest>

#include <unistd.h>

namespace {

const QString advancedName = QStringLiteral("Trevalon Advanced Editor");

// The inodes of the sockets process `pid` holds open.
QStringList socketInodes(qint64 pid)
{
    QStringList inodes;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[256];
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + fd);
        const ssize_t length = ::readlink(path.constData(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const QByteArray link(target, int(length));
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes << QString::fromLatin1(link.mid(8, link.size() - 9));
    }
    return inodes;
}

// A local address of /proc/net/udp or udp6 ("0100007F:FFFF"), as "127.0.0.1:65535".
QString localAddress(const QByteArray &field)
{
    const QList<QByteArray> parts = field.split(':');
    if (parts.size() != 2)
        return QString::fromLatin1(field);
    const quint16 port = quint16(parts.at(1).toUInt(nullptr, 16));
    const QByteArray hex = QByteArray::fromHex(parts.at(0));
    QHostAddress address;
    if (hex.size() == 4) {
        // Four bytes in the machine's order, which is little-endian here.
        address.setAddress(quint32(quint8(hex[3])) << 24 | quint32(quint8(hex[2])) << 16
                           | quint32(quint8(hex[1])) << 8 | quint32(quint8(hex[0])));
    } else if (hex.size() == 16) {
        Q_IPV6ADDR bytes;
        // Four 32-bit words, each in the machine's order.
        for (int word = 0; word < 4; ++word) {
            for (int i = 0; i < 4; ++i)
                bytes[word * 4 + i] = quint8(hex[word * 4 + 3 - i]);
        }
        address.setAddress(bytes);
    }
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

// The local addresses of the UDP sockets process `pid` holds, sorted.
QStringList udpSocketsOf(qint64 pid)
{
    const QStringList inodes = socketInodes(pid);
    QStringList bound;
    for (const char *table : {"udp", "udp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(QLatin1String(table)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // After the heading: sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout
        // inode ...
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            if (fields.size() > 9 && inodes.contains(QString::fromLatin1(fields.at(9))))
                bound << localAddress(fields.at(1));
        }
    }
    bound.sort();
    return bound;
}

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
    // The ports the settings file holds (none: the built-in file is used), on address 127.0.0.1.
    QTest::addColumn<QVariant>("port");
    // The UDP sockets the running program holds.
    QTest::addColumn<QStringList>("bound");
    // What the user is told of the file, empty for nothing.
    QTest::addColumn<QString>("told");
    QTest::newRow("the built-in settings") << QVariant() << QStringList() << QString();
    QTest::newRow("0") << QVariant(0) << QStringList() << QString();
    QTest::newRow("65535") << QVariant(65535) << QStringList{"127.0.0.1:65535"} << QString();
    QTest::newRow("65536") << QVariant(65536) << QStringList{"127.0.0.1:65535"}
                           << QStringLiteral(
                                  "osc_in_port 65536 (now 65535), osc_out_port 65536 (now 65535)");
    QTest::newRow("-1") << QVariant(-1) << QStringList()
                        << QStringLiteral("osc_in_port -1 (now 0), osc_out_port -1 (now 0)");
    QTest::newRow("1e9")
        << QVariant(1e9) << QStringList{"127.0.0.1:65535"}
        << QStringLiteral(
               "osc_in_port 1000000000 (now 65535), osc_out_port 1000000000 (now 65535)");
}

void tst_ProgramOscPorts::inputPortAsTheFileSetsIt()
{
    QFETCH(QVariant, port);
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
                                             {"osc_ip_4", 1},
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
    QCOMPARE(udpSocketsOf(program.pid()), bound);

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
