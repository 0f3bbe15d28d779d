/*
 * Maps curve names to constant tables and snaps values to the nearest degree of a scale row. The
 * map stores plain pointers, so it does not own the tables.
 */
#include "engine/tables.h"

#include "engine/curvetables.h"

#include <cstdlib>

Tables::Tables(QWidget *parent)
    : QWidget(parent)
{
    m_curves.insert(QStringLiteral("Linear"), CurveTables::linear);
    m_curves.insert(QStringLiteral("Sine"), CurveTables::sine);
    m_curves.insert(QStringLiteral("Cosine"), CurveTables::cosine);
    m_curves.insert(QStringLiteral("Exponential"), CurveTables::exponential);
    m_curves.insert(QStringLiteral("Logarithmic"), CurveTables::logarithmic);
}

const uchar *Tables::curve(const QString &name) const
{
    const auto it = m_curves.constFind(name);
    return it == m_curves.constEnd() ? nullptr : it.value();
}

uchar Tables::quantizeToScale(uchar value, uchar scaleIndex)
{
    // Row 0 stands in for an index past the end.
    const uchar *row = ScaleTable::degrees[scaleIndex < ScaleTable::scaleCount ? scaleIndex : 0];
    const int pitchClass = value % 12;
    const int octaveBase = value - pitchClass;
    // The search starts from the first degree. Value 61 splits into octave base 60 and pitch class
    // 1; in a row with 0 and 2 both are one away, 0 stays, and the result is 60.
    int kept = row[0];
    for (int i = 1; i < ScaleTable::degreesPerScale; ++i) {
        // Only a strictly nearer degree wins, so the lower of two equally near ones stays.
        if (std::abs(pitchClass - row[i]) < std::abs(pitchClass - kept))
            kept = row[i];
    }
    return uchar(octaveBase + kept);
}

int Tables::scaleIndex(const QString &tableName)
{
    for (int i = 0; i < ScaleTable::scaleCount; ++i) {
        if (tableName == QLatin1String(ScaleTable::names[i]))
            return i;
    }
    return -1;
}
