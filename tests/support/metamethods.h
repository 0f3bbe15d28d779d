#pragma once

#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>

// The signals and slots a class declares itself, in the order of its meta-object, as
// "name(types)"; signals are marked with a leading "signal ".
inline QStringList ownMethods(const QMetaObject &meta)
{
    QStringList methods;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        const QString signature = QString::fromLatin1(method.methodSignature());
        methods << (method.methodType() == QMetaMethod::Signal ? QStringLiteral("signal ") + signature : signature);
    }
    return methods;
}
