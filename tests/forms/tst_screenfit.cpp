// The scale the programs choose for the screen they start on, the least move that puts a window
// inside a screen's available area, and the place a main window asks for, with room for the
// frame a window manager draws around it.
#include "forms/screenfit.h"

#include <QtTest>

using ScreenFit::ScaleChoice;

Q_DECLARE_METATYPE(ScaleChoice::Fit)

class tst_ScreenFit : public QObject
{
    Q_OBJECT

private slots:
    void chooseScale_data();
    void chooseScale();
    void describe();
    void movedInside_data();
    void movedInside();
    void frameMargins();
    void requestedGeometry_data();
    void requestedGeometry();
};

void tst_ScreenFit::chooseScale_data()
{
    QTest::addColumn<QSize>("largest");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<double>("scale");
    QTest::addColumn<ScaleChoice::Fit>("fit");
    // The Advanced Editor's largest window (a key window with its LED view, as tall as the
    // settings window) and the Basic Editor's (the troubleshooter).
    const QSize advanced(1150, 495);
    const QSize basic(1000, 480);
    const auto preferred = ScaleChoice::Fit::Preferred;
    const auto reduced = ScaleChoice::Fit::Reduced;
    const auto tooSmall = ScaleChoice::Fit::TooSmall;
    QTest::newRow("Advanced, 1920 x 1080") << advanced << QSize(1920, 1080) << 1.5 << preferred;
    QTest::newRow("Basic, 1920 x 1080") << basic << QSize(1920, 1080) << 1.5 << preferred;
    // 1150 x 1.15 = 1322.5 (1323) and 16 for the frame: 1339; at 1.2, 1396.
    QTest::newRow("Advanced, 1366 x 768") << advanced << QSize(1366, 768) << 1.15 << reduced;
    QTest::newRow("Advanced, 1366 x 728 (a panel)")
        << advanced << QSize(1366, 728) << 1.15 << reduced;
    // 1000 x 1.35 + 16 = 1366 exactly.
    QTest::newRow("Basic, 1366 x 768") << basic << QSize(1366, 768) << 1.35 << reduced;
    QTest::newRow("Basic, one pixel narrower") << basic << QSize(1365, 768) << 1.3 << reduced;
    // The height decides: 480 x 1.5 + 40 = 760.
    QTest::newRow("Basic, 1920 x 760") << basic << QSize(1920, 760) << 1.5 << preferred;
    QTest::newRow("Basic, 1920 x 759") << basic << QSize(1920, 759) << 1.45 << reduced;
    // At scale 1 the window and its frame just fit; below that it does not.
    QTest::newRow("Advanced, room at scale 1") << advanced << QSize(1166, 535) << 1.0 << reduced;
    QTest::newRow("Advanced, 800 x 600") << advanced << QSize(800, 600) << 1.0 << tooSmall;
    QTest::newRow("Basic, 800 x 600") << basic << QSize(800, 600) << 1.0 << tooSmall;
    QTest::newRow("no screen area") << basic << QSize(0, 0) << 1.0 << tooSmall;
}

void tst_ScreenFit::chooseScale()
{
    QFETCH(QSize, largest);
    QFETCH(QSize, available);
    QFETCH(double, scale);
    QFETCH(ScaleChoice::Fit, fit);
    const ScaleChoice choice = ScreenFit::chooseScale(largest, available);
    QCOMPARE(choice.scale, scale);
    QCOMPARE(choice.fit, fit);
}

// The one log line says which scale and why.
void tst_ScreenFit::describe()
{
    const QSize largest(1150, 495);
    QCOMPARE(
        ScreenFit::describe({1.5, ScaleChoice::Fit::Preferred}, largest, QSize(1920, 1080)),
        QStringLiteral("Scale 1.5: the largest window (1150 x 495 at scale 1) fits the screen's "
                       "available area (1920 x 1080)"));
    QCOMPARE(
        ScreenFit::describe({1.15, ScaleChoice::Fit::Reduced}, largest, QSize(1366, 768)),
        QStringLiteral("Scale 1.15, not 1.5: the largest window (1150 x 495 at scale 1) fits the "
                       "screen's available area (1366 x 768) at no larger scale"));
    QCOMPARE(ScreenFit::describe({1.0, ScaleChoice::Fit::TooSmall}, largest, QSize(800, 600)),
             QStringLiteral("Scale 1: the screen's available area (800 x 600) is smaller than the "
                            "largest window (1150 x 495) even at scale 1; windows that do not fit "
                            "are placed at its top left"));
}

void tst_ScreenFit::movedInside_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("placed");
    const QRect area(0, 0, 1280, 720);
    QTest::newRow("inside stays") << QRect(320, 50, 880, 299) << area << QPoint(320, 50);
    QTest::newRow("touching the edges stays")
        << QRect(400, 310, 880, 410) << area << QPoint(400, 310);
    // The nav pad window with its LED view at x 170: 8 pixels too far right.
    QTest::newRow("off the right edge") << QRect(170, 450, 1118, 269) << area << QPoint(162, 450);
    QTest::newRow("off the bottom edge") << QRect(155, 585, 935, 410) << area << QPoint(155, 310);
    QTest::newRow("off both") << QRect(1000, 600, 500, 200) << area << QPoint(780, 520);
    QTest::newRow("left of the area") << QRect(-17, 200, 935, 410) << area << QPoint(0, 200);
    QTest::newRow("above the area") << QRect(20, -30, 935, 410) << area << QPoint(20, 0);
    // Larger than the area: its top left corner at the area's.
    QTest::newRow("wider than the area") << QRect(30, 100, 1400, 300) << area << QPoint(0, 100);
    QTest::newRow("taller than the area") << QRect(30, 100, 300, 800) << area << QPoint(30, 0);
    QTest::newRow("larger than the area") << QRect(-40, 90, 1400, 800) << area << QPoint(0, 0);
    // An area less a panel, and a second screen right of the first.
    QTest::newRow("area below a panel")
        << QRect(100, 10, 880, 299) << QRect(0, 28, 1366, 740) << QPoint(100, 28);
    QTest::newRow("second screen")
        << QRect(3700, 50, 300, 200) << QRect(1920, 0, 1920, 1080) << QPoint(3540, 50);
}

void tst_ScreenFit::movedInside()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, area);
    QFETCH(QPoint, placed);
    const QRect moved = ScreenFit::movedInside(frame, area);
    QCOMPARE(moved.topLeft(), placed);
    QCOMPARE(moved.size(), frame.size());
}

void tst_ScreenFit::frameMargins()
{
    // 8 pixels beside and below, 32 above, at scale 1; in the window's own pixels, rounded up.
    QCOMPARE(ScreenFit::frameMargins(1.0), QMargins(8, 32, 8, 8));
    QCOMPARE(ScreenFit::frameMargins(1.5), QMargins(6, 22, 6, 6));
    QCOMPARE(ScreenFit::frameMargins(1.35), QMargins(6, 24, 6, 6));
    QCOMPARE(ScreenFit::frameMargins(1.15), QMargins(7, 28, 7, 7));
}

void tst_ScreenFit::requestedGeometry_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPoint>("asked");
    // The Advanced Editor's place, a quarter of the screen's width from its left, 50 from the
    // top: on a 1920 x 1080 screen at 1.5 and a 1366 x 768 one at 1.15 it fits with its frame.
    QTest::newRow("fits at 1.5") << QRect(320, 50, 880, 299) << QRect(0, 0, 1280, 720) << 1.5
                                 << QPoint(320, 50);
    QTest::newRow("fits at 1.15") << QRect(297, 50, 880, 299) << QRect(0, 0, 1188, 668) << 1.15
                                  << QPoint(297, 50);
    // The window alone would fit; its frame would not.
    QTest::newRow("frame past the right edge")
        << QRect(297, 50, 880, 299) << QRect(0, 0, 1180, 668) << 1.15 << QPoint(293, 50);
    // A panel along the top: the title bar below it.
    QTest::newRow("title bar under a top panel")
        << QRect(297, 50, 880, 299) << QRect(0, 40, 1188, 628) << 1.15 << QPoint(297, 68);
    // A dock on the left.
    QTest::newRow("left of a dock")
        << QRect(10, 50, 880, 299) << QRect(60, 0, 1128, 668) << 1.15 << QPoint(67, 50);
    // The Basic Editor's window, 995 x 364 at scale 1.35 on a 1366 x 768 screen, centred.
    QTest::newRow("centred") << QRect(8, 112, 995, 364) << QRect(0, 0, 1012, 569) << 1.35
                             << QPoint(8, 112);
    // Larger than the area: its frame at the area's top left.
    QTest::newRow("larger than the area")
        << QRect(0, 0, 995, 364) << QRect(0, 0, 800, 600) << 1.0 << QPoint(8, 32);
}

void tst_ScreenFit::requestedGeometry()
{
    QFETCH(QRect, wanted);
    QFETCH(QRect, area);
    QFETCH(double, scale);
    QFETCH(QPoint, asked);
    const QRect requested =
        ScreenFit::requestedGeometry(wanted, area, ScreenFit::frameMargins(scale));
    QCOMPARE(requested.topLeft(), asked);
    QCOMPARE(requested.size(), wanted.size());
    if (QTest::currentDataTag() == QLatin1String("centred"))
        QCOMPARE(ScreenFit::centred(wanted.size(), area, ScreenFit::frameMargins(scale)), wanted);
}

QTEST_GUILESS_MAIN(tst_ScreenFit)
#include "tst_screenfit.moc"
