/*
 * Defines the logging category that settings messages can be filtered by.
 */
#include "settings/settingslog.h"

Q_LOGGING_CATEGORY(lcSettings, "trevalon.settings")
