/*
 * Gives a benchmark an editor window whose settings, data and presets live under a temporary
 * folder. The constructor redirects the environment and the settings path there, so a BenchWindow
 * has to exist before anything looks those locations up. sensitiveKeys() writes a settings file
 * for the window to read at start, so it comes before build(). liveRows() works through the
 * window's preset interface and needs the window to be there already.
 */
#include "bench/support/benchwindow.h"

#include "app/Mainwindow.h"
#include "app/appconstants.h"
#include "bench/support/sensitivekeys.h"
#include "library/presetinterface.h"
#include "preset/presetkeys.h"
#include "settings/settingsconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

BenchWindow::BenchWindow()
{
    const QString base = m_home.path();
    for (const char *folder : {"/home", "/config", "/data"})
        QDir().mkpath(base + QLatin1String(folder));
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
    // Only QSettings objects made after this call use the new path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base + QStringLiteral("/config"));
}

// Defined here because the unique_ptr needs the complete MainWindow type to delete it. The window
// is declared after the temporary folder, so it is destroyed first, while its files still exist.
BenchWindow::~BenchWindow() = default;

MainWindow *BenchWindow::create()
{
    {
        // The window's start asks for a newer version: here it finds a closed local port at once.
        QSettings store(QString::fromLatin1(AppConstants::organisationName), QString::fromLatin1(AppConstants::applicationName));
        // The store goes out of scope before the window is built, which writes the value out in
        // time.
        store.setValue(QStringLiteral("softwareUpdateCheckUrl"), QStringLiteral("http://127.0.0.1:9/softwareVersionCheck.json"));
    }
    // A second call destroys the earlier window, and pointers to it dangle.
    m_window = std::make_unique<MainWindow>();
    return m_window.get();
}

bool BenchWindow::build(QString *error)
{
    create();
    m_window->slotSetMode();
    if (m_window->editorMode != EditorMode::Hosted) {
        *error = QStringLiteral("the window did not reach hosted mode");
        return false;
    }
    return true;
}

bool BenchWindow::sensitiveKeys(QString *error)
{
    // Where the window's settings window reads its file, seeded as it seeds it.
    QCoreApplication::setApplicationName(QLatin1String(AppConstants::applicationName));
    QCoreApplication::setOrganizationName(QLatin1String(AppConstants::organisationName));
    // The path is made from XDG_DATA_HOME and both names, so they must be set before this lookup.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QFile seed(QString::fromLatin1(SettingsConstants::settingsSeed));
    // A seed that cannot be opened or parsed gives an empty object, which the check on Global
    // catches.
    QJsonObject file = seed.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(seed.readAll()).object() : QJsonObject();
    QJsonObject global = file.value(QStringLiteral("Global")).toObject();
    if (global.isEmpty()) {
        *error = QStringLiteral("no settings seed in this build");
        return false;
    }
    applySensitiveKeys(global);
    // toObject() returned a copy, so the changed group has to be put back.
    file.insert(QStringLiteral("Global"), global);
    QSaveFile out(folder + QLatin1String(SettingsConstants::settingsFile));
    // The folder must exist before the open, and the file appears under its final name only on
    // commit().
    if (!QDir().mkpath(folder) || !out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(file).toJson()) < 0
        || !out.commit()) {
        *error = QStringLiteral("cannot write the window's settings file");
        return false;
    }
    return true;
}

void BenchWindow::oneLiveRow(int key, const QString &source, const QString &port)
{
    liveRows({{key, source, port}});
}

void BenchWindow::liveRows(const QList<LiveRow> &rows)
{
    namespace F = PresetField;
    PresetInterface *presets = m_window->presets;
    for (int k = 1; k <= PresetKeys::keyCount; ++k) {
        for (int m = 1; m <= PresetKeys::modlinesPerKey; ++m)
            presets->slotStoreValue(PresetKeys::keyModlinePrefix(k, m) + QLatin1String(F::enable), 0, -1);
    }
    for (int m = 1; m <= PresetKeys::modlinesPerKey; ++m)
        presets->slotStoreValue(PresetKeys::navModlinePrefix(m) + QLatin1String(F::enable), 0, -1);
    for (const LiveRow &live : rows) {
        // LiveRow counts keys from 0 and the preset fields from 1: key 0 writes row 1 of key 1.
        // Two entries for one key write the same row, and the later wins.
        const QString row = PresetKeys::keyModlinePrefix(live.key + 1, 1);
        const QList<QPair<const char *, QVariant>> fields = {
            {F::enable, 1},
            {F::source, live.source},
            {F::gain, 1.0},
            {F::offset, 0},
            {F::table, QStringLiteral("Linear")},
            {F::min, 0},
            {F::max, 127},
            {F::slew, 0},
            {F::delay, 0},
            {F::destination, QStringLiteral("CC")},
            {F::cc, 20},
            {F::channel, 1},
            {F::device, live.port},
            {F::ledGreen, QStringLiteral("None")},
            {F::ledRed, QStringLiteral("None")},
            {F::displayLinked, 0},
        };
        for (const auto &[field, value] : fields)
            presets->slotStoreValue(row + QLatin1String(field), value, -1);
    }
    // Recalled once, after all the stores, so that no half-written row is taken up.
    presets->slotRecallPreset(presets->currentPresetNum);
}
