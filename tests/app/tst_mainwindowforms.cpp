// The main form and the in-window panel forms: every widget with its class, parent, place and
// text, as the window shows them once it stands.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "editors/key.h"
#include "editors/navkey.h"
#include "forms/popupcombobox.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/modalcloser.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextDocument>
#include <QtTest>


// Builds one main window and compares what it shows with fixed tables: the class, place and text
// of widgets in the main form and the panels, and the items of the MIDI to CV combo boxes. Each
// _data method fills rows that the method of the same name fetches one at a time. Further tests
// type into the display name, read drop-down widths and set up two forms on bare widgets. Qt Test
// runs the slots in declared order, and all but splashForm share the window, so mainForm must see
// the display name before displayNameTakesFourCharacters overwrites it.
class tst_MainWindowForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mainForm_data();
    void mainForm();
    void comboItems_data();
    void comboItems();
    void panels_data();
    void panels();
    void displayNameTakesFourCharacters();
    void displayModeDropDownsAreWidened();
    void splashForm();

private:
    QWidget *find(const QString &name) const;

    // Declared before the window, so that if the object is destroyed without cleanupTestCase the
    // window still goes first.
    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<MainWindow> m_window;
};

namespace {

// What a widget shows: a label's plain text, a button's or a line edit's text.
QString shownText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        // The tables hold plain text, so a label set with HTML goes through a document, which
        // drops the tags and turns paragraphs and line breaks into \n. Plain text skips this, as
        // HTML parsing would collapse its own line breaks.
        if (Qt::mightBeRichText(label->text())) {
            QTextDocument doc;
            doc.setHtml(label->text());
            return doc.toPlainText();
        }
        return label->text();
    }
    // The common base class covers both the QToolButton and the QPushButton rows.
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    // Frames and combo boxes end here. The empty string equals the default text of their rows, so
    // for them the text column checks nothing; a combo box's items are compared in comboItems.
    return QString();
}

} // namespace

void tst_MainWindowForms::initTestCase()
{
    m_home = std::make_unique<AppTest::FreshHome>();
    // Stands before the build so that it is alive for the whole of buildWindow.
    ModalCloser closer;
    m_window = AppTest::buildWindow();
}

void tst_MainWindowForms::cleanupTestCase()
{
    // The window goes before the home it was built in, the reverse of initTestCase.
    m_window.reset();
    m_home.reset();
}

// Walks a path such as "deletePanel/label" from the window down. The first step picks the panel
// and the next searches below it, which matters because names like "label", "ok" and
// "warningSubFrame" occur in several panels. A step that matches nothing gives null, and null is
// returned unless a later step names a panel.
QWidget *tst_MainWindowForms::find(const QString &name) const
{
    const QStringList path = name.split(QLatin1Char('/'));
    QWidget *at = m_window.get();
    for (const QString &step : path) {
        // Panel names are matched to the window's own pointers, not to object names, so these
        // steps do not depend on what the panels are called in Qt.
        if (step == QLatin1String("saveAsPanel"))
            at = m_window->saveAsPanel;
        else if (step == QLatin1String("deletePanel"))
            at = m_window->deletePanel;
        else if (step == QLatin1String("aboutPanel"))
            at = m_window->aboutPanel;
        else if (step == QLatin1String("importProgressPanel"))
            at = m_window->importProgressPanel;
        else if (step == QLatin1String("importNotFoundPanel"))
            at = m_window->importNotFoundPanel;
        else if (step == QLatin1String("modlineWarningPanel"))
            at = m_window->modlineWarningPanel;
        else
            at = at ? at->findChild<QWidget *>(step) : nullptr;
    }
    return at;
}

void tst_MainWindowForms::mainForm_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parentName");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // The name serves as both the row's tag and its first column. Values must be streamed in the
    // order and with the types of the addColumn calls above. A row without a text expects an empty
    // one.
    auto row = [](const char *name, const char *cls, const char *parent, QRect geometry, const char *text = "") {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << QString::fromLatin1(parent)
                            << geometry << QString::fromUtf8(text);
    };
    // Places are relative to the direct parent, so moving a frame changes its own row but not
    // those of its children. The save button at (15, 45) lies in a frame at (1, 1) inside
    // frame_presets at (10, 18), which puts it at (26, 64) in centralWidget.
    row("frame_presets", "QFrame", "centralWidget", {10, 18, 235, 119});
    row("frame_innerpresets", "QFrame", "frame_presets", {1, 1, 237, 108});
    row("save", "QToolButton", "frame_innerpresets", {15, 45, 48, 20}, "SAVE");
    row("saveas", "QToolButton", "frame_innerpresets", {69, 45, 48, 20}, "SAVE AS");
    row("revert", "QToolButton", "frame_innerpresets", {122, 45, 48, 20}, "REVERT");
    row("deletepreset", "QToolButton", "frame_innerpresets", {176, 45, 48, 20}, "DELETE");
    row("presetmenu", "QComboBox", "frame_innerpresets", {15, 13, 209, 26});
    row("update", "QToolButton", "frame_presets", {16, 72, 209, 33}, "Send To Trevalon");
    row("label", "QLabel", "centralWidget", {10, 26, 10, 110}, "P R E S E T S");
    row("frame_displayname", "QFrame", "centralWidget", {579, 150, 101, 64});
    // The form's "NAME" gives way to the display name of the preset recalled at start.
    row("displayName", "QLineEdit", "frame_displayname", {9, 25, 83, 29}, "PRGM");
    row("presetlabel_3", "QLabel", "centralWidget", {579, 157, 101, 15}, "DISPLAY NAME");
    row("frame_editormode", "QFrame", "centralWidget", {245, 21, 228, 109});
    row("mode", "QPushButton", "frame_editormode", {7, 10, 214, 55}, "Standalone");
    row("opensetlist", "QPushButton", "frame_editormode", {7, 69, 104, 33}, "Setlist");
    row("opensettings", "QPushButton", "frame_editormode", {117, 69, 104, 33}, "Settings");
    row("label_4", "QLabel", "centralWidget", {483, 24, 194, 63}, "Trevalon");
    row("label_5", "QLabel", "centralWidget", {483, 79, 194, 21}, "ADVANCED");
    row("connectedLabel", "QPushButton", "centralWidget", {480, 105, 201, 29}, "TREVALON NOT CONNECTED");
    // For these two labels the empty text is a real check: a label that gained any text would
    // fail.
    row("label_2", "QLabel", "centralWidget", {10, 138, 670, 10});
    row("label_3", "QLabel", "centralWidget", {320, 210, 16, 16});
    row("frame", "QFrame", "centralWidget", {680, 30, 191, 300});
    row("cvlabelA", "QLabel", "frame", {10, 0, 165, 22}, "MIDI to CV Out 1");
    row("cv1label_notes", "QLabel", "frame", {10, 25, 80, 20}, "Note Mode");
    row("cv1_notes", "QComboBox", "frame", {90, 25, 84, 20});
    row("cv1label_control", "QLabel", "frame", {10, 50, 80, 20}, "Control Msg");
    row("cv1_control", "QComboBox", "frame", {90, 50, 84, 20});
    row("cv1label_ch", "QLabel", "frame", {10, 75, 90, 20}, "MIDI Channel");
    row("cv1_ch", "QComboBox", "frame", {90, 75, 84, 20});
    row("cv1label_sources", "QLabel", "frame", {10, 100, 90, 20}, "Sources");
    row("cv1_sources", "QComboBox", "frame", {90, 100, 84, 20});
    // The second output repeats the first one's layout 138 pixels lower: the note row moves from y
    // 25 to 163 and the sources row from 100 to 238.
    row("cvlabelB", "QLabel", "frame", {10, 138, 165, 22}, "MIDI to CV Out 2");
    row("cv2label_notes", "QLabel", "frame", {10, 163, 81, 20}, "Note Mode");
    row("cv2_notes", "QComboBox", "frame", {90, 163, 84, 20});
    row("cv2label_control", "QLabel", "frame", {10, 188, 71, 20}, "Control Msg");
    row("cv2_control", "QComboBox", "frame", {90, 188, 84, 20});
    row("cv2label_ch", "QLabel", "frame", {10, 213, 81, 20}, "MIDI Channel");
    row("cv2_ch", "QComboBox", "frame", {90, 213, 84, 20});
    row("cv2label_sources", "QLabel", "frame", {10, 238, 81, 20}, "Sources");
    row("cv2_sources", "QComboBox", "frame", {90, 238, 84, 20});
}

void tst_MainWindowForms::mainForm()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, parentName);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QWidget *widget = m_window->ui->centralWidget->findChild<QWidget *>(name);
    // A failed check leaves the method at once, so the lines below never use a null widget.
    QVERIFY2(widget, qPrintable(name));
    // The meta object names the most derived class that has Q_OBJECT, so replacing a widget with
    // such a subclass fails its row even if it looks the same.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    // findChild searches all levels below centralWidget, so only this comparison pins the widget
    // to its direct parent.
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(shownText(widget), text);
}

void tst_MainWindowForms::comboItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("items");
    const QStringList notes{"Gate", "Pitch", "Velocity", "Disabled"};
    const QStringList control{"Pitch Bend", "Mod Wheel", "Aftertouch", "Disabled"};
    QStringList channels;
    // Item 0 is "Ch. 1" and item 15 is "Ch. 16", so an index is one less than its channel.
    for (int ch = 1; ch <= 16; ++ch)
        channels << QStringLiteral("Ch. %1").arg(ch);
    const QStringList sources{"Keys/USB", "Keys", "USB"};
    QTest::newRow("cv1_notes") << "cv1_notes" << notes;
    QTest::newRow("cv2_notes") << "cv2_notes" << notes;
    QTest::newRow("cv1_control") << "cv1_control" << control;
    QTest::newRow("cv2_control") << "cv2_control" << control;
    QTest::newRow("cv1_ch") << "cv1_ch" << channels;
    QTest::newRow("cv2_ch") << "cv2_ch" << channels;
    QTest::newRow("cv1_sources") << "cv1_sources" << sources;
    QTest::newRow("cv2_sources") << "cv2_sources" << sources;
}

void tst_MainWindowForms::comboItems()
{
    QFETCH(QString, name);
    QFETCH(QStringList, items);
    auto *box = m_window->ui->frame->findChild<QComboBox *>(name);
    QVERIFY(box);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    // Comparing whole lists checks the count and the order as well as the texts.
    QCOMPARE(shown, items);
    QVERIFY(!box->isEditable());
    // A tool tip has to exist, but its wording is left open.
    QVERIFY(!box->toolTip().isEmpty());
}

void tst_MainWindowForms::panels_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    // There is no parent column here. The lookup searches all levels below the panel, so a place
    // is relative to whichever widget directly holds the one found.
    auto row = [](const char *path, const char *cls, QRect geometry, const char *text = "") {
        QTest::newRow(path) << QString::fromLatin1(path) << QString::fromLatin1(cls) << geometry
                            << QString::fromUtf8(text);
    };
    row("saveAsPanel/name", "QLineEdit", {19, 44, 113, 22});
    row("saveAsPanel/cancel", "QToolButton", {24, 80, 46, 22}, "CANCEL");
    row("saveAsPanel/save", "QToolButton", {81, 80, 46, 22}, "SAVE AS");
    row("saveAsPanel/label", "QLabel", {19, 8, 113, 28}, "What's my name?");
    row("deletePanel/label", "QLabel", {18, 10, 231, 16}, "Are you sure you want to delete this preset?");
    row("deletePanel/cancel", "QToolButton", {24, 50, 100, 26}, "No. Cancel.");
    row("deletePanel/delete_2", "QToolButton", {140, 50, 100, 26}, "Yes. Delete.");
    row("deletePanel/label_2", "QLabel", {26, 26, 211, 21}, "You cannot undo this action.");
    row("aboutPanel/warningFrame", "QFrame", {0, 0, 360, 200});
    row("aboutPanel/warningSubFrame", "QFrame", {0, 8, 360, 200});
    row("aboutPanel/ok", "QPushButton", {160, 155, 40, 20}, "OK");
    // The constructor's About update has replaced the form's texts.
    row("aboutPanel/fwInfo", "QLabel", {0, 50, 360, 100}, "Application Firmware Version: 2.0.4\n\nDevice Not Connected");
    row("aboutPanel/aboutTitle", "QLabel", {0, 1, 360, 50}, "Trevalon Advanced Editor\nv3.0.3");
    row("importProgressPanel/warningSubFrame", "QFrame", {8, 8, 222, 62});
    // Empty until an import reports its progress, which fills this label.
    row("importProgressPanel/importMessage", "QLabel", {8, 8, 206, 48});
    row("importNotFoundPanel/warningSubFrame", "QFrame", {8, 8, 222, 112});
    row("importNotFoundPanel/label", "QLabel", {8, 2, 206, 68},
        "Incorrect Path! You must choose the Trevalon 1.21 folder named 'Presets'.");
    row("importNotFoundPanel/ok", "QPushButton", {90, 80, 40, 20}, "OK");
    row("modlineWarningPanel/warningSubFrame", "QFrame", {8, 8, 242, 142});
    row("modlineWarningPanel/label", "QLabel", {8, 2, 226, 106},
        "Modline Limit Exceeded!\n\nLimit 50 modlines per preset \nin Standalone mode");
    row("modlineWarningPanel/ok", "QPushButton", {100, 110, 40, 20}, "OK");
}

void tst_MainWindowForms::panels()
{
    QFETCH(QString, path);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QWidget *widget = find(path);
    QVERIFY2(widget, qPrintable(path));
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(shownText(widget), text);
}

// Checks the limit for typing, inserting and pasting in turn. The field is cleared before each,
// since a full field would refuse the new text and still show the old. It ends up holding "PQRS",
// not the preset's name.
void tst_MainWindowForms::displayNameTakesFourCharacters()
{
    QLineEdit *field = m_window->ui->displayName;
    QCOMPARE(field->maxLength(), 4);
    field->clear();
    // Six separate key presses: the first four fill the field and "E" and "F" are dropped.
    QTest::keyClicks(field, QStringLiteral("ABCDEF"));
    QCOMPARE(field->text(), QStringLiteral("ABCD"));
    field->clear();
    field->insert(QStringLiteral("WXYZ12"));
    QCOMPARE(field->text(), QStringLiteral("WXYZ"));
    field->clear();
    // Replaces whatever the clipboard held; it is not put back.
    QGuiApplication::clipboard()->setText(QStringLiteral("PQRSTU"));
    field->paste();
    QCOMPARE(field->text(), QStringLiteral("PQRS"));
}

void tst_MainWindowForms::displayModeDropDownsAreWidened()
{
    // The lists are built on first use and take the width then.
    for (Key *key : m_window->keys)
        QCOMPARE(PopupComboBox::listOf(key->displayModeComboBox())->minimumWidth(), 75);
    // The nav key is not among the window's keys, so the loop above does not reach it.
    QCOMPARE(PopupComboBox::listOf(m_window->navKey->displayModeComboBox())->minimumWidth(), 75);
}

// Needs no main window: the forms are laid onto local widgets, which own the children created by
// setupUi and delete them at the end of the method.
void tst_MainWindowForms::splashForm()
{
    QWidget form;
    Ui_AppLoadForm ui;
    ui.setupUi(&form);
    // The widget had no name before, so setupUi gave it the form's.
    QCOMPARE(form.objectName(), QStringLiteral("AppLoadForm"));
    QCOMPARE(form.size(), QSize(238, 78));
    QCOMPARE(ui.warningSubFrame->geometry(), QRect(8, 8, 221, 61));
    QCOMPARE(ui.Text->geometry(), QRect(0, -1, 221, 31));
    QCOMPARE(ui.Text->text(), QStringLiteral("Initializing..."));
    QCOMPARE(ui.progressBar->geometry(), QRect(20, 30, 182, 24));
    QCOMPARE(ui.progressBar->value(), 0);
    // Without this the bar could draw its percentage next to the label's message.
    QVERIFY(!ui.progressBar->isTextVisible());
    // A form laid onto a widget that already has a name keeps that name.
    QWidget named;
    // Must come before setupUi, which names the widget only if its name is still empty.
    named.setObjectName(QStringLiteral("mine"));
    Ui_AboutForm about;
    about.setupUi(&named);
    QCOMPARE(named.objectName(), QStringLiteral("mine"));
}

// Supplies main with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_MainWindowForms)
#include "tst_mainwindowforms.moc"
