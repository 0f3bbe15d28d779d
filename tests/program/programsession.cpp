/*
 * Drives a program's window as a user would and works out the SysEx messages its controller should
 * receive. ProgramBench starts the X server and the desktop; ProgramWindow finds the window on it,
 * works out its scale and turns form positions into screen positions for clicks and grabs.
 * sendClicked and closedCleanly join window, controller and process into single steps, while
 * composedSetlist and composedBasicPresets run the composers inside the test, giving messages to
 * compare with those that arrived. find has to succeed before the other window calls can do
 * anything useful.
 */
#include "tests/program/programsession.h"

#include "basic/sysexcomposer.h"
#include "image/compiler/presetimagecompiler.h"
#include "image/sysexcomposer.h"
#include "tests/image/composertestsupport.h"
#include "tests/program/programrun.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QtTest>

namespace ProgramSession {

QJsonObject setlistFile(const QStringList &names)
{
    QJsonObject setlist;
    // The keys are the positions "0" to "15". Two names fill "0" and "1" and leave "2" to "15"
    // empty; names after the sixteenth are not used.
    for (int i = 0; i < 16; ++i)
        setlist.insert(QString::number(i), i < names.size() ? names.at(i) : QStringLiteral("[EMPTY]"));
    return setlist;
}

QJsonObject allToSharePort(QJsonObject presets)
{
    for (auto preset = presets.begin(); preset != presets.end(); ++preset) {
        QJsonObject fields = preset.value().toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            // Matches by ending, so "key1_modline2_device" is changed whatever key and modline it
            // belongs to.
            if (field.key().endsWith(QLatin1String("_device")))
                field.value() = QStringLiteral("Trevalon Share");
        }
        // toObject gave a copy, so the changed fields have to be stored back into the preset.
        preset.value() = fields;
    }
    return presets;
}

namespace {

// Waits until `size` stays the same for 300 ms, at most 10 s; the size then.
qsizetype quietSize(const std::function<qsizetype()> &size)
{
    // JACK hands the last bytes over within a few periods.
    QDeadlineTimer deadline(10000);
    // No size equals -1, so at least one 300 ms wait takes place before the size can count as
    // quiet.
    qsizetype last = -1;
    while (last != size() && !deadline.hasExpired()) {
        last = size();
        QTest::qWait(300);
    }
    return last;
}

} // namespace

qsizetype settled(SimController &controller)
{
    return quietSize([&controller] { return controller.received().size(); });
}

bool sendClicked(SimController &controller, ProgramWindow &window, QList<QByteArray> *arrived, int count)
{
    // Bytes still arriving from an earlier exchange are let in first; everything past this offset
    // then counts as the answer to the click.
    const qsizetype before = settled(controller);
    if (!window.clickSend())
        return false;
    const auto sent = [&] { return ZelMessage::splitSysEx(controller.received().mid(before)); };
    // The received bytes are split again at each check, so a message that comes in pieces is
    // counted once it is whole. The messages are handed over on a timeout too, which lets the
    // caller show what did arrive.
    const bool enough = QTest::qWaitFor([&] { return sent().size() >= count; }, 10000);
    *arrived = sent();
    return enough;
}

bool closedCleanly(ProgramWindow &window, ProgramRun &program, QString *why)
{
    // The order matters: the exit code means something only once the program has ended, and the
    // reports are read last, when its output is complete. The first step that fails gives the
    // reason.
    if (!window.close())
        *why = QStringLiteral("the window manager's close request could not be sent");
    else if (!program.waitForExit(20000))
        *why = QStringLiteral("the program did not end after its window was closed");
    else if (!program.exitedCleanly())
        *why = program.exitDescription() + QLatin1Char('\n') + program.tail();
    else if (!program.sanitizerReports().isEmpty())
        *why = program.sanitizerReports().join(QLatin1Char('\n'));
    else
        return true;
    return false;
}

QList<QByteArray> composedSetlist(const QString &dataFolder, const QStringList &names, const QJsonObject &settings)
{
    QFile file(dataFolder + QStringLiteral("/presets.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QVariantMap presets = QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
    QList<QVariantMap> setlist;
    for (const QString &name : names) {
        // The first preset of the name, as the program sends it.
        for (auto it = presets.cbegin(); it != presets.cend(); ++it) {
            // The map is walked in the string order of its keys, where "10" comes before "2", and
            // the walk stops at the first match. A name without a match adds no entry.
            if (it.value().toMap().value(QStringLiteral("preset_name")).toString() == name) {
                setlist << it.value().toMap();
                break;
            }
        }
    }
    SysExComposer composer;
    // No controller is attached to this composer, so its connected flag is set by hand.
    composer.connected = true;
    SysExRecorder sent(&composer);
    composer.slotComposeAttributeListFromSetlist(setlist, settings.toVariantMap(), {});
    return sent.messages;
}

QList<QByteArray> composedBasicPresets(const QString &presetFile)
{
    QFile file(presetFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QVariantMap master = QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
    basic::SysExComposer composer;
    QList<QByteArray> sent;
    // The direct connection runs the lambda inside the emit, so the bytes are copied while the
    // pointer is still valid, and the list is complete when the slot returns.
    QObject::connect(
        &composer, &basic::SysExComposer::signalSendSysEx, &composer,
        [&sent](uchar *data, int length) { sent << QByteArray(reinterpret_cast<const char *>(data), length); },
        Qt::DirectConnection);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    return sent;
}

} // namespace ProgramSession

bool ProgramBench::start(QString *why)
{
    // The X server is started only when the MIDI bench is there, and the desktop needs the display
    // name that the running server gives.
    if (!TestEnv::requireMidiBench(why) || !m_xvfb.start(why))
        return false;
    m_desktop = std::make_unique<XDesktop>(m_xvfb.display());
    if (!m_desktop->isOpen()) {
        *why = QStringLiteral("the X display or its XTEST extension is missing");
        return false;
    }
    PresetImageCompiler::discardDiagnostics();
    return true;
}

// The forms' fixed geometry, in their own pixels: the Advanced Editor's "Send To Trevalon" lies
// at (26, 90) in the main form (its frame at (10, 18), the button at (16, 72), 209 x 33) and the
// indicator at (480, 105), 201 x 29; the Basic Editor's SAVE + SEND at (845, 272), 140 x 50, and
// its indicator at (850, 57), 131 x 20.
const ProgramWindow::Form ProgramWindow::advanced{QStringLiteral("Trevalon Advanced Editor"), 880, QPoint(130, 106),
                                                  QRect(480, 105, 201, 29)};
// The click point is the button's centre: 845 + 140 / 2 = 915 and 272 + 50 / 2 = 297.
const ProgramWindow::Form ProgramWindow::basic{QStringLiteral("Trevalon Basic Editor"), 995, QPoint(915, 297),
                                               QRect(850, 57, 131, 20)};

ProgramWindow::ProgramWindow(XDesktop &desktop, const ProgramRun &program, const Form &form)
    : m_desktop(desktop), m_program(program), m_form(form)
{
}

bool ProgramWindow::find(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The program builds its window before its event loop runs: wait for both, reading its output.
    while (!m_window && !deadline.hasExpired() && m_program.isRunning()) {
        // Looks for the program's process id as well as the title. The loop also ends when the
        // program stops running, so a crash at startup does not use up the whole timeout.
        m_window = m_desktop.findWindow(m_program.pid(), m_form.title);
        QTest::qWait(100);
    }
    if (!m_window)
        return false;
    // The program scales its forms (QT_SCALE_FACTOR): the window's width on screen tells by how much.
    m_scale = double(m_desktop.geometry(m_window).width()) / m_form.width;
    // Uses what is left of the same deadline. A window can exist before the event loop answers,
    // and 0 ms is a valid answer, hence the test for >= 0.
    while (!deadline.hasExpired()) {
        if (ping(500) >= 0)
            return true;
        QTest::qWait(100);
    }
    return false;
}

bool ProgramWindow::click(QPoint formPoint)
{
    // A window 1320 pixels wide for the 880 of the Advanced Editor's form gives a scale of 1.5, so
    // its send button at (130, 106) is clicked at (195, 159).
    return m_window && m_desktop.click(m_window, QPoint(qRound(formPoint.x() * m_scale), qRound(formPoint.y() * m_scale)));
}

bool ProgramWindow::showsConnected()
{
    const QRect area(qRound(m_form.indicator.x() * m_scale), qRound(m_form.indicator.y() * m_scale),
                     qRound(m_form.indicator.width() * m_scale), qRound(m_form.indicator.height() * m_scale));
    const QImage image = m_desktop.grab(m_window, area);
    int green = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Green has to be strong and the other two weak: (40, 200, 40) counts, while white
            // fails on red and blue, and a dark (0, 100, 0) fails on green.
            if (qGreen(pixel) >= 150 && qRed(pixel) <= 80 && qBlue(pixel) <= 80)
                ++green;
        }
    }
    // A few strokes of text, not a stray pixel.
    return green >= 20;
}

bool ProgramWindow::close()
{
    return m_window && m_desktop.requestClose(m_window);
}

int ProgramWindow::ping(int timeoutMs)
{
    if (!m_window)
        return -1;
    // The program reads its output pipe too while the test waits: keep the test's events moving.
    QCoreApplication::processEvents();
    return m_desktop.ping(m_window, timeoutMs);
}

std::pair<int, int> ProgramWindow::pingBeside(const ProgramWindow &other, int timeoutMs)
{
    if (!m_window || !other.m_window)
        return {-1, -1};
    QCoreApplication::processEvents();
    // One call pings both windows, so the two times are taken under the same load; the answers
    // come in the order of the list.
    const QList<int> answers = m_desktop.ping({m_window, other.m_window}, timeoutMs);
    return {answers.at(0), answers.at(1)};
}
