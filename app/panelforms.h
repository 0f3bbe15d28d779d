#pragma once

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

// The main window's in-window dialog forms and the loading splash's form, each laid onto a
// plain widget at fixed positions like a designer form. setupUi names the widget after the
// form unless it has a name, sizes it and styles it; retranslateUi sets the texts.

class Ui_saveAsDialogForm
{
public:
    QLineEdit *name = nullptr;
    QToolButton *cancel = nullptr;
    QToolButton *save = nullptr;
    QLabel *label = nullptr;

    void setupUi(QWidget *saveAsDialogForm);
    void retranslateUi(QWidget *saveAsDialogForm);
};

class Ui_deleteDialogForm
{
public:
    QLabel *label = nullptr;
    QToolButton *cancel = nullptr;
    QToolButton *delete_2 = nullptr;
    QLabel *label_2 = nullptr;

    void setupUi(QWidget *deleteDialogForm);
    void retranslateUi(QWidget *deleteDialogForm);
};

class Ui_AboutForm
{
public:
    QFrame *warningFrame = nullptr;
    QFrame *warningSubFrame = nullptr;
    QPushButton *ok = nullptr;
    QLabel *fwInfo = nullptr;
    QLabel *aboutTitle = nullptr;

    void setupUi(QWidget *AboutForm);
    void retranslateUi(QWidget *AboutForm);
};

class Ui_AppLoadForm
{
public:
    QFrame *warningFrame = nullptr;
    QFrame *warningSubFrame = nullptr;
    QLabel *Text = nullptr;
    QProgressBar *progressBar = nullptr;

    void setupUi(QWidget *AppLoadForm);
    void retranslateUi(QWidget *AppLoadForm);
};

class Ui_ImportOldNotFoundForm
{
public:
    QFrame *warningFrame = nullptr;
    QFrame *warningSubFrame = nullptr;
    QLabel *label = nullptr;
    QPushButton *ok = nullptr;

    void setupUi(QWidget *ImportOldNotFoundForm);
    void retranslateUi(QWidget *ImportOldNotFoundForm);
};

class Ui_ImportOldPresetsForm
{
public:
    QFrame *warningFrame = nullptr;
    QFrame *warningSubFrame = nullptr;
    QLabel *importMessage = nullptr;

    void setupUi(QWidget *ImportOldPresetsForm);
    void retranslateUi(QWidget *ImportOldPresetsForm);
};

class Ui_ModlineWarningForm
{
public:
    QFrame *warningFrame = nullptr;
    QFrame *warningSubFrame = nullptr;
    QLabel *label = nullptr;
    QPushButton *ok = nullptr;

    void setupUi(QWidget *ModlineWarningForm);
    void retranslateUi(QWidget *ModlineWarningForm);
};
