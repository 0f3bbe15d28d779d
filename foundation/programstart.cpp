#include "foundation/programstart.h"

#include <QByteArray>
#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QtGlobal>

#include <cmath>
#include <memory>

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

} // namespace

namespace ProgramStart {

void setScaleEnvironment()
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
                                  "are scaled by %2")
                       .arg(QString::fromLocal8Bit(chosen))
                       .arg(defaultScale);
    }
    if (!keep)
        qputenv("QT_SCALE_FACTOR", QString::asprintf("%f", defaultScale).toLatin1());
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "Round");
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

} // namespace ProgramStart
