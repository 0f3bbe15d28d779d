#include "app/Mainwindow.h"
#include "app/startup.h"

#include <QApplication>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    Startup::setScaleEnvironment();
    QApplication app(argc, argv);
    QQuickWindow::setGraphicsApi(Startup::graphicsApi());
    MainWindow window;
    window.show();
    // For start-up measurements: say so on standard output and end once the event loop runs.
    if (qEnvironmentVariableIsSet("TREVALON_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &app, [] {
            std::fputs("event loop running\n", stdout);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    return app.exec();
}
