#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class fwUpdate;
}

// The firmware update dialog: a confirmation page, then the procedure's console, progress bar
// and end report. The procedure itself runs in the device's MIDI manager.
class fwUpdate : public QDialog
{
    Q_OBJECT

public:
    explicit fwUpdate(QWidget *parent = nullptr, const QString &deviceName = QStringLiteral("None"),
                      const QString &appVersionText = QStringLiteral("0.0.0"));
    ~fwUpdate() override;

    QString deviceName() const { return m_deviceName; }
    QString appVersionText() const { return m_appVersionText; }
    bool updateSuccessful() const { return m_updateSuccessful; }

    // Whether the build carries the controller's firmware (as it is built, unless told
    // otherwise). Without it no update can be made: the first page says so and offers only
    // closing the window.
    bool firmwareCarried() const { return m_firmwareCarried; }
    void setFirmwareCarried(bool carried);

    // Escape closes the window through the same close handling as its buttons.
    void reject() override;

signals:
    void signalRequestFwUpdate();
    void signalFwUpdateSuccess();
    void signalFwUpdateSuccessCloseDialog(bool);

public slots:
    void slotPressButtDone();
    void slotPressButtOk();
    void slotRequestFwUpdate();
    void slotAppendTextToConsole(QString thisText);
    void slotUpdateProgressBar(int thisPercent);
    void slotClearText();
    void slotFwUpdateTimeout();
    void slotFwUpdateComplete(bool success);
    void closeEvent(QCloseEvent *event) override;

private:
    void scrollConsoleToEnd();
    void appendToConsole(const QString &text);

    QString m_deviceName;
    QString m_appVersionText;
    QString m_redButtonStyle;
    QString m_grayButtonStyle;
    QString m_confirmHtml; // the confirmation text, as the build carries it
    int m_cancelX = 0;     // where "Cancel" stands beside "Ok"
    bool m_updateSuccessful = false;
    bool m_firmwareCarried = true;
    std::unique_ptr<Ui::fwUpdate> m_ui;
};
