#pragma once

#include <QMainWindow>

namespace basic {

// The Basic Editor's window: ten preset slots, the key tiles and the controller connection.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;
};

} // namespace basic
