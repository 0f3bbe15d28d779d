#pragma once

#include <QDebug>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDevice)
// Lines written for single incoming MIDI messages (one per message of a flood) have a category
// of their own, so that the device's and the window's debug lines can be read without them.
Q_DECLARE_LOGGING_CATEGORY(lcTraffic)

// The device connection's debug lines are written as one text: no quotes, no added blanks.
#define deviceDebug() qCDebug(lcDevice).noquote().nospace()
#define trafficDebug() qCDebug(lcTraffic).noquote().nospace()
