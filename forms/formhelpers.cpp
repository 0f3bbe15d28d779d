/*
 * Builds form widgets in code: a helper creates the widget under its parent, names and places it,
 * then applies the settings shared by its type. Most go through the make template, and the more
 * special helpers build on the simpler ones, such as display on spinBox. The parent owns the
 * results, so callers must not keep pointers beyond its lifetime.
 */
#include "forms/formhelpers.h"

#include "forms/popupcombobox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace FormHelpers {

namespace {

// W needs a constructor taking just the parent. The geometry is in the parent's coordinates, as no
// layout is involved.
template<typename W>
W *make(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

// Takes the common base class so that whole-number and decimal spin boxes get the same look. The
// range is left to the callers because the base has none.
void setUpSpin(QAbstractSpinBox *spin)
{
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin->setFrame(true);
    spin->setAlignment(Qt::AlignCenter);
    spin->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

void formRoot(QWidget *form, const char *name, int width, int height)
{
    // A name the caller has already given the form is kept.
    if (form->objectName().isEmpty())
        form->setObjectName(QString::fromLatin1(name));
    form->resize(width, height);
    form->setWindowTitle(QStringLiteral("Form"));
}

QLabel *label(QWidget *parent, const char *name, const QRect &geometry, const QString &text)
{
    auto *l = make<QLabel>(parent, name, geometry);
    l->setText(text);
    return l;
}

QLabel *imageLabel(QWidget *parent, const char *name, const QRect &geometry, const char *image)
{
    QLabel *l = label(parent, name, geometry);
    l->setPixmap(QPixmap(QString::fromLatin1(image)));
    // The picture is stretched to the label's rectangle, without keeping its proportions.
    l->setScaledContents(true);
    return l;
}

QLabel *header(QWidget *parent, const char *name, const QRect &geometry, const QString &text)
{
    auto *l = label(parent, name, geometry, text);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QSpinBox *spinBox(QWidget *parent, const char *name, const QRect &geometry, int minimum, int maximum)
{
    auto *s = make<QSpinBox>(parent, name, geometry);
    setUpSpin(s);
    s->setRange(minimum, maximum);
    return s;
}

QSpinBox *display(QWidget *parent, const char *name, const QRect &geometry, int minimum, int maximum)
{
    auto *s = spinBox(parent, name, geometry, minimum, maximum);
    s->setReadOnly(true);
    // Must follow spinBox, which sets StrongFocus; the other way round the display would take
    // focus by click or Tab.
    s->setFocusPolicy(Qt::NoFocus);
    return s;
}

QDoubleSpinBox *doubleSpinBox(QWidget *parent, const char *name, const QRect &geometry, double minimum,
                              double maximum)
{
    auto *s = make<QDoubleSpinBox>(parent, name, geometry);
    setUpSpin(s);
    s->setDecimals(2);
    // Set after the decimals, because the bounds are rounded to the precision in force at that
    // moment.
    s->setRange(minimum, maximum);
    s->setSingleStep(1.0);
    return s;
}

QComboBox *comboBox(QWidget *parent, const char *name, const QRect &geometry, const QStringList &items)
{
    auto *c = make<PopupComboBox>(parent, name, geometry);
    c->setFocusPolicy(Qt::StrongFocus);
    // Adding to an empty box selects the first item, so connect handlers afterwards if that change
    // should not reach them.
    c->addItems(items);
    return c;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, const QRect &geometry, int maxLength)
{
    auto *e = make<QLineEdit>(parent, name, geometry);
    e->setFocusPolicy(Qt::StrongFocus);
    e->setMaxLength(maxLength);
    return e;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *c = make<QCheckBox>(parent, name, geometry);
    c->setTristate(false);
    c->setFocusPolicy(Qt::StrongFocus);
    return c;
}

QRadioButton *radioButton(QWidget *parent, const char *name, const QRect &geometry, const QString &text)
{
    // Radio buttons under the same parent exclude one another by default, so the parent decides
    // the group.
    auto *r = make<QRadioButton>(parent, name, geometry);
    r->setText(text);
    r->setFocusPolicy(Qt::StrongFocus);
    return r;
}

QToolButton *toolButton(QWidget *parent, const char *name, const QRect &geometry)
{
    return make<QToolButton>(parent, name, geometry);
}

QPushButton *pushButton(QWidget *parent, const char *name, const QRect &geometry)
{
    return make<QPushButton>(parent, name, geometry);
}

void setTabOrder(std::initializer_list<QWidget *> widgets)
{
    // The explicit vector selects the other overload; passing the list on as it is would call this
    // function again without end.
    setTabOrder(std::vector<QWidget *>(widgets));
}

void setTabOrder(const std::vector<QWidget *> &widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *w : widgets) {
        // Links neighbours pair by pair: a, b, c gives a to b, then b to c. An empty list or a
        // single widget changes nothing.
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace FormHelpers
