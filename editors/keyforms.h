#pragma once

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class QWidget;

// The widgets of a key's box on the main window (form "keyBoxForm", 101 x 64).
struct KeyBoxForm
{
    void setupUi(QWidget *form);

    QFrame *keyBoxFrame = nullptr;
    QToolButton *keyBackground = nullptr;
    QToolButton *openWindow = nullptr;
    QLineEdit *keyName = nullptr;
};

// The widgets of a key's window (form "keyWindowForm", laid out 1150 x 410): the key's counter,
// name, display mode and prefix, the add and delete buttons and the column headers of the rows.
struct KeyWindowForm
{
    void setupUi(QWidget *form);

    QCheckBox *ledDisplayCheckBox = nullptr;
    QLabel *keyWindowInstanceLabel = nullptr;
    QLabel *label = nullptr;
    QLabel *initsBracketLabel = nullptr;
    QLabel *dataSourcesBracketLabel = nullptr;
    QLabel *dataModifiersBracketLabel = nullptr;
    QLabel *outputSettingsBracketLabel = nullptr;
    QComboBox *leddisplaymode = nullptr;
    QLineEdit *keyname = nullptr;
    QLineEdit *displayprefix = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_5 = nullptr;
    QLabel *label_6 = nullptr;
    QToolButton *addmodline = nullptr;
    QToolButton *deletemodline = nullptr;
    QLabel *label_20 = nullptr;
    QLabel *label_21 = nullptr;
    QSpinBox *counterMax = nullptr;
    QLabel *label_22 = nullptr;
    QCheckBox *counterWrap = nullptr;
    QSpinBox *counterMin = nullptr;
    QFrame *frame = nullptr;
    QLabel *label_10 = nullptr;
    QLabel *label_12 = nullptr;
    QLabel *label_9 = nullptr;
    QLabel *label_11 = nullptr;
    QLabel *label_3 = nullptr;
};
