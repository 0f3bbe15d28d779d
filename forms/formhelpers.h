#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QWidget;

// Small builders for the editors' fixed-position forms: each creates one named widget with its
// geometry and the set-up every editor form gives that kind of widget.
namespace FormHelpers {

// Prepares a form's root widget: its object name (unless it has one), size and the title "Form".
void formRoot(QWidget *form, const char *name, int width, int height);
QLabel *label(QWidget *parent, const char *name, const QRect &geometry, const QString &text = QString());
// A label showing a built-in image scaled to its size.
QLabel *imageLabel(QWidget *parent, const char *name, const QRect &geometry, const char *image);
// A centred header label.
QLabel *header(QWidget *parent, const char *name, const QRect &geometry, const QString &text);
// An input spin box: no arrow buttons, framed, centred, strong focus.
QSpinBox *spinBox(QWidget *parent, const char *name, const QRect &geometry, int minimum, int maximum);
// A live display: a read-only spin box that takes no focus.
QSpinBox *display(QWidget *parent, const char *name, const QRect &geometry, int minimum, int maximum);
QDoubleSpinBox *doubleSpinBox(QWidget *parent, const char *name, const QRect &geometry, double minimum,
                              double maximum);
// A PopupComboBox: its popup list is built when first shown.
QComboBox *comboBox(QWidget *parent, const char *name, const QRect &geometry,
                    const QStringList &items = QStringList());
QLineEdit *lineEdit(QWidget *parent, const char *name, const QRect &geometry, int maxLength = 32767);
QCheckBox *checkBox(QWidget *parent, const char *name, const QRect &geometry);
QRadioButton *radioButton(QWidget *parent, const char *name, const QRect &geometry,
                          const QString &text = QString());
QToolButton *toolButton(QWidget *parent, const char *name, const QRect &geometry);
QPushButton *pushButton(QWidget *parent, const char *name, const QRect &geometry);

// Chains the widgets into the tab order given.
void setTabOrder(std::initializer_list<QWidget *> widgets);
void setTabOrder(const std::vector<QWidget *> &widgets);

} // namespace FormHelpers
