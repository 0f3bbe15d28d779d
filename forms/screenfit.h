#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QApplication;
class QEvent;
class QObject;
class QScreen;
class QWidget;

// The scale the programs' fixed forms are drawn at, chosen for the screen they start on, the
// place their main windows ask for, and the keeping of every window they show inside the
// screen's available area (the screen less its panels and docks).
namespace ScreenFit {

// The scale the forms are laid out for, and the smallest the programs choose by themselves.
inline constexpr double preferredScale = 1.5;
inline constexpr double smallestScale = 1.0;
// Below the preferred scale, scales are chosen in these steps.
inline constexpr double scaleStep = 0.05;
// Room kept beside a window for the frame a window manager draws around it (borders and a title
// bar), in pixels at scale 1.
inline constexpr int frameRoomWidth = 16;
inline constexpr int frameRoomHeight = 40;
// How that room lies around a window: a border on either side and below, the rest above (the
// title bar).
inline constexpr int frameBorder = frameRoomWidth / 2;

struct ScaleChoice
{
    enum class Fit {
        Preferred, // the largest window fits at the preferred scale
        Reduced,   // it fits only at a smaller scale
        TooSmall,  // it does not fit even at the smallest scale: that scale is used
    };
    double scale = preferredScale;
    Fit fit = Fit::Preferred;
};

// The largest scale from the preferred one down to the smallest, in steps of scaleStep, at which
// a window of `largest` (with room for its frame) fits an area of `available`, both in pixels at
// scale 1.
ScaleChoice chooseScale(QSize largest, QSize available);

// The one log line that says which scale was chosen and why (`available` in pixels at scale 1).
QString describe(const ScaleChoice &choice, QSize largest, QSize available);

// The screen's available area in pixels at scale 1, from the screen's own pixels (on a screen
// the system does not scale, they are the same): what QScreen gives is in the application's
// pixels, rounded at the scale in use (a 1366 pixel area is 911 at 1.5, which gives back 1367).
// `scale` is the scale the application was made with.
QSize availableAtScaleOne(const QScreen &screen, double scale);

// Creates the program's application object. When the user has not chosen a scale
// (`userChoseScale` false, QT_SCALE_FACTOR holding the preferred scale) and the program's
// largest window, `largestWindow` in its own pixels, does not fit the primary screen's available
// area at the preferred scale, the application is made again at the scale chooseScale() gives,
// which QT_SCALE_FACTOR then holds. Logs the choice in one line (a warning when even the
// smallest scale is too large). `argc` and `argv` are copied first, so the application made
// again reads the same arguments; the copies live as long as the program.
std::unique_ptr<QApplication> createApplication(int &argc, char **argv, QSize largestWindow,
                                                bool userChoseScale);

// From now on every window the application shows is moved, when it is shown or changes its size
// while shown, the least needed to lie inside the available area of its screen; one larger than
// that area is put at its top left corner. Where a window is placed before that is its owner's
// business (a dialog nobody placed is centred over its parent by Qt as it is shown, and looked at
// right after). Needs the application object; the keeper goes with it.
void keepWindowsOnScreen();

// The window whose placement `event` may change, as the keeper sees it: `watched` when it is a
// window shown, or resized while shown, that places itself nowhere else (not a menu, drop-down
// list or tool tip); null otherwise.
QWidget *placedWindow(QObject *watched, QEvent *event);

// Where `frame` (a window's frame, in the screen's coordinates) lies after the least move that
// puts it inside `area`; its top left corner at the area's where it is larger.
QRect movedInside(const QRect &frame, const QRect &area);

// Moves `window` (a top-level widget) as keepWindowsOnScreen() does; true when it moved.
bool moveInside(QWidget *window);

// The room kept for a window manager's frame around a window, in the window's own pixels at
// `scale`.
QMargins frameMargins(double scale);

// Where a main window asks to be: `wanted` (its geometry, without the frame) moved the least
// needed so that it and `frame` around it lie inside `area`; the frame's top left corner at the
// area's where it is larger.
QRect requestedGeometry(const QRect &wanted, const QRect &area, const QMargins &frame);

// Gives `window`, a main window not shown yet, the geometry requestedGeometry() makes of `wanted`
// on the primary screen's available area, with the frame room of the scale the application was
// made with. The window then asks the window system for that position as the program's own, so
// that a window manager that honours it keeps the window on screen; one that places windows by
// itself may still do so, and the keeper then moves the window in if it lies outside.
void askForGeometry(QWidget *window, const QRect &wanted);

// The geometry of a window of `size` whose frame is centred on `area`.
QRect centred(QSize size, const QRect &area, const QMargins &frame);

// askForGeometry() for `window`, at its size, centred on the primary screen's available area.
void askForCentre(QWidget *window);

// The primary screen's available area, in the application's pixels; empty without a screen.
QRect primaryAvailableArea();

// The scale the application was made with (QT_SCALE_FACTOR), 1 where none is set.
double applicationScale();

} // namespace ScreenFit
