#pragma once

#include <QDebug>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDevice)

// The device connection's debug lines are written as one text: no quotes, no added blanks.
#define deviceDebug() qCDebug(lcDevice).noquote().nospace()
