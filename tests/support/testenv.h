#pragma once

#include <QString>

// Facts about the test bench that several tests check before they start.
namespace TestEnv {
// The private JACK server's name, or an empty text when the test runs outside the fixture.
QString jackServer();
// Fails the calling test with a clear text when the MIDI bench is missing.
bool requireMidiBench(QString *why);
} // namespace TestEnv
