#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

// The files of a user's earlier sessions as a test or the soak writes them before a program
// starts: Qt Core only, so that the soak, which builds without the tests, compiles it too.
namespace ProgramSession {

// A value of a preset or settings file: a number or a text.
using Field = std::pair<const char *, QVariant>;

// One of the program's built-in data files (resources/presets/).
QJsonObject builtInFile(const QString &name);
// Sets fields of one modline ("key1_modline2_") of a preset.
void setModline(QJsonObject &preset, const QString &prefix, std::initializer_list<Field> fields);
// Sets fields of a settings file's "Global" map.
void setGlobal(QJsonObject &settings, std::initializer_list<Field> fields);
// A JSON file's object; empty when it cannot be read.
QJsonObject readJson(const QString &path);
// Writes a JSON file whole, making its folder.
bool writeJson(const QString &path, const QJsonObject &object);
// Writes the program's settings store with `values`, and with its update check pointed at a
// closed port on this machine, so a run never reaches the network.
bool writeStore(const QString &storeFile, std::initializer_list<std::pair<const char *, QString>> values = {});

} // namespace ProgramSession
