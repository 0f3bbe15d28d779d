/*
 * Picks the application's scale from the room on the primary screen and keeps top-level windows
 * inside the available area. createApplication() makes an application object, measures the screen
 * through it and, when chooseScale() settles on another scale, replaces it with one made under a
 * new QT_SCALE_FACTOR. applicationScale() later reads that same variable to size the frame
 * allowance for askForGeometry() and askForCentre(). Once windows are up, the event filter from
 * keepWindowsOnScreen() corrects their position through moveInside(). Both routes rest on
 * movedInside(), which shifts a rectangle without resizing it.
 */
#include "forms/screenfit.h"

#include "forms/formslog.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QtMath>
#include <qpa/qplatformscreen.h>

#include <vector>

namespace ScreenFit {

namespace {

// The program's command line as it was before the first application object took its own options
// out of it, for the one made again.
struct SavedArguments
{
    int argc = 0;
    std::vector<QByteArray> texts;
    // These point into the buffers of `texts`, so they hold only while `texts` is left unchanged;
    // save() rebuilds both together.
    std::vector<char *> pointers;

    void save(int count, char **values)
    {
        argc = count;
        texts.assign(values, values + count);
        pointers.clear();
        for (QByteArray &text : texts)
            pointers.push_back(text.data());
        // argv ends with a null pointer that argc does not count, and the copy keeps that form.
        pointers.push_back(nullptr);
    }
};

// Three significant digits, so 1.45 gives "1.45" and 1.5 gives "1.5".
QString scaleText(double scale)
{
    return QString::number(scale, 'g', 3);
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// Moves each window as it is shown, or as it grows while shown, onto its screen's available area.
class WindowKeeper : public QObject
{
public:
    explicit WindowKeeper(QObject *parent)
        : QObject(parent)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sits on the application object and sees the events of all its objects, so
        // most calls end here.
        QWidget *widget = placedWindow(watched, event);
        if (!widget)
            return false;
        if (event->type() == QEvent::Show && qobject_cast<QDialog *>(widget)
            && !widget->testAttribute(Qt::WA_Moved)) {
            // A dialog nobody placed is centred over its parent by its own show handling, which
            // runs after this filter and only for a dialog not moved yet: look once it has.
            QMetaObject::invokeMethod(
                widget,
                [dialog = QPointer<QWidget>(widget)] {
                if (dialog && dialog->isVisible())
                    moveInside(dialog);
                },
                Qt::QueuedConnection);
            return false;
        }
        // The move does not set off another pass: it leaves the size alone, and placedWindow()
        // answers only to Show and Resize. For the same reason a window the user drags past an
        // edge stays there until it is next resized or shown.
        moveInside(widget);
        return false;
    }
};

} // namespace

ScaleChoice chooseScale(QSize largest, QSize available)
{
    const auto fits = [&](double scale) {
        // The frame's room is added after scaling, since the frame does not grow with the
        // application's scale. A width of 1001 at scale 1.5 needs 1502 pixels, rounded up from
        // 1501.5, plus frameRoomWidth.
        return qCeil(largest.width() * scale) + frameRoomWidth <= available.width()
               && qCeil(largest.height() * scale) + frameRoomHeight <= available.height();
    };
    if (fits(preferredScale))
        return {preferredScale, ScaleChoice::Fit::Preferred};
    // Rounded, because the floating-point quotient can land just below a whole number and
    // truncating it would lose the last step.
    const int steps = qRound((preferredScale - smallestScale) / scaleStep);
    for (int step = 1; step <= steps; ++step) {
        // Whole hundredths: 1.45, not 1.4500000000000002.
        const double scale = qRound((preferredScale - step * scaleStep) * 100) / 100.0;
        // Scales are tried from large to small, so the first that fits is the largest step that
        // does.
        if (fits(scale))
            return {scale, ScaleChoice::Fit::Reduced};
    }
    return {smallestScale, ScaleChoice::Fit::TooSmall};
}

QString describe(const ScaleChoice &choice, QSize largest, QSize available)
{
    switch (choice.fit) {
    case ScaleChoice::Fit::Preferred:
        return QStringLiteral("Scale %1: the largest window (%2 at scale 1) fits the screen's "
                              "available area (%3)")
            .arg(scaleText(choice.scale), sizeText(largest), sizeText(available));
    case ScaleChoice::Fit::Reduced:
        return QStringLiteral("Scale %1, not %2: the largest window (%3 at scale 1) fits the "
                              "screen's available area (%4) at no larger scale")
            .arg(scaleText(choice.scale), scaleText(preferredScale), sizeText(largest),
                 sizeText(available));
    case ScaleChoice::Fit::TooSmall:
        break;
    }
    return QStringLiteral("Scale %1: the screen's available area (%2) is smaller than the largest "
                          "window (%3) even at scale %1; windows that do not fit are placed at "
                          "its top left")
        .arg(scaleText(choice.scale), sizeText(available), sizeText(largest));
}

// The first application object must already run at preferredScale: the measurement divides that
// scale out, and the object is returned as it is when that scale is chosen.
std::unique_ptr<QApplication> createApplication(int &argc, char **argv, QSize largestWindow,
                                                bool userChoseScale)
{
    // Static because QApplication keeps a reference to argc and uses the argument pointers for as
    // long as it lives, which is beyond this call.
    static SavedArguments saved;
    saved.save(argc, argv);
    auto application = std::make_unique<QApplication>(argc, argv);
    if (userChoseScale) {
        qCDebug(lcForms).noquote() << QStringLiteral("Scale %1, as QT_SCALE_FACTOR sets")
                                          .arg(QString::fromLocal8Bit(qgetenv("QT_SCALE_FACTOR")));
        return application;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return application;
    const QSize available = availableAtScaleOne(*screen, preferredScale);
    const ScaleChoice choice = chooseScale(largestWindow, available);
    const QString line = describe(choice, largestWindow, available);
    switch (choice.fit) {
    case ScaleChoice::Fit::Preferred:
        qCDebug(lcForms).noquote() << line;
        break;
    case ScaleChoice::Fit::Reduced:
        qCInfo(lcForms).noquote() << line;
        break;
    case ScaleChoice::Fit::TooSmall:
        qCWarning(lcForms).noquote() << line;
        break;
    }
    // An exact comparison is enough here, as chooseScale() hands back the constant itself when it
    // fits.
    if (choice.scale == preferredScale)
        return application;
    // Qt reads the scale once, as the application object is made.
    application.reset();
    // Set after the old object is gone and before the new one reads it. `screen` died with the old
    // object and must not be used from here on.
    qputenv("QT_SCALE_FACTOR", QString::asprintf("%f", choice.scale).toLatin1());
    return std::make_unique<QApplication>(saved.argc, saved.pointers.data());
}

// Gives the area in the pixels that chooseScale() compares scaled windows with. With a device
// pixel ratio of 3, a platform ratio of 1 and a scale of 1.5, qtScale is 2, so 3840 x 2080 becomes
// 1920 x 1040.
QSize availableAtScaleOne(const QScreen &screen, double scale)
{
    const QPlatformScreen *platform = screen.handle();
    const QSize own = platform->availableGeometry().size();
    // What Qt scales the platform's pixels by beyond the application's scale: 1 unless it scales
    // everything for a dense screen. (A platform that scales by itself, as Wayland does, gives
    // its pixels already scaled and says by how much.)
    const double qtScale = screen.devicePixelRatio() / platform->devicePixelRatio() / scale;
    if (qFuzzyCompare(qtScale, 1.0))
        return own;
    return (QSizeF(own) / qtScale).toSize();
}

QWidget *placedWindow(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Native window objects get Show and Resize events too, so the type check has to come before
    // the cast to QWidget.
    if ((type != QEvent::Show && type != QEvent::Resize) || !watched->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(watched);
    if (!widget->isWindow() || !widget->isVisible()
        || widget->testAttribute(Qt::WA_DontShowOnScreen))
        return nullptr;
    // Menus, drop-down lists and tool tips place themselves beside what opened them.
    const Qt::WindowType kind = widget->windowType();
    if (kind == Qt::Popup || kind == Qt::ToolTip || kind == Qt::Desktop)
        return nullptr;
    return widget;
}

// Call this once the final application object exists: the keeper is its child and goes with it.
void keepWindowsOnScreen()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(new WindowKeeper(application));
}

// In an area 1920 wide starting at 0, a frame 600 wide at 1500 ends at 2099, so its right edge
// moves to 1919 and its left to 1320. A frame larger than the area is aligned left or top, which
// keeps its title bar in reach.
QRect movedInside(const QRect &frame, const QRect &area)
{
    QRect moved = frame;
    if (moved.width() > area.width() || moved.left() < area.left())
        moved.moveLeft(area.left());
    else if (moved.right() > area.right())
        moved.moveRight(area.right());
    if (moved.height() > area.height() || moved.top() < area.top())
        moved.moveTop(area.top());
    else if (moved.bottom() > area.bottom())
        moved.moveBottom(area.bottom());
    return moved;
}

bool moveInside(QWidget *window)
{
    const QRect frame = window->frameGeometry();
    // The screen under the frame's centre decides, so a window straddling two screens goes to the
    // one holding its middle.
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::screenAt(frame.topLeft());
    if (!screen) // off every screen, for instance after a monitor was removed
        screen = window->screen();
    if (!screen)
        return false;
    const QRect area = screen->availableGeometry();
    const QRect moved = movedInside(frame, area);
    if (moved.topLeft() == frame.topLeft())
        return false;
    // A window's position is its frame's.
    window->move(moved.topLeft());
    // All the values go in through one arg() call, so a "%2" inside a window title is not taken
    // for a place to fill.
    qCDebug(lcForms).noquote()
        << QStringLiteral("Window \"%1\" moved from %2,%3 to %4,%5: the available area of screen "
                          "%6 is %7,%8 %9")
               .arg(window->windowTitle(), QString::number(frame.x()), QString::number(frame.y()),
                    QString::number(moved.x()), QString::number(moved.y()), screen->name(),
                    QString::number(area.x()), QString::number(area.y()), sizeText(area.size()));
    return true;
}

QMargins frameMargins(double scale)
{
    // Turns screen pixels into the application's units, rounding up so the allowance is never too
    // small: 10 pixels at scale 1.5 become 7.
    const auto own = [scale](int pixels) { return qCeil(pixels / scale); };
    return QMargins(own(frameBorder), own(frameRoomHeight - frameBorder), own(frameBorder),
                    own(frameBorder));
}

// `wanted` and the result exclude the frame; only the move is worked out with it. With margins of
// 8 left and 30 top, a window wanted at 0,0 in an area starting there is asked for at 8,30.
QRect requestedGeometry(const QRect &wanted, const QRect &area, const QMargins &frame)
{
    return movedInside(wanted.marginsAdded(frame), area).marginsRemoved(frame);
}

// Centres the window together with its frame, so a top margin larger than the bottom one puts the
// contents a little below the middle.
QRect centred(QSize size, const QRect &area, const QMargins &frame)
{
    QRect framed(QPoint(), size.grownBy(frame));
    framed.moveCenter(area.center());
    return framed.marginsRemoved(frame);
}

QRect primaryAvailableArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

double applicationScale()
{
    bool number = false;
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&number);
    // An unset variable, a text that is no number, and zero or less all count as scale 1, so
    // frameMargins() never divides by zero.
    return number && scale > 0 ? scale : 1.0;
}

void askForGeometry(QWidget *window, const QRect &wanted)
{
    const QRect area = primaryAvailableArea();
    // setGeometry() takes the rectangle without the frame, hence the estimated margins. Without a
    // screen there is nothing to fit to, and the wish is passed on unchanged.
    const QRect asked =
        area.isEmpty() ? wanted : requestedGeometry(wanted, area, frameMargins(applicationScale()));
    window->setGeometry(asked);
    if (asked != wanted)
        qCDebug(lcForms).noquote()
            << QStringLiteral("Window \"%1\" asks for %2,%3 in place of %4,%5: the available area "
                              "is %6,%7 %8")
                   .arg(window->windowTitle(), QString::number(asked.x()), QString::number(asked.y()),
                        QString::number(wanted.x()), QString::number(wanted.y()), QString::number(area.x()),
                        QString::number(area.y()), sizeText(area.size()));
}

// Uses the window's present size, so set that first. A window larger than the area ends up at its
// top left, because askForGeometry() fits the centred rectangle again.
void askForCentre(QWidget *window)
{
    const QRect area = primaryAvailableArea();
    askForGeometry(window, area.isEmpty()
                               ? window->geometry()
                               : centred(window->size(), area, frameMargins(applicationScale())));
}

} // namespace ScreenFit
