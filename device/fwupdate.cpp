/*
 * Runs the two-page firmware update dialog and leaves the update itself to whoever receives its
 * signals. Confirming on the first page turns to the console page and emits signalRequestFwUpdate;
 * log text, progress and the outcome then come back through the slots. The outcome is kept in
 * m_updateSuccessful until the window closes, when closeEvent() reports it and puts the dialog
 * back on its first page, so that one instance can serve several updates.
 */
#include "device/fwupdate.h"
#include "ui_fwupdate.h"

#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "device/deviceresources.h"
#include "forms/heldstylesheets.h"

#include <QScrollBar>
#include <QTextCursor>

namespace {

// The first page in a build without the controller's firmware, in the confirmation text's look.
const char noFirmwareHtml[] =
    "<p align=\"center\" style=\"font-family:'Droid Sans Mono'; font-size:8pt;\">This build of the "
    "editor carries no controller firmware: it cannot update the %1's firmware.</p>"
    "<p align=\"center\" style=\"font-family:'Droid Sans Mono'; font-size:8pt;\"></p>"
    "<p align=\"center\" style=\"font-family:'Droid Sans Mono'; font-size:8pt;\">Nothing has been "
    "sent to the device.</p>";

} // namespace

fwUpdate::fwUpdate(QWidget *parent, const QString &deviceName, const QString &appVersionText)
    : QDialog(parent)
    , m_deviceName(deviceName)
    , m_appVersionText(appVersionText)
    , m_ui(std::make_unique<Ui::fwUpdate>())
{
    deviceDebug() << "Create new fwUpdate window: " << m_deviceName;
    // Hidden until an update is offered, the dialog takes its style sheets when it is first shown.
    HeldStyleSheets::hold(this);
    m_redButtonStyle = DeviceResources::readLatin1(QString::fromLatin1(DeviceConstants::redButtonStyleSheet));
    m_grayButtonStyle = DeviceResources::readLatin1(QString::fromLatin1(DeviceConstants::grayButtonStyleSheet));
    m_ui->setupUi(this);
    m_ui->stack->setCurrentIndex(0);
    m_ui->progressBar->setValue(0);
    m_ui->console->setReadOnly(true);
    scrollConsoleToEnd();
    deviceDebug() << "apply stylesheets to buttons";
    // Stays hidden until the update times out or ends, since a click on it closes the window.
    m_ui->butt_done->hide();
    HeldStyleSheets::setStyleSheet(m_ui->butt_done, m_redButtonStyle);
    HeldStyleSheets::setStyleSheet(m_ui->butt_cancel, m_grayButtonStyle);
    HeldStyleSheets::setStyleSheet(m_ui->butt_ok, m_redButtonStyle);
    // Push buttons in a QDialog are auto-default, so Enter could otherwise press one, starting or
    // leaving an update by accident.
    for (QPushButton *button : {m_ui->butt_done, m_ui->butt_cancel, m_ui->butt_ok}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    m_ui->progressBar->setTextVisible(false);
    setWindowTitle(m_deviceName);

    connect(m_ui->butt_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->butt_done, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->butt_ok, &QPushButton::clicked, this, &fwUpdate::slotRequestFwUpdate);

    const QString htmlPath = QString::fromLatin1(DeviceConstants::fwUpdateHtml);
    bool found = false;
    const QString html = DeviceResources::readLatin1(htmlPath, &found);
    if (found)
        m_ui->textBrowser->setHtml(html);
    else
        deviceDebug() << "ERROR - could not find fwUpdate HTML file: " << htmlPath;
    // Kept so that setFirmwareCarried(true) can bring the page back after the other text replaced
    // it; when the resource cannot be read, the form's own text is kept instead.
    m_confirmHtml = found ? html : m_ui->textBrowser->toHtml();
    m_cancelX = m_ui->butt_cancel->x();
    // Comes last because it moves the button and replaces the text that the two lines before have
    // just saved. The true case needs no call: the form already stands that way.
    if (!DeviceResources::firmwareCarried())
        setFirmwareCarried(false);
}

// Can be called repeatedly in either direction: each branch sets the text, the caption, the
// position and Ok's visibility, so nothing of the other state remains.
void fwUpdate::setFirmwareCarried(bool carried)
{
    m_firmwareCarried = carried;
    QPushButton *cancel = m_ui->butt_cancel;
    if (carried) {
        m_ui->textBrowser->setHtml(m_confirmHtml);
        cancel->setText(QStringLiteral("Cancel"));
        cancel->move(m_cancelX, cancel->y());
        m_ui->butt_ok->show();
        return;
    }
    // Only closing is offered: the button stands where "Done" does on the next page.
    m_ui->textBrowser->setHtml(
        QString::fromLatin1(noFirmwareHtml).arg(m_deviceName.toHtmlEscaped()));
    cancel->setText(QStringLiteral("Close"));
    cancel->move(m_ui->butt_done->x(), cancel->y());
    m_ui->butt_ok->hide();
}

// Defined here because the unique_ptr needs the complete Ui::fwUpdate to delete it, and the header
// only declares that class.
fwUpdate::~fwUpdate() = default;

void fwUpdate::slotPressButtDone()
{
    // Goes through the button, so the same connection runs as for a user's click and the window
    // closes.
    m_ui->butt_done->click();
}

void fwUpdate::slotPressButtOk()
{
    m_ui->butt_ok->click();
}

void fwUpdate::slotRequestFwUpdate()
{
    m_ui->interrupt_warning->show();
    // The page turns before the signal goes out, so that a directly connected receiver already
    // writes to a visible console.
    m_ui->stack->setCurrentIndex(1);
    emit signalRequestFwUpdate();
    deviceDebug() << "fwupdate window - emit signalRequestFwUpdate";
}

void fwUpdate::scrollConsoleToEnd()
{
    QScrollBar *bar = m_ui->console->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// New text always goes to the end of the log, also while the user has clicked into it or
// selected some of it to copy.
void fwUpdate::appendToConsole(const QString &text)
{
    // A separate cursor on the document leaves the user's selection alone; inserting through the
    // widget's own cursor would replace the selected text.
    QTextCursor end(m_ui->console->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    scrollConsoleToEnd();
}

void fwUpdate::slotAppendTextToConsole(QString thisText)
{
    deviceDebug() << "slotAppendTextToConsole called - thisText: " << thisText;
    appendToConsole(thisText);
}

void fwUpdate::slotUpdateProgressBar(int thisPercent)
{
    m_ui->progressBar->setValue(thisPercent);
}

void fwUpdate::slotClearText()
{
    deviceDebug() << "slotClearText called";
    m_ui->console->clear();
}

// Only offers the way out: m_updateSuccessful stays as it is, so closing with "Abort" before any
// success reports false.
void fwUpdate::slotFwUpdateTimeout()
{
    m_ui->interrupt_warning->hide();
    m_ui->butt_done->setText(QStringLiteral("Abort"));
    m_ui->butt_done->show();
}

// Ends the procedure either way by dropping the warning and showing the closing button. Success
// fills the bar whatever percentage came last; failure leaves the bar where it stopped and adds
// the support text to the log.
void fwUpdate::slotFwUpdateComplete(bool success)
{
    if (success) {
        deviceDebug() << "updateSuccessful = true";
        m_updateSuccessful = true;
        m_ui->progressBar->setValue(100);
        m_ui->interrupt_warning->hide();
        m_ui->butt_done->setText(QStringLiteral("Done"));
        m_ui->butt_done->show();
        emit signalFwUpdateSuccess();
        return;
    }
    m_updateSuccessful = false;
    appendToConsole(
        QStringLiteral("\nFirmware update failed.\nPlease try again, and if you continue to have issues, copy/paste this log and open a support ticket at:\n\n%1 ")
            .arg(QString::fromLatin1(DeviceConstants::supportAddress)));
    m_ui->interrupt_warning->hide();
    m_ui->butt_done->setText(QStringLiteral("Abort"));
    m_ui->butt_done->show();
}

// Every way of closing ends here, also before an update was started, which reports false like a
// failed one.
void fwUpdate::closeEvent(QCloseEvent *event)
{
    deviceDebug() << "closeEvent";
    if (m_updateSuccessful) {
        deviceDebug() << "SuccessClose";
        // Emitted before the reset below, so a directly connected slot still finds
        // updateSuccessful() and the console text as the update left them.
        emit signalFwUpdateSuccessCloseDialog(true);
        m_ui->butt_done->hide();
    } else {
        deviceDebug() << "FailClose";
        emit signalFwUpdateSuccessCloseDialog(false);
        m_ui->butt_done->hide();
        m_ui->butt_done->setText(QStringLiteral("Done"));
        m_ui->interrupt_warning->show();
    }
    m_ui->stack->setCurrentIndex(0);
    slotClearText();
    // Without this, closing the reopened dialog from its first page would report the earlier
    // success again.
    m_updateSuccessful = false;
    event->accept();
}

void fwUpdate::reject()
{
    // QDialog's own reject() would just hide the window, skipping the report and the reset in
    // closeEvent().
    close();
}
