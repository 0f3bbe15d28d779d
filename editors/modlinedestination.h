#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The destination section of a key or nav modline row: its fields, the values a recall caches for
// them, and the rules that lay the section out, name its stores and fill and recall the port menu.
namespace ModlineDestination {

// The fields and column labels of the section.
struct Widgets
{
    QSpinBox *b1 = nullptr;
    QSpinBox *b2 = nullptr;
    QSpinBox *b3 = nullptr;
    QComboBox *mmcFunction = nullptr;
    QComboBox *device = nullptr;
    QLineEdit *oscRoute = nullptr;
    QLabel *labelB1 = nullptr;
    QLabel *labelB2 = nullptr;
    QLabel *labelB3 = nullptr;
    QLabel *labelFunc = nullptr;
    QLabel *labelPort = nullptr;
};

// What the last recall read for the fields; the layout writes these into the fields.
struct Cache
{
    int channel = 0;
    int note = 0;
    int velocity = 0;
    int transpose = 0;
    int cc = 0;
    int bankMsb = 0;
    int mmcId = 0;
    QString mmcFunction;
    QString oscRoute;
};

// Reads the cache fields from a preset; key(field) gives the full parameter key of a field.
void readCache(Cache &cache, const QVariantMap &preset, const std::function<QString(const char *)> &key);

// Shows the fields of a destination code and writes the cached values into them. The Bank
// tooltip is the caller's, as the key and nav rows word it differently.
void layout(const Widgets &widgets, int code, const Cache &cache, const QString &bankTooltip);

// The parameter a destination field stores under for a destination code (object names
// "dest_b1", "dest_b2", "dest_b3", "dest_device", "dest_mmcfunction", "dest_oscroute"); the empty
// text when the code gives the field no parameter.
QString parameterName(const QString &fieldName, int code);

// The port menu position a stored device name selects in standalone mode.
int standaloneDeviceIndex(const QString &stored);
// The port name a stored device name stands for in hosted mode, by hardware revision.
QString hostedDeviceName(const QString &stored, int hardwareRevision);
// Selects the stored device in the port menu by mode and hardware revision.
void recallDevice(QComboBox *device, const QString &stored, bool hosted, int hardwareRevision);

// Refills the port menu from port names and numbers, ordered by number and then name, each cut to
// its first 25 characters. With shareFirst, "Trevalon Share" comes first and only once.
void fillPortMenu(QComboBox *device, const QMap<QString, int> &ports, bool shareFirst);

} // namespace ModlineDestination
