/*
 * Runs a private Xvfb process and drives programs' windows on an X display through Xlib and XTEST.
 * The display name read from the server can be given to the desktop half, which holds one
 * connection and the atoms interned on it. Lookups yield window ids that the other calls take; a
 * window may vanish in between, so X errors are swallowed and failure shows in return values. With
 * no open connection, those calls return an empty, false or -1 result.
 */
#include "tests/support/xdesktop.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <poll.h>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: its headers come last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// ---- XvfbServer ----

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start(QString *error)
{
    // -displayfd: the server chooses a free display and writes its number to standard output.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(
        QStringLiteral("Xvfb"),
        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
         QStringLiteral("0"),
         QStringLiteral("%1x%2x24").arg(m_screenSize.width()).arg(m_screenSize.height()),
         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_process.waitForStarted(5000)) {
        *error = QStringLiteral("Xvfb did not start (Debian package xvfb): %1").arg(m_process.errorString());
        return false;
    }
    QByteArray number;
    QDeadlineTimer deadline(10000);
    // The number may arrive in pieces, so reading goes on until the newline. An Xvfb that exits
    // early ends the loop at once, and its empty output then fails the conversion below.
    while (!number.contains('\n') && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        number += m_process.readAllStandardOutput();
    }
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (!ok) {
        *error = QStringLiteral("Xvfb named no display within 10 s");
        stop();
        return false;
    }
    m_display = QStringLiteral(":%1").arg(display);
    return true;
}

// Asks first and kills only after 5 s, so it can block for about 10 s. A second call, as from the
// destructor, does nothing; display() keeps the old name.
void XvfbServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// ---- XDesktop ----

struct XDesktop::Connection
{
    // Null means not open; isOpen() reports just this.
    Display *display = nullptr;
    Window root = 0;
    Atom protocols = 0;
    Atom deleteWindow = 0;
    Atom ping = 0;
    Atom pid = 0;
    Atom name = 0;
    Atom utf8 = 0;
    // The last stamp handed out. It grows across calls, so an answer to an earlier ping matches no
    // current stamp.
    unsigned long pingStamp = 0;
};

namespace {

// X errors (a window that went away between two calls) must not end the test program.
int ignoreXError(Display *, XErrorEvent *)
{
    return 0;
}

// Reads at most 1024 units of 32 bits (4096 bytes); a longer value is cut. A missing property or
// one of another type gives an empty array.
QByteArray property(Display *display, Window window, Atom name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actualType, &format, &items, &after, &data)
            != Success
        || !data)
        return {};
    // Xlib hands over format 32 items as C longs: one process id takes 8 bytes where long has 8,
    // not 4. The bytes are copied before XFree releases them.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(items * (format == 32 ? sizeof(long) : format / 8)));
    XFree(data);
    return bytes;
}

} // namespace

XDesktop::XDesktop(const QString &display)
    : m_x(std::make_unique<Connection>())
{
    // The handler holds for the whole process, not just this connection.
    XSetErrorHandler(&ignoreXError);
    m_x->display = XOpenDisplay(display.toLocal8Bit().constData());
    if (!m_x->display)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    // Without XTEST no click could be made, so the connection is given up and isOpen() stays
    // false.
    if (!XTestQueryExtension(m_x->display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_x->display);
        m_x->display = nullptr;
        return;
    }
    m_x->root = DefaultRootWindow(m_x->display);
    m_x->protocols = XInternAtom(m_x->display, "WM_PROTOCOLS", False);
    m_x->deleteWindow = XInternAtom(m_x->display, "WM_DELETE_WINDOW", False);
    m_x->ping = XInternAtom(m_x->display, "_NET_WM_PING", False);
    m_x->pid = XInternAtom(m_x->display, "_NET_WM_PID", False);
    m_x->name = XInternAtom(m_x->display, "_NET_WM_NAME", False);
    m_x->utf8 = XInternAtom(m_x->display, "UTF8_STRING", False);
    // A program answers a ping to the root window, for whoever follows the root's structure.
    XSelectInput(m_x->display, m_x->root, StructureNotifyMask);
    XSync(m_x->display, False);
}

XDesktop::~XDesktop()
{
    if (m_x->display)
        XCloseDisplay(m_x->display);
}

bool XDesktop::isOpen() const
{
    return m_x->display != nullptr;
}

unsigned long XDesktop::findWindow(qint64 pid, const QString &title)
{
    // The title must match exactly; of several matches the lowest in the stacking order wins, as
    // XQueryTree lists children from bottom to top.
    for (const unsigned long window : windowsOf(pid)) {
        if (QString::fromUtf8(property(m_x->display, window, m_x->name, m_x->utf8)) == title)
            return window;
    }
    return 0;
}

// Looks at direct children of the root only, so it relies on no window manager having put the
// program's windows inside frames.
QList<unsigned long> XDesktop::windowsOf(qint64 pid)
{
    QList<unsigned long> found;
    if (!isOpen())
        return found;
    Window rootReturn = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(m_x->display, m_x->root, &rootReturn, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_x->display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        const QByteArray owner = property(m_x->display, children[i], m_x->pid, XA_CARDINAL);
        // The size check comes first: a window without a process id yields an empty array, which
        // must not be read as a long.
        if (owner.size() < qsizetype(sizeof(long)) || *reinterpret_cast<const long *>(owner.constData()) != pid)
            continue;
        found << children[i];
    }
    if (children)
        XFree(children);
    return found;
}

QRect XDesktop::geometry(unsigned long window)
{
    XWindowAttributes attributes;
    if (!isOpen() || !XGetWindowAttributes(m_x->display, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent; translating the window's own (0, 0)
    // gives the one on the screen.
    XTranslateCoordinates(m_x->display, window, m_x->root, 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

QRect XDesktop::requestedGeometry(unsigned long window)
{
    XSizeHints hints{};
    long supplied = 0;
    if (!isOpen() || !XGetWMNormalHints(m_x->display, window, &hints, &supplied)
        || !(hints.flags & (USPosition | PPosition)))
        return {};
    QSize size(hints.width, hints.height);
    // Without a size flag the hint's width and height mean nothing, so the actual size stands in.
    if (!(hints.flags & (USSize | PSize)))
        size = geometry(window).size();
    return QRect(QPoint(hints.x, hints.y), size);
}

bool XDesktop::click(unsigned long window, QPoint at)
{
    const QRect area = geometry(window);
    if (area.isEmpty())
        return false;
    Display *d = m_x->display;
    // For a window at (100, 50), a click at (20, 10) moves the pointer to (120, 60). The last
    // argument is a delay, and CurrentTime is 0: no delay.
    XTestFakeMotionEvent(d, DefaultScreen(d), area.x() + at.x(), area.y() + at.y(), CurrentTime);
    XSync(d, False);
    // The toolkit sees the pointer arrive before the button goes down, as with a real mouse.
    QThread::msleep(30);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    QThread::msleep(30);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    return true;
}

namespace {

// Both protocols share this layout; the window in l[2] matters to the ping, whose answer carries
// it back. True means the event was sent, not that the window exists or reacted.
bool sendProtocol(Display *display, Window window, Atom protocols, Atom protocol, unsigned long stamp)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(protocol);
    event.xclient.data.l[1] = long(stamp);
    event.xclient.data.l[2] = long(window);
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XSync(display, False);
    return sent;
}

} // namespace

bool XDesktop::requestClose(unsigned long window)
{
    return isOpen() && sendProtocol(m_x->display, window, m_x->protocols, m_x->deleteWindow, CurrentTime);
}

int XDesktop::ping(unsigned long window, int timeoutMs)
{
    return ping(QList<unsigned long>{window}, timeoutMs).value(0, -1);
}

QList<int> XDesktop::ping(const QList<unsigned long> &windows, int timeoutMs)
{
    QList<int> answers(windows.size(), -1);
    if (!isOpen())
        return answers;
    Display *d = m_x->display;
    // Each window gets a stamp of its own; answers to earlier pings that came too late are read
    // and dropped here.
    QList<unsigned long> stamps;
    // One clock serves all windows, so each answer's time also includes the sending of the whole
    // batch.
    QElapsedTimer timer;
    timer.start();
    for (unsigned long window : windows) {
        stamps << ++m_x->pingStamp;
        if (!sendProtocol(d, window, m_x->protocols, m_x->ping, stamps.last()))
            return answers;
    }
    qsizetype waiting = windows.size();
    while (waiting > 0 && timer.elapsed() < timeoutMs) {
        // The queue is emptied before poll(), which sees only the socket and would sleep on events
        // Xlib has already read. XPending also flushes pending output.
        while (XPending(d) > 0) {
            XEvent event;
            XNextEvent(d, &event);
            if (event.type != ClientMessage || event.xclient.message_type != m_x->protocols
                || Atom(event.xclient.data.l[0]) != m_x->ping)
                continue;
            const qsizetype i = stamps.indexOf((unsigned long)event.xclient.data.l[1]);
            // After stamps 1 and 2 in an earlier call, this one uses 3 and 4: a late 2 is not
            // found. A repeated answer is not counted twice.
            if (i >= 0 && answers[i] < 0 && Window(event.xclient.data.l[2]) == windows[i]) {
                answers[i] = int(timer.elapsed());
                --waiting;
            }
        }
        if (waiting == 0)
            break;
        // The wait is at least 1 ms, because a negative timeout would make poll() wait without
        // end.
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        ::poll(&fd, 1, int(qMax<qint64>(1, timeoutMs - timer.elapsed())));
    }
    return answers;
}

QImage XDesktop::grab(unsigned long window, QRect area)
{
    const QRect whole = geometry(window);
    if (whole.isEmpty())
        return {};
    // Clips to the window: in one of 200 x 100, an area at (150, 50) of 100 x 100 becomes 50 x 50.
    const QRect part = area.isEmpty() ? QRect(QPoint(0, 0), whole.size()) : area & QRect(QPoint(0, 0), whole.size());
    XImage *image = XGetImage(m_x->display, window, part.x(), part.y(), unsigned(part.width()), unsigned(part.height()),
                              AllPlanes, ZPixmap);
    // XGetImage fails for a window that is not viewable or a part that lies off the screen.
    if (!image)
        return {};
    QImage result(part.size(), QImage::Format_RGB32);
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The shifts fit 8-bit channels with red on top, as in 0x336699: red 0x33, green 0x66,
            // blue 0x99.
            result.setPixel(x, y, qRgb(int((pixel & image->red_mask) >> 16), int((pixel & image->green_mask) >> 8),
                                       int(pixel & image->blue_mask)));
        }
    }
    XDestroyImage(image);
    return result;
}
