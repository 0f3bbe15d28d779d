#pragma once

#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>

#include <functional>

// The signals and slots a class declares itself, in the order of its meta-object, each written
// by `describe`.
inline QStringList declaredMethods(const QMetaObject &meta, const std::function<QString(const QMetaMethod &)> &describe)
{
    QStringList methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        methods << describe(meta.method(i));
    return methods;
}

// ... as "name(types)".
inline QStringList declaredSignatures(const QMetaObject &meta)
{
    return declaredMethods(meta, [](const QMetaMethod &m) { return QString::fromLatin1(m.methodSignature()); });
}

// ... as names only.
inline QStringList declaredMethodNames(const QMetaObject &meta)
{
    return declaredMethods(meta, [](const QMetaMethod &m) { return QString::fromLatin1(m.name()); });
}

// ... as "name(types)", signals marked with a leading "signal ".
inline QStringList ownMethods(const QMetaObject &meta)
{
    return declaredMethods(meta, [](const QMetaMethod &m) {
        const QString signature = QString::fromLatin1(m.methodSignature());
        return m.methodType() == QMetaMethod::Signal ? QStringLiteral("signal ") + signature : signature;
    });
}
