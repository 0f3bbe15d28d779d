/*
 * Prepares the process, creates the application object, claims the data folder, and only then
 * builds the main window and runs the event loop. A start whose claim is refused shows the reason
 * and returns 1 before any window is built. A notice that comes without a refusal is shown and the
 * start goes on.
 */
#include "app/Mainwindow.h"
#include "app/applog.h"
#include "app/startup.h"
#include "device/midi/jack/jackmidi.h"
#include "forms/screenfit.h"
#include "forms/startmessage.h"
#include "foundation/clock.h"
#include "foundation/instancelock.h"
#include "foundation/programstart.h"
#include "image/compiler/presetimagecompiler.h"
#include "resources/fontloader.h"

#include <QApplication>
#include <QQuickWindow>
#include <QString>

#include <cstdio>
#include <memory>

int main(int argc, char *argv[])
{
    ProgramStart::largeHeapStepsBegin();
    ProgramStart::quietDebugLines();
    const bool scaleChosen = ProgramStart::setScaleEnvironment();
    const std::unique_ptr<QApplication> app =
        ScreenFit::createApplication(argc, argv, Startup::largestWindow(), scaleChosen);
    ScreenFit::keepWindowsOnScreen();
    ProgramStart::logCompilerDiagnostics(PresetImageCompiler::setDiagnosticStream,
                                         PresetImageCompiler::discardDiagnostics);
    QQuickWindow::setGraphicsApi(Startup::graphicsApi());
    // One copy per data folder: a second one ends before it has written anything.
    MainWindow::setApplicationIdentity();
    // Declared outside the window's block, so it outlives the window, and after app, so it is
    // destroyed before the application object.
    std::unique_ptr<InstanceLock> dataFolderLock;
    QString notice;
    if (const QString running = StartMessage::claimDataFolder(&dataFolderLock, &notice);
        !running.isEmpty()) {
        FontLoader::registerBuiltInFonts();
        StartMessage::tell(running);
        return 1;
    }
    if (!notice.isEmpty()) {
        FontLoader::registerBuiltInFonts();
        StartMessage::tell(notice);
    }
    // Carries the exit code out of the inner block, whose end destroys the window before
    // JackMidi::endProgram runs.
    int code = 0;
    {
        MainWindow window;
        window.show();
        // Waits for the event loop, so the large heap steps cover the window's construction and
        // first show.
        Clock::system()->singleShot(0, app.get(), [] { ProgramStart::largeHeapStepsEnd(); });
        ProgramStart::reportStartDone(lcApp());
        // For start-up measurements: say so on standard output and end once the event loop runs.
        if (qEnvironmentVariableIsSet("TREVALON_QUIT_WHEN_SHOWN"))
            Clock::system()->singleShot(0, app.get(), [] {
                std::fputs("event loop running\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        code = app->exec();
    }
    return JackMidi::endProgram(code);
}
