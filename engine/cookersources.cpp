/*
 * Translates between source names and kinds through one table built on first use, hashed for text
 * to kind and indexed by enum value for kind to text. The tables do not change afterwards, so
 * name() can hand out references that stay valid. The lettered MIDI and OSC names stand apart from
 * the kinds: kindOf() answers Kind::Other for them, and modlines are matched to them by text.
 */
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
    {Kind::Pedal, "Pedal"},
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

// Relies on NavSTrigLong being the last enumerator; a kind added after it would index past the end
// of the names array.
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
            // Kind::Other has no entry, so its slot keeps the default empty text.
            names[std::size_t(entry.kind)] = text;
        }
    }
};

const Tables &tables()
{
    static const Tables instance;
    return instance;
}

constexpr int lettersAToH = 8;

// "<prefix> A" to "<prefix> H".
std::array<QString, lettersAToH> lettered(const char *prefix)
{
    std::array<QString, lettersAToH> names;
    for (int i = 0; i < lettersAToH; ++i)
        names[std::size_t(i)] = QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(QChar(u'A' + i));
    return names;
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

QString midiSourceName(const QString &instance)
{
    static const std::array<QString, lettersAToH> names = lettered("MIDI");
    // Text that is not exactly one character becomes a null letter, which fails the range test and
    // takes the general path below; so does a lower-case a, giving "MIDI a".
    const char16_t letter = instance.size() == 1 ? instance.at(0).unicode() : u'\0';
    if (letter >= u'A' && letter < u'A' + lettersAToH)
        return names[std::size_t(letter - u'A')];
    return QStringLiteral("MIDI %1").arg(instance);
}

const QString &oscSourceName(int inputNum)
{
    static const std::array<QString, lettersAToH> names = lettered("OSC");
    // Returned by reference, so the empty text needs static storage too.
    static const QString none;
    if (inputNum < 0 || inputNum >= lettersAToH)
        return none;
    return names[std::size_t(inputNum)];
}

} // namespace CookerSources
