/*
 * Settles, before a window exists, whether this copy may use the data folder, and puts texts to
 * the user. claimDataFolder() answers in three ways: the returned text is non-empty only when
 * another copy holds the lock, the notice is filled only when a folder lies where the lock file
 * belongs, and the lock object stays behind for both Held and HeldByOther. A set lock pointer
 * alone therefore does not mean that the lock is held.
 */
#include "forms/startmessage.h"

#include "forms/formslog.h"
#include "forms/messagedialog.h"
#include "forms/resourcetext.h"
#include "foundation/datafolder.h"
#include "foundation/instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>

namespace StartMessage {

void tell(const QString &text, const QString &buttonStyleSheet)
{
    // replace() changes a string in place, hence the copy: the log gets a single line while the
    // dialog keeps its line breaks.
    qCWarning(lcForms).noquote() << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    MessageDialog::exec(nullptr, text,
                        FormHelpers::readResource(QStringLiteral(":/stylesheets/appDialog_Trevalon_WIN.qss")),
                        buttonStyleSheet);
}

QString claimDataFolder(std::unique_ptr<InstanceLock> *lock, QString *notice)
{
    // Cleared ahead of every return, so that text left from before is not taken for a new notice.
    notice->clear();
    const QString folder = DataFolder::path();
    QString reason;
    if (!DataFolder::make(folder, &reason)) {
        qCDebug(lcForms).noquote() << "the data folder is not locked:" << folder << "-" << reason;
        return QString();
    }
    *lock = std::make_unique<InstanceLock>(folder);
    const QString program = QCoreApplication::applicationName();
    // Read while the lock object exists: the NotAFile case resets it before the notice names the
    // file.
    const QString lockFile = QDir::toNativeSeparators((*lock)->fileName());
    switch ((*lock)->acquire(&reason)) {
    case InstanceLock::Outcome::Held:
        return QString();
    case InstanceLock::Outcome::NotPossible:
        qCDebug(lcForms).noquote() << "the data folder is not locked:" << folder << "-" << reason;
        lock->reset();
        return QString();
    case InstanceLock::Outcome::NotAFile:
        qCWarning(lcForms).noquote() << "the data folder is not locked:" << reason;
        lock->reset();
        *notice =
            QStringLiteral("%1 cannot make sure that it is the only copy using its files "
                           "in\n%2\nIts lock file\n%3\nis a folder, so this copy runs "
                           "without it.\nWhen no copy of %1 runs, that folder can be deleted.")
                .arg(program, QDir::toNativeSeparators(folder), lockFile);
        return QString();
    case InstanceLock::Outcome::HeldByOther:
        break;
    }
    qCDebug(lcForms).noquote() << reason;
    // A lock from another host, or naming a process of this host that now runs the same program
    // for another folder, cannot be told from a copy that runs: the user can, given the holder.
    const InstanceLock::Holder holder = (*lock)->holder();
    const QString host = holder.host.isEmpty() ? QSysInfo::machineHostName() : holder.host;
    // A pid of 0 or less counts as no holder. Pid 4711 on host desk gives: is held by process 4711
    // on host "desk".
    const QString held =
        holder.pid > 0
            ? QStringLiteral("is held by process %1 on host \"%2\".").arg(holder.pid).arg(host)
            : QStringLiteral("names no holder yet: a copy on host \"%1\" may be starting.")
                  .arg(host);
    // One arg() call fills all five markers in a single pass, so a folder whose name contains %1
    // is shown as it is.
    return QStringLiteral(
               "%1 is already running.\nOnly one copy at a time can use its files in\n%2\n"
               "Its lock file\n%3\n%4\nWhen no copy of %1 runs on \"%5\", that file can "
               "be deleted.")
        .arg(program, QDir::toNativeSeparators(folder), lockFile, held, host);
}

} // namespace StartMessage
