#pragma once

#include <QMutex>
#include <QStringList>

// Records every debug line written while it lives (from any thread), for tests to read.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QStringList lines() const;
    // Lines that contain `text`.
    QStringList matching(const QString &text) const;
    bool contains(const QString &text) const { return !matching(text).isEmpty(); }
    // Lines that begin with `prefix`, and how many there are.
    QStringList linesStartingWith(const QString &prefix) const;
    int count(const QString &prefix) const { return int(linesStartingWith(prefix).size()); }
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
