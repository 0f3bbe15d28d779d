#include "forms/messagedialog.h"

#include "forms/formslog.h"
#include "forms/screenfit.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QWidget>

#include <cmath>

namespace MessageDialog {

namespace {

constexpr int width = 400;
constexpr int height = 125;
constexpr int margin = 10;
constexpr int buttonWidth = 70;
constexpr int buttonHeight = 28;
constexpr int buttonTop = 77;
// The text's room: from the margin to the button's top, never under it.
constexpr int textWidth = width - 2 * margin;
constexpr int textHeight = buttonTop - margin;

// The text of the dialog, centred in its rectangle. Its lines are those of the text, each broken
// where it is wider than the rectangle: between words, or inside a word that is wider on its own
// (a long path, a text without a space), so no text runs past the rectangle's sides.
class MessageText : public QLabel
{
public:
    MessageText(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
        setAlignment(Qt::AlignCenter);
    }

    // The size the text needs when the rectangle may be as wide as `width`: as wide as its
    // widest line, as high as all of its lines, with a pixel to spare on each side for the
    // letters that reach past their advance.
    QSize needs(int width) const
    {
        QTextLayout layout;
        const QSizeF size = layOut(&layout, width - 2 * spare);
        return QSize(int(std::ceil(size.width())) + 2 * spare, int(std::ceil(size.height())) + 2 * spare);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The style sheet's border, as a label draws it.
        drawFrame(&painter);
        const QRect room = contentsRect().adjusted(spare, spare, -spare, -spare);
        QTextLayout layout;
        const QSizeF size = layOut(&layout, room.width());
        // Centred; a text taller than the room shows its beginning.
        const qreal top = room.top() + qMax<qreal>(0, (room.height() - size.height()) / 2);
        painter.setPen(palette().color(foregroundRole()));
        layout.draw(&painter, QPointF(room.left(), std::floor(top)));
    }

private:
    static constexpr int spare = 1;

    QSizeF layOut(QTextLayout *layout, int lineWidth) const
    {
        QString lines = text();
        lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout->setText(lines);
        layout->setFont(font());
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        qreal y = 0;
        qreal widest = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
            widest = qMax(widest, line.naturalTextWidth());
        }
        layout->endLayout();
        return QSizeF(widest, y);
    }
};

} // namespace

void exec(QWidget *over, const QString &text, const QString &styleSheet, const QString &buttonStyleSheet)
{
    // A frameless window of its own: as a window it is truly modal, so nothing else in the
    // program reacts until it is closed.
    QDialog dialog(over, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setModal(true);
    dialog.setStyleSheet(styleSheet);

    auto *label = new MessageText(text, &dialog);
    // The text's size in the style sheet's font.
    label->ensurePolished();
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
    // As wide as the text's widest line, as far as the screen allows; lines wider than that are
    // broken, and the dialog grows downwards for them.
    const int widest = qMax(textWidth, available.width() - 2 * margin);
    const QSize wanted = label->needs(widest);
    const int extraWidth = qBound(0, wanted.width() - textWidth, qMax(0, available.width() - width));
    const int extraHeight = qBound(0, wanted.height() - textHeight, qMax(0, available.height() - height));
    const QSize size(width + extraWidth, height + extraHeight);
    dialog.setMinimumSize(size);
    dialog.setFixedSize(size);
    // The text lies above the button, whatever its length.
    label->setFixedSize(textWidth + extraWidth, textHeight + extraHeight);
    label->move(margin, margin);

    auto *button = new QPushButton(QStringLiteral("Ok"), &dialog);
    button->setStyleSheet(buttonStyleSheet);
    button->setGeometry((size.width() - buttonWidth) / 2, buttonTop + extraHeight, buttonWidth, buttonHeight);
    QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::close);

    // Centred over the window, or on the screen before there is one; a dialog grown wider or
    // taller than the window is moved the least needed to lie on the screen.
    QPoint place = available.center() - QPoint(size.width() / 2, size.height() / 2);
    if (over) {
        const int x = over->width() / 2 - size.width() / 2;
        const int y = over->height() / 2 - size.height() / 2;
        qCDebug(lcForms) << "parent x: " << over->width() << " y: " << over->height()
                         << " dialogX: " << x << "dialogY: " << y;
        place = over->mapToGlobal(QPoint(x, y));
    }
    dialog.move(ScreenFit::movedInside(QRect(place, size), available).topLeft());
    dialog.exec();
}

} // namespace MessageDialog
