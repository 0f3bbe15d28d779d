/*
 * Keeps the latest three values of a row and writes them to their spin boxes only when that can be
 * seen.
 */
#include "editors/livedisplays.h"

#include <QEvent>
#include <QSpinBox>
#include <QWidget>

LiveDisplays::LiveDisplays(QSpinBox *raw, QSpinBox *result, QSpinBox *output, QWidget *row)
    : QObject(row), m_raw(raw), m_result(result), m_output(output)
{
    // Starting from what the boxes hold keeps a show event before the first update from
    // overwriting them with zeros.
    m_rawValue = raw->value();
    m_resultValue = result->value();
    m_outputValue = output->value();
    row->installEventFilter(this);
}

void LiveDisplays::set(QSpinBox *box, int &stored, int value)
{
    stored = value;
    if (box->isVisible())
        box->setValue(value);
}

void LiveDisplays::showAll()
{
    m_raw->setValue(m_rawValue);
    m_result->setValue(m_resultValue);
    m_output->setValue(m_outputValue);
}

bool LiveDisplays::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        showAll();
    // The event is only watched, so it goes on to the row.
    return QObject::eventFilter(watched, event);
}
