#include "foundation/applauncher.h"

#include "foundation/instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QThread>

void AppLauncher::startDetached(const QString &program, const QStringList &arguments,
                                const QString &workingDirectory)
{
    // The new copy takes the data folder's lock; this one is on its way out.
    InstanceLock::releaseHeld();
    QProcess::startDetached(program, arguments, workingDirectory);
}

void AppLauncher::startThisProgramAgain()
{
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    startDetached(QCoreApplication::applicationFilePath(), arguments, QDir::currentPath());
}

void AppLauncher::quit()
{
    // QCoreApplication::quit() first asks every shown window to close and gives up when one
    // stays; exit() ends the loop as asked. With no loop running there is nothing to end, and an
    // exit then would end the next loop the moment it starts.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}
