#include "device/zelsysex.h"

#include "moc_zelsysex.cpp"
