#include "app/Mainwindow.h"

#include "app/appconstants.h"

#include <QCoreApplication>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    QCoreApplication::setApplicationName(QString::fromLatin1(AppConstants::applicationName));
    QCoreApplication::setOrganizationName(QString::fromLatin1(AppConstants::organisationName));
    setWindowTitle(QString::fromLatin1(AppConstants::applicationName));
    resize(1280, 720);
}

MainWindow::~MainWindow() = default;
