#pragma once

#include <QList>

class DataCooker;

// What a key cooker needs of the main window: the key-safety lockout, which keeps the
// pressed-keys list of all ten key cookers equal. The main window implements it; tests play it.
class KeySafetyLockout
{
public:
    virtual ~KeySafetyLockout() = default;

    // true appends keyNumber to every key cooker's pressed-keys list if it is absent; false
    // removes its first occurrence. Nothing can fail.
    virtual void slotLockoutKeyPressedReleased(int keyNumber, bool pressedReleased) = 0;
};

// The lockout's one edit, for every implementation of the interface: applies a press (append
// once) or a release (remove the first occurrence) to each cooker's list, in the order given.
void applyKeyLockout(const QList<DataCooker *> &cookers, int keyNumber, bool pressedReleased);
