/*
 * Defines the logging category that the editors' debug messages go through.
 */
#include "editors/editorslog.h"

Q_LOGGING_CATEGORY(lcEditors, "trevalon.editors")
