#pragma once

#include <QString>

class QWidget;

// The file dialogs and message boxes the preset library opens. The library reaches the user only
// through this interface, so a test can answer in place of the user and nothing ever blocks.
class LibraryDialogs
{
public:
    virtual ~LibraryDialogs() = default;

    // Each returns the chosen path, or an empty text when the user cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &start,
                                 const QString &filter) = 0;
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &start,
                                 const QString &filter) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &start) = 0;
    // A problem the user must know about; returns when the user has acknowledged it.
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;

    // The platform's dialogs and message boxes.
    static LibraryDialogs *system();
};
