#include "fuzz/support/fuzzsupport.h"

#include "image/compiler/presetimagecompiler.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <signal.h>

namespace {

QString g_home;

void messageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtCriticalMsg && type != QtFatalMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

// The home folder lies in memory where the machine has a tmpfs: the file targets write and
// replace files on every input. It is named after the process, and the folders of processes
// that are gone (a crash leaves its folder behind) are removed first.
QString makeHome()
{
    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    const QString prefix = QStringLiteral("trevalon-fuzz-");
    for (const QFileInfo &left : QDir(base).entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = left.fileName().mid(prefix.size()).toLongLong(&isNumber);
        if (isNumber && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(left.filePath()).removeRecursively();
    }
    const QString home = base + QLatin1Char('/') + prefix + QString::number(QCoreApplication::applicationPid());
    QDir(home).removeRecursively();
    if (!QDir().mkpath(home)) {
        std::fprintf(stderr, "fuzz: no home folder %s\n", qPrintable(home));
        std::abort();
    }
    return home;
}

void removeHome()
{
    QDir(g_home).removeRecursively();
}

// The targets' set-ups, registered while the program's statics are made.
std::vector<void (*)()> &setUps()
{
    static std::vector<void (*)()> registered;
    return registered;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_home = makeHome();
    std::atexit(removeHome);
    qputenv("HOME", QFile::encodeName(g_home));
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qunsetenv(variable);
    QStandardPaths::setTestModeEnabled(true);

    qInstallMessageHandler(messageHandler);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false\n*.warning=false"));
    PresetImageCompiler::setDiagnosticStream(std::fopen("/dev/null", "w"));

    static int argc = 1;
    static char name[] = "trevalon-fuzz";
    static char *argv[] = {name, nullptr};
    // Lives as long as the process: libFuzzer ends it with exit().
    new QApplication(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Advanced Editor"));
    for (void (*build)() : setUps())
        build();
    return 0;
}

namespace FuzzSupport {

SetUp::SetUp(void (*build)())
{
    setUps().push_back(build);
}

void formatLogLines()
{
    // The program's own categories only: Qt's (qt.*) would cost every input time on lines that
    // show nothing of what the input brought.
    QLoggingCategory::setFilterRules(
        QStringLiteral("*.debug=false\n*.info=false\n*.warning=false\n"
                       "default.debug=true\ndefault.info=true\ndefault.warning=true\n"
                       "trevalon.*.debug=true\ntrevalon.*.info=true\n"
                       "trevalon.*.warning=true"));
}

QByteArray bytes(const std::uint8_t *data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QList<QByteArray> lengthPrefixedMessages(const QByteArray &input)
{
    QList<QByteArray> messages;
    for (qsizetype at = 0; at < input.size();) {
        const qsizetype length = uchar(input.at(at++));
        messages.append(input.mid(at, length));
        at += length;
    }
    return messages;
}

QString home()
{
    return g_home;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        std::abort();
    }
}

void removeKeptCopies(const QString &path, const QString &suffix)
{
    const QFileInfo info(path);
    QDir folder = info.dir();
    for (const QString &kept : folder.entryList({info.fileName() + suffix + QLatin1Char('*')}, QDir::Files))
        folder.remove(kept);
}

bool fileHolds(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == bytes;
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

} // namespace FuzzSupport
