#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

#include "device/fwupdate.h"
#include "device/troubleshoot.h"

class DeviceClock;
class MidiDeviceManager;
class ZEL_Ports;

// Test stand-in for the main window's share of the device connection: it creates the port
// list, the controller's manager, the firmware update window and the troubleshooter, wires them
// as the main window does, loads the firmware images, and follows the controller's ports.
class MainWindowStandIn : public QObject
{
    Q_OBJECT

public:
    // The editor's own firmware version (2.0.4 for the Advanced Editor).
    explicit MainWindowStandIn(QByteArray ownFirmware, DeviceClock *clock = nullptr);
    ~MainWindowStandIn() override;

    ZEL_Ports *ports() const { return m_ports.get(); }
    MidiDeviceManager *device() const { return m_device.get(); }
    fwUpdate *updateWindow() const { return m_update; }
    troubleshoot *troubleshooter() const { return m_troubleshoot; }

    // Message boxes the main window would have shown.
    QStringList errors() const { return m_errors; }
    bool relaunchRequested() const { return m_relaunch; }
    bool imagesLoaded() const { return m_imagesLoaded; }

public slots:
    void slotMIDIPortChange(QString portName, uchar direction, uchar event, int port);
    void slotFwUpdateSuccessCloseDialog(bool success);
    void slotFirmwareDetected(MidiDeviceManager *manager, bool match);

private:
    static bool isControllerPort(const QString &name);
    QString versionLine(const char *what, const QByteArray &version) const;

    QByteArray m_ownFirmware;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ZEL_Ports> m_ports;
    std::unique_ptr<MidiDeviceManager> m_device;
    QPointer<fwUpdate> m_update;
    QPointer<troubleshoot> m_troubleshoot;
    QStringList m_errors;
    bool m_relaunch = false;
    bool m_imagesLoaded = false;
};
