#pragma once

#include <QString>

// The counter rules of the key and nav pad editors.
namespace KeyCounter {

// The counter after one request: "Inc" and "Dec" step within min..max (wrapping or stopping at the
// ends; an out-of-range counter is not pulled back, except that "Inc" from below min jumps to min),
// "Set" takes val limited to max and then to min, any other text leaves it.
int step(int counter, const QString &whatToDo, int val, int min, int max, bool wrap);

} // namespace KeyCounter
