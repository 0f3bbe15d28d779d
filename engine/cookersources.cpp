#include "engine/cookersources.h"

#include <QHash>

#include <array>

namespace CookerSources {

namespace {

struct Entry
{
    Kind kind;
    const char *text;
};

constexpr Entry entries[] = {
    {Kind::PressureLive, "Pressure Live"},
    {Kind::XLive, "X Live"},
    {Kind::YLive, "Y Live"},
    {Kind::PressureLatch, "Pressure Latch"},
    {Kind::XLatch, "X Latch"},
    {Kind::YLatch, "Y Latch"},
    {Kind::FootOn, "Foot On"},
    {Kind::FootOff, "Foot Off"},
    {Kind::Random, "Random"},
    {Kind::RandomSingle, "Random Single"},
    {Kind::XIncrement, "X Increment"},
    {Kind::YIncrement, "Y Increment"},
    {Kind::Top, "Top"},
    {Kind::Bottom, "Bottom"},
    {Kind::FastTrig, "Fast Trig"},
    {Kind::DblTrig, "Dbl Trig"},
    {Kind::LongTrig, "Long Trig"},
    {Kind::OffTrig, "Off Trig"},
    {Kind::FastTrigLatch, "Fast Trig Latch"},
    {Kind::DblTrigLatch, "Dbl Trig Latch"},
    {Kind::LongTrigLatch, "Long Trig Latch"},
    {Kind::NavY, "Nav Y"},
    {Kind::NavYDecade, "Nav Y Decade"},
    {Kind::NavYIncDec, "Nav Y Inc-Dec"},
    {Kind::NavNFootOn, "Nav N Foot On"},
    {Kind::NavSFootOn, "Nav S Foot On"},
    {Kind::NavNFootOff, "Nav N Foot Off"},
    {Kind::NavSFootOff, "Nav S Foot Off"},
    {Kind::NavNTrig, "Nav N Trig"},
    {Kind::NavNTrigFast, "Nav N Trig Fast"},
    {Kind::NavNTrigDbl, "Nav N Trig Dbl"},
    {Kind::NavNTrigLong, "Nav N Trig Long"},
    {Kind::NavSTrig, "Nav S Trig"},
    {Kind::NavSTrigFast, "Nav S Trig Fast"},
    {Kind::NavSTrigDbl, "Nav S Trig Dbl"},
    {Kind::NavSTrigLong, "Nav S Trig Long"},
};

constexpr int kindCount = int(Kind::NavSTrigLong) + 1;

struct Tables
{
    QHash<QString, Kind> byName;
    std::array<QString, kindCount> names;

    Tables()
    {
        for (const Entry &entry : entries) {
            const QString text = QString::fromLatin1(entry.text);
            byName.insert(text, entry.kind);
            names[std::size_t(entry.kind)] = text;
        }
    }
};

const Tables &tables()
{
    static const Tables instance;
    return instance;
}

} // namespace

Kind kindOf(const QString &name)
{
    return tables().byName.value(name, Kind::Other);
}

const QString &name(Kind kind)
{
    return tables().names[std::size_t(kind)];
}

const QString &pedal()
{
    static const QString text = QStringLiteral("Pedal");
    return text;
}

QString midiSourceName(const QString &instance)
{
    return QStringLiteral("MIDI %1").arg(instance);
}

QString oscSourceName(int inputNum)
{
    if (inputNum < 0 || inputNum > 7)
        return QString();
    return QStringLiteral("OSC %1").arg(QChar(u'A' + inputNum));
}

} // namespace CookerSources
