#pragma once

#include <QLoggingCategory>

#include <cstdio>

// The image compiler's diagnostics, as the programs log them (debug lines).
Q_DECLARE_LOGGING_CATEGORY(lcCompilerDiagnostics)

// What both programs set up before their application object exists: the scale of their fixed
// forms and their log.
namespace ProgramStart {

// The programs' forms are laid out for a scale of 1.5. A QT_SCALE_FACTOR the user has set to a
// positive number is kept, and true returned; any other value is replaced by 1.5, with one
// warning where one was set, and false returned: the program then chooses the scale for its
// screen once its application object exists (ScreenFit). QT_SCALE_FACTOR_ROUNDING_POLICY is
// "Round".
bool setScaleEnvironment();

// Debug lines, the programs' categories and plain qDebug() alike, are off unless the user turns
// them on with QT_LOGGING_RULES, which takes precedence (for example
// QT_LOGGING_RULES="default.debug=true;trevalon.*.debug=true"). Warnings and errors show.
void quietDebugLines();

// A C stream whose text reaches the log as debug lines of `category`, one log line per line
// written, on the one stream of the programs' log; null while those lines are off. For code
// that writes its diagnostics to a FILE (the image compiler). The stream lives as long as the
// program.
std::FILE *debugLineStream(const QLoggingCategory &category);

// The image compiler's diagnostics join the log as debug lines of lcCompilerDiagnostics: while
// those lines are on, `toStream` receives their stream; while they are off, `discard` is called
// and nothing is formatted. Called once the application object exists.
void logCompilerDiagnostics(void (*toStream)(std::FILE *), void (*discard)());

// Building the Advanced Editor's window allocates some 50 MiB in over a million small blocks. On
// 4 KiB pages each first touch of the heap is a page fault, and those faults took about a quarter
// of the start. From this call until largeHeapStepsEnd() the heap grows in one large step that
// the kernel is asked to back with 2 MiB pages (where it offers transparent huge pages on request;
// elsewhere nothing changes). Afterwards the heap grows and gives memory back in small steps
// again, and what the start freed is given back at once. Called first in main(), before the
// application object exists. Does nothing where the heap is not glibc's own (the sanitizers').
void largeHeapStepsBegin();
void largeHeapStepsEnd();

// Once the event loop has run what the start left queued (the settings store's own deferred
// write among it), writes out what the start changed in the settings store and then says
// "start done" in a debug line of `category`: from that line on, the start writes nothing more
// (tests that look at what a program wrote wait for it). Called after the main window shows.
void reportStartDone(const QLoggingCategory &category);

} // namespace ProgramStart
