#include "app/Mainwindow.h"
#include "app/startup.h"
#include "device/jackmidi.h"
#include "foundation/clock.h"
#include "foundation/programstart.h"
#include "image/compiler/presetimagecompiler.h"

#include <QApplication>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char *argv[])
{
    ProgramStart::largeHeapStepsBegin();
    ProgramStart::quietDebugLines();
    ProgramStart::setScaleEnvironment();
    QApplication app(argc, argv);
    ProgramStart::logCompilerDiagnostics(PresetImageCompiler::setDiagnosticStream,
                                         PresetImageCompiler::discardDiagnostics);
    QQuickWindow::setGraphicsApi(Startup::graphicsApi());
    int code = 0;
    {
        MainWindow window;
        window.show();
        Clock::system()->singleShot(0, &app, [] { ProgramStart::largeHeapStepsEnd(); });
        // For start-up measurements: say so on standard output and end once the event loop runs.
        if (qEnvironmentVariableIsSet("TREVALON_QUIT_WHEN_SHOWN"))
            Clock::system()->singleShot(0, &app, [] {
                std::fputs("event loop running\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        code = app.exec();
    }
    return JackMidi::endProgram(code);
}
