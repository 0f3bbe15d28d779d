#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

// The connections an editor makes in its connect step, so that its disconnect step removes
// exactly those, every copy and whatever the mode is by then.
class ConnectionList
{
public:
    ConnectionList &operator<<(const QMetaObject::Connection &c)
    {
        m_connections << c;
        return *this;
    }

    void disconnectAll()
    {
        for (const QMetaObject::Connection &c : std::as_const(m_connections))
            QObject::disconnect(c);
        m_connections.clear();
    }

    bool isEmpty() const { return m_connections.isEmpty(); }

private:
    QList<QMetaObject::Connection> m_connections;
};
