#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class MainWindow;

// The Advanced Editor's main window for benchmarks: built with everything it creates at start,
// in a home folder of its own (settings store, data folder, preset files), and switched to
// hosted mode.
class BenchWindow
{
public:
    BenchWindow();
    ~BenchWindow();

    // Builds the window as a user's start builds it, in the mode it starts in.
    MainWindow *create();
    // Builds the window and switches it to hosted mode; false, with the reason in `error`, when
    // hosted mode could not start.
    bool build(QString *error);
    MainWindow *window() const { return m_window.get(); }

    // Every modline row of the current preset off but one: key `key`'s first row, on `source`,
    // sending its value as control change 20 on channel 1 to `port`, stored and recalled as an
    // edit of the preset would be.
    void oneLiveRow(int key, const QString &source, const QString &port);
    // Before build(): settings in which every key is pressed from a value of 2 and released
    // below 1, its largest sensor as its value, in multiple-key mode, so that every step of one
    // sensor moves a live pressure row.
    bool sensitiveKeys(QString *error);
    // The same with one such row for each entry (on different keys).
    struct LiveRow
    {
        int key;
        QString source;
        QString port;
    };
    void liveRows(const QList<LiveRow> &rows);

private:
    QTemporaryDir m_home;
    std::unique_ptr<MainWindow> m_window;
};
