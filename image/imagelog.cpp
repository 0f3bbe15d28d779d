/*
 * Defines the logging category that the image code's debug output goes through.
 */
#include "image/imagelog.h"

Q_LOGGING_CATEGORY(lcImage, "trevalon.image")
