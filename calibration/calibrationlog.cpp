/*
 * Defines the logging category that calibrationDebug() writes the dialogs' debug lines to.
 */
#include "calibration/calibrationlog.h"

Q_LOGGING_CATEGORY(lcCalibration, "trevalon.calibration")
