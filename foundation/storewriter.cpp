/*
 * Values move from m_waiting to m_writing to the store: setValue() files them under m_mutex, and
 * run(), on the writer's thread, takes the whole map at once and writes it with the mutex
 * released. pending() searches both maps, the newer first. The counts m_handedOver and m_done tell
 * flush() when its values are through.
 */
#include "foundation/storewriter.h"

#include <QtDebug>

#include <memory>
#include <utility>

StoreWriter::StoreWriter(const QSettings &store)
    : StoreWriter(writeInto(store), store.fileName())
{
}

// m_thread is declared last, so the members run() uses are built before the thread starts.
StoreWriter::StoreWriter(Write write, const QString &storeName)
    : m_write(std::move(write))
    , m_storeName(storeName)
    , m_thread([this] { run(); })
{
}

StoreWriter::~StoreWriter()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void StoreWriter::setValue(const QString &key, const QVariant &value)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // A newer value replaces one still waiting under its key, yet every call counts: three
        // calls before the thread wakes add 3 to m_handedOver and cost one write.
        m_waiting.insert(key, value);
        ++m_handedOver;
    }
    m_wake.notify_one();
}

std::optional<QVariant> StoreWriter::pending(const QString &key) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto waiting = m_waiting.constFind(key);
    if (waiting != m_waiting.cend())
        return *waiting;
    const auto writing = m_writing.constFind(key);
    if (writing != m_writing.cend())
        return *writing;
    return std::nullopt;
}

bool StoreWriter::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Later values do not lengthen the wait: with 5 handed over and 3 done, it ends once m_done
    // reaches 5.
    const quint64 target = m_handedOver;
    m_written.wait(lock, [&] { return m_done >= target; });
    return !std::exchange(m_failedSinceFlush, false);
}

void StoreWriter::run()
{
    bool failing = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_waiting.isEmpty(); });
        // At the end, what is still waiting is written first.
        if (m_waiting.isEmpty())
            return;
        // m_writing is empty here, so the swap empties m_waiting for new values while pending()
        // still finds the taken ones.
        m_writing.swap(m_waiting);
        const quint64 taken = m_handedOver;
        lock.unlock();

        const bool written = m_write(m_writing);
        // Told once when writes start failing and once when they succeed again, not at every
        // value of a stream of them.
        if (written == failing) {
            failing = !written;
            if (failing)
                qWarning().noquote().nospace() << "The settings store \"" << m_storeName
                                               << "\" cannot be written: its latest values are kept "
                                                  "only while the program runs";
            else
                qInfo().noquote().nospace() << "The settings store \"" << m_storeName << "\" is written again";
        }

        lock.lock();
        if (!written)
            m_failedSinceFlush = true;
        // A failed batch is cleared and counted as done too, so flush() returns and reports it
        // instead of waiting for ever.
        m_writing.clear();
        m_done = taken;
        m_written.notify_all();
    }
}

StoreWriter::Write StoreWriter::writeInto(const QSettings &store)
{
    // Copied out because the returned function runs later, on the writer's thread, and may outlive
    // `store`.
    const QSettings::Format format = store.format();
    const QSettings::Scope scope = store.scope();
    const QString organization = store.organizationName();
    const QString application = store.applicationName();
    const QString fileName = store.fileName();
    return [=](const QMap<QString, QVariant> &values) {
        // A store opened by its file name has no organisation to find it by.
        const std::unique_ptr<QSettings> settings = organization.isEmpty() && application.isEmpty()
            ? std::make_unique<QSettings>(fileName, format)
            : std::make_unique<QSettings>(format, scope, organization, application);
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            settings->setValue(value.key(), value.value());
        settings->sync();
        return settings->status() == QSettings::NoError;
    };
}
