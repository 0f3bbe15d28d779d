#pragma once

#include <QHostAddress>
#include <QUdpSocket>

// A UDP port on 127.0.0.1 that nothing listens on right now (0 when none could be had). Another
// program may take it before the caller binds it: a caller that must listen tries again.
inline quint16 freeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 0))
        return 0;
    return probe.localPort();
}
