#pragma once

#include <QString>
#include <QStringList>

// Starts the editor anew, as the firmware update's relaunch does, and ends this instance's event
// loop. Each main window holds one; tests put a recorder in its place so that nothing starts or
// ends.
class AppLauncher
{
public:
    virtual ~AppLauncher() = default;
    // Starts `program` detached with `arguments` in `workingDirectory`; the result is not used.
    virtual void startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory);
    // Starts this program anew (its own path, its arguments but the first, the current folder)
    // through startDetached.
    void startThisProgramAgain();
    // Ends the running event loop with the program's usual code, 0, whatever windows still
    // stand: the program's end asks for it once it is done.
    virtual void quit();
};
