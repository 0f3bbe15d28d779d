#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Closes every modal dialog or message box that opens while it lives, so a test never blocks
// on one. It records each box's title and text for the test to check.
class ModalCloser : public QObject
{
    Q_OBJECT

public:
    explicit ModalCloser(QObject *parent = nullptr);

    QStringList texts() const { return m_texts; }
    QStringList titles() const { return m_titles; }
    int closed() const { return m_texts.size(); }
    // Called with each box just before it is closed, for a test that looks at the program's
    // windows while the box shows.
    void setOnEach(std::function<void(QWidget *box)> onEach) { m_onEach = std::move(onEach); }

private:
    void sweep();

    QTimer m_timer;
    QStringList m_texts;
    QStringList m_titles;
    std::function<void(QWidget *)> m_onEach;
};
