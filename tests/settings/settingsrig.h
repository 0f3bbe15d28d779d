#pragma once

#include "foundation/clock.h"
#include "tests/support/manualclock.h"
#include "settings/settings.h"
#include "tests/library/libraryfixture.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>

// A settings window in a home folder of its own, its save timer and send delay on a clock the
// test advances. The file can be prepared before the window is built.
class SettingsRig
{
public:
    SettingsRig()
        : scope(&clock)
    {
    }

    TestHome home;
    ManualClock clock;
    Clock::Scope scope;
    // The program's settings store, which outlives each start.
    QSettings store{home.path() + QStringLiteral("/store.ini"), QSettings::IniFormat};
    std::unique_ptr<Settings> settings;

    QString filePath() const { return home.dataFolder() + QStringLiteral("/settings.json"); }

    // Puts bytes where the settings file goes, before the window is built.
    bool prepareFile(const QByteArray &bytes) const
    {
        if (!QDir().mkpath(home.dataFolder()))
            return false;
        return writeFileBytes(filePath(), bytes);
    }

    // What the user was told about the settings file, in order.
    QStringList told;

    // Builds the window alone.
    Settings *build()
    {
        settings = std::make_unique<Settings>();
        settings->setNoticeTeller([this](const QString &, const QString &text) { told << text; });
        settings->setStore(&store);
        return settings.get();
    }

    // Builds the window and runs what the main window's start-up does with it: read, connect,
    // recall, then the first mode switch (mode, then every setting again). The settings sends
    // the recall asks for are let go, so a test sees only what it causes.
    Settings *startUp(const QString &mode = QStringLiteral("standalone"))
    {
        build();
        settings->slotReadSettings();
        settings->slotConnectElements();
        settings->slotRecallSettings();
        if (!mode.isEmpty()) {
            settings->slotSetMode(editorModeFromText(mode));
            settings->slotEmitAllSettings();
        }
        clock.advance(100);
        return settings.get();
    }

    template<typename W>
    W *widget(const QString &name) const
    {
        return settings->settingsWindow()->findChild<W *>(name);
    }

    QVariantMap global() const { return settings->settingsMapGlobal.value(QStringLiteral("Global")).toMap(); }

    // The settings file as a JSON object (empty when it is none).
    QJsonObject fileObject() const { return QJsonDocument::fromJson(readFileBytes(filePath())).object(); }
    QJsonObject fileGlobal() const { return fileObject().value(QStringLiteral("Global")).toObject(); }
};
