#pragma once

#include "foundation/applauncher.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Records the relaunch and the end of the event loop instead of starting or ending anything; a
// test may look at the files as the new copy would find them when it starts (`atStart`).
class LaunchRecorder : public AppLauncher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    void startDetached(const QString &program, const QStringList &arguments,
                       const QString &directory) override
    {
        starts << Start{program, arguments, directory};
        if (atStart)
            atStart();
    }
    void quit() override { ++quits; }

    std::function<void()> atStart;
    QList<Start> starts;
    int quits = 0;
};
