#pragma once

#include <QString>
#include <QStringList>

// Starts the editor anew and ends this instance, as the firmware update's relaunch does. The
// window holds one; tests put a recorder in its place so that nothing starts or quits.
class AppLauncher
{
public:
    virtual ~AppLauncher() = default;
    // Starts `program` detached with `arguments` in `workingDirectory`; the result is not used.
    virtual void startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory);
    // Asks the application to quit.
    virtual void quit();
};
