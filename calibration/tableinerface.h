#pragma once

#include <QWidget>

// A 114 x 114 view of a pedal calibration table: a dark square in which magenta bars mark the
// table's points (drawn by the built-in QML document "CalibrationTable.qml").
class TableInerface : public QWidget
{
    Q_OBJECT

public:
    explicit TableInerface(QWidget *parent = nullptr);
    ~TableInerface() override;

    QObject *qmlRoot = nullptr;       // the document's root item; null when it did not load
    QWidget *viewContainer = nullptr; // holds the Qt Quick view

public slots:
    void slotDrawTable(float x, float y, float width);
    void slotClearTable();
    void slotDrawLinear();

private:
    // True when the document loaded; otherwise writes a debug line naming the caller.
    bool hasDocument(const char *function, const char *caller);
};
