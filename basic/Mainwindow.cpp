#include "basic/Mainwindow.h"

namespace basic {

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    // The main form fixes this size; main() then locks it.
    resize(995, 364);
}

MainWindow::~MainWindow() = default;

} // namespace basic
