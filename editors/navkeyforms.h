#pragma once

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QWidget;

// The widgets of the nav pad's box on the main window (form "navBoxForm", 101 x 64).
struct NavBoxForm
{
    void setupUi(QWidget *form);

    QPushButton *openNavWindow = nullptr;
    QLineEdit *keyName = nullptr;
};

// The widgets of the nav pad's window (form "navKeyWindowForm", laid out 1118 x 410): the nav pad
// mode, counter, name, display mode and prefix, the add and delete buttons and the column headers.
struct NavKeyWindowForm
{
    void setupUi(QWidget *form);

    QCheckBox *showLEDSettings = nullptr;
    QLabel *label = nullptr;
    QRadioButton *navpadmode_programchange = nullptr;
    QRadioButton *navpadmode_modline = nullptr;
    QPushButton *pushButton = nullptr;
    QLineEdit *displayprefix = nullptr;
    QLabel *label_5 = nullptr;
    QLineEdit *keyname = nullptr;
    QLabel *label_6 = nullptr;
    QComboBox *leddisplaymode = nullptr;
    QLabel *label_9 = nullptr;
    QToolButton *deletemodline = nullptr;
    QToolButton *addmodline = nullptr;
    QSpinBox *counterMax = nullptr;
    QLabel *label_21 = nullptr;
    QSpinBox *counterMin = nullptr;
    QCheckBox *counterWrap = nullptr;
    QLabel *label_20 = nullptr;
    QLabel *label_22 = nullptr;
    QLabel *label_15 = nullptr;
    QLabel *label_16 = nullptr;
    QLabel *label_17 = nullptr;
    QLabel *label_18 = nullptr;
    QLabel *label_19 = nullptr;
    QLabel *label_23 = nullptr;
    QLabel *initsBracketLabel_2 = nullptr;
    QLabel *outputSettingsBracketLabel_2 = nullptr;
    QLabel *dataModifiersBracketLabel_2 = nullptr;
    QLabel *dataSourcesBracketLabel_2 = nullptr;
};
