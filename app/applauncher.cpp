#include "app/applauncher.h"

#include <QCoreApplication>
#include <QProcess>

void AppLauncher::startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    QProcess::startDetached(program, arguments, workingDirectory);
}

void AppLauncher::quit()
{
    QCoreApplication::quit();
}
