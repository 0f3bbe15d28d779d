#include "tests/app/apptestsupport.h"

#include "app/Mainwindow.h"
#include "tests/support/logcapture.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace AppTest {

FreshHome::FreshHome()
{
    const QString base = m_dir.path();
    QDir().mkpath(base + QStringLiteral("/home/Desktop"));
    QDir().mkpath(base + QStringLiteral("/config"));
    QDir().mkpath(base + QStringLiteral("/data"));
    activate();
}

void FreshHome::activate()
{
    const QString base = m_dir.path();
    qputenv("HOME", QFile::encodeName(base + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + QStringLiteral("/data")));
    // The settings store keeps the user folder it found first; point it at this home.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base + QStringLiteral("/config"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Advanced Editor"));
}

FreshHome::~FreshHome() = default;

std::unique_ptr<QSettings> store()
{
    return std::make_unique<QSettings>();
}

std::unique_ptr<MainWindow> buildWindow(QStringList *connectWarnings, QStringList *lines)
{
    LogCapture log;
    auto window = std::make_unique<MainWindow>();
    if (connectWarnings)
        *connectWarnings = log.matching(QStringLiteral("QObject::connect"));
    if (lines)
        *lines = log.lines();
    return window;
}

QMenu *menu(MainWindow *window, const QString &title)
{
    for (QAction *action : window->mainMenuBar->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

QAction *menuItem(QMenu *menu, const QString &text)
{
    if (!menu)
        return nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (QAction *inner = menuItem(action->menu(), text))
            return inner;
    }
    return nullptr;
}

QAction *menuItem(MainWindow *window, const QString &menuTitle, const QString &text)
{
    return menuItem(menu(window, menuTitle), text);
}

} // namespace AppTest
