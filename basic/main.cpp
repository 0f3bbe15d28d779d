#include "basic/Mainwindow.h"
#include "basic/basicconstants.h"
#include "device/jackmidi.h"
#include "forms/screenfit.h"
#include "foundation/programstart.h"
#include "image/compiler/presetimagecompiler.h"

#include <QApplication>
#include <QString>

#include <memory>

int main(int argc, char *argv[])
{
    ProgramStart::quietDebugLines();
    const bool scaleChosen = ProgramStart::setScaleEnvironment();
    const std::unique_ptr<QApplication> app = ScreenFit::createApplication(
        argc, argv,
        QSize(basic::BasicApp::largestWindowWidth, basic::BasicApp::largestWindowHeight),
        scaleChosen);
    ScreenFit::keepWindowsOnScreen();
    ProgramStart::logCompilerDiagnostics(PresetImageCompiler::setDiagnosticStream,
                                         PresetImageCompiler::discardDiagnostics);
    int code = 0;
    {
        basic::MainWindow window;
        window.setWindowTitle(QStringLiteral("Trevalon Basic Editor"));
        window.setFixedSize(window.size());
        window.show();
        code = app->exec();
    }
    return JackMidi::endProgram(code);
}
