/*
 * Builds the widgets of the small panels by hand, with fixed pixel rectangles in place of layouts.
 * Each setupUi sizes the form, applies a style sheet, creates the children, fills in their texts
 * through retranslateUi and lets Qt connect slots by object name last. That order matters, because
 * the texts are written through the member pointers and the name lookup needs finished children.
 * The widgets belong to their Qt parents, so the form classes merely point at them and the
 * pointers die with the form. The helpers at the top hold the shared looks, frames and rich-text
 * wrapping.
 */
#include "app/panelforms.h"

#include "forms/formhelpers.h"

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace FormHelpers;

namespace {

// The dark panel look five forms share, before their button or progress rules.
const char panelStyle[] = R"(QWidget { background: rgba(35,31,32,255); border: 4px solid rgba(0,174,239,255); }
QFrame { background: rgb(60, 60, 60); }
QLabel { background: rgba(0,0,0,0); color: white; font: 10pt "Corbel"; border: none; }
QLabel:hover { border: none; }
)";

// The size applies to the normal state, while the pressed rule is fixed at 10pt: buttonBlock(8)
// gives 8pt text that turns 10pt while held down. Append the result after panelStyle, because of
// two equally specific rules the later one wins, and the QWidget rule there matches buttons too.
QString buttonBlock(int pointSize)
{
    return QStringLiteral("QPushButton { border: 2px solid rgba(0,174,239,255); font: %1pt \"Corbel\"; color: white; }\n"
                          "QPushButton:pressed { border: 2px solid white; font: 10pt \"Corbel\"; "
                          "background: rgba(0,174,239,255); color: white; }\n")
        .arg(pointSize);
}

// Appended after panelStyle for the same reason, so that the bar's thin grey border replaces the
// thick blue one meant for every QWidget.
const char progressBlock[] = R"(QProgressBar { border: 2px solid rgb(60, 60, 60); padding: 0px; background: white; }
QProgressBar::chunk { background-color: rgba(0,174,239,255); border-radius: 1px; }
)";

// Set on the inner frame itself, where it outranks the form's sheet. Without it the inner frame
// would repeat the panel's background and border inside the outer one.
const char subFrameStyle[] = "QFrame { background: none; border: none; }";

// The QWidget rule reaches every child, so the QLabel rules have to take the border away again.
// The focus rule of the line edit repeats the whole normal rule and differs in its border alone,
// 1px against 2px; change both together.
const char saveAsStyle[] = R"(QWidget { background: rgb(40, 40, 40); border: 3px solid rgb(0,174,239); }
QLabel { background: rgba(0,0,0,0); color: white; font: 10pt "Corbel"; border: none; }
QLabel:hover { border: none; }
QPushButton { font: 7pt "Corbel"; color: white; border: 2px solid rgb(0, 174, 239); }
QToolButton { font: 7pt "Corbel"; color: white; border: 2px solid rgb(0, 174, 239); }
QPushButton:pressed { background-color: rgb(0, 174, 239); }
QToolButton:pressed { background-color: rgb(0, 174, 239); }
QLineEdit { font: 8pt "Corbel"; background: rgb(18, 18, 18); border: 2px solid rgb(0, 174, 239); border-radius: 0px; color: white; padding-left: 2px; padding-bottom: 2px; }
QLineEdit:focus { font: 8pt "Corbel"; background: rgb(18, 18, 18); border: 1px solid rgb(0, 174, 239); border-radius: 0px; color: white; padding-left: 2px; padding-bottom: 2px; }
QToolTip { font: 10px "Corbel"; color: rgb(255, 255, 255); background: rgba(40, 40, 40, 140); border: 1px solid rgb(120, 120, 120); padding: 2px; min-height: 16px; }
)";

// Button texts are sized in pixels here, not in points, so they do not scale with the screen's
// logical resolution as the label's 10pt does.
const char deleteStyle[] = R"(QWidget { background: rgb(60, 60, 60); border: 4px solid rgb(0,174,239); }
QLabel { background: rgba(0,0,0,0); color: white; font: 10pt "Corbel"; border: none; }
QLabel:hover { border: none; }
QPushButton { font: 10px "Corbel"; color: white; border: 2px solid rgb(0, 174, 239); background: rgb(20, 20, 20); }
QPushButton:pressed { background-color: rgb(0, 174, 239); }
QToolButton { font: 12px "Corbel"; color: white; border: 2px solid rgb(0, 174, 239); background: rgb(40, 40, 40); }
QToolButton:pressed { background-color: rgb(0, 174, 239); }
QToolTip { font: 10px "Corbel"; color: rgb(255, 255, 255); background: rgba(40, 40, 40, 140); border: 1px solid rgb(120, 120, 120); padding: 2px; }
)";

// A rich-text document as the designer writes it: body font, then one paragraph per entry.
QString richText(const QString &family, double bodyPoints, const QStringList &paragraphs)
{
    // The two-argument form of arg fills %1 and %2 in a single pass, so a percent sign in the
    // family name is not taken for a placeholder. A size of 8.25 becomes "8.25pt" and 10 becomes
    // "10pt".
    QString html = QStringLiteral(
                       "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
                       "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
                       "p, li { white-space: pre-wrap; }\n"
                       "</style></head><body style=\" font-family:'%1'; font-size:%2pt; font-weight:400; "
                       "font-style:normal;\">\n")
                       .arg(family, QString::number(bodyPoints));
    // Entries are inserted as markup and are not escaped, because callers pass spans and line
    // breaks. Plain text with "<" or "&" in it would be read as HTML. An empty list yields a
    // document without paragraphs.
    for (const QString &paragraph : paragraphs)
        html += QStringLiteral("<p align=\"center\" style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; "
                               "margin-right:0px; -qt-block-indent:0; text-indent:0px;\">%1</p>")
                    .arg(paragraph);
    return html + QStringLiteral("</body></html>");
}

QFrame *plainFrame(QWidget *parent, const char *name, const QRect &geometry, const QString &style)
{
    // The parent owns the frame and deletes it; the returned pointer is for access only.
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(geometry);
    f->setFocusPolicy(Qt::NoFocus);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Raised);
    f->setStyleSheet(style);
    return f;
}

// The panel forms' two frames: one covering the form, one holding the widgets.
void panelFrames(QWidget *form, int width, int height, const QRect &sub, const QString &subStyle, QFrame **frame,
                 QFrame **subFrame)
{
    *frame = plainFrame(form, "warningFrame", QRect(0, 0, width, height), QString());
    *subFrame = plainFrame(*frame, "warningSubFrame", sub, subStyle);
}

// The size must be above zero, since QFont rejects other point sizes with a warning.
QFont fontOf(const char *family, int points)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSize(points);
    return font;
}

QLabel *wrappedCorbelLabel(QWidget *parent, const char *name, const QRect &geometry)
{
    QLabel *l = label(parent, name, geometry);
    // Matches the QLabel rule in panelStyle, also Corbel at 10pt. A style sheet font takes
    // precedence over setFont, so a different size has to be set in the sheet.
    l->setFont(fontOf("Corbel", 10));
    l->setAlignment(Qt::AlignCenter);
    // The rectangle is fixed, so long messages must break into lines; without wrapping they would
    // be cut off at the sides.
    l->setWordWrap(true);
    return l;
}

// Leaves the caption to the caller's retranslateUi. Having no focus policy, the button cannot be
// reached with the Tab key and is used with the mouse.
QPushButton *okButton(QWidget *parent, const QRect &geometry)
{
    QPushButton *b = pushButton(parent, "ok", geometry);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QString());
    return b;
}

QLabel *noFocusLabel(QWidget *parent, const char *name, const QRect &geometry, const QString &style)
{
    QLabel *l = label(parent, name, geometry);
    l->setFocusPolicy(Qt::NoFocus);
    // The label's own sheet outranks the form's for the properties it names, here the font; colour
    // and border still come from the form's QLabel rule.
    l->setStyleSheet(style);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The context keeps equal texts of different forms apart in a translation. When no translation is
// installed or none matches, Qt returns the source text.
QString translate(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

} // namespace

void Ui_saveAsDialogForm::setupUi(QWidget *form)
{
    formRoot(form, "saveAsDialogForm", 150, 113);
    form->setStyleSheet(QString::fromLatin1(saveAsStyle));
    name = lineEdit(form, "name", QRect(19, 44, 113, 22));
    cancel = toolButton(form, "cancel", QRect(24, 80, 46, 22));
    save = toolButton(form, "save", QRect(81, 80, 46, 22));
    // The qualifier is needed because the member named label hides the helper function of the same
    // name inside this class.
    label = FormHelpers::label(form, "label", QRect(19, 8, 113, 28));
    label->setAlignment(Qt::AlignCenter);
    retranslateUi(form);
    // Looks for slots on the form named after a child's object name and signal, in the pattern
    // on_child_signal. It must come after all children are named, and it does nothing if the form
    // has no such slot.
    QMetaObject::connectSlotsByName(form);
}

// Changes texts only and creates nothing, so it can be called again after a change of language. It
// needs the pointers that setupUi assigns.
void Ui_saveAsDialogForm::retranslateUi(QWidget *form)
{
    const char *c = "saveAsDialogForm";
    form->setWindowTitle(translate(c, "Save As..."));
    name->setToolTip(translate(c, "You shall be called..."));
    cancel->setToolTip(translate(c, "I've changed my mind. <br>I don't want a new preset. Not yet..."));
    cancel->setText(translate(c, "CANCEL"));
    save->setToolTip(translate(c, "Saves a shiny, new preset."));
    save->setText(translate(c, "SAVE AS"));
    // The translated question is placed in its span first, and the span then becomes the
    // document's one paragraph. The inline 10pt overrides the 8.25pt of the body.
    label->setText(richText(QStringLiteral("MS Shell Dlg 2"), 8.25,
                            {QStringLiteral("<span style=\" font-family:'Futura-Normal'; font-size:10pt;\">%1</span>")
                                 .arg(translate(c, "What's my name?"))}));
}

void Ui_deleteDialogForm::setupUi(QWidget *form)
{
    formRoot(form, "deleteDialogForm", 264, 94);
    form->setStyleSheet(QString::fromLatin1(deleteStyle));
    label = FormHelpers::label(form, "label", QRect(18, 10, 231, 16));
    label->setAlignment(Qt::AlignCenter);
    cancel = toolButton(form, "cancel", QRect(24, 50, 100, 26));
    // deleteStyle gives tooltips no minimum height, as saveAsStyle does, so both buttons add it
    // themselves. A sheet on a widget combines with the form's sheet and does not replace it.
    cancel->setStyleSheet(QStringLiteral("QToolTip { min-height: 16px; }"));
    delete_2 = toolButton(form, "delete_2", QRect(140, 50, 100, 26));
    delete_2->setStyleSheet(QStringLiteral("QToolTip { min-height: 16px; }"));
    label_2 = FormHelpers::label(form, "label_2", QRect(26, 26, 211, 21));
    label_2->setFont(fontOf("Corbel", 9));
    // The form's QLabel rule sets 10pt and would win over the setFont above, so the smaller font
    // is repeated in the label's own sheet.
    label_2->setStyleSheet(QStringLiteral("font: 9pt \"Corbel\";"));
    label_2->setAlignment(Qt::AlignCenter);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_deleteDialogForm::retranslateUi(QWidget *form)
{
    const char *c = "deleteDialogForm";
    form->setWindowTitle(translate(c, "Delete Preset"));
    label->setText(richText(QStringLiteral("Futura-Normal"), 10,
                            {QStringLiteral("<span style=\" font-size:9pt;\">%1</span>")
                                 .arg(translate(c, "Are you sure you want to delete this preset?"))}));
    cancel->setToolTip(translate(c, "\"I've made a huge mistake.\""));
    cancel->setText(translate(c, "No. Cancel."));
    delete_2->setToolTip(translate(c, "\"Exterminate!\""));
    delete_2->setText(translate(c, "Yes. Delete."));
    // Three spans form one sentence so that the underline covers a single word. The spaces around
    // that word sit inside the outer spans and are kept because the document uses pre-wrap.
    label_2->setText(richText(QStringLiteral("Corbel"), 9,
                              {QStringLiteral("<span style=\" font-size:8pt;\">You </span><span style=\" "
                                              "font-size:8pt; text-decoration: underline;\">cannot</span><span "
                                              "style=\" font-size:8pt;\"> undo this action.</span>")}));
}

void Ui_AboutForm::setupUi(QWidget *form)
{
    formRoot(form, "AboutForm", 360, 200);
    // The button rules follow the panel look so that their 2px border wins over the 4px border of
    // the QWidget rule.
    form->setStyleSheet(QString::fromLatin1(panelStyle) + buttonBlock(10));
    panelFrames(form, 360, 200, QRect(0, 8, 360, 200),
                QStringLiteral("QFrame { background: rgba(200, 200, 200, 0); border-top-left-radius: 4.0; "
                               "border-top-right-radius: 4.0; border-bottom-left-radius: 4.0; "
                               "border-bottom-right-radius: 4.0; border: none; }"),
                &warningFrame, &warningSubFrame);
    // Positions inside a frame count from that frame's corner. The button is centred: 160 pixels
    // on the left, 40 of button and 160 on the right fill the width of 360.
    ok = okButton(warningSubFrame, QRect(160, 155, 40, 20));
    fwInfo = noFocusLabel(warningSubFrame, "fwInfo", QRect(0, 50, 360, 100),
                          QStringLiteral("font: 12px \"Futura-Normal\";"));
    aboutTitle = noFocusLabel(warningSubFrame, "aboutTitle", QRect(0, 1, 360, 50),
                              QStringLiteral("font: 18px \"Futura-Normal\";"));
    aboutTitle->setFont(QFont(QStringLiteral("Futura-Normal")));
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_AboutForm::retranslateUi(QWidget *form)
{
    const char *c = "AboutForm";
    form->setWindowTitle(translate(c, "Form"));
    ok->setText(translate(c, "OK"));
    // Both labels start with the same text. Calling this function again puts fwInfo back to it,
    // over anything written there since.
    fwInfo->setText(translate(c, "Trevalon Advanced Editor"));
    aboutTitle->setText(translate(c, "Trevalon Advanced Editor"));
}

void Ui_AppLoadForm::setupUi(QWidget *form)
{
    formRoot(form, "AppLoadForm", 238, 78);
    form->setStyleSheet(QString::fromLatin1(panelStyle) + QString::fromLatin1(progressBlock));
    panelFrames(form, 238, 78, QRect(8, 8, 221, 61), QString::fromLatin1(subFrameStyle), &warningFrame,
                &warningSubFrame);
    Text = noFocusLabel(warningSubFrame, "Text", QRect(0, -1, 221, 31), QStringLiteral("font: 10pt;"));
    progressBar = new QProgressBar(warningSubFrame);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(QRect(20, 30, 182, 24));
    progressBar->setFocusPolicy(Qt::NoFocus);
    progressBar->setStyleSheet(QString());
    // The range stays at Qt's default of 0 to 100, so 0 shows an empty bar and values set later
    // act as percentages.
    progressBar->setValue(0);
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setTextVisible(false);
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_AppLoadForm::retranslateUi(QWidget *form)
{
    form->setWindowTitle(translate("AppLoadForm", "Form"));
    // Also the text that returns if the form is translated again while loading, so a later status
    // has to be set anew.
    Text->setText(translate("AppLoadForm", "Initializing..."));
}

void Ui_ImportOldNotFoundForm::setupUi(QWidget *form)
{
    formRoot(form, "ImportOldNotFoundForm", 238, 128);
    form->setStyleSheet(QString::fromLatin1(panelStyle) + buttonBlock(10));
    // The inner frame leaves 8 pixels free on each side: 238 less 16 gives 222, and 128 less 16
    // gives 112.
    panelFrames(form, 238, 128, QRect(8, 8, 222, 112), QString::fromLatin1(subFrameStyle), &warningFrame,
                &warningSubFrame);
    // Ends at 2 + 68 = 70, which leaves 10 pixels above the button at 80 for a message of several
    // lines.
    label = wrappedCorbelLabel(warningSubFrame, "label", QRect(8, 2, 206, 68));
    ok = okButton(warningSubFrame, QRect(90, 80, 40, 20));
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_ImportOldNotFoundForm::retranslateUi(QWidget *form)
{
    const char *c = "ImportOldNotFoundForm";
    form->setWindowTitle(translate(c, "Form"));
    label->setText(translate(c, "Incorrect Path! You must choose the Trevalon 1.21 folder named 'Presets'."));
    ok->setText(translate(c, "OK"));
}

void Ui_ImportOldPresetsForm::setupUi(QWidget *form)
{
    formRoot(form, "ImportOldPresetsForm", 238, 78);
    form->setStyleSheet(QString::fromLatin1(panelStyle) + QString::fromLatin1(progressBlock));
    panelFrames(form, 238, 78, QRect(8, 8, 222, 62), QString::fromLatin1(subFrameStyle), &warningFrame,
                &warningSubFrame);
    importMessage = wrappedCorbelLabel(warningSubFrame, "importMessage", QRect(8, 8, 206, 48));
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_ImportOldPresetsForm::retranslateUi(QWidget *form)
{
    form->setWindowTitle(translate("ImportOldPresetsForm", "Form"));
    // Starts blank, because the importer's signalImportingPresetNum writes the text during an
    // import through the connection made in infoPanelsAndSend. A call in the middle of an import
    // clears it until the next signal.
    importMessage->setText(QString());
}

void Ui_ModlineWarningForm::setupUi(QWidget *form)
{
    formRoot(form, "ModlineWarningForm", 258, 158);
    // The caption is smaller than in the other panels with an OK button, which use 10.
    form->setStyleSheet(QString::fromLatin1(panelStyle) + buttonBlock(8));
    panelFrames(form, 258, 158, QRect(8, 8, 242, 142), QString::fromLatin1(subFrameStyle), &warningFrame,
                &warningSubFrame);
    // High enough for the longest warning, above the button.
    label = wrappedCorbelLabel(warningSubFrame, "label", QRect(8, 2, 226, 106));
    // Starts two pixels below the label, whose lower edge lies at 2 + 106 = 108. A higher label
    // needs the button, the inner frame and the form moved or enlarged with it.
    ok = okButton(warningSubFrame, QRect(100, 110, 40, 20));
    retranslateUi(form);
    QMetaObject::connectSlotsByName(form);
}

void Ui_ModlineWarningForm::retranslateUi(QWidget *form)
{
    const char *c = "ModlineWarningForm";
    form->setWindowTitle(translate(c, "Form"));
    // Wraps one line in an 8pt span, since the inline size is what overrides the body's 8.25pt.
    auto eightPoint = [](const QString &text) {
        return QStringLiteral("<span style=\" font-size:8pt;\">%1</span>").arg(text);
    };
    // Three centred paragraphs. The line break ahead of the second leaves an empty line under the
    // heading, and the limit sentence runs on from the second into the third, so their
    // translations have to read as one sentence.
    label->setText(richText(QStringLiteral("MS Shell Dlg 2"), 8.25,
                            {eightPoint(translate(c, "Modline Limit Exceeded!")),
                             QStringLiteral("<br />") + eightPoint(translate(c, "Limit 50 modlines per preset ")),
                             eightPoint(translate(c, "in Standalone mode"))}));
    ok->setText(translate(c, "OK"));
}
