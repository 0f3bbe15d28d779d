#pragma once

#include <QLockFile>
#include <QString>

// One copy of an editor per data folder: the lock file "editor.lock" in the folder, held while
// the copy runs. A lock its holder left behind (the copy was killed, or its process is gone or
// is another program now) is taken over; so is one that holds no holder at all (empty or
// garbage) once it is older than a copy takes to write its own.
class InstanceLock
{
public:
    enum class Outcome {
        Held,        // this copy holds the lock
        HeldByOther, // another copy runs on the folder
        NotPossible, // the lock cannot be made there (a read-only folder): nothing is locked
        NotAFile     // a folder stands where the lock file belongs: nothing is locked, and the
                     // folder, which may hold anything, is left alone
    };

    // Who holds the lock, as its file says; pid 0 when it names no holder.
    struct Holder
    {
        qint64 pid = 0;
        QString host;
        QString application;
    };

    // The lock of `folder`, which must exist; nothing is locked before acquire().
    explicit InstanceLock(const QString &folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock; `reason` tells why when it is not Held.
    Outcome acquire(QString *reason);
    // After HeldByOther: who holds the lock, as far as its file says.
    Holder holder() const { return m_holder; }

    QString fileName() const { return m_fileName; }

    // Gives up the lock this process holds, if any: the program calls it just before it starts a
    // new copy of itself in its place (the relaunch after a firmware update), so that the new
    // copy does not find the editor running.
    static void releaseHeld();

    // A lock file that names no holder and is older than this was left by a copy that was
    // killed while it wrote it.
    static constexpr int holderlessGraceMs = 2000;

private:
    QString m_fileName;
    QLockFile m_lock;
    Holder m_holder;
    static InstanceLock *s_held;
};
