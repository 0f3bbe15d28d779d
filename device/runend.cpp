#include "device/runend.h"

#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "device/midi/midiport.h"
#include "device/mididevicemanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QSettings>
#include <QStringList>
#include <QWidget>

namespace {
// Sees the application's Quit before the application handles it, by closing every window.
class QuitWatch : public QObject
{
public:
    explicit QuitWatch(std::function<void()> atQuit)
        : m_atQuit(std::move(atQuit))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
            m_atQuit();
        return false;
    }

private:
    std::function<void()> m_atQuit;
};
} // namespace

RunEnd::RunEnd(QWidget *window, MidiDeviceManager *controller, Steps steps)
    : m_window(window)
    , m_controller(controller)
    , m_steps(std::move(steps))
{
    if (QCoreApplication *application = QCoreApplication::instance()) {
        m_quitWatch = std::make_unique<QuitWatch>([this] { run(); });
        application->installEventFilter(m_quitWatch.get());
    }
}

RunEnd::~RunEnd() = default;

QList<QWidget *> RunEnd::shownWindows() const
{
    QList<QWidget *> windows;
    const auto add = [&windows](QWidget *widget) {
        if (widget && widget->isWindow() && widget->isVisible() && !windows.contains(widget))
            windows << widget;
    };
    if (m_window) {
        add(m_window);
        for (QWidget *child : m_window->findChildren<QWidget *>())
            add(child);
    }
    if (m_steps.otherWindows) {
        for (QWidget *other : m_steps.otherWindows()) {
            add(other);
            if (other) {
                for (QWidget *child : other->findChildren<QWidget *>())
                    add(child);
            }
        }
    }
    return windows;
}

void RunEnd::hideWindows()
{
    // Hiding a window closes nothing: no window's close handling runs after the end has begun.
    for (QWidget *window : shownWindows())
        window->hide();
}

void RunEnd::syncStores()
{
    // The writers put their values into the first store.
    const bool writersWrote = !m_steps.flushStoreWriters || m_steps.flushStoreWriters();
    const QList<QSettings *> stores = m_steps.stores ? m_steps.stores() : QList<QSettings *>();
    QStringList unwritten;
    for (int i = 0; i < stores.size(); ++i) {
        if (!stores.at(i))
            continue;
        stores.at(i)->sync();
        if (stores.at(i)->status() != QSettings::NoError || (i == 0 && !writersWrote))
            unwritten << QDir::toNativeSeparators(stores.at(i)->fileName());
    }
    if (unwritten.isEmpty())
        return;
    const QString text =
        QString::fromLatin1(RunEndTexts::storeNotSaved).arg(unwritten.join(QLatin1Char('\n')));
    qCWarning(lcDevice).noquote() << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (m_steps.tell)
        m_steps.tell(text);
}

bool RunEnd::run(const std::function<void()> &last)
{
    if (m_state != State::Running)
        return false;
    m_state = State::Ending;

    if (m_steps.savePending)
        m_steps.savePending();

    const qint64 deadline = m_clock->nowMs() + DeviceConstants::closeOutputDeadlineMs;
    const auto timeLeft = [this, deadline] {
        return int(qMax<qint64>(0, deadline - m_clock->nowMs()));
    };
    QList<MidiDeviceManager *> outputs =
        m_steps.outputs ? m_steps.outputs() : QList<MidiDeviceManager *>();
    if (m_controller && !outputs.contains(m_controller))
        outputs.prepend(m_controller);
    // A long queue (a download takes about 3 s) would hold windows that no longer answer: they go
    // first.
    qint64 queued = 0;
    for (const MidiDeviceManager *manager : std::as_const(outputs))
        queued += manager ? manager->pendingOutputBytes() : 0;
    if (queued > 0) {
        deviceDebug() << "the end lets " << queued << " queued bytes leave before the ports close";
        hideWindows();
    }
    MidiDeviceManager::finishOutputs(outputs, timeLeft());

    if (m_controller) {
        m_controller->slotCloseMidiIn(false);
        m_controller->slotCloseMidiOut(false);
    }
    if (m_steps.afterControllerClosed)
        m_steps.afterControllerClosed();

    // What the last steps queued for a port still open (the thru, an auxiliary manager) leaves
    // within the same deadline, and what each port accepted leaves at its close. The closes wait
    // for the MIDI system once for all of them.
    outputs = m_steps.outputs ? m_steps.outputs() : QList<MidiDeviceManager *>();
    MidiDeviceManager::finishOutputs(outputs, timeLeft());
    {
        MidiWaitBudget budget(DeviceConstants::jackCallDeadlineMs);
        for (MidiDeviceManager *manager : std::as_const(outputs)) {
            if (!manager)
                continue;
            if (manager->isOutputOpen())
                manager->slotCloseMidiOut(false);
            if (manager->isInputOpen())
                manager->slotCloseMidiIn(false);
        }
    }

    syncStores();

    hideWindows();
    m_state = State::Ended;
    deviceDebug() << "the run has ended";
    if (last)
        last();
    if (m_steps.endEventLoop)
        m_steps.endEventLoop();
    return true;
}
