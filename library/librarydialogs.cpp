/*
 * Implements the library's dialog interface with Qt's modal dialogs. Each call blocks until the
 * user answers, and a cancelled file dialog gives an empty text, which callers take as a reason to
 * stop.
 */
#include "library/librarydialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// The platform's own modal dialogs.
class SystemDialogs final : public LibraryDialogs
{
public:
    QString saveFileName(QWidget *parent, const QString &caption, const QString &start,
                         const QString &filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, start, filter);
    }
    QString openFileName(QWidget *parent, const QString &caption, const QString &start,
                         const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, start, filter);
    }
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &start) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
    }
    void warning(QWidget *parent, const QString &title, const QString &text) override
    {
        QMessageBox::warning(parent, title, text);
    }
};

} // namespace

LibraryDialogs *LibraryDialogs::system()
{
    // Created on the first call and kept until the program ends; callers share this one object and
    // must not delete it.
    static SystemDialogs dialogs;
    return &dialogs;
}
