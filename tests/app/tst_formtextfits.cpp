// Every label, button and check box of both programs' fixed forms shows its whole text: the
// stand-in fonts must fit the geometry the forms were laid out for. A form joins the walk with
// one entry in forms().
#include "app/Mainwindow.h"
#include "basic/Mainwindow.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "settings/setlist.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/basic/basictestenv.h"
#include "tests/support/modalcloser.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>

namespace {

// A built form: the root whose descendants are walked, and whatever keeps it alive.
struct BuiltForm
{
    QWidget *root = nullptr;
    std::shared_ptr<void> keepAlive;
    // Widgets whose text the user never sees: a focus sink lying under the form's other widgets,
    // tab buttons drawn by their indicator image alone.
    QStringList unseen = {};
    // A walk that finds no more texts than this has missed the form.
    int fewestTexts = 10;
};

template<typename Window>
BuiltForm ownWindow(std::unique_ptr<Window> window)
{
    QWidget *root = window.get();
    return {root, std::shared_ptr<void>(window.release(), [](void *w) { delete static_cast<Window *>(w); })};
}

// The Advanced Editor's main window, built once for every form that lives in it: a window costs
// seconds under the sanitizers, and what it shows does not depend on which form is walked first.
AppTest::SharedWindow &sharedMainWindow()
{
    static AppTest::SharedWindow shared;
    return shared;
}

// The Advanced Editor's main window, or a window it creates and owns.
BuiltForm windowOfMainWindow(const std::function<QWidget *(MainWindow &)> &which, QStringList unseen = {},
                             int fewestTexts = 10)
{
    return {which(*sharedMainWindow().get()), nullptr, unseen, fewestTexts};
}

// The forms of both programs, by name.
const std::map<QString, std::function<BuiltForm()>> &forms()
{
    static const std::map<QString, std::function<BuiltForm()>> all{
        {QStringLiteral("Advanced Editor main window, main form and panels"),
         [] { return windowOfMainWindow([](MainWindow &w) { return &w; }); }},
        {QStringLiteral("Basic Editor main window and key tiles"),
         [] { return ownWindow(std::make_unique<basic::MainWindow>()); }},
        {QStringLiteral("Advanced Editor settings window"),
         [] {
        return windowOfMainWindow([](MainWindow &w) { return w.settings->settingsWindow(); },
                                  {"settingsglobalbutton", "settingskeybutton"});
         }},
        // Its one text is the title; the rest are menus and check boxes without text.
        {QStringLiteral("Advanced Editor setlist window"),
         [] {
        return windowOfMainWindow([](MainWindow &w) { return w.setlist->setlistWindow(); }, {}, 0);
         }},
        {QStringLiteral("Advanced Editor expression pedal calibration"),
         [] {
        return windowOfMainWindow([](MainWindow &w) -> QWidget * { return w.pedalCalDialog; },
                                  {"no_focus"});
         }},
        {QStringLiteral("Advanced Editor CV calibration"),
         [] {
        return windowOfMainWindow([](MainWindow &w) -> QWidget * { return w.cvCalDialog; });
         }},
        };
    return all;
}

QString withoutMnemonics(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// The widest piece of `text` that must fit on one line: each line, or each word when the text
// may wrap.
int widestPiece(const QFontMetrics &metrics, const QString &text, bool wraps)
{
    int widest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList pieces = wraps ? line.split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList{line};
        for (const QString &piece : pieces)
            widest = qMax(widest, metrics.horizontalAdvance(piece));
    }
    return widest;
}

// Room and need of a label: its contents less its margins; rich text is laid out as shown.
QPair<int, int> labelFit(QLabel *label)
{
    const int room = label->contentsRect().width() - 2 * label->margin() - qMax(0, label->indent());
    const QString text = label->text();
    if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        doc.setTextWidth(label->wordWrap() ? room : -1);
        return {room, int(std::ceil(doc.idealWidth()))};
    }
    return {room, widestPiece(label->fontMetrics(), text, label->wordWrap())};
}

// Room and need of a button or check box: the contents rectangle the style gives its text.
QPair<int, int> buttonFit(QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.text = button->text();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox *>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton *>(button))
        element = QStyle::SE_RadioButtonContents;
    const int room = button->style()->subElementRect(element, &option, button).width();
    return {room, button->fontMetrics().horizontalAdvance(withoutMnemonics(button->text()))};
}

} // namespace

class tst_FormTextFits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void textsFit_data();
    void textsFit();
    void cleanupTestCase();
};

void tst_FormTextFits::initTestCase()
{
    // The Basic Editor seeds its presets from ./presets of the working directory.
    BasicTestEnv::setUp();
}

void tst_FormTextFits::cleanupTestCase()
{
    sharedMainWindow().reset();
}

void tst_FormTextFits::textsFit_data()
{
    QTest::addColumn<QString>("form");
    for (const auto &entry : forms())
        QTest::newRow(qPrintable(entry.first)) << entry.first;
}

void tst_FormTextFits::textsFit()
{
    QFETCH(QString, form);
    AppTest::FreshHome home;
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    ModalCloser closer;
    const BuiltForm built = forms().at(form)();
    QVERIFY(built.root);
    built.root->show();
    QVERIFY(QTest::qWaitForWindowExposed(built.root));

    QStringList clipped;
    int walked = 0;
    for (QWidget *widget : built.root->findChildren<QWidget *>()) {
        if (widget->window() != built.root)
            continue; // windows of their own are forms of their own
        if (built.unseen.contains(widget->objectName()))
            continue;
        widget->ensurePolished();
        QPair<int, int> fit{0, 0};
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            text = label->text();
            if (text.isEmpty())
                continue;
            fit = labelFit(label);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            text = button->text();
            if (text.isEmpty())
                continue;
            fit = buttonFit(button);
        } else {
            continue;
        }
        ++walked;
        if (fit.second > fit.first)
            clipped << QStringLiteral("%1 \"%2\": needs %3 px, has %4 px")
                           .arg(widget->objectName(), text.left(40))
                           .arg(fit.second)
                           .arg(fit.first);
    }
    QVERIFY(walked > built.fewestTexts);
    QVERIFY2(clipped.isEmpty(), qPrintable(QStringLiteral("\n") + clipped.join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_FormTextFits)
#include "tst_formtextfits.moc"
