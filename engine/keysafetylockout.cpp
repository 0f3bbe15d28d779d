/*
 * Forwards one key edit to each cooker in turn; list entries must be non-null.
 */
#include "engine/keysafetylockout.h"

#include "engine/datacooker.h"

void applyKeyLockout(const QList<DataCooker *> &cookers, int keyNumber, bool pressedReleased)
{
    for (DataCooker *cooker : cookers)
        cooker->editPressedKeys(keyNumber, pressedReleased);
}
