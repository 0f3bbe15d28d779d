#pragma once

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <unistd.h>

// A UDP socket a process holds, as the system lists it (Linux: /proc/<pid>/net/udp and udp6).
struct UdpSocketEntry
{
    QString local;    // "127.0.0.1:7755"
    QString remote;   // the peer of a connected socket, "0.0.0.0:0" for none
    // Connected to one peer: the system hands it datagrams from that peer only. Any other bound
    // socket takes datagrams from anyone.
    bool connected = false;
    // The datagrams the system dropped for it, its receive buffer being full; -1 unknown.
    qint64 drops = -1;
};

namespace UdpSocketsDetail {

// The inodes of the sockets process `pid` holds open.
inline QStringList socketInodes(qint64 pid)
{
    QStringList inodes;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(folder).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[256];
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + fd);
        const ssize_t length = ::readlink(path.constData(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const QByteArray link(target, int(length));
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes << QString::fromLatin1(link.mid(8, link.size() - 9));
    }
    return inodes;
}

// An address of /proc/net/udp or udp6 ("0100007F:FFFF"), as "127.0.0.1:65535".
inline QString socketAddress(const QByteArray &field)
{
    const QList<QByteArray> parts = field.split(':');
    if (parts.size() != 2)
        return QString::fromLatin1(field);
    const quint16 port = quint16(parts.at(1).toUInt(nullptr, 16));
    const QByteArray hex = QByteArray::fromHex(parts.at(0));
    QHostAddress address;
    if (hex.size() == 4) {
        // Four bytes in the machine's order, which is little-endian here.
        address.setAddress(quint32(quint8(hex[3])) << 24 | quint32(quint8(hex[2])) << 16
                           | quint32(quint8(hex[1])) << 8 | quint32(quint8(hex[0])));
    } else if (hex.size() == 16) {
        Q_IPV6ADDR bytes;
        // Four 32-bit words, each in the machine's order.
        for (int word = 0; word < 4; ++word) {
            for (int i = 0; i < 4; ++i)
                bytes[word * 4 + i] = quint8(hex[word * 4 + 3 - i]);
        }
        address.setAddress(bytes);
    }
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

} // namespace UdpSocketsDetail

// The UDP sockets process `pid` holds open (found through /proc/<pid>/fd), sorted by local address.
inline QList<UdpSocketEntry> udpSocketsOf(qint64 pid)
{
    const QStringList inodes = UdpSocketsDetail::socketInodes(pid);
    QList<UdpSocketEntry> sockets;
    for (const char *table : {"udp", "udp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/").arg(pid) + QLatin1String(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // After the heading: sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout
        // inode ref pointer drops; the state is 01 for a connected socket, 07 for one that is not.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            if (fields.size() > 9 && inodes.contains(QString::fromLatin1(fields.at(9))))
                sockets.append({UdpSocketsDetail::socketAddress(fields.at(1)),
                                UdpSocketsDetail::socketAddress(fields.at(2)), fields.at(3) == "01",
                                fields.size() > 12 ? fields.at(12).toLongLong() : -1});
        }
    }
    std::sort(sockets.begin(), sockets.end(),
              [](const UdpSocketEntry &a, const UdpSocketEntry &b) { return a.local < b.local; });
    return sockets;
}

// The local addresses of those, sorted.
inline QStringList udpLocalAddressesOf(qint64 pid)
{
    QStringList local;
    for (const UdpSocketEntry &socket : udpSocketsOf(pid))
        local << socket.local;
    return local;
}

// The local addresses of those that take datagrams from anyone, sorted.
inline QStringList udpListenersOf(qint64 pid)
{
    QStringList local;
    for (const UdpSocketEntry &socket : udpSocketsOf(pid)) {
        if (!socket.connected)
            local << socket.local;
    }
    return local;
}

// The datagrams the system dropped for the socket of process `pid` that takes datagrams from
// anyone at `local` ("127.0.0.1:7755"); -1 when there is none or the count is unknown.
inline qint64 udpDropsAt(qint64 pid, const QString &local)
{
    for (const UdpSocketEntry &socket : udpSocketsOf(pid)) {
        if (!socket.connected && socket.local == local)
            return socket.drops;
    }
    return -1;
}
