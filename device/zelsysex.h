#pragma once

#include <QWidget>

// The packet codec's unit also declares this empty widget; nothing creates it.
class zelSysEx : public QWidget
{
    Q_OBJECT
};
