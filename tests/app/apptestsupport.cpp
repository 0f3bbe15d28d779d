/*
 * Gives the app tests their ground: throwaway home folders, a main window built with its log
 * recorded, menu lookup, and helpers that send MIDI and wait for it. FreshHome redirects settings
 * for the whole process, so the home made or activated last is the one in force, and a window must
 * be built while its own home is. SharedWindow joins the two, building home and window on the
 * first get() and activating the home on each call. The MIDI waits run the event loop and poll a
 * condition. The Qt Test checks here return only from their helper, so a caller that goes on
 * afterwards has to ask whether the test has failed.
 */
#include "tests/app/apptestsupport.h"

#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/modlinevocabulary.h"
#include "editors/navkey.h"
#include "foundation/clock.h"
#include "library/presetinterface.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalcloser.h"
#include "tools/simcontroller/simcontroller.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <optional>

namespace AppTest {

FreshHome::FreshHome()
{
    const QString base = m_dir.path();
    QDir().mkpath(base + QStringLiteral("/home/Desktop"));
    QDir().mkpath(base + QStringLiteral("/config"));
    QDir().mkpath(base + QStringLiteral("/data"));
    activate();
}

void FreshHome::activate()
{
    const QString base = m_dir.path();
    // Environment variables belong to the process, so this takes over from whichever home was
    // active before.
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
    // The settings store keeps the user folder it found first; point it at this home.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base + QStringLiteral("/config"));
    // A default-constructed QSettings picks its file by these two names. They are set at each
    // activation because a test may have named another application in between.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Advanced Editor"));
}

// The temporary folder goes with m_dir, but the environment is not put back: it names the removed
// folder until another home is activated.
FreshHome::~FreshHome() = default;

std::unique_ptr<QSettings> store()
{
    // The names and path are read on construction, so call this while the wanted home is active.
    // QSettings objects on the same file within one process see each other's changes at once, so a
    // test can read what the window has just stored.
    return std::make_unique<QSettings>();
}

std::unique_ptr<MainWindow> buildWindow(QStringList *connectWarnings, QStringList *lines)
{
    // Declared ahead of the window so that it records the whole construction. It ends with this
    // function, so later lines are not in the lists.
    LogCapture log;
    auto window = std::make_unique<MainWindow>();
    if (connectWarnings)
        *connectWarnings = log.matching(QStringLiteral("QObject::connect"));
    if (lines)
        *lines = log.lines();
    return window;
}

void showDisplaySettings(QAbstractButton *toggle, bool shown, bool *nowShown)
{
    // A click only toggles, so it is made only when the state has to change. The state comes from
    // the caller's record, not from the window: a click made elsewhere puts the two out of step.
    if (*nowShown != shown) {
        toggle->click();
        *nowShown = shown;
    }
}

QMenu *menu(MainWindow *window, const QString &title)
{
    for (QAction *action : window->mainMenuBar->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

QAction *menuItem(QMenu *menu, const QString &text)
{
    // Ends the recursion too: an action without a submenu hands nullptr to the inner call. The
    // search goes depth first, and a submenu's own title is compared before its items.
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (QAction *inner = menuItem(action->menu(), text))
            return inner;
    }
    return nullptr;
}

QAction *menuItem(MainWindow *window, const QString &menuTitle, const QString &text)
{
    return menuItem(menu(window, menuTitle), text);
}

int controllerSettled(MidiDeviceManager *device, const SimController &sim, int timeoutMs)
{
    const QByteArray marker = QByteArray::fromHex("f07d7f7e7df7");
    // Every call sends the same marker, so the search starts at what had arrived before this one;
    // an earlier call's marker is not taken for it. With 100 bytes received and 20 more ahead of
    // the marker, it is found at 120 and the result is 126.
    const int before = int(sim.received().size());
    // The marker goes once the queue is empty, so that everything queued before has left.
    QTest::qWaitFor([device] { return device->pendingOutputBytes() == 0 && !device->finalChunkPending(); },
                    timeoutMs);
    // Sent even if the wait above ran out. The wait below has the full time-out again, so a call
    // can last about twice timeoutMs.
    device->slotSendSysExBA(marker);
    int at = -1;
    if (!QTest::qWaitFor([&] { return (at = int(sim.received().indexOf(marker, before))) >= 0; }, timeoutMs)) {
        qWarning() << "the controller did not receive everything sent";
        return int(sim.received().size());
    }
    return at + int(marker.size());
}

SharedWindow::SharedWindow(Clock *clock)
    : m_clock(clock)
{
}

SharedWindow::~SharedWindow()
{
    reset();
}

MainWindow *SharedWindow::get()
{
    if (!m_window) {
        // The home comes first, since the window opens its settings while it is built.
        m_home = std::make_unique<FreshHome>();
        ModalCloser closer;
        // Optional because a scope is wanted only with a clock. Scope and closer both end with
        // this block: dialogs that come later are the test's own to handle.
        std::optional<Clock::Scope> scope;
        if (m_clock)
            scope.emplace(m_clock);
        m_window = buildWindow(&m_connectWarnings, &m_lines);
        m_dialogs = closer.texts();
        if (!m_connectWarnings.isEmpty())
            qWarning() << "failed connections:" << m_connectWarnings;
    }
    m_home->activate();
    return m_window.get();
}

void SharedWindow::reset()
{
    // The window goes while its files still exist. A later get() builds a new pair.
    m_window.reset();
    m_home.reset();
}

// Defaulted here and not in the header, which only declares the port classes: unique_ptr needs the
// complete types to delete them.
SharePort::SharePort() = default;
SharePort::~SharePort() = default;

bool SharePort::open(QString *error)
{
    m_in = MidiBackend::system().createIn(QStringLiteral("share-driver-in"), error);
    m_out = MidiBackend::system().createOut(QStringLiteral("share-driver-out"), error);
    // Stops at the first failure: the output port is not tried when the input port could not be
    // opened.
    return m_in && m_out && m_in->openVirtualPort(QStringLiteral("Trevalon Share"), error)
           && m_out->openVirtualPort(QStringLiteral("Trevalon Share"), error);
}

void addStartModeRows(bool sharePort)
{
    // The column names and types must match what checkStartMode() fetches.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("sharePort");
    QTest::addColumn<QString>("mode");
    const QList<QPair<const char *, QVariant>> stored{{"absent", QVariant()},
                                                      {"Hosted", QVariant("Hosted")},
                                                      {"hosted", QVariant("hosted")},
                                                      {"standalone", QVariant("standalone")},
                                                      {"xyz", QVariant("xyz")}};
    for (const auto &[name, value] : stored) {
        // The comparison is exact: "Hosted" with a capital, an unknown text and an absent value
        // all expect standalone mode.
        const bool hosted = value == QVariant("hosted");
        QTest::addRow("%s, share port %s", name, sharePort ? "present" : "absent")
            << value << sharePort
            << (hosted ? QStringLiteral("hosted") : QStringLiteral("standalone"));
    }
}

void checkStartMode()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, sharePort);
    QFETCH(QString, mode);
    FreshHome home;
    // An invalid value stands for the "absent" row: the key is then not written at all.
    if (stored.isValid())
        store()->setValue("previousMode", stored);
    // Offered before the window starts, so that the window can find it, and declared before the
    // window, so that it outlives it.
    SharePort share;
    if (sharePort) {
        QString error;
        QVERIFY2(share.open(&error), qPrintable(error));
    }
    ModalCloser closer;
    QStringList connectWarnings;
    auto window = buildWindow(&connectWarnings);
    QCOMPARE(connectWarnings, QStringList());
    // No dialog while the window starts, whatever is missing.
    QCOMPARE(closer.closed(), 0);
    QCOMPARE(editorModeText(window->editorMode), mode);
    // The start also writes the mode it settled on: a stored "xyz" reads "standalone" here.
    QCOMPARE(store()->value("previousMode").toString(), mode);
    const bool hosted = mode == QLatin1String("hosted");
    QCOMPARE(window->ui->mode->text(),
             hosted ? QStringLiteral("Hosted") : QStringLiteral("Standalone"));
    QCOMPARE(window->ui->update->isEnabled(), !hosted);
    for (QWidget *cvSource : {static_cast<QWidget *>(window->ui->cv1_sources),
                              static_cast<QWidget *>(window->ui->cv2_sources),
                              static_cast<QWidget *>(window->ui->cv1label_sources),
                              static_cast<QWidget *>(window->ui->cv2label_sources)})
        QCOMPARE(cvSource->isHidden(), hosted);
    QCOMPARE(window->shareManager->isOutputOpen(), hosted);
    QCOMPARE(window->shareManager->isInputOpen(), hosted);
    // Without a port of that name the program offers its own.
    QCOMPARE(window->shareManager->hasVirtualPorts(), hosted && !sharePort);
    QCOMPARE(window->presets->presetFilePath.section(QLatin1Char('/'), -1),
             hosted ? QStringLiteral("hosted_presets.json") : QStringLiteral("presets.json"));
    QCOMPARE(window->ui->presetmenu->count(), window->presets->slotGetNumPresetsInJson());
    // The editors offer the lists of the mode.
    QCOMPARE(
        window->keys.at(0)->modline(0)->findChild<QComboBox *>(QStringLiteral("source"))->count(),
        hosted ? 57 : 35);
    QCOMPARE(window->navKey->displayModeComboBox()->count(), hosted ? 5 : 4);
}

void aimRow(Modline *row, bool enabled, const QString &device)
{
    // The user clicks the switch; a change from the program is no edit.
    if (row->form().enable->isChecked() != enabled)
        row->form().enable->click();
    row->form().destination->setCurrentIndex(ModlineVocabulary::DestCC);
    row->form().dest_device->setCurrentText(device);
    // Choosing a text that is not in a non-editable combo box changes nothing, so this catches a
    // port missing from the menu.
    QCOMPARE(row->form().dest_device->currentText(), device);
}

QByteArray countedMessage(int n)
{
    // The number is split into two 7-bit halves: 300 gives 2 and 44, the bytes B0 02 2C. From
    // 16384 on the numbers repeat.
    const char bytes[3] = {char(0xB0), char((n >> 7) & 0x7F), char(n & 0x7F)};
    return QByteArray(bytes, 3);
}

QString countedStreamDifference(const QList<QByteArray> &seen, int first, int count)
{
    QStringList faults;
    int joined = 0;
    qsizetype largest = 0;
    for (const QByteArray &message : seen) {
        if (message.size() != 3) {
            ++joined;
            largest = qMax(largest, message.size());
        }
    }
    if (joined > 0)
        faults << QStringLiteral("%1 messages of other than 3 bytes (the largest %2 bytes: events "
                                 "that carry several messages)")
                      .arg(joined)
                      .arg(largest);
    if (seen.size() != count)
        faults << QStringLiteral("%1 messages arrived, %2 were sent").arg(seen.size()).arg(count);
    // Only the first difference is told, since one lost message shifts all that follow. With first
    // 10 and count 3, receiving 10 and 12 reports two messages for three, and message 1 as b0 00
    // 0c where b0 00 0b was expected.
    for (int i = 0; i < qMin(int(seen.size()), count); ++i) {
        if (seen.at(i) != countedMessage(first + i)) {
            faults << QStringLiteral("message %1 is %2, expected %3")
                          .arg(i)
                          .arg(QString::fromLatin1(seen.at(i).toHex(' ')),
                               QString::fromLatin1(countedMessage(first + i).toHex(' ')));
            break;
        }
    }
    return faults.join(QStringLiteral("; "));
}

bool probeUntilRead(const std::function<void()> &sendProbe, const std::function<bool()> &heard)
{
    return QTest::qWaitFor(
        [&] {
            // Sent on every pass, so more probes may still be on their way when this returns.
            sendProbe();
            QTest::qWait(50);
            return heard();
        },
        5000);
}

bool probeUntilHeard(MidiDeviceManager *holder, uchar status, uchar d1,
                     const std::function<void()> &sendProbe)
{
    QSignalSpy heard(holder, &MidiDeviceManager::signalRxMidi_raw);
    return probeUntilRead(sendProbe, [&] {
        for (const QList<QVariant> &message : std::as_const(heard)) {
            // The channel is masked off the status asked for: 0xB3 looks for 0xB0. The spy keeps
            // what it heard, so a probe that arrives between two passes still counts.
            if (message.at(0).toUInt() == (status & 0xF0u) && message.at(1).toUInt() == d1)
                return true;
        }
        return false;
    });
}

} // namespace AppTest
