#include "basic/Mainwindow.h"
#include "basic/basicconstants.h"
#include "basic/basiclog.h"
#include "basic/presetinterface.h"
#include "device/deviceconstants.h"
#include "device/deviceresources.h"
#include "device/midi/jack/jackmidi.h"
#include "forms/screenfit.h"
#include "forms/startmessage.h"
#include "foundation/instancelock.h"
#include "foundation/programstart.h"
#include "image/compiler/presetimagecompiler.h"
#include "resources/fontloader.h"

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
    // One copy per data folder: a second one ends before it has written anything. A start
    // without its seed presets ends too: there is nothing to make the preset file from.
    basic::MainWindow::setApplicationIdentity();
    std::unique_ptr<InstanceLock> dataFolderLock;
    QString notice;
    QString problem = StartMessage::claimDataFolder(&dataFolderLock, &notice);
    if (problem.isEmpty())
        problem = basic::PresetInterface::seedProblem();
    const auto tell = [](const QString &text) {
        FontLoader::registerBuiltInFonts();
        StartMessage::tell(text, DeviceResources::readLatin1(
                                     QLatin1String(DeviceConstants::grayButtonStyleSheet)));
    };
    if (!problem.isEmpty()) {
        tell(problem);
        return 1;
    }
    if (!notice.isEmpty())
        tell(notice);
    int code = 0;
    {
        basic::MainWindow window;
        window.setWindowTitle(QStringLiteral("Trevalon Basic Editor"));
        window.setFixedSize(window.size());
        // A window manager that honours a program's position then keeps the window on screen.
        ScreenFit::askForCentre(&window);
        window.show();
        ProgramStart::reportStartDone(lcBasic());
        code = app->exec();
    }
    return JackMidi::endProgram(code);
}
