// Runs the simulated controller until SIGINT or SIGTERM, printing what it receives in hex.
#include "tools/simcontroller/shareloopback.h"
#include "tools/simcontroller/simcontroller.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Carries a signal into the Qt event loop: the handler writes to end 1 and a notifier watches end
// 0. The pair has to exist before the handlers are installed.
int signalPipe[2];

// A signal handler may call only async-signal-safe functions. write() is one of them, while
// quitting the application is not, so the handler just sends a byte and leaves the quitting to the
// event loop.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// Accepts exactly three numbers from 0 to 127, the range of a MIDI data byte, because they are
// sent inside SysEx replies. "2.0.4" gives 2, 0 and 4; "2.0", "2..4" and "2.0.128" are refused. A
// refusal can come after the first numbers have been stored, so the caller must not use the result
// then.
bool parseVersion(const QString &text, std::array<unsigned char, 3> *version)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok);
        if (!ok || value > 127)
            return false;
        (*version)[i] = static_cast<unsigned char>(value);
    }
    return true;
}
} // namespace

// Exits with 2 for an option value it cannot use and 1 when the signal pair or a port cannot be
// opened. Otherwise it runs until a signal ends the event loop.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Trevalon controller (test equipment)"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("pid"), QStringLiteral("Device identifier (default 11)."), QStringLiteral("n"), QStringLiteral("11")});
    parser.addOption({QStringLiteral("fw"), QStringLiteral("Firmware version (default 2.0.4)."), QStringLiteral("x.y.z"), QStringLiteral("2.0.4")});
    parser.addOption({QStringLiteral("bl"), QStringLiteral("Bootloader version (default 1.0.0)."), QStringLiteral("x.y.z"), QStringLiteral("1.0.0")});
    parser.addOption({QStringLiteral("bootloader"), QStringLiteral("Start as a controller waiting in its bootloader.")});
    parser.addOption({QStringLiteral("old-firmware"), QStringLiteral("Start as a controller with old firmware that has no bootloader.")});
    parser.addOption({QStringLiteral("share-loopback"), QStringLiteral("Also open a \"Trevalon Share\" loopback port, as a virtual-port driver does.")});
    parser.addOption(
        {QStringLiteral("names"),
         QStringLiteral(
             "Port names: windows (default), a2j (as a2jmidid shows a USB device on JACK), "
             "a2j-ids (as a2jmidid built from its source since 2019 shows it, with port ids), "
             "pipewire (as PipeWire's bridge shows it by its card's number) or "
             "pipewire-longname (by the card's long name, as Debian 12 configures the bridge)."),
         QStringLiteral("kind"), QStringLiteral("windows")});
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // options that were parsed.
    parser.process(app);

    SimController::Identity identity;
    bool ok = false;
    const uint pid = parser.value(QStringLiteral("pid")).toUInt(&ok);
    // The limit of 127 keeps the identifier within the seven bits that a SysEx data byte can
    // carry.
    if (!ok || pid > 127 || !parseVersion(parser.value(QStringLiteral("fw")), &identity.firmwareVersion)
        || !parseVersion(parser.value(QStringLiteral("bl")), &identity.bootloaderVersion)) {
        QTextStream(stderr) << "invalid --pid, --fw or --bl value\n";
        return 2;
    }
    identity.pid = static_cast<unsigned char>(pid);
    const QString names = parser.value(QStringLiteral("names"));
    SimController::Naming naming = SimController::Naming::Windows;
    if (names == QLatin1String("a2j"))
        naming = SimController::Naming::A2j;
    else if (names == QLatin1String("a2j-ids"))
        naming = SimController::Naming::A2jPortIds;
    else if (names == QLatin1String("pipewire"))
        naming = SimController::Naming::PipeWire;
    else if (names == QLatin1String("pipewire-longname"))
        naming = SimController::Naming::PipeWireLongName;
    else if (names != QLatin1String("windows")) {
        QTextStream(stderr)
            << "invalid --names value (windows, a2j, a2j-ids, pipewire or pipewire-longname)\n";
        return 2;
    }
    // If both switches are given, --bootloader wins, since it is tested first.
    const SimController::Mode mode = parser.isSet(QStringLiteral("bootloader")) ? SimController::Mode::Bootloader
        : parser.isSet(QStringLiteral("old-firmware"))                          ? SimController::Mode::OldFirmware
                                                                                 : SimController::Mode::Application;

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return 1;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    // The event loop calls this in ordinary context, after the handler has returned, where
    // quitting is allowed.
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    SimController sim;
    // Mode and naming have to be set before start(), which reads them to decide which ports to
    // open and what to call them.
    sim.setIdentity(identity);
    sim.setMode(mode);
    sim.setNaming(naming);
    QString error;
    if (!sim.start(&error)) {
        QTextStream(stderr) << "simulator could not open its ports: " << error << "\n";
        return 1;
    }
    ShareLoopback loopback;
    if (parser.isSet(QStringLiteral("share-loopback")) && !loopback.start(&error)) {
        QTextStream(stderr) << "share loopback could not open its ports: " << error << "\n";
        return 1;
    }
    QTextStream out(stdout);
    // Counts the bytes already shown for each port. The received stream only grows here, as
    // nothing in this program takes or clears it, so each signal prints the part after the count:
    // with 6 bytes shown and 9 received, it prints the last 3. Messages that arrive before the
    // signal is handled come out together on one line.
    int printed[2] = {0, 0};
    QObject::connect(&sim, &SimController::bytesReceived, &app, [&](int port) {
        const QByteArray all = sim.received(SimController::Port(port));
        out << (port == SimController::Main ? "main " : "expander ")
            << all.mid(printed[port]).toHex(' ') << Qt::endl;
        printed[port] = int(all.size());
    });
    out << "simulated controller running; ports: " << SimController::outputPortName(SimController::Main, mode, naming)
        << ", " << SimController::outputPortName(SimController::Expander, mode, naming) << Qt::endl;
    if (loopback.isRunning())
        out << "share loopback running; port: " << loopback.portName() << Qt::endl;
    // Uses the mode carried by the signal, because the mode read from the options no longer holds
    // after a reboot.
    QObject::connect(&sim, &SimController::rebooted, &app, [&](int newMode) {
        out << "rebooted; ports: "
            << SimController::outputPortName(SimController::Main, SimController::Mode(newMode), naming)
            << Qt::endl;
    });
    return app.exec();
}
