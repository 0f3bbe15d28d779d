/*
 * Defines the logging category that the preset library's messages go through.
 */
#include "library/librarylog.h"

Q_LOGGING_CATEGORY(lcLibrary, "trevalon.library")
