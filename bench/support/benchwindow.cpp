#include "bench/support/benchwindow.h"

#include "app/Mainwindow.h"
#include "app/appconstants.h"
#include "library/presetinterface.h"
#include "preset/presetkeys.h"

#include <QDir>
#include <QFile>
#include <QSettings>

BenchWindow::BenchWindow()
{
    const QString base = m_home.path();
    for (const char *folder : {"/home", "/config", "/data"})
        QDir().mkpath(base + QLatin1String(folder));
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base + QStringLiteral("/config"));
}

BenchWindow::~BenchWindow() = default;

bool BenchWindow::build(QString *error)
{
    const bool imagesCarried = QFile::exists(QLatin1String(AppResources::bootloaderImage))
                               && !QDir(QStringLiteral(":/firmware"))
                                       .entryList({QStringLiteral("Trevalon_Firmware_v*.syx")})
                                       .isEmpty();
    if (!imagesCarried) {
        *error = QStringLiteral("no firmware images in this build (configure with TREVALON_BUILD_TESTS=ON "
                                "or TREVALON_FIRMWARE_DIR)");
        return false;
    }
    m_window = std::make_unique<MainWindow>();
    m_window->slotSetMode();
    if (m_window->editorMode != QLatin1String(EditorModes::hosted)) {
        *error = QStringLiteral("the window did not reach hosted mode");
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
    presets->slotRecallPreset(presets->currentPresetNum);
}
