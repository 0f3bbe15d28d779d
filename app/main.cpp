#include "app/Mainwindow.h"
#include "app/startup.h"

#include <QApplication>
#include <QQuickWindow>

int main(int argc, char *argv[])
{
    Startup::setScaleEnvironment();
    QApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(Startup::graphicsApi());
    MainWindow window;
    window.show();
    return app.exec();
}
