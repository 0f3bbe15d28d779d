#pragma once

#include <QMainWindow>

// The Advanced Editor's hub: creates, owns and wires every long-lived object of the program.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;
};
