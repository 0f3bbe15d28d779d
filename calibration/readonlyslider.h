#pragma once

#include <QSlider>

// A slider that shows a value and ignores mouse presses: its owner sets the value.
class ReadOnlySlider : public QSlider
{
    Q_OBJECT

public:
    explicit ReadOnlySlider(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
