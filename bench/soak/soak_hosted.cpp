// A hosted soak run of the built Advanced Editor (not a CI test; scripts/soak.sh runs it):
//
//   soak_hosted [minutes] [program]      (default 10 minutes, the program of this build)
//
// The program runs in hosted mode (offscreen, its own home) against the simulated controller and
// a "Trevalon Share" loopback on a private JACK server that this run starts and stops. The
// controller streams sensor data for all ten keys and the nav pad at 1000 control changes a
// second; every key is on a live source ("Pressure Live" to a control change on the share port,
// its green LED and the display following it). At the end it reports:
// - resident memory at the start, after the first minute and at the end (goal: under 5 % growth
//   after the first minute);
// - control changes the program had to send on the share port against those that arrived (goal:
//   none lost where JACK logged no XRun);
// - the controller's LEDs and display, decoded from what it received, against the last state the
//   program computed, read from its share-port output.
//
// The stream is made so that every message the program must send is known: each key's first
// sensor walks a ramp between 2 and 126 while its other three stay at 0 or 1, so the key value
// (the largest sensor) changes at every ramp step; with on and off thresholds of 1 the live
// pressure is then a different value at every step (key value - 1), and a modline sends every
// value that differs from its last. The nav pad's four directions stream below their thresholds,
// so the preset never changes (East and West would step through the setlist).
#include "bench/support/jackserver.h"
#include "bench/support/sensitivekeys.h"
#include "device/midi/midiport.h"
#include "engine/alphanummanager.h"
#include "engine/cookerconstants.h"
#include "preset/presetkeys.h"
#include "tests/program/programfiles.h"
#include "tests/program/programrun.h"
#include "tools/simcontroller/shareloopback.h"
#include "tools/simcontroller/simcontroller.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int keyCount = PresetKeys::keyCount;
constexpr int ccPerSecond = 1000;
// The nav pad's four sensor controllers; each key's four follow its base (key index 0 to 9).
constexpr std::array<int, 4> navControllers{EngineCooker::navWestControl, EngineCooker::navEastControl,
                                            EngineCooker::navNorthControl, EngineCooker::navSouthControl};
// Key index k sends control change 20 + k on channel 1 of the share port.
constexpr int firstOutputController = 20;
constexpr int rampLow = 2;
constexpr int rampHigh = 126;
const QString application = QStringLiteral("Trevalon Advanced Editor");

void say(const QString &text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The key label shown as the display's prefix: key index 0 is key 1, index 9 key 0.
QString prefixOf(int key)
{
    return QStringLiteral("K%1").arg((key + 1) % keyCount);
}

// The soak's preset: the first hosted preset, each key's first modline on "Pressure Live" to its
// own control change, display-linked, its green LED lit by it; every other modline off.
QJsonObject soakPresets(const QJsonObject &builtIn)
{
    namespace F = PresetField;
    using namespace PresetKeys;
    QJsonObject preset = builtIn.value(presetKey(0)).toObject();
    for (int m = 1; m <= modlinesPerKey; ++m) {
        for (int key = 1; key <= keyCount; ++key)
            preset.insert(keyModline(key, m, QLatin1String(F::enable)), 0);
        preset.insert(navModline(m, QLatin1String(F::enable)), 0);
    }
    for (int key = 0; key < keyCount; ++key) {
        ProgramSession::setModline(preset, keyModlinePrefix(key + 1, 1),
                                   {{F::enable, 1}, {F::source, "Pressure Live"}, {F::gain, 1}, {F::offset, 0},
                                    {F::table, "Linear"}, {F::min, 0}, {F::max, 127}, {F::slew, 0}, {F::delay, 0},
                                    {F::destination, "CC"}, {F::cc, firstOutputController + key}, {F::channel, 1},
                                    {F::device, PresetDevice::share}, {F::displayLinked, 1}, {F::ledGreen, "True"},
                                    {F::ledRed, "None"}});
        preset.insert(keyField(key + 1, QLatin1String(F::displayMode)), QStringLiteral("Immed Param"));
        preset.insert(keyField(key + 1, QLatin1String(F::prefix)), prefixOf(key));
    }
    preset.insert(QLatin1String(presetName), QStringLiteral("Soak"));
    preset.insert(QLatin1String(presetDisplayName), QStringLiteral("SOAK"));
    return QJsonObject{{presetKey(0), preset}};
}

// Settings for a stream in which every key may be down at once: multiple-key mode, on and off
// thresholds of 1 for every key, the largest sensor as the key value.
QJsonObject soakSettings(const QJsonObject &builtIn)
{
    QJsonObject global = builtIn.value(QStringLiteral("Global")).toObject();
    applySensitiveKeys(global);
    return QJsonObject{{QStringLiteral("Global"), global}};
}

// What arrives on the share port: control changes 20 to 29 on channel 1, counted, and the last
// value of each.
struct ShareCount
{
    QMutex mutex;
    std::array<qint64, keyCount> count{};
    std::array<int, keyCount> last{};

    static void callback(double, std::vector<unsigned char> *message, void *user)
    {
        auto *self = static_cast<ShareCount *>(user);
        QMutexLocker lock(&self->mutex);
        const int key = message->size() == 3 && (*message)[0] == 0xB0 ? int((*message)[1]) - firstOutputController : -1;
        if (key < 0 || key >= keyCount)
            return;
        ++self->count[std::size_t(key)];
        self->last[std::size_t(key)] = (*message)[2];
    }
    void reset()
    {
        QMutexLocker lock(&mutex);
        count.fill(0);
    }
};

// The LEDs and display of the controller, from the bytes it received: LED commands are control
// changes 40 (LED), 41 (colour: 0 green, 1 red) and 42 (mode); display characters are control
// changes 50 to 53. SysEx is skipped.
struct ControllerFace
{
    std::array<std::array<int, 2>, keyCount + 1> led{};   // -1: never set
    QByteArray display = QByteArray(4, '?');
    int ledNumber = -1;
    int ledColour = -1;
    bool inSysEx = false;
    QByteArray pending;
    qint64 ledCommands = 0;
    qint64 displayCharacters = 0;

    ControllerFace()
    {
        for (auto &colours : led)
            colours.fill(-1);
    }

    void feed(const QByteArray &bytes)
    {
        for (const char c : bytes) {
            const quint8 byte = quint8(c);
            if (inSysEx) {
                inSysEx = byte != 0xF7;
                continue;
            }
            if (byte == 0xF0) {
                inSysEx = true;
                pending.clear();
                continue;
            }
            if (byte & 0x80)
                pending.clear();
            pending += char(byte);
            if (pending.size() == 3) {
                if ((quint8(pending.at(0)) & 0xF0) == 0xB0)
                    controlChange(quint8(pending.at(1)), quint8(pending.at(2)));
                pending.clear();
            }
        }
    }

    void controlChange(int controller, int value)
    {
        if (controller == 40) {
            ledNumber = value;
        } else if (controller == 41) {
            ledColour = value;
        } else if (controller == 42) {
            ++ledCommands;
            if (ledNumber >= 0 && ledNumber < int(led.size()) && (ledColour == 0 || ledColour == 1))
                led[std::size_t(ledNumber)][std::size_t(ledColour)] = value;
        } else if (controller >= 50 && controller <= 53) {
            ++displayCharacters;
            display[controller - 50] = char(value);
        }
    }
};

qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Keeps the soak's own event loop turning (the simulator's signals, the program's output) for `ms`.
void pause(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool ok = true;
    const int minutes = args.size() > 1 ? args.at(1).toInt(&ok) : 10;
    const QString program = args.size() > 2 ? args.at(2) : QStringLiteral(TREVALON_SOAK_PROGRAM);
    if (!ok || minutes < 2) {
        say(QStringLiteral("usage: soak_hosted [minutes, at least 2; default 10] [program]"));
        return 2;
    }

    ProgramHome home;
    JackServer jack;
    std::string jackError;
    if (!jack.start("/proc/self/exe", &jackError,
                    (QFileInfo(home.logFile()).path() + QStringLiteral("/jackd.log")).toStdString())) {
        say(QStringLiteral("the JACK server did not start: %1").arg(QString::fromStdString(jackError)));
        return 1;
    }

    // The user's system and files: the share loopback, the soak preset in hosted mode, the settings.
    QString error;
    ShareLoopback loopback;
    ShareCount shared;
    std::unique_ptr<MidiInPort> reader = MidiBackend::system().createIn(QStringLiteral("Soak share reader"), &error);
    if (!loopback.start(&error) || !reader) {
        say(QStringLiteral("the share loopback did not open: %1").arg(error));
        return 1;
    }
    reader->setCallback(&ShareCount::callback, &shared);
    int readerIndex = -1;
    for (unsigned i = 0; i < reader->portCount() && readerIndex < 0; ++i) {
        if (reader->portName(i).startsWith(loopback.portName() + QLatin1Char(' ')))
            readerIndex = int(i);
    }
    if (readerIndex < 0 || !reader->openPort(unsigned(readerIndex), &error)) {
        say(QStringLiteral("cannot read the share loopback: %1").arg(error));
        return 1;
    }
    using namespace ProgramSession;
    const QString data = home.dataFolder(application);
    if (!writeJson(data + QStringLiteral("/hosted_presets.json"), soakPresets(builtInFile(QStringLiteral("hosted_presets.json"))))
        || !writeJson(data + QStringLiteral("/settings.json"), soakSettings(builtInFile(QStringLiteral("settings.json"))))
        || !writeStore(home.storeFile(application), {{"previousMode", QStringLiteral("hosted")}})) {
        say(QStringLiteral("cannot write the program's files"));
        return 1;
    }

    SimController controller;
    SimController::Identity identity;
    identity.pid = SimController::thirdRevisionPid;
    controller.setIdentity(identity);
    if (!controller.start(&error)) {
        say(QStringLiteral("the simulated controller did not start: %1").arg(error));
        return 1;
    }
    ProgramRun run;
    if (!run.start({program, {}, {}, {}}, home, &error)) {
        say(error);
        return 1;
    }
    const auto waitFor = [&run](const QString &text) {
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && run.isRunning()) {
            if (!run.linesContaining(text).isEmpty())
                return true;
            pause(100);
        }
        return false;
    };
    if (!waitFor(QStringLiteral("slot set mode:  \"hosted\"")) || !waitFor(QStringLiteral("FirmwareMatch"))) {
        say(QStringLiteral("the program did not reach hosted mode with the controller connected:\n") + run.tail());
        return 1;
    }
    pause(3000);
    controller.takeReceived();
    shared.reset();
    const qint64 rssStart = residentKiB(run.pid());
    say(QStringLiteral("soak: %1 minutes, %2 control changes a second, program %3").arg(minutes).arg(ccPerSecond).arg(program));

    // The stream: one control change a millisecond, cycling over the ten keys (first sensor's ramp
    // step, then the three others at 0 or 1) and the nav pad (below its thresholds).
    std::array<int, keyCount> ramp;
    std::array<int, keyCount> direction;
    std::array<std::array<int, 4>, keyCount> sensors{};
    std::array<qint64, keyCount> expected{};
    for (int key = 0; key < keyCount; ++key) {
        ramp[std::size_t(key)] = rampLow + (key * 12) % (rampHigh - rampLow);
        direction[std::size_t(key)] = 1;
    }
    ControllerFace face;
    // Sends one sensor value and counts the output it must cause: one message when the key value
    // (the largest sensor) changes.
    const auto sendSensor = [&](int key, int sensor, int value) {
        auto &s = sensors[std::size_t(key)];
        const int before = *std::max_element(s.begin(), s.end());
        s[std::size_t(sensor)] = value;
        if (*std::max_element(s.begin(), s.end()) != before)
            ++expected[std::size_t(key)];
        const char message[3] = {char(0xB0), char(EngineCooker::keyBaseControl[key] + sensor), char(value)};
        controller.send(QByteArray(message, 3));
    };
    qint64 sent = 0;
    const auto sendNext = [&] {
        const int slot = int(sent % (4 * (keyCount + 1)));
        const int key = slot / 4;
        const int sensor = slot % 4;
        if (key == keyCount) {
            const char message[3] = {char(0xB0), char(navControllers[std::size_t(sensor)]), char((sent / 44) % 40)};
            controller.send(QByteArray(message, 3));
        } else if (sensor == 0) {
            int &value = ramp[std::size_t(key)];
            int &step = direction[std::size_t(key)];
            if (value + step > rampHigh || value + step < rampLow)
                step = -step;
            value += step;
            sendSensor(key, 0, value);
        } else {
            sendSensor(key, sensor, int((sent / 44 + sensor) % 2));
        }
        ++sent;
    };

    QElapsedTimer clock;
    clock.start();
    const qint64 durationMs = qint64(minutes) * 60000;
    qint64 rssMinute = -1;
    qint64 nextReport = 60000;
    while (clock.elapsed() < durationMs && run.isRunning()) {
        const qint64 due = clock.nsecsElapsed() / (1000000000 / ccPerSecond);
        while (sent < due)
            sendNext();
        if (rssMinute < 0 && clock.elapsed() >= 60000)
            rssMinute = residentKiB(run.pid());
        if (clock.elapsed() >= nextReport) {
            say(QStringLiteral("  %1 min: resident %2 MiB, %3 control changes sent")
                    .arg(nextReport / 60000).arg(residentKiB(run.pid()) / 1024.0, 0, 'f', 1).arg(sent));
            nextReport += 60000;
        }
        face.feed(controller.takeReceived());
        QCoreApplication::processEvents();
        QThread::usleep(300);
    }
    const qint64 streamMs = clock.elapsed();
    if (!run.isRunning()) {
        say(QStringLiteral("the program ended during the soak: %1\n%2").arg(run.exitDescription(), run.tail()));
        return 1;
    }
    const qint64 rssEnd = residentKiB(run.pid());

    // The end: every key released, then key 1 alone pressed and held, so its value stays on the
    // display; then everything settles.
    pause(1000);
    // (The first sensor last: the key value falls once, to 0, and the modline sends one 0.)
    for (int key = 0; key < keyCount; ++key) {
        for (int sensor : {1, 2, 3, 0})
            sendSensor(key, sensor, 0);
    }
    pause(500);
    sendSensor(0, 0, 100);
    QDeadlineTimer settle(30000);
    qint64 lastTotal = -1;
    while (!settle.hasExpired()) {
        pause(1000);
        face.feed(controller.takeReceived());
        QMutexLocker lock(&shared.mutex);
        qint64 total = 0;
        for (qint64 count : shared.count)
            total += count;
        if (total == lastTotal)
            break;
        lastTotal = total;
    }
    face.feed(controller.takeReceived());

    // The report.
    const auto mib = [](qint64 kib) { return QString::number(kib / 1024.0, 'f', 1); };
    const double growth = rssMinute > 0 ? 100.0 * double(rssEnd - rssMinute) / double(rssMinute) : -1;
    say(QStringLiteral("resident memory: %1 MiB at the start, %2 MiB after the first minute, %3 MiB at the end: "
                       "%4 % growth after the first minute (goal < 5 %)  %5")
            .arg(mib(rssStart), mib(rssMinute), mib(rssEnd))
            .arg(growth, 0, 'f', 2)
            .arg(growth >= 0 && growth < 5 ? QStringLiteral("met") : QStringLiteral("NOT met")));
    say(QStringLiteral("sensor control changes sent: %1 in %2 s (%3 a second)")
            .arg(sent).arg(streamMs / 1000.0, 0, 'f', 1).arg(1000.0 * double(sent) / double(streamMs), 0, 'f', 1));
    qint64 mustSend = 0;
    qint64 arrived = 0;
    QStringList perKey;
    std::array<int, keyCount> lastValue{};
    {
        QMutexLocker lock(&shared.mutex);
        for (int key = 0; key < keyCount; ++key) {
            mustSend += expected[std::size_t(key)];
            arrived += shared.count[std::size_t(key)];
            lastValue[std::size_t(key)] = shared.last[std::size_t(key)];
            if (shared.count[std::size_t(key)] != expected[std::size_t(key)])
                perKey << QStringLiteral("key index %1: %2 of %3").arg(key).arg(shared.count[std::size_t(key)]).arg(expected[std::size_t(key)]);
        }
    }
    const int xruns = jack.xruns();
    const bool noneLost = arrived == mustSend;
    say(QStringLiteral("share port: %1 control changes to send, %2 arrived, %3 lost; JACK XRuns: %4 "
                       "(goal: none lost where JACK logged no XRun)  %5")
            .arg(mustSend).arg(arrived).arg(mustSend - arrived).arg(xruns)
            .arg(noneLost ? QStringLiteral("met") : xruns > 0 ? QStringLiteral("not judged (XRuns)") : QStringLiteral("NOT met")));
    if (!perKey.isEmpty())
        say(QStringLiteral("  ") + perKey.join(QStringLiteral("; ")));

    // The last computed state, from the program's own output: a key's green LED is on while its
    // modline's last value is not 0; key 1, pressed last, shows its value behind its prefix.
    QStringList mismatches;
    for (int key = 0; key < keyCount; ++key) {
        const int want = lastValue[std::size_t(key)] != 0 ? 1 : 0;
        if (face.led[std::size_t(key)][0] != want)
            mismatches << QStringLiteral("LED %1 green: shows %2, computed %3").arg(key).arg(face.led[std::size_t(key)][0]).arg(want);
    }
    const QByteArray text = AlphaNumManager::parameterText(prefixOf(0), lastValue[0]).toLatin1().leftJustified(4, ' ').left(4);
    if (face.display != text)
        mismatches << QStringLiteral("display: shows \"%1\", computed \"%2\"").arg(QString::fromLatin1(face.display), QString::fromLatin1(text));
    say(QStringLiteral("controller at the end: %1 LED commands and %2 display characters received; LEDs and display "
                       "against the last computed state: %3")
            .arg(face.ledCommands).arg(face.displayCharacters)
            .arg(mismatches.isEmpty() ? QStringLiteral("all as computed") : mismatches.join(QStringLiteral("; "))));

    const QStringList reports = run.sanitizerReports();
    run.stop();
    return reports.isEmpty() && mismatches.isEmpty() && (noneLost || xruns > 0) ? 0 : 1;
}
