#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares. Before the first input the process gets a Qt application on the
// offscreen platform (the classes under test are widgets), a private home folder below which
// every data and settings folder lies, Qt's test-mode paths, and quiet logs: debug lines and
// warnings are dropped, critical and fatal ones still reach standard error, and the image
// compiler's diagnostics go nowhere. Then each target's own set-up runs (SetUp).
namespace FuzzSupport {

// What a target builds once for the whole run (a JACK server, a window), built before the first
// input so that no input is charged for it. A target declares one at namespace scope:
//     const FuzzSupport::SetUp setUp(&buildRig);
class SetUp
{
public:
    explicit SetUp(void (*build)());
};

// The program's own debug lines, infos and warnings (the default category's and trevalon.*) are
// formatted as in a program run with them switched on, then dropped: for the targets whose log
// lines show what the input brought. Call it from a SetUp.
void formatLogLines();

// The input, copied.
QByteArray bytes(const std::uint8_t *data, std::size_t size);

// Cuts the input into messages: a length byte, then that many bytes (the last one may be short).
QList<QByteArray> lengthPrefixedMessages(const QByteArray &input);

// The process's private home folder.
QString home();

// Puts `bytes` in place as the whole file (plainly: this is the outside world writing it).
// Aborts the run when it cannot, since the target would then test nothing.
void writeFile(const QString &path, const QByteArray &bytes);

// Removes the copies a reader kept beside `path` of unreadable contents ("<path><suffix>",
// "<path><suffix>-2", ...), so that each input finds none from the inputs before it.
void removeKeptCopies(const QString &path, const QString &suffix);

// True when the file at `path` holds exactly `bytes`.
bool fileHolds(const QString &path, const QByteArray &bytes);

// Ends the run with `what` on standard error when a property the target checks does not hold.
[[noreturn]] void fail(const char *what);

} // namespace FuzzSupport
