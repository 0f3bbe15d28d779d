#pragma once

#include <QtCore/QCoreApplication>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPushButton;
class QStatusBar;
class QToolButton;
class QWidget;

// The Advanced Editor's main form: every widget of the main window at a fixed position, with
// its style, texts, tool tips and items. Built in code like a designer form.
class Ui_MainWindow
{
public:
    QWidget *centralWidget = nullptr;
    QFrame *frame_presets = nullptr;
    QFrame *frame_innerpresets = nullptr;
    QToolButton *save = nullptr;
    QToolButton *saveas = nullptr;
    QToolButton *revert = nullptr;
    QToolButton *deletepreset = nullptr;
    QComboBox *presetmenu = nullptr;
    QToolButton *update = nullptr;
    QFrame *frame_displayname = nullptr;
    QLineEdit *displayName = nullptr;
    QLabel *label_2 = nullptr;
    QFrame *frame_editormode = nullptr;
    QPushButton *opensetlist = nullptr;
    QPushButton *opensettings = nullptr;
    QPushButton *mode = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_5 = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *label = nullptr;
    QLabel *presetlabel_3 = nullptr;
    QPushButton *connectedLabel = nullptr;
    QFrame *frame = nullptr;
    QLabel *cv1label_sources = nullptr;
    QComboBox *cv2_sources = nullptr;
    QComboBox *cv1_ch = nullptr;
    QLabel *cv1label_control = nullptr;
    QLabel *cv1label_notes = nullptr;
    QLabel *cv2label_ch = nullptr;
    QComboBox *cv1_notes = nullptr;
    QComboBox *cv1_control = nullptr;
    QLabel *cv2label_sources = nullptr;
    QLabel *cvlabelB = nullptr;
    QComboBox *cv2_notes = nullptr;
    QLabel *cv2label_control = nullptr;
    QLabel *cvlabelA = nullptr;
    QComboBox *cv1_sources = nullptr;
    QComboBox *cv2_ch = nullptr;
    QComboBox *cv2_control = nullptr;
    QLabel *cv1label_ch = nullptr;
    QLabel *cv2label_notes = nullptr;
    QStatusBar *statusBar = nullptr;

    void setupUi(QMainWindow *MainWindow);
    void retranslateUi(QMainWindow *MainWindow);

    // The window's own style sheet, which setupUi gives it.
    static QString windowStyleSheet();
};
