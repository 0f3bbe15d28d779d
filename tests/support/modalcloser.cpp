/*
 * Polls for an active modal widget every 10 ms, notes its title and text, and closes it. The timer
 * also fires inside the nested event loop of a dialog's exec(), which is how a blocked test gets
 * going again.
 */
#include "tests/support/modalcloser.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

ModalCloser::ModalCloser(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalCloser::sweep);
    m_timer.start();
}

void ModalCloser::sweep()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    m_titles << modal->windowTitle();
    // Runs before closing, while the box still shows.
    if (m_onEach)
        m_onEach(modal);
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        m_texts << box->text();
        box->done(QMessageBox::Ok);
        return;
    }
    // A plain dialog: its first label says what it is about.
    const auto labels = modal->findChildren<QLabel *>();
    m_texts << (labels.isEmpty() ? QString() : labels.first()->text());
    if (auto *dialog = qobject_cast<QDialog *>(modal))
        dialog->reject();
    else
        modal->close();
}
