#pragma once

#include "foundation/editormode.h"
#include "library/presettypes.h"

#include <QObject>
#include <QString>
#include <QVariantList>

class PresetInterface;

// Imports, in one run, every preset of the previous editor generation (version 1.21) from the
// old editor's "Presets" folder into the current mode's presets, converting each old preset
// into a preset of the current mode.
class ImportOldPresetHandler : public QObject
{
    Q_OBJECT

public:
    ImportOldPresetHandler(PresetInterface *presets, QObject *parent = nullptr);
    ~ImportOldPresetHandler() override;

    PresetInterface *presets;
    QString importPresetName;
    // The "data" object of the old preset being converted: old parameter name to list of values.
    QVariantMap oldPresetMap;
    PresetMap convertedPresetMap;
    EditorMode mode = EditorMode::Unset;

signals:
    void signalPresetMenu(int numPresets);
    void signalAddRemovePreset();
    void signalImportingPresetNum(QString updatingMessage);
    void signalImportingComplete();
    void signalPathNotFound();
    void signalPathFound();

public slots:
    void slotImportOldPreset();
    QVariantMap slotConvertPreset();
    void slotNormalizePresetMap();
    QString slotListErrorCompensation(QVariantList stringList);
    int slotEmptyListCompensation(QString oldName, QVariantList valueList);
    QString slotGetNewTableValue(QString oldValue);
    QString slotGetOldDestinationParam(QString newParam, int keyNum, int modlineNum);
    void slotSetMode(EditorMode m);

private:
    QVariantList oldList(const QString &oldName) const;
    QString textReading(const QString &oldName);
    int integerReading(const QString &oldName);
    void convertKeyField(const QString &key, int pad, PresetMap &result);
    void convertModlineField(const QString &key, int pad, int modline, PresetMap &result);
    // The store's default builders run for the mode over what their map holds; the result is
    // handed over and the store's map left empty.
    PresetMap takeDefaultsForMode();
};
