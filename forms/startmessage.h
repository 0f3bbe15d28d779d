#pragma once

#include <QString>

#include <memory>

class InstanceLock;

// What both programs tell before their window exists: one warning line and the message dialog
// in the programs' look.
namespace StartMessage {

// The text as a warning line and in the message dialog (in the built-in fonts once the program
// has registered them); returns once the user has closed it.
void tell(const QString &text, const QString &buttonStyleSheet = QString());

// Takes the lock of the running program's data folder, held while `lock` lives. Empty when the
// start may go on; when another copy holds the lock, what to tell the user: that the program is
// already running, the lock file and its holder (process and host), and that the file can be
// deleted once no copy runs on that host. A folder that cannot be made or locked (a read-only
// home) lets the start go on without a lock: nothing can be written there anyway, and the start
// tells the user so. A folder where the lock file belongs lets the start go on without a lock
// too; `notice` then says so, for the user to be told once.
QString claimDataFolder(std::unique_ptr<InstanceLock> *lock, QString *notice);

} // namespace StartMessage
