#include "app/applauncher.h"

#include "foundation/instancelock.h"

#include <QCoreApplication>
#include <QProcess>

void AppLauncher::startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    // The new copy takes the data folder's lock; this one is on its way out.
    InstanceLock::releaseHeld();
    QProcess::startDetached(program, arguments, workingDirectory);
}

void AppLauncher::quit()
{
    QCoreApplication::quit();
}
