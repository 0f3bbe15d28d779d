// The main window's form: recall into the global fields, the factory overlay, the send
// button's dirty look and the window's keys.
#include "basic/Mainwindow.h"

#include "basic/basicconstants.h"
#include "basic/basicpreset.h"
#include "basic/key.h"
#include "basic/presetinterface.h"
#include "basic/sendbuttonstyles.h"
#include "ui_Mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace basic {

// Works on the descendants of `root`, not on `root` itself. Locking takes both the focus policy
// and any focus held now, since a policy change alone leaves a focused widget focused. Unlocking
// hands focus back to input widgets only.
void MainWindow::applyFocusRule(QWidget *root, bool locked)
{
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (locked) {
            widget->setFocusPolicy(Qt::NoFocus);
            widget->clearFocus();
            continue;
        }
        const char *cls = widget->metaObject()->className();
        // The test is on the exact class name, so a subclass with its own meta-object doesn't
        // match and keeps the NoFocus that a lock gave it.
        if (qstrcmp(cls, "QSpinBox") == 0 || qstrcmp(cls, "QCheckBox") == 0 || qstrcmp(cls, "QLineEdit") == 0)
            widget->setFocusPolicy(Qt::StrongFocus);
    }
}

void MainWindow::slotRecallPreset(QVariantMap preset, QVariantMap master)
{
    // This one value decides the mode and, for a factory preset, is also the name shown on the
    // label.
    const QString useFactory = preset.value(QLatin1String(BasicKey::useFactory)).toString();
    const bool custom = BasicPreset::isCustom(useFactory);
    const QList<QWidget *> perSlotFields{ui->midiChannelLabel, ui->midiChannel, ui->navPadLabel, ui->navPadCC,
                                         ui->pedalCCLabel, ui->pedalCC, ui->displayNameLabel, ui->displayName};
    if (!custom) {
        keyOverlay->show();
        factoryPresetLabel->setText(QStringLiteral("Using Factory Preset: ") + useFactory);
        factoryPresetLabel->show();
        // The overlay covers the form, so what must stay visible and usable with a factory preset
        // is lifted above it. Sensitivity and backlight are among these because they come from
        // `master`, not from the preset.
        for (QWidget *w : {static_cast<QWidget *>(ui->update), static_cast<QWidget *>(ui->currentPreset),
                           static_cast<QWidget *>(ui->currentPresetLabel), static_cast<QWidget *>(ui->sensitivity),
                           static_cast<QWidget *>(ui->sensitivityLabel), static_cast<QWidget *>(ui->backlight),
                           static_cast<QWidget *>(ui->backlightLabel), static_cast<QWidget *>(ui->trevalonLabel),
                           static_cast<QWidget *>(ui->connectedLabel), static_cast<QWidget *>(ui->revert)})
            w->raise();
        for (QWidget *w : perSlotFields)
            w->setEnabled(false);
        // Focus gets a place to go before the loop below takes it away from the key tiles.
        ui->currentPreset->setFocus(Qt::OtherFocusReason);
        if (useCustomPresetAction)
            useCustomPresetAction->setEnabled(true);
        customPresetAvailable = true;
    } else {
        for (QWidget *w : perSlotFields)
            w->setEnabled(true);
        keyOverlay->hide();
        factoryPresetLabel->hide();
        if (useCustomPresetAction)
            useCustomPresetAction->setEnabled(false);
        customPresetAvailable = false;
    }
    for (Key *key : std::as_const(keys))
        applyFocusRule(key, !custom);

    // Filled with their signals connected: a field whose shown value changes stores it back.
    ui->sensitivity->setValue(master.value(QLatin1String(BasicKey::sensitivity)).toDouble());
    ui->backlight->setChecked(master.value(QLatin1String(BasicKey::backlight)).toBool());
    // A missing entry reads as 0, and a spin box then bounds it to its range: with a minimum of 1
    // it would show 1.
    ui->midiChannel->setValue(preset.value(QLatin1String(BasicKey::midiChannel)).toInt());
    ui->pedalCC->setValue(preset.value(QLatin1String(BasicKey::pedalCC)).toInt());
    ui->navPadCC->setValue(preset.value(QLatin1String(BasicKey::navPadCC)).toInt());
    ui->displayName->setText(preset.value(QLatin1String(BasicKey::displayName)).toString());
}

// Changes the look only; the button's text follows the connection in slotConnected.
void MainWindow::slotDisplaySaveState(bool dirty)
{
    ui->update->setStyleSheet(dirty ? sendButtonStyles->dirtyStyleSheetWindows : sendButtonStyles->cleanStyleSheetWindows);
}

// Keeps the menu action and the flag in step, and the flag is set even without an action. The next
// slotRecallPreset overwrites both.
void MainWindow::slotEnableDisableUseCustomPreset(bool available)
{
    if (useCustomPresetAction)
        useCustomPresetAction->setEnabled(available);
    customPresetAvailable = available;
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter toggles the backlight box and returns early so that the box keeps focus for another
    // press. Under the window overlay it only gives up focus, like any other Enter.
    if (enter && ui->backlight->hasFocus() && !windowOverlay->isVisible()) {
        ui->backlight->click();
        return;
    }
    if (enter || key == Qt::Key_Escape || key == Qt::Key_Tab)
        ui->noFocus->setFocus(Qt::OtherFocusReason);
}

} // namespace basic
