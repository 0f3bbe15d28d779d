// The programs' message dialog: 400 x 125 over the middle of its window for a text that fits,
// larger for one that does not (a long path), as far as the screen allows, and centred on the
// screen before there is a window.
#include "forms/messagedialog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

class tst_MessageDialog : public QObject
{
    Q_OBJECT

private slots:
    void textThatFits();
    void longTextGrowsTheDialog();
    void withoutAWindowOnTheScreen();
};

namespace {

const QString style = QStringLiteral("QLabel { font: 14px; }");

struct Shown
{
    QRect geometry;
    QRect label;
    QRect button;
    QSize textNeeds;
    QString text;
    bool modal = false;
    Qt::WindowFlags flags;
};

// Shows the dialog, looks at it and closes it with its button, as a user does.
Shown show(QWidget *over, const QString &text)
{
    Shown shown;
    QTimer::singleShot(0, [&shown] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown.geometry = dialog->geometry();
        shown.modal = dialog->isModal();
        shown.flags = dialog->windowFlags();
        auto *label = dialog->findChild<QLabel *>();
        shown.label = label->geometry();
        shown.textNeeds = label->sizeHint();
        shown.text = label->text();
        auto *ok = dialog->findChild<QPushButton *>();
        shown.button = ok->geometry();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    MessageDialog::exec(over, text, style, QString());
    return shown;
}

} // namespace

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
    QCOMPARE(shown.label, QRect(10, 10, 380, 77));
    QCOMPARE(shown.button, QRect(165, 77, 70, 28));
    QCOMPARE(shown.text, QStringLiteral("Something to tell"));
}

void tst_MessageDialog::longTextGrowsTheDialog()
{
    QWidget window;
    window.setGeometry(100, 80, 880, 299);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString text = QStringLiteral(
        "The editor's files cannot be kept in\n"
        "/home/someone/.local/share/Orvanta Instruments/Trevalon Advanced Editor/with/a/longer/path\n"
        "(Read-only file system).\nIt starts with its built-in defaults,\nand nothing you change can be saved.");
    const Shown shown = show(&window, text);
    // The whole text shows.
    QVERIFY2(shown.label.width() >= shown.textNeeds.width() && shown.label.height() >= shown.textNeeds.height(),
             qPrintable(QStringLiteral("%1 x %2 for %3 x %4")
                            .arg(shown.label.width())
                            .arg(shown.label.height())
                            .arg(shown.textNeeds.width())
                            .arg(shown.textNeeds.height())));
    QVERIFY(shown.geometry.width() > 400 && shown.geometry.height() > 125);
    QCOMPARE(shown.label.topLeft(), QPoint(10, 10));
    QCOMPARE(shown.label.size(), shown.geometry.size() - QSize(20, 48));
    // The button below the text, in the middle.
    QVERIFY(qAbs(shown.button.x() + shown.button.width() / 2 - shown.geometry.width() / 2) <= 1);
    QCOMPARE(shown.button.top(), shown.label.bottom() + 1 - 10);
    // Still over the middle of the window.
    QVERIFY(qAbs(shown.geometry.center().x() - window.geometry().center().x()) <= 1);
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
