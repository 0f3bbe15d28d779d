#pragma once

#include "basic/scrolleventfilter.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QVariantMap>

class QAction;
class QLabel;
class QMenuBar;
class QSettings;

namespace basic {

class Key;
class PresetInterface;
class SendButtonStyles;
class Ui_AboutForm;
class Ui_MainWindow;

// The Basic Editor's window: ten preset slots, the key tiles and the controller connection.
// It creates every long-lived object of the program and wires them together.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Splits a version literal "major.minor.patch[.suffix]" into at most three bytes and the
    // fourth part.
    static void parseVersion(const QString &literal, QByteArray *version, QString *suffix);
    // Keeps `default_dir` when it names an existing folder outside an application bundle;
    // otherwise stores the desktop folder there.
    static void checkDefaultDir(QSettings &settings);

    QByteArray appVersion;
    QByteArray appFirmwareVersion;
    QString appVersionSuffix;
    QString dialogStyleSheet;
    QString grayButtonStyleSheet;
    SendButtonStyles *sendButtonStyles = nullptr;
    PresetInterface *presetInterface = nullptr;
    ScrollEventFilter scrollFilter;
    bool controllerConnected = false;
    bool forcedUpdatePending = false;
    QWidget *aboutPanel = nullptr;
    QWidget *windowOverlay = nullptr;
    QWidget *keyOverlay = nullptr;
    QLabel *factoryPresetLabel = nullptr;
    QSettings *settings = nullptr;
    QAction *useCustomPresetAction = nullptr;
    bool customPresetAvailable = false;
    QList<Key *> keys;
    Ui_MainWindow *ui = nullptr;
    Ui_AboutForm *aboutUi = nullptr;

signals:
    void signalStandaloneOn();

public slots:
    void slotCreateDialog(QString dialogText);
    void slotConnectInterfaces();
    void slotRecallPreset(QVariantMap preset, QVariantMap master);
    void slotDisplaySaveState(bool dirty);
    void slotEnableDisableUseCustomPreset(bool available);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Every widget below the window, all generations.
    QList<QWidget *> allWidgets() const;
    // Strong focus for spin boxes, check boxes and line edits below `root`, or no focus at all.
    static void applyFocusRule(QWidget *root, bool locked);
};

} // namespace basic
