// Paced output keeps its pace in the JACK graph, on a private server of the test's own (jackd with
// 1,024-frame periods, or PipeWire with its own default of 1,024): another client records the frame
// at which each event reaches it. The controller's manager sends a long SysEx message in 48-byte
// pieces a millisecond apart; in the graph they stay as far apart as they were handed over (not
// bunched at the first frame of a period, as a period's events used to be), at 1,024 frames, at
// 128 and again at 1,024 after the period changed while the program runs (jackd), and the transfer ends
// one period after its last piece was handed over. Messages that are not paced (a computer's port)
// go at the first frame of the next period, as early as JACK allows.
#include "bench/support/jackserver.h"
#include "device/jacklibquirks.h"
#include "device/jackmidi.h"
#include "device/mididevicemanager.h"
#include "device/midiport.h"
#include "device/zel_ports.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testskip.h"
#include "tests/support/uncappedtestmain.h"

#include <QEventLoop>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

qint64 steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When the manager handed each message to its port: just before and just after the call, so that
// the moment the port took (in between) is known however the thread was held up.
struct Handed
{
    qint64 beforeUs = 0;
    qint64 afterUs = 0;
    int size = 0;
    bool paced = false;
};

// The system's output port, with each send written down.
class RecordingOut final : public MidiOutPort
{
public:
    RecordingOut(std::unique_ptr<MidiOutPort> port, QList<Handed> *handed)
        : m_port(std::move(port))
        , m_handed(handed)
    {
    }
    unsigned portCount() override { return m_port->portCount(); }
    QString portName(unsigned index) override { return m_port->portName(index); }
    bool openPort(unsigned index, QString *error) override { return m_port->openPort(index, error); }
    bool openVirtualPort(const QString &name, QString *error) override { return m_port->openVirtualPort(name, error); }
    bool closePort(QString *error) override { return m_port->closePort(error); }
    bool isPortOpen() const override { return m_port->isPortOpen(); }
    bool connectionLive() const override { return m_port->connectionLive(); }
    bool sendMessage(const unsigned char *data, std::size_t size, QString *error) override
    {
        return record(size, false, [&] { return m_port->sendMessage(data, size, error); });
    }
    bool sendPacedMessage(const unsigned char *data, std::size_t size, QString *error) override
    {
        return record(size, true, [&] { return m_port->sendPacedMessage(data, size, error); });
    }

private:
    template<typename Send>
    bool record(std::size_t size, bool paced, const Send &send)
    {
        Handed handed;
        handed.size = int(size);
        handed.paced = paced;
        handed.beforeUs = steadyUs();
        const bool sent = send();
        handed.afterUs = steadyUs();
        if (sent)
            m_handed->append(handed);
        return sent;
    }

    std::unique_ptr<MidiOutPort> m_port;
    QList<Handed> *m_handed;
};

class RecordingBackend final : public MidiBackend
{
public:
    std::unique_ptr<MidiInPort> createIn(const QString &name, QString *error) override
    {
        return system().createIn(name, error);
    }
    std::unique_ptr<MidiOutPort> createOut(const QString &name, QString *error) override
    {
        std::unique_ptr<MidiOutPort> port = system().createOut(name, error);
        return port ? std::make_unique<RecordingOut>(std::move(port), &handed) : nullptr;
    }
    std::unique_ptr<MidiInPort> createDeferredIn(const QString &name, QString *error) override
    {
        return system().createDeferredIn(name, error);
    }
    std::unique_ptr<MidiOutPort> createDeferredOut(const QString &name, QString *error) override
    {
        std::unique_ptr<MidiOutPort> port = system().createDeferredOut(name, error);
        return port ? std::make_unique<RecordingOut>(std::move(port), &handed) : nullptr;
    }

    QList<Handed> handed;
};

QByteArray sysEx(int size)
{
    QByteArray message(size, '\0');
    message[0] = char(0xF0);
    for (int i = 1; i < size - 1; ++i)
        message[i] = char((i * 13) % 0x80);
    message[size - 1] = char(0xF7);
    return message;
}

// Runs the event loop until `done` holds, `ms` at most, as the program's own loop runs: QTest's
// waits sleep 10 ms between their turns, which would space the queue's 1 ms timer out tenfold.
bool runUntil(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(5);
    deadline.start(ms);
    if (!done())
        loop.exec();
    return done();
}

// When `frame` was due, as the recorder's own process thread met its periods, reckoned here apart
// from the program's code: a thread is woken when its period is due or later, never sooner, so
// the earliest of its wakeups over the last second (of one period length, with no jump of the
// frame count) marks when the frames were due. A late reckoning only makes the program look
// slower, never faster.
qint64 recorderMoment(const QList<OtherProgram::Wake> &wakes, quint32 frame)
{
    if (wakes.isEmpty())
        return 0;
    const OtherProgram::Wake &newest = wakes.last();
    const double usPerFrame = 1e6 / 48000.0;
    double zero = double(newest.wokeUs);
    for (qsizetype i = wakes.size() - 1; i >= 0; --i) {
        const OtherProgram::Wake &wake = wakes.at(i);
        if (wake.frames != newest.frames || newest.wokeUs - wake.wokeUs > 1000000)
            break;
        if (i + 1 < wakes.size() && wakes.at(i + 1).firstFrame != wake.firstFrame + wake.frames)
            break;
        zero = std::min(zero, double(wake.wokeUs) - double(qint32(wake.firstFrame - newest.firstFrame)) * usPerFrame);
    }
    return qint64(zero + double(qint32(frame - newest.firstFrame)) * usPerFrame);
}

// How far the graph may place an event from where the handed-over moment puts it: the two
// clients' reckonings of when a frame was due (each from the moments its thread was woken), a few
// frames.
constexpr qint64 toleranceUs = 200;

} // namespace

class tst_PacedFrames : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void piecesKeepTheirSpacing_data();
    void piecesKeepTheirSpacing();
    void plainMessagesGoAtOnce();

private:
    // Opens `manager`'s output to the recorder's input and waits until a message goes through.
    bool openToRecorder(MidiDeviceManager &manager);
    // Runs a transfer until one met a server that kept its periods; what it found wrong, or
    // nothing. Where none did, m_tooBusy says so, and the test skips.
    QString withoutSkips(MidiDeviceManager &manager, const std::function<QString()> &transfer);
    QString m_tooBusy;
    // The transfer under way lacked messages.
    bool m_incomplete = false;
    QString serverNote() const;

    JackServer m_server;
    std::unique_ptr<ZEL_Ports> m_ports;
    std::unique_ptr<OtherProgram> m_recorder;
    RecordingBackend m_backend;
};

void tst_PacedFrames::initTestCase()
{
    std::string why;
    QVERIFY2(m_server.start(TREVALON_PRIVATE_JACK_KEY, &why, std::string(TREVALON_PRIVATE_JACK_KEY) + ".log", 1024),
             why.c_str());
    QStandardPaths::setTestModeEnabled(true);
    JackMidi::setProgram(QStringLiteral("Trevalon Advanced Editor"), true);
    JackMidi::startAfresh();
    m_recorder = std::make_unique<OtherProgram>(QStringLiteral("recorder"));
    m_ports = std::make_unique<ZEL_Ports>();
    QVERIFY(QTest::qWaitFor([this] {
        m_ports->slotPollDevices();
        return m_ports->outputPortIndex(QStringLiteral("sink")) >= 0;
    }, 10000));
}

void tst_PacedFrames::cleanupTestCase()
{
    m_recorder.reset();
}

bool tst_PacedFrames::openToRecorder(MidiDeviceManager &manager)
{
    m_ports->slotPollDevices();
    if (!manager.slotUpdatePortOut(m_ports->outputPortIndex(QStringLiteral("sink"))))
        return false;
    m_recorder->clearReceived();
    // A short SysEx message: the controller's manager sends nothing else before it is recognised.
    const QByteArray probe = QByteArray::fromHex("f07d01f7");
    manager.slotSendSysExBA(probe);
    // What was sent before it has arrived (or was lost) once it has.
    return QTest::qWaitFor([&] { return m_recorder->received().endsWith(probe); }, 10000);
}

QString tst_PacedFrames::serverNote() const
{
    const int xruns = m_server.xruns();
    return xruns > 0 ? QStringLiteral("; the server logged %1 XRuns").arg(xruns) : QString();
}

void tst_PacedFrames::piecesKeepTheirSpacing_data()
{
    QTest::addColumn<unsigned>("frames");
    QTest::newRow("1024 frames") << 1024u;
    // PipeWire's dummy driver does not keep 128-frame periods on the machines the tests run on
    // (twenty and more periods skipped during each transfer, with a load of 2 on eight cores): the
    // period changed while the program runs is tried on jackd, and PipeWire keeps its default.
    if (JackQuirks::library() == JackQuirks::Library::PipeWire)
        return;
    QTest::newRow("128 frames, changed while the program runs") << 128u;
    QTest::newRow("1024 frames again") << 1024u;
}

void tst_PacedFrames::piecesKeepTheirSpacing()
{
    QFETCH(unsigned, frames);
    QVERIFY2(m_recorder->setPeriod(frames), "the server did not take the period");
    MidiDeviceManager controller(nullptr, 11, QStringLiteral("Trevalon"), m_ports.get(), &m_backend);
    QVERIFY2(openToRecorder(controller), "the controller's port carried nothing");

    // A preset image's worth: 99 pieces of 48 bytes and one of 19.
    const QByteArray image = sysEx(4771);
    const QString fault = withoutSkips(controller, [&]() -> QString {
        controller.slotSendSysExBA(image);
        if (!runUntil([&] { return m_recorder->received().size() >= image.size(); }, 10000)) {
            QStringList missing;
            const QList<QByteArray> got = m_recorder->messages();
            for (int i = 0, j = 0; i < 100; ++i) {
                const QByteArray piece = image.mid(i * 48, 48);
                if (j < got.size() && got.at(j) == piece)
                    ++j;
                else
                    missing << QString::number(i);
            }
            m_incomplete = true;
            return QStringLiteral("%1 of %2 bytes arrived (%3 pieces handed over; missing: %4)")
                .arg(m_recorder->received().size()).arg(image.size()).arg(m_backend.handed.size())
                .arg(missing.join(QLatin1Char(',')));
        }
        const QList<OtherProgram::Arrival> arrivals = m_recorder->arrivals();
        const QList<OtherProgram::Wake> wakes = m_recorder->wakes();
        const QList<Handed> handed = m_backend.handed;
        if (m_recorder->received() != image || arrivals.size() != 100 || handed.size() != 100)
            return QStringLiteral("%1 pieces handed over, %2 arrived, %3 bytes").arg(handed.size())
                .arg(arrivals.size()).arg(m_recorder->received().size());
        int samePeriod = 0;
        qint64 mostLatencyUs = 0;
        for (int i = 0; i < arrivals.size(); ++i) {
            if (!handed.at(i).paced)
                return QStringLiteral("piece %1 was handed over as a plain message").arg(i);
            // One period after it was handed over, never later, as the recorder saw it arrive.
            const qint64 latestUs = recorderMoment(wakes, arrivals.at(i).frame) - handed.at(i).beforeUs;
            mostLatencyUs = std::max(mostLatencyUs, latestUs);
            if (latestUs > arrivals.at(i).periodUs + toleranceUs)
                return QStringLiteral("piece %1 arrived %2 us after it was handed over, in a period of %3 us")
                    .arg(i).arg(latestUs).arg(arrivals.at(i).periodUs);
            if (i == 0)
                continue;
            // As far from the piece before, in frame time, as it was handed over after it.
            const qint64 arrivedUs =
                qint64(quint32(arrivals.at(i).frame - arrivals.at(i - 1).frame)) * 1000000 / 48000;
            const qint64 leastUs = handed.at(i).beforeUs - handed.at(i - 1).afterUs;
            const qint64 mostUs = handed.at(i).afterUs - handed.at(i - 1).beforeUs;
            if (arrivedUs < leastUs - toleranceUs || arrivedUs > mostUs + toleranceUs)
                return QStringLiteral("piece %1 arrived %2 us after piece %3 (frames %4 and %5, in periods of "
                                      "%8 and %9 us), which was handed over %6 to %7 us before it")
                    .arg(i).arg(arrivedUs).arg(i - 1).arg(arrivals.at(i).frame).arg(arrivals.at(i - 1).frame)
                    .arg(leastUs).arg(mostUs).arg(arrivals.at(i).periodUs).arg(arrivals.at(i - 1).periodUs);
            if (arrivals.at(i).frame - arrivals.at(i).offset == arrivals.at(i - 1).frame - arrivals.at(i - 1).offset)
                ++samePeriod;
        }
        // The transfer takes what its pace takes, and one period more.
        const qint64 pacedUs = handed.last().afterUs - handed.first().beforeUs;
        const qint64 tookUs = recorderMoment(wakes, arrivals.last().frame) - handed.first().beforeUs;
        if (tookUs > pacedUs + arrivals.last().periodUs + toleranceUs)
            return QStringLiteral("%1 us for a transfer handed over in %2 us").arg(tookUs).arg(pacedUs);
        qInfo("%u frames: 100 pieces handed over in %lld us arrived in %lld us, each at most %lld us after it was "
              "handed over; %d shared a period with the one before",
              frames, pacedUs, tookUs, mostLatencyUs, samePeriod);
        return QString();
    });
    if (!m_tooBusy.isEmpty()) {
        // CTest shows the test as skipped, not passed.
        TestSkip::mark();
        QSKIP(qPrintable(m_tooBusy));
    }
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void tst_PacedFrames::plainMessagesGoAtOnce()
{
    QVERIFY2(m_recorder->setPeriod(1024), "the server did not take the period");
    MidiDeviceManager computer(nullptr, 0, QStringLiteral("MIDI THRU"), m_ports.get(), &m_backend);
    QVERIFY2(openToRecorder(computer), "the port carried nothing");

    // A burst of control changes and a long SysEx message, which leaves whole.
    const QByteArray message = sysEx(600);
    const QString fault = withoutSkips(computer, [&]() -> QString {
        for (int n = 0; n < 40; ++n)
            computer.slotSendMIDI(0xB0, uchar(n), 0x40, 1);
        computer.slotSendSysExBA(message);
        if (!runUntil([&] { return m_recorder->messages().size() >= 41; }, 10000)) {
            m_incomplete = true;
            return QStringLiteral("%1 of 41 messages arrived").arg(m_recorder->messages().size());
        }
        const QList<OtherProgram::Arrival> arrivals = m_recorder->arrivals();
        const QList<OtherProgram::Wake> wakes = m_recorder->wakes();
        const QList<Handed> handed = m_backend.handed;
        if (arrivals.size() != 41 || handed.size() != 41 || m_recorder->messages().last() != message)
            return QStringLiteral("%1 messages handed over, %2 arrived").arg(handed.size()).arg(arrivals.size());
        for (int i = 0; i < arrivals.size(); ++i) {
            if (handed.at(i).paced)
                return QStringLiteral("message %1 was handed over as a paced one").arg(i);
            // At the first frame of the period after it was handed over: at most a period later.
            if (arrivals.at(i).offset != 0)
                return QStringLiteral("message %1 at frame %2 of its period").arg(i).arg(arrivals.at(i).offset);
            const qint64 latestUs = recorderMoment(wakes, arrivals.at(i).frame) - handed.at(i).beforeUs;
            if (latestUs > arrivals.at(i).periodUs + toleranceUs)
                return QStringLiteral("message %1 arrived %2 us after it was handed over, in a period of %3 us")
                    .arg(i).arg(latestUs).arg(arrivals.at(i).periodUs);
        }
        return QString();
    });
    if (!m_tooBusy.isEmpty()) {
        // CTest shows the test as skipped, not passed.
        TestSkip::mark();
        QSKIP(qPrintable(m_tooBusy));
    }
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Runs `transfer` of `manager` (which says what was wrong, or nothing) on a fresh recording. A
// server that skipped periods meanwhile (an XRun: the dummy driver on a busy machine), or ran one
// a whole period late, drops or delays what those periods carried, through no fault of the
// program's: such a transfer is made again, up to three times in all, and said so.
QString tst_PacedFrames::withoutSkips(MidiDeviceManager &manager, const std::function<QString()> &transfer)
{
    m_tooBusy.clear();
    QString fault;
    bool serverSkipped = false;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        m_recorder->clearReceived();
        m_backend.handed.clear();
        m_incomplete = false;
        // The server tells its clients of some of them, and logs others (jackd: a client it did
        // not wait for); a period that runs a whole period late is one the server did not keep.
        const auto skips = [this] {
            return m_recorder->xruns() + m_recorder->latePeriods() + unsigned(std::max(0, m_server.xruns()));
        };
        const unsigned skipsBefore = skips();
        fault = transfer();
        const unsigned skipped = skips() - skipsBefore;
        serverSkipped = serverSkipped || skipped > 0;
        // A message the program hands over is never dropped on its way out (what a period cannot
        // take waits for the next), so one that went missing went missing in the server: PipeWire
        // drops some on a busy machine without telling its clients of a skip. Such a transfer is
        // made again too, but fails if it never arrives whole.
        if (fault.isEmpty() || (skipped == 0 && !m_incomplete))
            return fault;
        qInfo("transfer %d: the server skipped periods %u times meanwhile (%s); made again", attempt, skipped,
              qPrintable(fault));
        // Whatever the skipped periods held back has come once a message sent after it has.
        if (!openToRecorder(manager))
            return fault + QStringLiteral("; and the port carried nothing afterwards");
    }
    if (!serverSkipped)
        return fault;
    // Nothing was shown either way: the caller skips.
    m_tooBusy = QStringLiteral("the server did not keep its periods during any of three transfers (%1%2): a "
                               "machine too busy for this test")
                    .arg(fault, serverNote());
    return QString();
}

TREVALON_UNCAPPED_TEST_MAIN(tst_PacedFrames)
#include "tst_pacedframes.moc"
