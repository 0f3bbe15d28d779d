#include "app/Mainwindow.h"
#include "app/startup.h"
#include "device/jackmidi.h"
#include "forms/screenfit.h"
#include "foundation/clock.h"
#include "foundation/programstart.h"
#include "image/compiler/presetimagecompiler.h"

#include <QApplication>
#include <QQuickWindow>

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
    int code = 0;
    {
        MainWindow window;
        window.show();
        Clock::system()->singleShot(0, app.get(), [] { ProgramStart::largeHeapStepsEnd(); });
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
