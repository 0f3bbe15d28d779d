#pragma once

#include "foundation/clock.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class troubleshoot;
}

// The connection troubleshooter: a time-stamped status log of what the editor learned about the
// controller, the system's MIDI ports, and advice for the latest situation, copied to the
// clipboard as one report.
class troubleshoot : public QWidget
{
    Q_OBJECT

public:
    explicit troubleshoot(QWidget *parent = nullptr, const QString &deviceName = QStringLiteral("None"),
                          const QString &appVersionText = QStringLiteral("0.0.0"));
    ~troubleshoot() override;

    QString deviceName() const { return m_deviceName; }
    QString appVersionText() const { return m_appVersionText; }

    // The advice texts, with the device name filled in.
    enum Advice { NotDetected, NoVersionAnswer, BootloaderMode, VersionAnswered, UpdateUnderWay, UpdateFailed };
    QString adviceText(Advice advice) const;

public slots:
    void slotInputCount(int count);
    void slotOutputCount(int count);
    void slotInputPort(QString portName, int port);
    void slotOutputPort(QString portName, int port);
    void slotDetected();
    void slotBootloaderMode();
    void slotConnected(bool status);
    void slotSetDevVersion(QString fwVersion, QString blVersion);
    void slotRequestFwUpdate();
    void slotFirmwareUpdated(bool success);
    void slotAppendToStatusLog(QString message);
    void slotGatherReport();
    void slotOpenYoutubeTutorial();
    void slotScrollTroubleUp();

private:
    void setAdvice(const QString &text);
    void scrollTroubleUpLater(int ms);

    QString m_deviceName;
    QString m_appVersionText;
    QString m_redButtonStyle;
    std::unique_ptr<Ui::troubleshoot> m_ui;
    Clock *const m_clock = Clock::current(); // the clock current at construction
};
