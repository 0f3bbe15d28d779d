#include "basic/Mainwindow.h"
#include "device/jackmidi.h"
#include "foundation/programstart.h"
#include "image/compiler/presetimagecompiler.h"

#include <QApplication>
#include <QString>

int main(int argc, char *argv[])
{
    ProgramStart::quietDebugLines();
    ProgramStart::setScaleEnvironment();
    QApplication app(argc, argv);
    ProgramStart::logCompilerDiagnostics(PresetImageCompiler::setDiagnosticStream,
                                         PresetImageCompiler::discardDiagnostics);
    int code = 0;
    {
        basic::MainWindow window;
        window.setWindowTitle(QStringLiteral("Trevalon Basic Editor"));
        window.setFixedSize(window.size());
        window.show();
        code = app.exec();
    }
    return JackMidi::endProgram(code);
}
