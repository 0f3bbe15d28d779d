#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

// A private X server (Xvfb) for tests that run a built program as a user would, with a screen
// of 1920 x 1080 unless another size is set before it starts. The server picks a free display
// number itself; it is stopped by its process id when this object goes.
class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    void setScreenSize(QSize size) { m_screenSize = size; }
    // False with the reason in `error` when Xvfb (Debian package xvfb) cannot start.
    bool start(QString *error);
    void stop();
    // ":<n>" once started.
    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
    QSize m_screenSize{1920, 1080};
};

// What a user's desktop does to a program's windows, done through X: finds a program's window,
// moves the pointer and clicks (the XTEST extension), asks a window to close as a window manager
// does (WM_DELETE_WINDOW), checks that a window answers (_NET_WM_PING) and reads its pixels.
// Window ids are X ids; 0 is no window.
class XDesktop
{
public:
    explicit XDesktop(const QString &display);
    ~XDesktop();
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;

    // False when the display could not be opened or has no XTEST extension.
    bool isOpen() const;

    // The mapped top-level window of process `pid` whose title is `title`; 0 when there is none.
    unsigned long findWindow(qint64 pid, const QString &title);
    // Every mapped top-level window of process `pid`, whatever its title.
    QList<unsigned long> windowsOf(qint64 pid);
    // The window's area on the screen.
    QRect geometry(unsigned long window);
    // The area the program asked the window manager for (a position of its own in the window's
    // size hints, with the size it asked for); null when it asked for no position.
    QRect requestedGeometry(unsigned long window);
    // A left click at `at`, in the window's own pixels.
    bool click(unsigned long window, QPoint at);
    // The window manager's close request.
    bool requestClose(unsigned long window);
    // Sends a ping and waits at most `timeoutMs` for the window's program to answer; the time the
    // answer took in milliseconds, or -1 when none came in time.
    int ping(unsigned long window, int timeoutMs);
    // Pings every window at once and waits at most `timeoutMs` for all answers: the time each
    // answer took, -1 for each that did not come in time.
    QList<int> ping(const QList<unsigned long> &windows, int timeoutMs);
    // The window's pixels in `area` (the whole window when empty); a null image when it cannot
    // be read.
    QImage grab(unsigned long window, QRect area = QRect());

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};
