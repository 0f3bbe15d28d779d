/*
 * Defines the logging categories that deviceDebug() and trafficDebug() write to.
 */
#include "device/devicelog.h"

Q_LOGGING_CATEGORY(lcDevice, "trevalon.device")
Q_LOGGING_CATEGORY(lcTraffic, "trevalon.traffic")
