#include "app/Mainwindow.h"
#include "app/startup.h"

#include <QApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

int main(int argc, char *argv[])
{
    Startup::setScaleEnvironment();
    QApplication app(argc, argv);
    // The calibration table view renders through OpenGL; platforms without it (offscreen)
    // keep Qt Quick's own choice so the view still paints.
    if (Startup::platformHasOpenGL())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    MainWindow window;
    window.show();
    return app.exec();
}
