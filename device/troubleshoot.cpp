/*
 * Runs a window with three read-only text panes: a log that grows, a port listing that is rebuilt,
 * and advice that is replaced as a whole. The slots take in events about the device; most add a
 * line to the log through slotAppendToStatusLog and then set the advice that fits if nothing
 * further happens. The port slots write to their own pane and depend on being called in listing
 * order. Log times and delayed scrolling both use the clock held in m_clock.
 */
#include "device/troubleshoot.h"
#include "ui_troubleshoot.h"

#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "device/deviceresources.h"
#include "device/troubleshootadvice.h"
#include "forms/heldstylesheets.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScrollBar>
#include <QDateTime>
#include <QUrl>

troubleshoot::troubleshoot(QWidget *parent, const QString &deviceName, const QString &appVersionText)
    : QWidget(parent)
    , m_deviceName(deviceName)
    , m_appVersionText(appVersionText)
    , m_ui(std::make_unique<Ui::troubleshoot>())
{
    // With Qt::CustomizeWindowHint the default title bar hints are off, so the close button has to
    // be asked for by name. Qt::Window keeps this a window of its own even with a parent.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // Hidden until asked for, the window takes its style sheets when it is first shown.
    HeldStyleSheets::hold(this);
    setWindowModality(Qt::NonModal);
    setFixedSize(1000, 480);
    hide();
    // The pane and button pointers in m_ui are set here; nothing before this line may use them,
    // and every slot does.
    m_ui->setupUi(this);
    m_ui->statusWindow->setReadOnly(true);
    m_ui->portsWindow->setReadOnly(true);
    m_ui->troubleWindow->setReadOnly(true);
    deviceDebug() << "Create new troubleshoot window: " << m_deviceName;

    const QString stylePath = QString::fromLatin1(DeviceConstants::redButtonStyleSheet);
    bool found = false;
    m_redButtonStyle = DeviceResources::readLatin1(stylePath, &found);
    // A missing style sheet is only logged; the window is still built.
    if (!found)
        deviceDebug() << "Error: could not find stylesheet: " << stylePath;
    deviceDebug() << "apply stylesheets to buttons";
    HeldStyleSheets::setStyleSheet(m_ui->butt_close, m_redButtonStyle);
    m_ui->butt_close->setAutoDefault(false);
    setWindowTitle(QStringLiteral("Troubleshooting"));
    connect(m_ui->butt_gather, &QPushButton::clicked, this, &troubleshoot::slotGatherReport);
    connect(m_ui->butt_close, &QPushButton::clicked, this, &QWidget::close);
    m_ui->statusWindow->clear();
    m_ui->troubleWindow->viewport()->setMaximumWidth(295);

    // The main window's version text ends with two line feeds.
    slotAppendToStatusLog(QStringLiteral("Log initialized - %1").arg(m_appVersionText.left(qMax(0, m_appVersionText.size() - 2))));
    setAdvice(adviceText(NotDetected));
    scrollTroubleUpLater(100);

    // Moves the window one pixel right and down, with a negative y brought back onto the screen: y
    // = -20 gives 1, y = 0 gives 1, y = 30 gives 31.
    const QPoint position = mapToGlobal(QPoint(0, 0));
    deviceDebug() << "thisPosition - x: " << position.x() << " y: " << position.y();
    move(position.x() + 1, position.y() < 0 ? 1 : position.y() + 1);
}

troubleshoot::~troubleshoot() = default;

QString troubleshoot::adviceText(Advice advice) const
{
    // The switch has no default case, so this first value is what a number outside the enum would
    // give.
    const char *text = TroubleshootAdvice::adviceNotDetected;
    switch (advice) {
    case NotDetected:
        text = TroubleshootAdvice::adviceNotDetected;
        break;
    case NoVersionAnswer:
        text = TroubleshootAdvice::adviceNoVersionAnswer;
        break;
    case BootloaderMode:
        text = TroubleshootAdvice::adviceBootloaderMode;
        break;
    case VersionAnswered:
        text = TroubleshootAdvice::adviceVersionAnswered;
        break;
    case UpdateUnderWay:
        text = TroubleshootAdvice::adviceUpdateUnderWay;
        break;
    case UpdateFailed:
        text = TroubleshootAdvice::adviceUpdateFailed;
        break;
    }
    return QString::fromLatin1(text).arg(m_deviceName);
}

// Clearing first means the pane holds one advice at a time. The append can leave a long text
// scrolled to its end, which is why several callers ask for a delayed scroll to the top.
void troubleshoot::setAdvice(const QString &text)
{
    m_ui->troubleWindow->clear();
    m_ui->troubleWindow->append(text);
}

void troubleshoot::scrollTroubleUpLater(int ms)
{
    m_clock->singleShot(ms, this, [this] { slotScrollTroubleUp(); });
}

// Starts a new listing by clearing the pane, which the output count does not do. The order must be
// input count, input ports, output count, output ports; an input count arriving later wipes the
// outputs already listed.
void troubleshoot::slotInputCount(int count)
{
    m_ui->portsWindow->clear();
    m_ui->portsWindow->append(QStringLiteral("Number of MIDI Input Ports: %1\n").arg(count));
}

void troubleshoot::slotOutputCount(int count)
{
    m_ui->portsWindow->append(QStringLiteral("\nNumber of MIDI Output Ports: %1\n").arg(count));
}

// Number and name go into one arg call, which fills both places in a single pass, so a port name
// that itself contains "%1" or "%2" is shown as it is.
void troubleshoot::slotInputPort(QString portName, int port)
{
    m_ui->portsWindow->append(QStringLiteral("Input port #%1: %2").arg(QString::number(port), portName));
}

void troubleshoot::slotOutputPort(QString portName, int port)
{
    m_ui->portsWindow->append(QStringLiteral("Output port #%1: %2").arg(QString::number(port), portName));
}

// The port is there but no version has come yet, so the advice is the one for a missing answer. It
// stands until a later event, such as slotSetDevVersion, replaces it.
void troubleshoot::slotDetected()
{
    slotAppendToStatusLog(QStringLiteral("%1 MIDI port has been detected.").arg(m_deviceName));
    setAdvice(adviceText(NoVersionAnswer));
}

void troubleshoot::slotBootloaderMode()
{
    slotAppendToStatusLog(QStringLiteral("%1 has been detected, and is in bootloader mode.").arg(m_deviceName));
    setAdvice(adviceText(BootloaderMode));
}

// Only a connection resets the advice to "None". A disconnect adds its log line and leaves the
// advice from the last event standing.
void troubleshoot::slotConnected(bool status)
{
    if (status) {
        slotAppendToStatusLog(QStringLiteral("%1 is connected and the detected firmware is compatible with the editor.").arg(m_deviceName));
        setAdvice(QStringLiteral("None"));
    } else {
        slotAppendToStatusLog(QStringLiteral("%1 disconnected.").arg(m_deviceName));
    }
}

// The bootloader text is logged first although it is the second argument. Its line feeds are cut
// here because the log strips them only from messages that begin with one, and this one begins
// with "Response:". For example, "1.2\n\n" has 5 characters and left(3) gives "1.2"; qMax keeps
// the length from going negative on a shorter text.
void troubleshoot::slotSetDevVersion(QString fwVersion, QString blVersion)
{
    // The bootloader text ends with two line feeds.
    slotAppendToStatusLog(QStringLiteral("Response: %1").arg(blVersion.left(qMax(0, blVersion.size() - 2))));
    slotAppendToStatusLog(QStringLiteral("Response: %1").arg(fwVersion));
    setAdvice(adviceText(VersionAnswered));
    scrollTroubleUpLater(20);
}

// The advice is set directly, as this log text is not one of the two that slotAppendToStatusLog
// recognises.
void troubleshoot::slotRequestFwUpdate()
{
    slotAppendToStatusLog(QStringLiteral("Beginning firmware update process."));
    setAdvice(adviceText(UpdateUnderWay));
    scrollTroubleUpLater(20);
}

void troubleshoot::slotFirmwareUpdated(bool success)
{
    slotAppendToStatusLog(QStringLiteral("%1 firmware update - success: %2").arg(m_deviceName, success ? QStringLiteral("1") : QStringLiteral("0")));
    setAdvice(success ? QStringLiteral("None") : adviceText(UpdateFailed));
}

void troubleshoot::slotAppendToStatusLog(QString message)
{
    // These two messages also switch the advice. They are compared with their line feeds in place,
    // so the test must come before the trimming below, and a change to the sender's wording would
    // stop the match.
    if (message == QLatin1String("\nDevice bootloader detected.\n") || message == QLatin1String("\nUpdating Firmware...\n")) {
        setAdvice(adviceText(UpdateUnderWay));
        scrollTroubleUpLater(20);
    }
    // Each pass takes one leading line feed and, if there is one, a trailing one: "\n\nA\n\n"
    // becomes "A" after two passes. A message without a leading line feed is left alone, so "A\n"
    // keeps its ending.
    for (int pass = 0; pass < 2 && message.startsWith(QLatin1Char('\n')); ++pass) {
        message.remove(0, 1);
        if (message.endsWith(QLatin1Char('\n')))
            message.chop(1);
    }
    m_ui->statusWindow->append(
        QStringLiteral("[%1]: %2")
            .arg(m_clock->localDateTime().time().toString(QStringLiteral("hh:mm:ss:zzz")),
                 message));
}

// Copies the panes as they stand: the whole log, but only the latest port listing and advice. The
// text replaces what the clipboard held.
void troubleshoot::slotGatherReport()
{
    const QString report = QStringLiteral("Status:\n\n%1\n\nMIDI Ports:\n\n%2\n\nTroubleshooting:\n%3")
                               .arg(m_ui->statusWindow->toPlainText(), m_ui->portsWindow->toPlainText(),
                                    m_ui->troubleWindow->toPlainText());
    QGuiApplication::clipboard()->setText(report);
}

void troubleshoot::slotOpenYoutubeTutorial()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(DeviceConstants::tutorialAddress)));
}

void troubleshoot::slotScrollTroubleUp()
{
    m_ui->troubleWindow->verticalScrollBar()->setValue(0);
}
