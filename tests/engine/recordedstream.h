#pragma once

// A recorded sensor stream of the controller and the source values that ten key cookers and the
// nav cooker, given the sources below, make of it with key safety "single" and hardware revision
// 2: played through the cookers alone (tests/engine) and, from the simulated controller, through
// the main window (tests/app).

#include <QList>
#include <QPair>
#include <QString>
#include <QtTest>

namespace RecordedStream {

// One source value with the cooker it came from (key index, 99 for the nav pad).
struct Output
{
    int cooker;
    int value;
    int modline;
    QString source;
    bool operator==(const Output &o) const
    {
        return cooker == o.cooker && value == o.value && modline == o.modline && source == o.source;
    }
};

inline char *toString(const Output &o)
{
    return qstrdup(QStringLiteral("(cooker %1: %2, modline %3, \"%4\")")
                       .arg(o.cooker)
                       .arg(o.value)
                       .arg(o.modline)
                       .arg(o.source)
                       .toUtf8()
                       .constData());
}

// The recorded stream: control number and value, channel already dropped.
inline const QList<QPair<int, int>> recordedStream = {
    {44, 127},                      // key index 0 presses (listed), the others hear it
    {45, 100},                      // still held: X moves to the right
    {68, 90},                       // key index 3 is locked out while 0 is held: silent
    {82, 0},                        // nav: all released, the counter arms
    {82, 100},                      // north press: Nav Y steps to 1
    {82, 0},   {44, 0},    {45, 0}, // key index 0 releases and leaves the list
    {68, 90},                       // key index 3 now presses and hears the nav decade
    {44, 127},                      // key index 0 is locked out by 3
    {86, 50},                       // the pedal
    {20, 127},                      // numbers of nobody
    {85, 127}, {127, 127}, {68, 0}, // key index 3 releases
};

inline const QList<Output> expectedOutputs = {
    // {44, 127}
    {3, 0, 1, "Key 1 Pressed"},
    {3, 127, 1, "Key 1 Pressed"},
    {9, 0, 0, "Other Key Pressed"},
    {9, 127, 0, "Other Key Pressed"},
    {0, 127, 0, "Pressure Live"},
    {0, 127, 1, "Foot On"},
    {0, 63, 2, "X Live"},
    // {45, 100}
    {0, 127, 0, "Pressure Live"},
    {0, 127, 1, "Foot On"},
    {0, 127, 2, "X Live"},
    // {82, 0}
    {99, 0, 0, "Nav Y"},
    {99, 0, 1, "Nav N Foot On"},
    {9, 0, 5, "Nav Y"},
    // {82, 100}
    {99, 1, 0, "Nav Y"},
    {99, 127, 1, "Nav N Foot On"},
    {9, 1, 5, "Nav Y"},
    // {82, 0}
    {99, 1, 0, "Nav Y"},
    {99, 0, 1, "Nav N Foot On"},
    {9, 1, 5, "Nav Y"},
    // {44, 0}: still held on s1
    {0, 97, 0, "Pressure Live"},
    {0, 127, 1, "Foot On"},
    {0, 127, 2, "X Live"},
    // {45, 0}
    {0, 0, 0, "Pressure Live"},
    {0, 0, 1, "Foot On"},
    {0, 63, 2, "X Live"},
    // {68, 90}
    {3, 0, 1, "Key 4 Pressed"},
    {3, 127, 1, "Key 4 Pressed"},
    {3, 14, 2, "Nav Yx10 & Key"},
    {9, 0, 0, "Other Key Pressed"},
    {9, 127, 0, "Other Key Pressed"},
    {3, 127, 0, "Foot On"},
    // {86, 50}
    {9, 77, 1, "Pedal"},
    // {68, 0}
    {3, 0, 0, "Foot On"},
};

// The sources the stream is recorded for; cooker 99 is the nav pad's.
struct SourceSetting
{
    int cooker;
    int modline;
    const char *source;
};
inline const QList<SourceSetting> sources = {
    {0, 0, "Pressure Live"},
    {0, 1, "Foot On"},
    {0, 2, "X Live"},
    {3, 0, "Foot On"},
    {3, 1, "Key 1 Pressed"},
    {3, 2, "Nav Yx10 & Key"},
    {9, 0, "Other Key Pressed"},
    {9, 1, "Pedal"},
    {9, 5, "Nav Y"},
    {99, 0, "Nav Y"},
    {99, 1, "Nav N Foot On"},
};

// Every press and release the key-safety lockout applies while the stream plays.
inline const QList<QPair<int, bool>> expectedLockout = {
    {0, true}, {0, false}, {3, true}, {3, false}};

} // namespace RecordedStream
