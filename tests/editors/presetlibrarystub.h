#pragma once

#include "preset/presetkeys.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Stands in for the preset library where editor tests need one: keeps the current preset's working
// copy, records every store and dirty check, and answers a modline enable beyond the standalone
// limit at once, within the caller's store, as the library does.
class PresetLibraryStub : public QObject
{
    Q_OBJECT

public:
    static constexpr int standaloneLimit = 50;

    QVariantMap preset;
    QList<QPair<QString, QVariant>> stores;
    int checks = 0;
    QStringList events;   // "store <key>", "check", "warning <key>", "disable <key>" in order

    void clear()
    {
        stores.clear();
        checks = 0;
        events.clear();
    }

    // Fills the working preset with n enabled modlines of other keys than the one under test.
    void enableOthers(int n)
    {
        for (int i = 0; i < n; ++i)
            preset.insert(PresetKeys::keyModline(9 + i / 6, i % 6 + 1, QLatin1String(PresetField::enable)), 1);
    }

signals:
    void signalDisableModline(const QString &parameterName);

public slots:
    void slotStoreValue(const QString &name, const QVariant &value, int presetNum)
    {
        Q_UNUSED(presetNum)
        stores.append({name, value});
        preset.insert(name, value);
        events << QStringLiteral("store ") + name;
    }
    void slotCheckSaveState()
    {
        ++checks;
        events << QStringLiteral("check");
    }
    void slotModlineWarning(const QString &parameterName)
    {
        events << QStringLiteral("warning ") + parameterName;
        int inUse = 0;
        for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
            if (it.key().contains(QLatin1String("_enable")) && it.value().toDouble() == 1.0)
                ++inUse;
        }
        if (inUse > standaloneLimit) {
            events << QStringLiteral("disable ") + parameterName;
            emit signalDisableModline(parameterName);
        }
    }
};
