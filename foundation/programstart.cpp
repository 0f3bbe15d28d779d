#include "foundation/programstart.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcCompilerDiagnostics, "trevalon.compiler")

namespace {

constexpr double defaultScale = 1.5;

// Collects what is written to a stream and logs each whole line.
struct LineSink
{
    const QLoggingCategory *category = nullptr;
    QByteArray pending;
};

ssize_t logLines(void *cookie, const char *data, size_t size)
{
    auto *sink = static_cast<LineSink *>(cookie);
    sink->pending.append(data, qsizetype(size));
    qsizetype start = 0;
    for (qsizetype end = sink->pending.indexOf('\n'); end >= 0;
         end = sink->pending.indexOf('\n', start)) {
        QMessageLogger(nullptr, 0, nullptr, sink->category->categoryName())
                .debug(*sink->category)
                .noquote()
            << QString::fromLocal8Bit(sink->pending.constData() + start, end - start);
        start = end + 1;
    }
    sink->pending.remove(0, start);
    return ssize_t(size);
}

// glibc's own malloc, growing its main heap with brk: not so under the sanitizers, whose
// allocators map memory of their own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)                            \
    || __has_feature(memory_sanitizer)
#define TREVALON_FOREIGN_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TREVALON_FOREIGN_HEAP 1
#endif
#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)                             \
    && !defined(TREVALON_FOREIGN_HEAP)
#define TREVALON_GLIBC_HEAP 1
#endif

#ifdef TREVALON_GLIBC_HEAP
// Enough for the whole start: only what is touched takes memory.
constexpr int startHeapStep = 128 << 20;
// glibc's default top pad, restored once the window is up.
constexpr int defaultTopPad = 128 << 10;
constexpr std::uintptr_t hugePage = 2u << 20;
// Below glibc's threshold for a block of its own mapping, so it comes from the heap.
constexpr std::size_t takeSize = 96u << 10;
#endif

} // namespace

namespace ProgramStart {

bool setScaleEnvironment()
{
    const QByteArray chosen = qgetenv("QT_SCALE_FACTOR").trimmed();
    bool keep = false;
    if (!chosen.isEmpty()) {
        bool number = false;
        const double factor = chosen.toDouble(&number);
        keep = number && std::isfinite(factor) && factor > 0;
        if (!keep)
            qWarning().noquote()
                << QStringLiteral("QT_SCALE_FACTOR \"%1\" is not a positive number: the forms "
                                  "are scaled to fit the screen")
                       .arg(QString::fromLocal8Bit(chosen));
    }
    if (!keep)
        qputenv("QT_SCALE_FACTOR", QString::asprintf("%f", defaultScale).toLatin1());
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "Round");
    return keep;
}

void quietDebugLines()
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ntrevalon.*.debug=false"));
}

std::FILE *debugLineStream(const QLoggingCategory &category)
{
    if (!category.isDebugEnabled())
        return nullptr;
    static QMutex mutex;
    static QHash<const QLoggingCategory *, std::FILE *> streams;
    QMutexLocker lock(&mutex);
    if (std::FILE *existing = streams.value(&category))
        return existing;
    auto sink = std::make_unique<LineSink>();
    sink->category = &category;
    cookie_io_functions_t functions{};
    functions.write = logLines;
    std::FILE *stream = fopencookie(sink.get(), "w", functions);
    if (!stream)
        return nullptr;
    std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    sink.release(); // lives as long as its stream, which is never closed
    streams.insert(&category, stream);
    return stream;
}

void logCompilerDiagnostics(void (*toStream)(std::FILE *), void (*discard)())
{
    if (std::FILE *diagnostics = debugLineStream(lcCompilerDiagnostics()))
        toStream(diagnostics);
    else
        discard();
}

void largeHeapStepsBegin()
{
#ifdef TREVALON_GLIBC_HEAP
    // The next time the heap grows, it grows by the whole step; take blocks off its top until
    // it does, then give them back (they return to the heap's top, which keeps the step).
    if (mallopt(M_TOP_PAD, startHeapStep) != 1)
        return;
    auto *const before = static_cast<char *>(sbrk(0));
    std::vector<void *> taken;
    taken.reserve(64);
    for (int i = 0; i < 64 && sbrk(0) == before; ++i)
        taken.push_back(std::malloc(takeSize));
    auto *const after = static_cast<char *>(sbrk(0));
    for (void *block : taken)
        std::free(block);
    if (before == reinterpret_cast<char *>(-1) || after <= before)
        return;
    const std::uintptr_t from =
        (reinterpret_cast<std::uintptr_t>(before) + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~(hugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from,
                MADV_HUGEPAGE); // a hint: failure is harmless
#endif
}

void largeHeapStepsEnd()
{
#ifdef TREVALON_GLIBC_HEAP
    mallopt(M_TOP_PAD, defaultTopPad);
    malloc_trim(0);
#endif
}

void reportStartDone(const QLoggingCategory &category)
{
    // Queued behind everything the start posted, so it runs after the settings stores' own
    // deferred writes; the sync writes whatever a later one would still have written.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&category] {
            QSettings().sync();
            qCDebug(category) << "start done";
        },
        Qt::QueuedConnection);
}

} // namespace ProgramStart
