// The mode switch between standalone and hosted mode.
#include "app/Mainwindow.h"

#include "app/appconstants.h"
#include "app/applog.h"
#include "app/mainform.h"
#include "device/deviceconstants.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"
#include "editors/editormodeswitch.h"
#include "editors/key.h"
#include "editors/navkey.h"
#include "engine/staterecall.h"
#include "image/sysexcomposer.h"
#include "library/copypastehandler.h"
#include "library/importoldpresethandler.h"
#include "library/presetinterface.h"
#include "settings/setlist.h"
#include "settings/settings.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

void MainWindow::slotSetMode()
{
    // A switch opens and closes several ports (the share pair, the auxiliary inputs, the thru):
    // the window waits for the MIDI system once for all of them.
    MidiWaitBudget budget(DeviceConstants::jackCallDeadlineMs);
    const QList<QWidget *> cvSources{ui->cv1label_sources, ui->cv2label_sources, ui->cv1_sources, ui->cv2_sources};

    if (editorMode == EditorMode::Standalone) {
        if (openSharePort()) {
            editorMode = EditorMode::Hosted;
            for (QWidget *widget : cvSources)
                widget->hide();
            ui->mode->setText(QStringLiteral("Hosted"));
        } else if (!startingUp) {
            slotNoSharePortDialog();
        }
    } else {
        editorMode = EditorMode::Standalone;
        for (QWidget *widget : cvSources)
            widget->show();
        ui->mode->setText(QStringLiteral("Standalone"));
        if (shareManager->isInputOpen())
            shareManager->slotCloseMidiIn(false);
        if (shareManager->isOutputOpen())
            shareManager->slotCloseMidiOut(false);
        offerOwnSharePort(false);
        // Hosted output stops here: the rows' ports close with the mode.
        syncHostedOutputs();
    }

    const EditorMode m = editorMode;
    const bool isHosted = m == EditorMode::Hosted;
    settingsStore->setValue(QLatin1String(AppSettingsKey::previousMode), editorModeText(m));
    settings->slotSetMode(m);
    const QStringList &displayModes = isHosted ? hostedDisplayModeList : standaloneDisplayModeList;
    const QStringList &sources = isHosted ? hostedSourceList : standaloneSourceList;
    const QStringList &destinations = isHosted ? hostedDestinationList : standaloneDestinationList;
    const QStringList &tables = isHosted ? hostedTableList : standaloneTableList;
    for (Key *key : std::as_const(keys))
        EditorModeSwitch::switchKey(key, m, displayModes, sources, destinations, tables);
    EditorModeSwitch::switchNav(navKey, m, displayModes,
                                isHosted ? hostedNavSourceList : standaloneNavSourceList,
                                destinations, isHosted ? hostedNavTableList : standaloneTableList);

    appDebug() << "slot set mode: " << editorModeText(m);
    composer->slotHostedOnOff(isHosted);
    slotPopulateDeviceMenus(externalDevices);
    presets->slotSetMode(m);
    setlist->slotSetMode(m);
    copyPaste->slotSetMode(m);
    importOldPresets->slotSetMode(m);
    if (pasteKeyAction)
        pasteKeyAction->setEnabled(false);
    presets->slotUpdateJSONPath();
    setlist->slotUpdateJSONPath();
    presets->slotReadJSON();
    setlist->slotReadSetlist();
    populatingPresetMenu = true;
    presets->slotPopulatePresetMenu(ui->presetmenu);
    setlist->slotRefreshSetlistMenus(ui->presetmenu);
    populatingPresetMenu = false;
    ui->update->setEnabled(!isHosted);
    if (isHosted) {
        QStringList presetNames;
        for (int i = 0; i < ui->presetmenu->count(); ++i)
            presetNames << ui->presetmenu->itemText(i);
        for (Key *key : std::as_const(keys))
            key->stateRecall().slotInit(presetNames, key->keyIndex());
    }
    if (importOldPresetsAction)
        importOldPresetsAction->setText(isHosted ? QStringLiteral("Import Hosted Presets from V1.21")
                                                 : QStringLiteral("Import Standalone Presets from V1.21"));
    settings->slotEmitAllSettings();
    if (isHosted)
        slotRestoreAllAuxDropdowns();
    slotRecallMIDIThru();
    slotRecallLastSelectedPreset();
    if (isHosted)
        requestHostedOutputSync();
}

bool MainWindow::openSharePort()
{
    // Hosted mode needs the share port's output; its input is opened too when it exists.
    const QString share = QLatin1String(EditorModes::sharePortName);
    const int in = ports->inputPortIndex(share);
    const int out = ports->outputPortIndex(share);
    appDebug() << "Connect Trevalon Share - port in: " << in << " port out: " << out;
    if (out != -1) {
        // A failed open is the manager's to report; the mode goes on without the port. Each open
        // takes the port by its name: the first can move the second's index (on ALSA the
        // input's own new port joins the outputs, before the share port where its client's
        // number is lower).
        shareManager->openInputPort(share, in);
        shareManager->openOutputPort(share, out);
        return true;
    }
    // No loopback driver offers the port here: the program offers its own pair of that name,
    // which other programs connect to. Only a MIDI system that refuses it leaves hosted mode
    // out of reach.
    if (!shareManager->slotOpenVirtualPorts(share))
        return false;
    offerOwnSharePort(true);
    return true;
}

void MainWindow::slotSetModeMIDI(QString m)
{
    appDebug() << "slot set mode: " << m;
    composer->slotHostedOnOff(editorModeFromText(m) == EditorMode::Hosted);
    slotPopulateDeviceMenus(externalDevices);
}

void MainWindow::slotNoSharePortDialog()
{
    const int x = width() / 2 - 275;
    const int y = height() / 2 - 75;
    appDebug() << "slotNoSharePortDialog called - DIALOG_WIN_X_CENTER: " << 275 << " bc2: " << 283;
    // A window of its own over this one (see slotCreateDialog), made anew at each refusal.
    QDialog box(this, Qt::Dialog | Qt::FramelessWindowHint);
    QDialog *dialog = &box;
    dialog->setMinimumSize(550, 150);
    dialog->setFixedSize(550, 150);
    dialog->move(mapToGlobal(QPoint(x, y)));
    dialog->setStyleSheet(appDialogStyleSheet);
    dialog->setWindowTitle(QStringLiteral("Virtual MIDI Port Not Detected"));

    auto *label = new QLabel(QLatin1String(AppTexts::noSharePortMessage), dialog);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(530, 106);
    label->setFixedSize(530, 106);
    label->move(10, 10);
#if defined(Q_OS_LINUX)
    // Here the program offers "Trevalon Share" itself and fails only without a MIDI system:
    // no driver to download would help.
    auto *ok = new QPushButton(QStringLiteral("Ok"), dialog);
    ok->setGeometry(210, 116, 130, 24);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::close);
#else
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setGeometry(137, 116, 130, 24);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);
    auto *download = new QPushButton(QStringLiteral("Download LoopMIDI"), dialog);
    download->setGeometry(283, 116, 130, 24);
    connect(download, &QPushButton::clicked, dialog, &QDialog::close);
    connect(download, &QPushButton::clicked, this, &MainWindow::slotDownloadLoopMIDI);
#endif
    dialog->exec();
}

void MainWindow::slotDownloadLoopMIDI()
{
    const QString stored = settingsStore
                               ->value(QLatin1String(AppSettingsKey::loopMidiDownloadAddress),
                                       QLatin1String(AppConstants::loopMidiDownloadAddress))
                               .toString();
    QUrl page(stored, QUrl::StrictMode);
    // The desktop would open any scheme it knows: only a web page will do.
    const bool web = page.scheme() == QLatin1String("http") || page.scheme() == QLatin1String("https");
    if (!page.isValid() || !web || page.host().isEmpty()) {
        appDebug().noquote() << "slotDownloadLoopMIDI: not a web address:"
                             << QuotedValue::of(stored);
        page = QUrl(QLatin1String(AppConstants::loopMidiDownloadAddress));
    }
    if (openUrl)
        openUrl(page);
}
