/*
 * Defines the logging category that the Basic Editor's messages are filtered by.
 */
#include "basic/basiclog.h"

Q_LOGGING_CATEGORY(lcBasic, "trevalon.basic")
