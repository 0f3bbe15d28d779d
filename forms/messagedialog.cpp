#include "forms/messagedialog.h"

#include "forms/formslog.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

namespace MessageDialog {

namespace {

constexpr int width = 400;
constexpr int height = 125;
constexpr int textWidth = 380;
constexpr int textHeight = 77;
constexpr int margin = 10;
constexpr int buttonWidth = 70;
constexpr int buttonHeight = 28;
constexpr int buttonTop = 77;

} // namespace

void exec(QWidget *over, const QString &text, const QString &styleSheet, const QString &buttonStyleSheet)
{
    // A frameless window of its own: as a window it is truly modal, so nothing else in the
    // program reacts until it is closed.
    QDialog dialog(over, Qt::Dialog | Qt::FramelessWindowHint);
    dialog.setModal(true);
    dialog.setStyleSheet(styleSheet);

    auto *label = new QLabel(text, &dialog);
    label->setAlignment(Qt::AlignCenter);
    // The text's size in the style sheet's font.
    label->ensurePolished();
    const QSize wanted = label->sizeHint();
    QScreen *screen = over ? over->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
    const int extraWidth = qBound(0, wanted.width() - textWidth, qMax(0, available.width() - width));
    const int extraHeight = qBound(0, wanted.height() - textHeight, qMax(0, available.height() - height));
    const QSize size(width + extraWidth, height + extraHeight);
    dialog.setMinimumSize(size);
    dialog.setFixedSize(size);
    label->setMinimumSize(textWidth + extraWidth, textHeight + extraHeight);
    label->setFixedSize(textWidth + extraWidth, textHeight + extraHeight);
    label->move(margin, margin);

    auto *button = new QPushButton(QStringLiteral("Ok"), &dialog);
    button->setStyleSheet(buttonStyleSheet);
    button->setGeometry((size.width() - buttonWidth) / 2, buttonTop + extraHeight, buttonWidth, buttonHeight);
    QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::close);

    // Centred over the window, or on the screen before there is one.
    if (over) {
        const int x = over->width() / 2 - size.width() / 2;
        const int y = over->height() / 2 - size.height() / 2;
        qCDebug(lcForms) << "parent x: " << over->width() << " y: " << over->height()
                         << " dialogX: " << x << "dialogY: " << y;
        dialog.move(over->mapToGlobal(QPoint(x, y)));
    } else {
        dialog.move(available.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    dialog.exec();
}

} // namespace MessageDialog
