#pragma once

#include "editors/connectionlist.h"
#include "editors/editorsconstants.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QSpinBox>
#include <QStringList>
#include <QToolButton>
#include <QVariant>
#include <QVariantMap>

#include <algorithm>
#include <functional>

class QWidget;

// The fields the key and nav pad editors have alike: the name in the box and in the window, the
// display prefix and mode, and the counter limits.
struct KeyFields
{
    QLineEdit *boxName;
    QLineEdit *windowName;
    QLineEdit *prefix;
    QComboBox *displayMode;
    QSpinBox *counterMin;
    QSpinBox *counterMax;
    QCheckBox *counterWrap;

    // Connects the fields to the editor's store slot: the name fields mirror each other, and the
    // counter fields are connected only in hosted mode.
    template<typename Editor>
    void connectTo(Editor *editor, void (Editor::*store)(), bool hosted, ConnectionList &out) const
    {
        out << QObject::connect(boxName, &QLineEdit::textEdited, editor, store);
        out << QObject::connect(boxName, &QLineEdit::textEdited, windowName, &QLineEdit::setText);
        out << QObject::connect(windowName, &QLineEdit::textEdited, boxName, &QLineEdit::setText);
        if (hosted) {
            out << QObject::connect(counterMin, &QSpinBox::valueChanged, editor, store);
            out << QObject::connect(counterMax, &QSpinBox::valueChanged, editor, store);
            out << QObject::connect(counterWrap, &QCheckBox::clicked, editor, store);
        }
        out << QObject::connect(prefix, &QLineEdit::textChanged, editor, store);
        out << QObject::connect(windowName, &QLineEdit::textChanged, editor, store);
        out << QObject::connect(displayMode, &QComboBox::currentIndexChanged, editor, store);
    }

    // The field a sender edits ("name", "counter_min", ...), with its value and whether the display
    // manager needs to hear of it; nullptr when the sender is none of these fields.
    const char *field(const QObject *sender, QVariant *value, bool *display) const;

    // Fills the fields from a recalled preset; key(field) gives the parameter key of a field. The
    // counter fields are read in hosted mode only (standalone presets have none); the wrap is read
    // as a boolean, or with wrapAsInteger as an integer that is not 0.
    void recall(const QVariantMap &preset, const std::function<QString(const char *)> &key, bool hosted,
                bool wrapAsInteger) const;

    void enableCounter(bool hosted) const;
    // The counter after one step request, within the limits the counter fields show.
    int stepCounter(int counter, const QString &whatToDo, int val) const;
    void fillDisplayModes(const QStringList &displayModes) const;
};

// The rows of a key or nav window: how many a preset shows, and the window laid out for them.
namespace ModlineRows {

// 2, or the number of the highest enabled row among rows 3 to 6; enableKey(n) is row n's key.
int shownInPreset(const QVariantMap &preset, const std::function<QString(int)> &enableKey);

// The rows shown after a click of the window's add or delete button (any other sender changes
// nothing), kept to 2..6. A delete first tells the rows which one goes, by the count before it.
template<typename Editor>
int afterAddOrDelete(Editor *editor, const QObject *sender, const QToolButton *add, const QToolButton *remove,
                     int shown)
{
    if (sender == add) {
        ++shown;
    } else if (sender == remove) {
        emit editor->signalDeleteModline(shown, false);
        --shown;
    }
    return std::clamp(shown, Editors::minShownModlines, PresetKeys::modlinesPerKey);
}

// Fixes the window's height for count rows, moves the add and delete buttons 30 pixels above its
// bottom and shows rows 1 to count; rows 1 and 2 are always shown. Returns the height, or 0 with
// nothing changed for a count outside 2..6.
int layOut(QWidget *window, QToolButton *add, QToolButton *remove, const QList<QWidget *> &rows, int count);

} // namespace ModlineRows
