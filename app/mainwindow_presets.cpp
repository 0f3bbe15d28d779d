// The preset selector, the preset flows and the standalone download.
#include "app/Mainwindow.h"

#include "app/appconstants.h"
#include "app/applog.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "device/zel_encode.h"
#include "editors/key.h"
#include "editors/navkey.h"
#include "engine/alphanummanager.h"
#include "foundation/storewriter.h"
#include "image/sysexcomposer.h"
#include "library/copypastehandler.h"
#include "library/presetinterface.h"
#include "settings/setlist.h"
#include "settings/setlistconstants.h"
#include "settings/settings.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QToolButton>

namespace {

// The selector entry whose text is exactly `name`: the first of several, -1 for none.
int selectorIndexOf(const QComboBox *selector, const QString &name)
{
    return selector->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

} // namespace

void MainWindow::slotResetSettings()
{
    appDebug() << "slotResetSettings called";
    packetEncoder->slotEncodePacket(AppConstants::resetCategory, AppConstants::resetType, nullptr, 0);
    settings->slotCloseSettings();
    // The switch toggles: from "hosted" it always ends in standalone mode.
    editorMode = EditorMode::Hosted;
    slotSetMode();
    slotTether(false, true);
    settings->slotWriteDefaultSettings();
    settings->slotRecallSettings();
    settings->slotOpenSettings();
}

void MainWindow::slotUpdatePasteAvailability()
{
    // Enables only: nothing disables the preset paste items again, and a mode switch the key one.
    if (!copyPaste->presetClipboard.isEmpty()) {
        pastePresetAction->setEnabled(true);
        pastePresetToNewAction->setEnabled(true);
    }
    if (!copyPaste->keyClipboard.isEmpty())
        pasteKeyAction->setEnabled(true);
}

void MainWindow::slotSelectedKey(int selectedKey)
{
    // -1 outlines no key; any value, -1 included, makes "Copy Key" available.
    for (int i = 0; i < keys.size(); ++i)
        keys.at(i)->slotSelectedKeyOutline(selectedKey == i);
    copyKeyAction->setEnabled(true);
}

void MainWindow::slotValueChanged()
{
    // Only the user's edits arrive: a recall fills the field while it is disconnected.
    if (sender() == ui->displayName) {
        const QString text = ui->displayName->text();
        emit signalStoreValue(QStringLiteral("preset_displayname"), text, -1);
        emit signalSetPresetNameInKeys(text);
        if (editorMode == EditorMode::Hosted)
            navKey->displayManager().slotPresetChangeDisplayPresetName();
    }
    emit signalCheckSavedState();
}

void MainWindow::slotRecallPreset(QVariantMap preset, QVariantMap)
{
    // Showing the recalled name is not an edit: nothing is stored and no dirty check runs.
    slotDisconnectElements();
    ui->displayName->setText(preset.value(QStringLiteral("preset_displayname")).toString());
    slotConnectElements();
    emit signalSetPresetNameInKeys(ui->displayName->text());
}

void MainWindow::slotSaveAs()
{
    const QString name = saveAsUi->name->text();
    // Against the saved copies, exactly: a preset with unsaved edits still holds its saved name.
    bool inUse = false;
    const int count = presets->slotGetNumPresetsInJson();
    for (int i = 0; i < count && !inUse; ++i) {
        const QVariantMap saved = presets->savedMasterMap.value(presets->slotGetPresetStringFromInt(i)).toMap();
        inUse = saved.value(QStringLiteral("preset_name")).toString() == name;
    }
    if (name.isEmpty() || name == QLatin1String(SetlistConstants::emptyEntry) || inUse) {
        // The panel stays open with the typed name, so the user can change it or cancel.
        appDebug() << "slotSaveAs refused - name: " << name;
        return;
    }
    emit signalSaveAs(name);
    saveAsPanel->close();
    dialogOverlay->close();
}

void MainWindow::slotPopulatePresetMenu()
{
    presets->slotPopulatePresetMenu(ui->presetmenu);
    setlist->slotRefreshSetlistMenus(ui->presetmenu);
}

void MainWindow::slotRecallLastSelectedPreset()
{
    const QString key = QLatin1String(lastSelectedPresetKey());
    // A selection still on its way to the store is the last one.
    const std::optional<QVariant> pending = selectionStore->pending(key);
    bool isNumber = false;
    const int n = (pending ? *pending : settingsStore->value(key, 0)).toInt(&isNumber);
    // The file may hold fewer presets than when the number was stored, or the store a text.
    if (populatingPresetMenu || !isNumber || n < 0 || n >= ui->presetmenu->count())
        return;
    ui->presetmenu->setCurrentIndex(n);
    // Recalled also when it was the selected entry already.
    presets->slotRecallPreset(n);
}

void MainWindow::slotStoreLastSelectedPreset(int presetNum)
{
    if (populatingPresetMenu || presetNum < 0 || presetNum >= ui->presetmenu->count())
        return;
    selectionStore->setValue(QLatin1String(lastSelectedPresetKey()), presetNum);
}

void MainWindow::slotSetPresetMenu(int presetNum)
{
    const int shown = ui->presetmenu->currentIndex();
    ui->presetmenu->setCurrentIndex(presetNum);
    // A selection the menu changes to is recalled by the menu's own connection; recalling it
    // again would keep the window busy twice as long (a program change on the share port
    // selects under hosted input) for the same result. The entry already shown is recalled here.
    if (ui->presetmenu->currentIndex() == shown)
        presets->slotRecallPreset(presetNum);
}

void MainWindow::slotDisplaySaveState(bool dirty)
{
    ui->save->setStyleSheet(QLatin1String(dirty ? PresetButtonLook::dirty : PresetButtonLook::clean));
}

void MainWindow::slotModlineWarning(QString modlineWarningMessage)
{
    modlineWarningUi->label->setText(modlineWarningMessage);
    modlineWarningPanel->show();
    modlineWarningPanel->raise();
}

void MainWindow::slotRecallPresetFromSetlist(QString presetName)
{
    // The selector's own connections recall and remember the preset.
    const int index = selectorIndexOf(ui->presetmenu, presetName);
    if (index >= 0)
        ui->presetmenu->setCurrentIndex(index);
}

QList<QVariantMap> MainWindow::setlistPresets() const
{
    QList<QVariantMap> list;
    for (const QString &name : setlist->activePresetNames()) {
        if (name == QLatin1String(SetlistConstants::emptyEntry))
            continue;
        // The working copy: unsaved edits go to the controller too.
        list << presets->presetMap(selectorIndexOf(ui->presetmenu, name));
    }
    return list;
}

void MainWindow::slotUpdatePresets()
{
    composer->slotComposeAttributeListFromSetlist(setlistPresets(), settings->settingsMapGlobal,
                                                  settings->pedalTable);
}

void MainWindow::slotUpdateSettings()
{
    composer->slotComposeSettings(settings->settingsMapGlobal, settings->pedalTable);
}

void MainWindow::slotDisconnectUpdate()
{
    appDebug() << "slotDisconnectUpdate called";
    // Busy: a click meanwhile cannot start a second download.
    ui->update->setEnabled(false);
    disconnect(ui->update, &QToolButton::clicked, this, &MainWindow::slotDisconnectUpdate);
    slotUpdatePresets();
}

void MainWindow::slotConnectUpdate()
{
    appDebug() << "slotConnectUpdate called";
    connect(ui->update, &QToolButton::clicked, this, &MainWindow::slotDisconnectUpdate, Qt::UniqueConnection);
    ui->update->setEnabled(true);
}

const char *MainWindow::lastSelectedPresetKey() const
{
    return editorMode == EditorMode::Hosted ? AppSettingsKey::lastHostedPreset
                                            : AppSettingsKey::lastStandalonePreset;
}
