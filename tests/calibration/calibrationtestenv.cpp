/*
 * Moves a test program's settings store into a temporary folder and supplies the calibration tests
 * with tool tip rows, window activation and a sample record. The move works through environment
 * variables and application names, so it has to precede the first use of QSettings. setUp() then
 * opens a store itself and fails, with the path in `why`, if that lies elsewhere.
 */
#include "tests/calibration/calibrationtestenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace CalibrationTestEnv {

bool setUp(QString *why)
{
    // Static, so the folder outlives this call and is deleted when the program ends; a second call
    // replaces it.
    static std::unique_ptr<QTemporaryDir> folder;
    folder = std::make_unique<QTemporaryDir>();
    const QString base = folder->path();
    QDir().mkpath(base + QStringLiteral("/config"));
    QDir().mkpath(base + QStringLiteral("/home"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Advanced Editor"));
    const QString store = QSettings().fileName();
    if (!store.startsWith(base)) {
        *why = QStringLiteral("the settings store is not in the test's folder: ") + store;
        return false;
    }
    return true;
}

void setToolTips(std::optional<bool> enabled)
{
    QSettings store;
    // Tests for presence, not truth: a false is stored, not removed.
    if (enabled)
        store.setValue(QStringLiteral("toolTipsEnabled"), *enabled);
    else
        store.remove(QStringLiteral("toolTipsEnabled"));
}

void addToolTipRows()
{
    QTest::addColumn<std::optional<bool>>("stored");
    QTest::addColumn<bool>("shown");
    QTest::newRow("absent") << std::optional<bool>() << false;
    QTest::newRow("false") << std::optional<bool>(false) << false;
    QTest::newRow("true") << std::optional<bool>(true) << true;
}

bool activate(QWidget *window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

QByteArray patternCvRecord()
{
    QByteArray record;
    record.append(char(1)).append(char(2));
    for (int k = 0; k < 134; ++k) {
        // Word 80 is 12 octave words + 61 notes of output 1 + 7; its 1000 is appended as 03 E8.
        const int word = k == 80 ? 1000 : (k * 23 + 11) % 4096;
        record.append(char(word >> 8)).append(char(word & 0xFF));
    }
    return record;
}

} // namespace CalibrationTestEnv
