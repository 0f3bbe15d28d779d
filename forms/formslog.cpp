/*
 * Defines the logging category that the forms code writes to.
 */
#include "forms/formslog.h"

Q_LOGGING_CATEGORY(lcForms, "trevalon.forms")
