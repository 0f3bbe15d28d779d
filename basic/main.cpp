#include "basic/Mainwindow.h"

#include <QApplication>
#include <QString>

int main(int argc, char *argv[])
{
    qputenv("QT_SCALE_FACTOR", QString::asprintf("%f", 1.5).toLatin1());
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "Round");
    QApplication app(argc, argv);
    basic::MainWindow window;
    window.setWindowTitle(QStringLiteral("Trevalon Basic Editor"));
    window.setFixedSize(window.size());
    window.show();
    return app.exec();
}
