// Each built program started on a laptop's screen of 1366 x 768 as a user starts it: the one
// line that tells the scale it chose names the screen's own pixels, and its main window asks the
// window manager for a position of its own where the window, with room for the frame around it,
// lies inside the screen (a window manager that honours it keeps the window whole on screen).
// The programs run on an X server of their own, where no MIDI system answers.
#include "forms/screenfit.h"
#include "tests/program/programfiles.h"
#include "tests/program/programrun.h"
#include "tests/program/programsession.h"
#include "tests/support/xdesktop.h"

#include <QtTest>

namespace {

const QSize laptop(1366, 768);

} // namespace

class tst_ProgramScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowAsksForAPlaceOnScreen_data();
    void mainWindowAsksForAPlaceOnScreen();

private:
    XvfbServer m_xvfb;
    std::unique_ptr<XDesktop> m_desktop;
};

void tst_ProgramScreen::initTestCase()
{
    QVERIFY2(qEnvironmentVariable("JACK_DEFAULT_SERVER")
                 == QLatin1String("trevalon-no-midi-system"),
             "run this test through CTest, which points JACK at a server that never runs");
    // The programs' tries to reach JACK wait in the JACK probe, before libjack.
    qputenv("TREVALON_TEST_JACK_OPEN_HOLD", "1");
    m_xvfb.setScreenSize(laptop);
    QString error;
    QVERIFY2(m_xvfb.start(&error), qPrintable(error));
    m_desktop = std::make_unique<XDesktop>(m_xvfb.display());
    QVERIFY2(m_desktop->isOpen(), "the X display or its XTEST extension is missing");
}

void tst_ProgramScreen::mainWindowAsksForAPlaceOnScreen_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<double>("scale");
    // The Advanced Editor's key window with its LED view fits at 1.15, the Basic Editor's
    // troubleshooter at 1.35.
    QTest::newRow("Advanced Editor") << true << 1.15;
    QTest::newRow("Basic Editor") << false << 1.35;
}

void tst_ProgramScreen::mainWindowAsksForAPlaceOnScreen()
{
    QFETCH(bool, advanced);
    QFETCH(double, scale);
    const ProgramWindow::Form &form = advanced ? ProgramWindow::advanced : ProgramWindow::basic;
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(ProgramSession::writeStore(home.storeFile(form.title)));
    ProgramRun run;
    QString error;
    // No debug lines: the scale line where a smaller scale is chosen is information.
    const ProgramRun::Options options{advanced ? QStringLiteral(TREVALON_ADVANCED_EDITOR)
                                               : QStringLiteral(TREVALON_BASIC_EDITOR),
                                      {},
                                      QString(),
                                      m_xvfb.display(),
                                      QStringLiteral("*.debug=false")};
    QVERIFY2(run.start(options, home, &error), qPrintable(error));
    ProgramWindow window(*m_desktop, run, form);
    QVERIFY2(window.find(), qPrintable(run.tail()));

    const QStringList lines = run.linesContaining(QStringLiteral("Scale "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("Scale %1, not 1.5").arg(scale))
                 && lines.first().contains(QStringLiteral("available area (1366 x 768)")),
             qPrintable(lines.first()));

    // In the screen's pixels: the position asked for, and the window there (no window manager
    // runs to move it).
    const unsigned long id = m_desktop->findWindow(run.pid(), form.title);
    QVERIFY(id != 0);
    const QRect asked = m_desktop->requestedGeometry(id);
    QVERIFY2(!asked.isNull(), "the main window asked for no position");
    QCOMPARE(asked.width(), qRound(form.width * scale));
    const QRect framed = asked.adjusted(-ScreenFit::frameBorder,
                                        -(ScreenFit::frameRoomHeight - ScreenFit::frameBorder),
                                        ScreenFit::frameBorder, ScreenFit::frameBorder);
    QVERIFY2(
        QRect(QPoint(), laptop).contains(framed),
        qPrintable(QStringLiteral("asked for %1,%2 %3 x %4, which with its frame leaves the screen")
                       .arg(asked.x())
                       .arg(asked.y())
                       .arg(asked.width())
                       .arg(asked.height())));
    QCOMPARE(m_desktop->geometry(id).topLeft(), asked.topLeft());

    QString why;
    QVERIFY2(ProgramSession::closedCleanly(window, run, &why), qPrintable(why));
}

QTEST_MAIN(tst_ProgramScreen)
#include "tst_programscreen.moc"
