#pragma once

#include <QString>
#include <QStringList>

// Small disks of a test's own: a tmpfs that fills up after a few kilobytes, and files or folders
// made read-only by a read-only bind mount over themselves. Tests run as root, whom permissions
// never stop, so this is how a test meets a full or a read-only disk.
//
// The mounts live in a mount namespace of the test process alone: they vanish with it however it
// ends, and nothing outside sees them. A test program enters the namespace from its initMain(),
// which Qt Test calls before any thread starts; a user who is not root gets a user namespace too,
// where the kernel allows it.
class ScratchMount
{
public:
    // Call from the test class's static initMain().
    static void enterOwnNamespace();
    // True when mounts can be made; else *why says why not.
    static bool available(QString *why);

    ScratchMount() = default;
    ScratchMount(const ScratchMount &) = delete;
    ScratchMount &operator=(const ScratchMount &) = delete;
    // Unmounts what it mounted, the last first.
    ~ScratchMount();

    // Mounts an empty tmpfs of `kilobytes` (whole pages of 4 KB) at `folder`, made if missing.
    bool tmpfs(const QString &folder, int kilobytes, QString *why);
    // Makes the file or folder at `path` read-only where it is: a read-only bind mount of it over
    // itself. Its content stays readable.
    bool readOnly(const QString &path, QString *why);
    // Unmounts everything this object mounted; false, with the reason, when one does not go.
    bool release(QString *why);

private:
    QStringList m_mounted;
};

// Skips the test where no scratch disk can be mounted, saying why; `kind` is the disk the test
// needs ("small", "read-only"). Use inside a test function, where QSKIP may return.
#define SKIP_UNLESS_SCRATCH_MOUNTS(kind)                                                           \
    do {                                                                                           \
        QString whyNot;                                                                            \
        if (!ScratchMount::available(&whyNot))                                                     \
            QSKIP(qPrintable(QStringLiteral("no " kind " disk can be mounted here: ") + whyNot));  \
    } while (false)
