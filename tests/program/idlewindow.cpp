// A window that does nothing: a test pings it beside a program's window, so that what the X
// server, the machine's scheduler and the toolkit's own event path cost a ping at that moment
// can be told apart from what the program's work adds.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Idle Window"));
    window.resize(200, 100);
    window.show();
    return app.exec();
}
