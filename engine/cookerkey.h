#pragma once

class KeySafetyLockout;

// What a key cooker needs of its key: the main window the key belongs to, through which the
// cooker reaches the key-safety lockout. The key editor implements it.
class CookerKey
{
public:
    virtual ~CookerKey() = default;

    // The key's main window, or nullptr while the key has none.
    virtual KeySafetyLockout *cookerMainWindow() const = 0;
};
