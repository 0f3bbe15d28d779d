// Every text of both programs' fixed forms shows whole: the labels, buttons and check boxes, and
// what the combo boxes, spin boxes and line edits show. A text fits when its letters, laid out as
// its widget lays them out, lie inside the contents rectangle the widget draws them in (within the
// style sheet's border and padding) and inside what the window shows of the widget, clear of every
// other text and of the rules and images drawn beside them; a combo box shows its text whole, not
// cut short. Framed controls, and the images check boxes and radio buttons draw, show whole too.
// Each window and editor is walked as the user sees it: both modes, the key and nav pad windows
// with their LED and display settings shown and hidden, every settings page, every source of a
// Basic key tile, the panels with each text their flows give them. The Advanced Editor reaches
// hosted mode with its own "Trevalon Share" pair: a MIDI test.
#include "app/Mainwindow.h"
#include "basic/Mainwindow.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "device/fwupdate.h"
#include "device/troubleshoot.h"
#include "editors/key.h"
#include "editors/keyforms.h"
#include "editors/navkey.h"
#include "editors/navkeyforms.h"
#include "library/importoldpresethandler.h"
#include "library/libraryconstants.h"
#include "settings/setlist.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/basic/basictestenv.h"
#include "tests/support/modalcloser.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

namespace {

// Sizes and places are compared where the screen shows them, in device pixels: the programs
// scale their forms (1.5 unless the user chooses otherwise), and a letter cut by a pixel there
// is cut. `scale` is the walked window's device pixel ratio.
QRect onDevice(const QRect &logical, qreal scale)
{
    return QRect(qRound(logical.x() * scale), qRound(logical.y() * scale),
                 qRound(logical.width() * scale), qRound(logical.height() * scale));
}

// Where `draw` inks, in device pixels of the coordinates it draws in, within `area` (logical):
// the pixels it covers by a third or more (the faint edge of a letter's smoothing is not missed
// when cut).
QRect inkOf(const QRect &area, qreal scale, const std::function<void(QPainter &)> &draw)
{
    const QRect canvas = onDevice(area, scale);
    QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-QPointF(canvas.topLeft()) / scale);
    painter.setPen(Qt::black);
    draw(painter);
    painter.end();
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) >= 85)
                ink |= QRect(x, y, 1, 1);
    }
    return ink.translated(canvas.topLeft());
}

// Where a text's letters may ink: its layout box and `room`, a line's height around them.
QRect canvasFor(const QRect &laidOut, const QRect &room, const QFontMetrics &metrics)
{
    const int margin = metrics.height();
    return (laidOut | room).adjusted(-margin, -margin, margin, margin);
}

// Text laid out as the styles lay a widget's text out, `text` in `room` (which they cut it to:
// here all of it is drawn).
QRect inkInRoom(const QFont &font, const QRect &room, int flags, const QString &text, qreal scale)
{
    flags |= Qt::TextDontClip;
    const QFontMetrics metrics(font);
    return inkOf(canvasFor(metrics.boundingRect(room, flags, text), room, metrics), scale,
                 [&](QPainter &painter) {
        painter.setFont(font);
        painter.drawText(room, flags, text);
    });
}

// One text as drawn, in the walked window's device pixels: where its letters ink, and the room
// it must stay inside.
struct PlacedText
{
    QWidget *widget = nullptr;
    QString text;
    QRect box;
    QRect room;
};

// The room (logical, in the widget) and the ink (device pixels) of each kind of text.
QPair<QRect, QRect> labelText(QLabel *label, qreal scale)
{
    QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                -label->margin());
    const int indent = qMax(0, label->indent());
    if (label->alignment() & Qt::AlignLeft)
        room.setLeft(room.left() + indent);
    else if (label->alignment() & Qt::AlignRight)
        room.setRight(room.right() - indent);
    const QString text = label->text();
    if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        document.setTextWidth(label->wordWrap() ? room.width() : -1);
        const QSize size(int(std::ceil(document.idealWidth())),
                         int(std::ceil(document.size().height())));
        const QRect laidOut = QStyle::alignedRect(Qt::LeftToRight, label->alignment(), size, room);
        const QRect ink =
            inkOf(canvasFor(laidOut, room, label->fontMetrics()), scale, [&](QPainter &painter) {
                painter.translate(laidOut.topLeft());
                document.drawContents(&painter);
            });
        return {room, ink};
    }
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    return {room, inkInRoom(label->font(), room, flags, text, scale)};
}

QPair<QRect, QRect> buttonText(QAbstractButton *button, qreal scale)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.text = button->text();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    int flags = Qt::AlignCenter;
    if (qobject_cast<QCheckBox *>(button)) {
        element = QStyle::SE_CheckBoxContents;
        flags = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (qobject_cast<QRadioButton *>(button)) {
        element = QStyle::SE_RadioButtonContents;
        flags = Qt::AlignLeft | Qt::AlignVCenter;
    }
    const QRect room = button->style()->subElementRect(element, &option, button);
    return {room,
            inkInRoom(button->font(), room, flags | Qt::TextShowMnemonic, button->text(), scale)};
}

// Letters spaced out in a box too narrow for two ("P R E S E T S") read downwards, one a line:
// laid out, they take as many lines as they would one under the other.
bool readsDownwards(QLabel *label)
{
    static const QRegularExpression spacedLetters(QStringLiteral("^(\\S )+\\S$"));
    const QString text = label->text();
    if (!label->wordWrap() || !spacedLetters.match(text).hasMatch())
        return true;
    const QFontMetrics metrics = label->fontMetrics();
    const QRect room = label->contentsRect();
    const int flags = int(label->alignment()) | Qt::TextWordWrap;
    return metrics.boundingRect(room, flags, text).height()
           == metrics
                  .boundingRect(room, flags,
                                QString(text).replace(QLatin1Char(' '), QLatin1Char('\n')))
                  .height();
}

// A combo box's current text as its style draws it (within a room of the style's own, and cut
// short with an ellipsis where it does not fit), against the text drawn whole: the drawn ink,
// and whether it is all of the text.
QPair<QRect, bool> comboText(QComboBox *combo, qreal scale)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.iconSize = combo->iconSize();
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.subControls = QStyle::SC_All;
    const auto drawn = [&](const QString &text) {
        QImage image(onDevice(combo->rect(), scale).size(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(combo->font());
        painter.setPen(combo->palette().color(QPalette::Text));
        option.currentText = text;
        combo->style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, combo);
        combo->style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, combo);
        return image;
    };
    const QImage with = drawn(combo->currentText());
    const QImage without = drawn(QString());
    QRect ink;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
    const QFontMetrics metrics = combo->fontMetrics();
    const QRect whole = inkInRoom(
        combo->font(), QRect(0, 0, metrics.horizontalAdvance(combo->currentText()) + 10, 100),
        Qt::AlignLeft | Qt::AlignVCenter, combo->currentText(), scale);
    // A pixel of smoothing either way is the same text.
    const bool all = ink.width() >= whole.width() - 1 && ink.height() >= whole.height() - 1;
    return {ink, all};
}

QPair<QRect, QRect> lineEditText(QLineEdit *edit, qreal scale)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    // Two pixels either side, as the line edit keeps; the text's line centred by the font's
    // height, its baseline the font's ascent below the line's top.
    const QRect room = contents.adjusted(2, 0, -2, 0);
    const QFontMetrics metrics = edit->fontMetrics();
    const QString text = edit->displayText();
    const int width = metrics.horizontalAdvance(text);
    const Qt::Alignment horizontal = edit->alignment() & Qt::AlignHorizontal_Mask;
    const int left =
        QStyle::alignedRect(Qt::LeftToRight, horizontal | Qt::AlignTop, QSize(width, 1), room)
            .left();
    const int baseline =
        contents.top() + (contents.height() - metrics.height() + 1) / 2 + metrics.ascent();
    const QRect laidOut(left, baseline - metrics.ascent(), width, metrics.height());
    const QRect ink = inkOf(canvasFor(laidOut, room, metrics), scale, [&](QPainter &painter) {
        painter.setFont(edit->font());
        painter.drawText(QPoint(left, baseline), text);
    });
    return {contents, ink};
}

// The part of `widget` its window shows: its rectangle cut by every ancestor's, in `root`'s
// coordinates.
QRect shownPart(QWidget *widget, QWidget *root)
{
    QRect shown(widget->mapTo(root, QPoint(0, 0)), widget->size());
    for (QWidget *w = widget->parentWidget(); w && w != root; w = w->parentWidget())
        shown &= QRect(w->mapTo(root, QPoint(0, 0)), w->size());
    return shown & root->rect();
}

QString rectText(const QRect &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString nameOf(QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// Controls drawn in a frame of their own, which shows whole or is seen cut.
bool framed(QWidget *widget)
{
    return (qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QCheckBox *>(widget)
            && !qobject_cast<QRadioButton *>(widget))
           || qobject_cast<QComboBox *>(widget) || qobject_cast<QAbstractSpinBox *>(widget)
           || (qobject_cast<QLineEdit *>(widget)
               && !qobject_cast<QAbstractSpinBox *>(widget->parentWidget()));
}

// A walk of what `root` shows, in device pixels (the faults name places in them). `unseen`:
// widgets whose text the user never sees (drawn transparent, or said by the image a style sheet
// draws instead).
QStringList faults(QWidget *root, const QStringList &unseen, int *texts)
{
    const qreal scale = root->devicePixelRatioF();
    QStringList found;
    QList<PlacedText> placed;
    QList<QWidget *> drawings;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        widget->ensurePolished();
        const QRect shownLogical = shownPart(widget, root);
        if (shownLogical.isEmpty())
            continue; // lies outside what the window shows, as some forms mean it to
        const QPoint offset = widget->mapTo(root, QPoint(0, 0));
        const QRect shown = onDevice(shownLogical, scale);
        const QRect whole = onDevice(QRect(offset, widget->size()), scale);
        if (framed(widget) && !shown.contains(whole))
            found << QStringLiteral("%1: its frame %2 is cut to %3")
                         .arg(nameOf(widget), rectText(whole), rectText(shown));
        QPair<QRect, QRect> roomAndInk;
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            text = label->text();
            if (text.isEmpty()) {
                drawings << label; // a rule or an image
                continue;
            }
            if (unseen.contains(widget->objectName()))
                continue;
            roomAndInk = labelText(label, scale);
            if (!readsDownwards(label))
                found << QStringLiteral("%1 \"%2\": its letters do not stand one a line")
                             .arg(nameOf(widget), text);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)) {
                // The indicator, often an image with words of its own, shows whole too.
                QStyleOptionButton option;
                option.initFrom(button);
                const QRect indicator =
                    onDevice(button->style()
                                 ->subElementRect(qobject_cast<QCheckBox *>(button)
                                                      ? QStyle::SE_CheckBoxIndicator
                                                      : QStyle::SE_RadioButtonIndicator,
                                                  &option, button)
                                 .translated(offset),
                             scale);
                if (!shown.contains(indicator))
                    found << QStringLiteral("%1: its indicator %2 is cut to %3")
                                 .arg(nameOf(widget), rectText(indicator), rectText(shown));
            }
            text = button->text();
            if (text.isEmpty() || unseen.contains(widget->objectName()))
                continue;
            roomAndInk = buttonText(button, scale);
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            text = combo->currentText();
            if (text.isEmpty())
                continue;
            const QPair<QRect, bool> drawn = comboText(combo, scale);
            if (!drawn.second)
                found << QStringLiteral("%1 \"%2\": shows only %3")
                             .arg(nameOf(widget), text.left(40), rectText(drawn.first));
            roomAndInk = {widget->rect(), drawn.first};
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            text = edit->displayText();
            if (text.isEmpty())
                continue;
            roomAndInk = lineEditText(edit, scale);
        } else {
            continue;
        }
        ++*texts;
        const PlacedText placedText{
            widget, text,
            roomAndInk.second.translated(onDevice(QRect(offset, QSize()), scale).topLeft()),
            onDevice(roomAndInk.first.translated(offset), scale) & shown};
        if (!placedText.room.contains(placedText.box))
            found << QStringLiteral("%1 \"%2\": drawn at %3, room %4")
                         .arg(nameOf(widget), text.left(40), rectText(placedText.box),
                              rectText(placedText.room));
        placed << placedText;
    }
    for (int i = 0; i < placed.size(); ++i)
        for (int j = i + 1; j < placed.size(); ++j)
            if (placed.at(i).box.intersects(placed.at(j).box))
                found << QStringLiteral("%1 \"%2\" and %3 \"%4\" are drawn over each other")
                             .arg(nameOf(placed.at(i).widget), placed.at(i).text.left(40),
                                  nameOf(placed.at(j).widget), placed.at(j).text.left(40));

    // The rules and images beside the texts: what the window draws with them and without them.
    if (!drawings.isEmpty()) {
        const QImage with = root->grab().toImage();
        for (QWidget *drawing : drawings)
            drawing->hide();
        const QImage without = root->grab().toImage();
        for (QWidget *drawing : drawings)
            drawing->show();
        for (const PlacedText &text : placed) {
            // Touching counts: a pixel of the window's own colour keeps letters off a line.
            const QRect box = text.box.adjusted(-1, -1, 1, 1) & with.rect();
            for (int y = box.top(); y <= box.bottom(); ++y) {
                int x = box.left();
                while (x <= box.right() && with.pixel(x, y) == without.pixel(x, y))
                    ++x;
                if (x > box.right())
                    continue;
                QString under;
                for (QWidget *drawing : drawings)
                    if (onDevice(QRect(drawing->mapTo(root, QPoint(0, 0)), drawing->size()), scale)
                            .contains(x, y))
                        under = nameOf(drawing);
                found << QStringLiteral("%1 \"%2\" runs into %3 at %4, %5")
                             .arg(nameOf(text.widget), text.text.left(40), under,
                                  QString::number(x), QString::number(y));
                break;
            }
        }
    }
    return found;
}

// What one walk looks at: the window shown as the user opens it, and what closes it again.
struct View
{
    QWidget *root = nullptr;
    QStringList unseen = {};
    std::function<void()> close = {};
};

using Opener = std::function<View()>;

View showWindow(QWidget *window, const QStringList &unseen = {})
{
    window->show();
    window->raise();
    return {window, unseen, [window] { window->hide(); }};
}

// A panel of a main window, shown over the window darkened by `overlay` as its flow shows it.
View showPanel(QWidget *panel, QWidget *overlay)
{
    overlay->show();
    overlay->raise();
    panel->show();
    panel->raise();
    return {panel, {}, [panel, overlay] {
                panel->hide();
                overlay->hide();
            }};
}

} // namespace

class tst_FormTextFits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void textsFit_data();
    void textsFit();

private:
    void setMode(const QString &mode);

    // Both programs' windows, built once and shared by the walks.
    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<basic::MainWindow> m_basic;
    std::unique_ptr<MainWindow> m_advanced;
    std::map<QString, Opener> m_views;
    bool m_keyDisplaySettings[10] = {};
    bool m_navDisplaySettings = false;
};

void tst_FormTextFits::initTestCase()
{
    // The Basic Editor seeds its presets from ./presets of the working directory.
    BasicTestEnv::setUp();
    m_home = std::make_unique<AppTest::FreshHome>();
    ModalCloser closer;
    // The Basic Editor first: each window names the application, and the Advanced Editor's mode
    // switches find their files under its own name.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Basic Editor"));
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    m_basic = std::make_unique<basic::MainWindow>();
    m_basic->setFixedSize(m_basic->size());
    m_basic->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_basic.get()));
    m_advanced = AppTest::buildWindow();
    m_advanced->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_advanced.get()));
    QCOMPARE(closer.closed(), 0);
}

void tst_FormTextFits::cleanupTestCase()
{
    m_advanced.reset();
    m_basic.reset();
    m_home.reset();
}

void tst_FormTextFits::setMode(const QString &mode)
{
    const EditorMode wanted = editorModeFromText(mode);
    if (m_advanced->editorMode != wanted)
        m_advanced->slotSetMode();
    QCOMPARE(m_advanced->editorMode, wanted);
}

void tst_FormTextFits::textsFit_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("view");
    MainWindow *w = m_advanced.get();
    basic::MainWindow *b = m_basic.get();
    // Rows in standalone mode first, then in hosted mode: each switch costs the window a while.
    QList<QPair<QString, QString>> rows;
    const auto add =
        [this, &rows](const QString &name, const QStringList &modes, const Opener &open) {
        m_views[name] = open;
        for (const QString &mode : modes)
            rows << qMakePair(mode, name);
    };
    const QStringList bothModes{QStringLiteral("standalone"), QStringLiteral("hosted")};
    const QStringList standalone{QStringLiteral("standalone")};

    add(QStringLiteral("Advanced Editor main window"), bothModes, [w]() {
        return View{w, {}, {}};
    });
    const QList<QPair<QString, QWidget *>> panels{
        {QStringLiteral("save as"), w->saveAsPanel},
        {QStringLiteral("delete"), w->deletePanel},
        {QStringLiteral("About"), w->aboutPanel},
        {QStringLiteral("import folder not found"), w->importNotFoundPanel},
        {QStringLiteral("modline warning, as designed"), w->modlineWarningPanel}};
    for (const auto &[name, panel] : panels)
        add(QStringLiteral("Advanced Editor %1 panel").arg(name), standalone,
            [w, panel = panel]() { return showPanel(panel, w->dialogOverlay); });
    // The panels whose flows give them their texts, with each text.
    const QStringList importing{QString::fromLatin1(LibraryConstants::importingPresets),
                                QString::fromLatin1(LibraryConstants::importingPreset)
                                    .arg(QStringLiteral("Ableton Live Control"))};
    for (int i = 0; i < importing.size(); ++i)
        add(QStringLiteral("Advanced Editor import progress panel, text %1").arg(i), standalone,
            [w, text = importing.at(i)]() {
            emit w->importOldPresets->signalImportingPresetNum(text);
            return showPanel(w->importProgressPanel, w->dialogOverlay);
        });
    const QStringList warnings{QString::fromLatin1(LibraryConstants::modlineLimitWarning),
                               QString::fromLatin1(LibraryConstants::importLimitWarning),
                               QString::fromLatin1(LibraryConstants::pasteLimitWarning),
                               QString::fromLatin1(LibraryConstants::pasteKeyLimitWarning)};
    for (int i = 0; i < warnings.size(); ++i)
        add(QStringLiteral("Advanced Editor modline warning panel, warning %1").arg(i), standalone,
            [w, text = warnings.at(i)]() {
            w->slotModlineWarning(text);
            return showPanel(w->modlineWarningPanel, w->dialogOverlay);
        });
    // The tab buttons are drawn by their indicator images alone.
    const QStringList tabs{QStringLiteral("settingsglobalbutton"),
                           QStringLiteral("settingskeybutton"),
                           QStringLiteral("settingsinputbutton")};
    for (int page = 0; page < tabs.size(); ++page)
        add(QStringLiteral("Advanced Editor settings, page %1").arg(tabs.at(page)), bothModes,
            [w, tabs, page]() {
            w->settings->slotOpenSettings();
            QWidget *window = w->settings->settingsWindow();
            window->findChild<QAbstractButton *>(tabs.at(page))->click();
            return showWindow(window, tabs);
        });
    add(QStringLiteral("Advanced Editor setlist"), bothModes,
        [w]() { return showWindow(w->setlist->setlistWindow()); });
    add(QStringLiteral("Advanced Editor expression pedal calibration"), standalone,
        [w]() { return showWindow(w->pedalCalDialog, {QStringLiteral("no_focus")}); });
    add(QStringLiteral("Advanced Editor CV calibration"), standalone,
        [w]() { return showWindow(w->cvCalDialog); });
    add(QStringLiteral("Advanced Editor firmware update"), standalone,
        [w]() { return showWindow(w->fwUpdateWindow); });
    add(QStringLiteral("Advanced Editor troubleshooter"), standalone,
        [w]() { return showWindow(w->troubleshootWindow); });
    for (bool settingsShown : {false, true}) {
        const QString led = settingsShown ? QStringLiteral("LED and display settings shown")
                                          : QStringLiteral("LED and display settings hidden");
        // Key index k is the key labelled (k + 1) mod 10.
        for (int k = 0; k < w->keys.size(); ++k)
            add(QStringLiteral("Advanced Editor key %1 window, %2").arg((k + 1) % 10).arg(led),
                bothModes, [this, w, k, settingsShown]() {
                    Key *key = w->keys.at(k);
                    key->slotOpenWindow();
                    AppTest::showDisplaySettings(key->keyWindowForm().ledDisplayCheckBox,
                                                 settingsShown, &m_keyDisplaySettings[k]);
                    return View{key->keyWindow(), {}, [key] { key->keyWindow()->hide(); }};
                });
        // The switch's own text is drawn transparent: its image says what it does.
        add(QStringLiteral("Advanced Editor nav pad window, %1").arg(led), bothModes,
            [this, w, settingsShown]() {
            NavKey *nav = w->navKey;
            nav->slotOpenWindow();
            AppTest::showDisplaySettings(nav->windowForm().showLEDSettings, settingsShown,
                                         &m_navDisplaySettings);
            return View{nav->navWindow(), {QStringLiteral("showLEDSettings")}, [nav] {
                            nav->navWindow()->hide();
                        }};
        });
    }

    add(QStringLiteral("Basic Editor main window"), standalone, [b]() { return View{b, {}, {}}; });
    // Each key tile's sources, one page after the other.
    const int sourcePages =
        b->findChild<QStackedWidget *>(QStringLiteral("sourcesParams"))->count();
    for (int page = 0; page < sourcePages; ++page)
        add(QStringLiteral("Basic Editor key tiles, source page %1").arg(page), standalone,
            [b, page]() {
            QList<QPair<QStackedWidget *, int>> was;
            for (QStackedWidget *pages :
                 b->findChildren<QStackedWidget *>(QStringLiteral("sourcesParams"))) {
                was << qMakePair(pages, pages->currentIndex());
                pages->setCurrentIndex(page);
            }
            return View{b, {}, [was] {
                            for (const auto &[pages, index] : was)
                                pages->setCurrentIndex(index);
                        }};
        });
    add(QStringLiteral("Basic Editor About panel"), standalone,
        [b]() { return showPanel(b->aboutPanel, b->windowOverlay); });
    add(QStringLiteral("Basic Editor firmware update"), standalone,
        [b]() { return showWindow(b->fwUpdateWindow); });
    add(QStringLiteral("Basic Editor troubleshooter"), standalone,
        [b]() { return showWindow(b->troubleshootWindow); });
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        return a.first == QLatin1String("standalone") && b.first != QLatin1String("standalone");
    });
    for (const auto &[mode, name] : rows)
        QTest::addRow("%s, %s", qPrintable(name), qPrintable(mode)) << mode << name;
}

void tst_FormTextFits::textsFit()
{
    QFETCH(QString, mode);
    QFETCH(QString, view);
    m_home->activate();
    ModalCloser closer;
    setMode(mode);
    if (QTest::currentTestFailed())
        return;
    const View shown = m_views.at(view)();
    QVERIFY(shown.root);
    QVERIFY(QTest::qWaitForWindowExposed(shown.root->window()));
    int texts = 0;
    const QStringList found = faults(shown.root, shown.unseen, &texts);
    if (shown.close)
        shown.close();
    QVERIFY2(texts > 0, "the walk found no text");
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
    QCOMPARE(closer.closed(), 0);
}

QTEST_MAIN(tst_FormTextFits)
#include "tst_formtextfits.moc"
