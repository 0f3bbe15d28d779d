#include "basic/Mainwindow.h"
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
    basic::MainWindow window;
    window.setWindowTitle(QStringLiteral("Trevalon Basic Editor"));
    window.setFixedSize(window.size());
    window.show();
    return app.exec();
}
