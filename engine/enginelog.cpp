/*
 * Defines the logging category that the engine's qCDebug calls share.
 */
#include "engine/enginelog.h"

Q_LOGGING_CATEGORY(lcEngine, "trevalon.engine")
