#pragma once

// Values the window's lines quote from a user's file or the settings store go through it.
#include "foundation/quotedvalue.h"

#include <QLoggingCategory>

// The main window's debug lines. They belong to the default category, which QT_LOGGING_RULES
// names "default", as plain qDebug() lines do; but a plain qDebug() builds its whole line and
// only then finds the category off, where these are not built at all while it is off. Lines
// written for every message of a MIDI flood then cost nothing.
Q_DECLARE_LOGGING_CATEGORY(lcApp)

#define appDebug() qCDebug(lcApp)
