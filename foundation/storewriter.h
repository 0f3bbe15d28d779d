#pragma once

#include <QMap>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Writes values into the platform settings store on a thread of its own, for values that a
// window stores while it plays (the selected preset, which a program change on a MIDI port
// changes many times a second).
//
// On Linux the store is a file that Qt rewrites whole at every change, on the thread that made
// the change: a lock file and the file itself synced to the disk and renamed over the old one.
// On a quiet disk that takes milliseconds; on a disk that other programs keep busy, a sync waits
// for their writes too, and took 300 to 700 ms here. Here the window hands the value over and
// goes on; the writer writes the latest value of each key, so values that follow each other
// faster than the disk takes them are written once. Until a value is written it reads back from
// `pending`; once written, every QSettings object of the same file in this process reads it, as
// Qt keeps one copy of a file's data for all of them, under one lock. That lock is held while a
// write reaches the disk, so the window reads a key it hands over here through `pending` first.
class StoreWriter
{
public:
    // Writes `values` into the store and syncs it, on the writer's thread; false when the store
    // could not be written.
    using Write = std::function<bool(const QMap<QString, QVariant> &values)>;

    // Writes into the store `store` names (its format, scope, organisation and application).
    explicit StoreWriter(const QSettings &store);
    // Writes with `write`; `storeName` names the store in the lines that tell a failure.
    explicit StoreWriter(Write write, const QString &storeName = {});
    // Writes what is still waiting, then ends its thread.
    ~StoreWriter();
    StoreWriter(const StoreWriter &) = delete;
    StoreWriter &operator=(const StoreWriter &) = delete;

    // Hands `value` over to be written under `key`; returns at once.
    void setValue(const QString &key, const QVariant &value);
    // The latest value handed over for `key` that is not written yet.
    std::optional<QVariant> pending(const QString &key) const;
    // Returns once every value handed over before the call is written (or its write failed);
    // false when a write failed since the last flush, so that a value may not be in the store.
    bool flush();

    // The writer's default: one QSettings of the store's file per batch, synced at once.
    static Write writeInto(const QSettings &store);

private:
    void run();

    const Write m_write;
    const QString m_storeName;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;    // the thread waits on it for values or the end
    std::condition_variable m_written; // flush() waits on it
    QMap<QString, QVariant> m_waiting; // handed over, not taken by the thread yet
    QMap<QString, QVariant> m_writing; // taken by the thread, being written
    quint64 m_handedOver = 0;          // values handed over so far
    quint64 m_done = 0;                // of those, the ones written (or failed)
    bool m_failedSinceFlush = false;   // a write failed since the last flush()
    bool m_stop = false;
    std::thread m_thread;
};
