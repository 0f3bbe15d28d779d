#pragma once

#include <QString>

// Facts about the test bench that several tests check before they start.
namespace TestEnv {
// The private JACK server's name, or an empty text when the test runs outside the fixture.
QString jackServer();
// Fails the calling test with a clear text when the MIDI bench is missing.
bool requireMidiBench(QString *why);
// The XRuns the JACK server logged so far, read from its log `logPath` or, when that is empty,
// from the log TREVALON_JACK_LOG names (the MIDI tests' shared server); -1 without a log. In an
// XRun the server skipped a client's cycle, and that cycle's MIDI may be lost.
int jackXRuns(const QString &logPath = QString());
// For the failure text of a test that counts messages: what the server's log says of XRuns.
QString xrunNote(const QString &logPath = QString());
} // namespace TestEnv
