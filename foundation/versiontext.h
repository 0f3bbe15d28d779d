#pragma once

#include <QByteArray>
#include <QString>

// A version's three bytes in a text that places them at %1, %2 and %3 ("v%1.%2.%3"); a byte a
// short version lacks reads as 0.
inline QString versionText(const char *format, const QByteArray &bytes)
{
    const auto byte = [&bytes](int i) {
        return i < bytes.size() ? quint8(bytes.at(i)) : quint8(0);
    };
    return QString::fromLatin1(format).arg(byte(0)).arg(byte(1)).arg(byte(2));
}
