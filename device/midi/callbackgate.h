#pragma once

#include "device/midi/midiport.h"

#include <mutex>
#include <vector>

// An input port's user callback sits behind a gate that the thread delivering its messages passes
// through: once clear() has returned, no user callback runs any more, so its owner may go away.
struct CallbackGate
{
    std::mutex mutex;
    MidiInCallback callback = nullptr;
    void *userData = nullptr;

    void set(MidiInCallback newCallback, void *newUserData)
    {
        std::lock_guard<std::mutex> lock(mutex);
        callback = newCallback;
        userData = newUserData;
    }

    void clear() { set(nullptr, nullptr); }

    // Hands a message to the callback, if one is set.
    void pass(double deltaTime, std::vector<unsigned char> *message)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (callback)
            callback(deltaTime, message, userData);
    }

    // A library's callback with the gate as its user data.
    static void forward(double deltaTime, std::vector<unsigned char> *message, void *gate)
    {
        static_cast<CallbackGate *>(gate)->pass(deltaTime, message);
    }
};
