// The programs' message dialog: 400 x 125 over the middle of its window for a text that fits,
// larger for one that does not (many lines, a long path), as far as the screen allows, and
// centred on the screen before there is a window. Whatever the text, all of it shows, above the
// button: looked at in the pixels the dialog shows, in the programs' style sheet and fonts
// (CTest runs this at scale 1 and again at the programs' scale of 1.5).
#include "forms/messagedialog.h"
#include "forms/resourcetext.h"
#include "resources/fontloader.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <cmath>

class tst_MessageDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textThatFits();
    void textLiesAboveTheButton_data();
    void textLiesAboveTheButton();
    void readOnlyNoticeShowsWhole();
    void withoutAWindowOnTheScreen();
};

namespace {

QString programsStyle()
{
    return FormHelpers::readResource(QStringLiteral(":/stylesheets/appDialog_Trevalon_WIN.qss"));
}

// Where the text's letters lie in a grab of the dialog, in device pixels: the light pixels
// inside the dialog's white frame, away from the button. Each band is a run of rows with
// letters in them (a line of text), with the columns its letters span.
struct Ink
{
    QRect box;
    struct Band
    {
        int top;
        int bottom;
        int left;
        int right;
    };
    QList<Band> bands;
};

Ink inkOf(const QImage &image, const QRect &inside, const QRect &button)
{
    Ink ink;
    bool inBand = false;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        int left = -1;
        int right = -1;
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (button.contains(x, y) || qGray(image.pixel(x, y)) < 110)
                continue;
            if (left < 0)
                left = x;
            right = x;
        }
        if (left < 0) {
            inBand = false;
            continue;
        }
        ink.box |= QRect(QPoint(left, y), QPoint(right, y));
        if (!inBand)
            ink.bands.append({y, y, left, right});
        Ink::Band &band = ink.bands.last();
        band.bottom = y;
        band.left = qMin(band.left, left);
        band.right = qMax(band.right, right);
        inBand = true;
    }
    return ink;
}

QRect onDevice(const QRect &logical, qreal scale)
{
    return QRect(QPoint(int(std::floor(logical.left() * scale)), int(std::floor(logical.top() * scale))),
                 QPoint(int(std::ceil((logical.right() + 1) * scale)) - 1,
                        int(std::ceil((logical.bottom() + 1) * scale)) - 1));
}

struct Shown
{
    QRect geometry;
    QRect label;
    QRect button;
    QRect screen;
    QString text;
    QFont font;
    qreal scale = 1;
    QImage image;
    bool modal = false;
    Qt::WindowFlags flags;
};

// Shows the dialog, looks at it and closes it with its button, as a user does.
Shown show(QWidget *over, const QString &text, const QString &style = programsStyle())
{
    Shown shown;
    QTimer::singleShot(0, [&shown] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown.geometry = dialog->geometry();
        shown.screen = dialog->screen()->availableGeometry();
        shown.modal = dialog->isModal();
        shown.flags = dialog->windowFlags();
        auto *label = dialog->findChild<QLabel *>();
        shown.label = label->geometry();
        shown.text = label->text();
        shown.font = label->font();
        auto *ok = dialog->findChild<QPushButton *>();
        shown.button = ok->geometry();
        const QPixmap grab = dialog->grab();
        shown.scale = grab.devicePixelRatio();
        shown.image = grab.toImage();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    MessageDialog::exec(over, text, style, QString());
    return shown;
}

// Everything the user must be able to read of `shown`: the dialog on the screen, the text's
// rectangle and every letter of it inside the dialog and above the button, and the letters
// there as wide as the text laid out in one line (less what a line break takes), so no part of
// it is cut off or hidden. The number of lines of letters seen, or -1 on a failure.
int checkWholeAndAboveTheButton(const Shown &shown)
{
    const QRect dialog(QPoint(0, 0), shown.geometry.size());
    [&] {
        QVERIFY2(shown.screen.contains(shown.geometry), qPrintable(QStringLiteral("dialog %1,%2 %3 x %4")
                                                                      .arg(shown.geometry.x())
                                                                      .arg(shown.geometry.y())
                                                                      .arg(shown.geometry.width())
                                                                      .arg(shown.geometry.height())));
        QVERIFY(dialog.contains(shown.label));
        QVERIFY(dialog.contains(shown.button));
        QVERIFY2(shown.button.top() > shown.label.bottom(),
                 qPrintable(QStringLiteral("the button's top %1, the text's bottom %2")
                                .arg(shown.button.top())
                                .arg(shown.label.bottom())));
    }();
    if (QTest::currentTestFailed())
        return -1;

    // Inside the 4 px white frame.
    const QRect inside = onDevice(dialog.adjusted(4, 4, -4, -4), shown.scale).adjusted(1, 1, -1, -1);
    const Ink ink = inkOf(shown.image, inside, onDevice(shown.button, shown.scale));
    const QRect label = onDevice(shown.label, shown.scale);
    const QRect button = onDevice(shown.button, shown.scale);
    int inkWidth = 0;
    for (const Ink::Band &band : ink.bands)
        inkWidth += band.right - band.left + 1;
    // The text's advance in one line, in device pixels, less a space at each break.
    const QFontMetricsF metrics(shown.font);
    qreal oneLine = 0;
    for (const QString &line : shown.text.split(QLatin1Char('\n')))
        oneLine += metrics.horizontalAdvance(line);
    const qreal breaks = ink.bands.size() * (metrics.horizontalAdvance(QLatin1Char(' ')) + 2);
    [&] {
        QVERIFY(!ink.box.isEmpty());
        QVERIFY2(ink.box.bottom() < button.top(),
                 qPrintable(QStringLiteral("letters down to %1, the button from %2").arg(ink.box.bottom()).arg(button.top())));
        QVERIFY2(label.contains(ink.box), qPrintable(QStringLiteral("letters at %1,%2 %3 x %4 outside the text's %5,%6 %7 x %8")
                                                         .arg(ink.box.x())
                                                         .arg(ink.box.y())
                                                         .arg(ink.box.width())
                                                         .arg(ink.box.height())
                                                         .arg(label.x())
                                                         .arg(label.y())
                                                         .arg(label.width())
                                                         .arg(label.height())));
        // No letter cut by an edge of the text's rectangle.
        QVERIFY(ink.box.top() > label.top() && ink.box.bottom() < label.bottom());
        QVERIFY(ink.box.left() > label.left() && ink.box.right() < label.right());
        QVERIFY2(inkWidth >= oneLine * shown.scale - breaks * shown.scale
                     && inkWidth <= (oneLine + 2 * ink.bands.size()) * shown.scale,
                 qPrintable(QStringLiteral("letters %1 px wide in %2 lines for a text %3 px wide")
                                .arg(inkWidth)
                                .arg(ink.bands.size())
                                .arg(oneLine * shown.scale)));
    }();
    return QTest::currentTestFailed() ? -1 : int(ink.bands.size());
}

QString readOnlyNotice()
{
    return QStringLiteral("The editor's files cannot be kept in\n"
                          "/home/someone/.local/share/Orvanta Instruments/Trevalon Advanced Editor\n"
                          "(Read-only file system).\nIt starts with its built-in defaults,\n"
                          "and nothing you change can be saved.");
}

} // namespace

void tst_MessageDialog::initTestCase()
{
    QVERIFY(FontLoader::registerBuiltInFonts().isEmpty());
    QVERIFY(!programsStyle().isEmpty());
}

void tst_MessageDialog::textThatFits()
{
    QWidget window;
    window.setGeometry(100, 80, 880, 299);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const Shown shown = show(&window, QStringLiteral("Something to tell"));
    QVERIFY(shown.modal);
    QVERIFY(shown.flags.testFlag(Qt::FramelessWindowHint));
    QCOMPARE(shown.geometry, QRect(window.mapToGlobal(QPoint(240, 87)), QSize(400, 125)));
    // The text's room ends where the button starts.
    QCOMPARE(shown.label, QRect(10, 10, 380, 67));
    QCOMPARE(shown.button, QRect(165, 77, 70, 28));
    QCOMPARE(shown.text, QStringLiteral("Something to tell"));
    QCOMPARE(checkWholeAndAboveTheButton(shown), 1);
}

void tst_MessageDialog::textLiesAboveTheButton_data()
{
    QTest::addColumn<QString>("text");
    // The lines of letters the user sees, or 0 where the dialog breaks the text's lines itself.
    QTest::addColumn<int>("lines");
    // Whether the dialog must be larger than 400 x 125.
    QTest::addColumn<bool>("grows");
    QTest::newRow("one line") << QStringLiteral("Trevalon Basic Editor is already running.") << 1 << false;
    QTest::newRow("three lines with a blank one")
        << QStringLiteral("Error: Firmware file not found!\n\nPlease re-install the Trevalon editor.") << 2
        << false;
    QTest::newRow("three lines")
        << QStringLiteral("ERROR: MIDI output port \"Trevalon Share\"\ncould not be opened:\n"
                          "the JACK server has not answered an earlier call yet")
        << 3 << false;
    QTest::newRow("four lines: a preset file that could not be read")
        << QStringLiteral("The preset file\n/home/someone/.local/share/Orvanta Instruments/Trevalon Basic "
                          "Editor/presets.json\ncould not be read (illegal value).\nA copy is kept beside it "
                          "when you next save.")
        << 4 << true;
    QTest::newRow("five lines: the read-only notice") << readOnlyNotice() << 5 << true;
    QTest::newRow("a long path on six lines")
        << QStringLiteral("The settings file\n/home/someone/.local/share/Orvanta Instruments/Trevalon Advanced "
                          "Editor/with/a/much/longer/path/than/most/settings.json\nlacks 3 of its 144 settings."
                          "\n\nIt was kept unchanged as\n/home/someone/.local/share/Orvanta Instruments/Trevalon "
                          "Advanced Editor/with/a/much/longer/path/than/most/settings.json.unreadable\nand "
                          "those settings take their defaults.")
        << 6 << true;
    QTest::newRow("twelve lines")
        << QStringList(12, QStringLiteral("A line of a long message")).join(QLatin1Char('\n')) << 12 << true;
    QTest::newRow("words wider than the screen")
        << QStringList(300, QStringLiteral("word")).join(QLatin1Char(' ')) << 0 << true;
    QTest::newRow("2,000 characters without a space") << QString(2000, QLatin1Char('W')) << 0 << true;
    QTest::newRow("a path wider than the screen")
        << QStringLiteral("The preset file\n") + QStringList(60, QStringLiteral("/folder")).join(QString())
               + QStringLiteral("/presets.json\ncould not be read.")
        << 0 << true;
}

void tst_MessageDialog::textLiesAboveTheButton()
{
    QFETCH(QString, text);
    QFETCH(int, lines);
    QFETCH(bool, grows);
    QWidget window;
    window.setGeometry(100, 80, 880, 299);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const Shown shown = show(&window, text);
    QCOMPARE(shown.text, text);
    const int seen = checkWholeAndAboveTheButton(shown);
    if (QTest::currentTestFailed())
        return;
    if (lines > 0)
        QCOMPARE(seen, lines);
    else
        QVERIFY2(seen > 1, qPrintable(QString::number(seen)));
    QCOMPARE(shown.geometry.size() != QSize(400, 125), grows);
    QVERIFY(shown.geometry.width() >= 400 && shown.geometry.height() >= 125);
    // The button below the text, in the middle; the dialog over the middle of the window.
    QVERIFY(qAbs(shown.button.x() + shown.button.width() / 2 - shown.geometry.width() / 2) <= 1);
    QCOMPARE(shown.button.size(), QSize(70, 28));
    // Over the middle of the window where that lies on the screen.
    const QRect centred(window.geometry().center() - QPoint(shown.geometry.width() / 2, shown.geometry.height() / 2),
                        shown.geometry.size());
    if (shown.screen.contains(centred))
        QVERIFY(qAbs(shown.geometry.center().x() - window.geometry().center().x()) <= 1);
}

// The notice of a read-only home, as the user sees it at the scale the programs choose: every
// one of its five lines whole, none under the button.
void tst_MessageDialog::readOnlyNoticeShowsWhole()
{
    const QByteArray wanted = qgetenv("QT_SCALE_FACTOR");
    QWidget window;
    window.setGeometry(100, 80, 880, 299);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const Shown shown = show(&window, readOnlyNotice());
    if (!wanted.isEmpty())
        QCOMPARE(shown.scale, wanted.toDouble());
    QCOMPARE(checkWholeAndAboveTheButton(shown), 5);
}

void tst_MessageDialog::withoutAWindowOnTheScreen()
{
    const Shown shown = show(nullptr, QStringLiteral("Trevalon Basic Editor is already running."));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(shown.geometry.size(), QSize(400, 125));
    QCOMPARE(shown.geometry.topLeft(), screen.center() - QPoint(200, 62));
}

QTEST_MAIN(tst_MessageDialog)
#include "tst_messagedialog.moc"
