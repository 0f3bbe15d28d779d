/*
 * Keeps the text of Qt log messages in memory while an object lives, by swapping in its own
 * process-wide message handler. The static handler reaches the object through a global pointer.
 * Locks are taken in one order, the global mutex first and then the object's; the readers need
 * just the second.
 */
#include "tests/support/logcapture.h"

#include <QMutexLocker>

namespace {
LogCapture *active = nullptr;
QMutex activeMutex;
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&activeMutex);
    active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&activeMutex);
    qInstallMessageHandler(m_previous);
    active = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QMutexLocker lock(&activeMutex);
    // A thread that was waiting for the lock while the destructor ran finds no capture here, so it
    // must not touch the object.
    if (!active)
        return;
    {
        QMutexLocker own(&active->m_mutex);
        active->m_lines.append(message);
    }
    // Test failures and warnings still reach the console.
    if (type != QtDebugMsg && type != QtInfoMsg && active->m_previous)
        active->m_previous(type, context, message);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QStringList LogCapture::matching(const QString &text) const
{
    QMutexLocker lock(&m_mutex);
    QStringList found;
    for (const QString &line : m_lines)
        if (line.contains(text))
            found.append(line);
    return found;
}

QStringList LogCapture::linesStartingWith(const QString &prefix) const
{
    QMutexLocker lock(&m_mutex);
    QStringList found;
    for (const QString &line : m_lines)
        if (line.startsWith(prefix))
            found.append(line);
    return found;
}

void LogCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}
