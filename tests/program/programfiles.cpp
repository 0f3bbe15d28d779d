/*
 * Reads and writes the JSON and settings files that a program finds when it starts. Callers load
 * an object with builtInFile or readJson, change it in memory with setModline or setGlobal and
 * store it with writeJson; writeStore builds the settings store separately, through QSettings.
 */
#include "tests/program/programfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>
#include <QSettings>

namespace ProgramSession {

QJsonObject builtInFile(const QString &name)
{
    return readJson(QStringLiteral(TREVALON_SOURCE_DIR "/resources/presets/") + name);
}

void setModline(QJsonObject &preset, const QString &prefix, std::initializer_list<Field> fields)
{
    for (const Field &field : fields)
        preset.insert(prefix + QLatin1String(field.first), QJsonValue::fromVariant(field.second));
}

void setGlobal(QJsonObject &settings, std::initializer_list<Field> fields)
{
    // toObject gives a copy, empty when there is no "Global" yet, so the changed map has to be
    // inserted again below.
    QJsonObject global = settings.value(QStringLiteral("Global")).toObject();
    for (const Field &field : fields)
        global.insert(QLatin1String(field.first), QJsonValue::fromVariant(field.second));
    settings.insert(QStringLiteral("Global"), global);
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

bool writeJson(const QString &path, const QJsonObject &object)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier file as it
    // was.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson()) >= 0 && file.commit();
}

bool writeStore(const QString &storeFile, std::initializer_list<std::pair<const char *, QString>> values)
{
    QSettings store(storeFile, QSettings::IniFormat);
    store.setValue(QStringLiteral("softwareUpdateCheckUrl"), QStringLiteral("http://127.0.0.1:9/softwareVersionCheck.json"));
    for (const auto &value : values)
        store.setValue(QLatin1String(value.first), value.second);
    // Values may be held in memory until sync, so the status is asked for after it.
    store.sync();
    return store.status() == QSettings::NoError;
}

} // namespace ProgramSession
