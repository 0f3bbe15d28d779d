#pragma once

#include <QDebug>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCalibration)

// The calibration dialogs' debug lines are written as one text: no quotes, no added blanks.
#define calibrationDebug() qCDebug(lcCalibration).noquote().nospace()
