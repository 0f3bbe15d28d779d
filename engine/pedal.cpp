/*
 * Turns raw pedal readings into inverted controller values, scaled by a table of the byte values
 * the pedal was seen to send. Calibration empties the table, collects each distinct reading, then
 * sorts it and takes its ends as the bounds that the mapping uses. Readings arrive either through
 * a window that suppresses a resting pedal or directly, and mapped values are both returned and
 * signalled as the live value.
 */
#include "engine/pedal.h"

#include "engine/cookerconstants.h"
#include "engine/enginelog.h"

#include <QLabel>

#include <algorithm>

using namespace EngineCooker;

Pedal::Pedal(QWidget *parent, int keyNumber)
    : QWidget(parent)
    , m_keyNumber(keyNumber)
{
    hide();
}

QByteArray Pedal::fullRange()
{
    QByteArray range(maxValue + 1, '\0');
    for (int v = 0; v <= maxValue; ++v)
        range[v] = char(v);
    return range;
}

void Pedal::slotSetLeverPointer(QLabel *lever)
{
    m_lever = lever;
    if (!m_lever)
        return;
    m_lever->setPixmap(m_leverPixmap);
    m_lever->show();
}

// The result is inverted. With a margin of 4, a table from 20 to 100 gives low 24 and high 96:
// inputs up to 24 return maxValue, inputs from 96 on return 0.
int Pedal::mapValue(int pedalInput) const
{
    int low = 0;
    int high = maxValue;
    if (!m_table.isEmpty()) {
        low = m_tableMin + pedalTableMargin;
        high = m_tableMax - pedalTableMargin;
    }
    // A table spanning 8 or less leaves no room between its dead bands: use the whole range
    // rather than divide by zero (or by a negative span).
    if (high <= low) {
        low = 0;
        high = maxValue;
    }
    const int mapped = std::clamp((pedalInput - low) * maxValue / (high - low), 0, maxValue);
    return maxValue - mapped;
}

void Pedal::addToTable(int pedalInput)
{
    // Only the low eight bits are kept, so 256 would be stored as 0.
    const char byte = char(uchar(pedalInput));
    if (!m_table.contains(byte))
        m_table.append(byte);
    if (m_table.isEmpty())
        return;
    QList<uchar> drawn;
    drawn.reserve(m_table.size());
    for (char c : std::as_const(m_table))
        drawn.append(uchar(c));
    emit signalDrawTable(drawn);
}

int Pedal::slotWindowInput(int pedalInput)
{
    if (m_calibrating) {
        addToTable(pedalInput);
        // While calibrating, the live value is the raw reading, not the mapped one.
        slotSetLivePedalValue(pedalInput);
        return noPedalValue;
    }
    m_window[2] = m_window[1];
    m_window[1] = m_window[0];
    m_window[0] = pedalInput;
    // The average is renewed only on every pedalWindowSize-th sample; readings between are
    // compared with the previous average.
    if (++m_sampleCounter >= pedalWindowSize) {
        m_sampleCounter = 0;
        m_average = (m_window[0] + m_window[1] + m_window[2]) / pedalWindowSize;
    }
    if (pedalInput >= m_average - pedalStillBand && pedalInput <= m_average + pedalStillBand)
        return noPedalValue;
    const int value = mapValue(pedalInput);
    slotSetLivePedalValue(value);
    return value;
}

int Pedal::slotTableInput(int pedalInput)
{
    const int value = mapValue(pedalInput);
    slotSetLivePedalValue(value);
    return value;
}

void Pedal::slotStartCalibrate()
{
    qCDebug(lcEngine) << "start calibration";
    m_calibrating = true;
    m_table.clear();
}

void Pedal::slotCalibrate(int pedalInput)
{
    addToTable(pedalInput);
}

void Pedal::fillFullTable()
{
    m_table = fullRange();
    slotSetMinMaxLength();
    slotWritePedalTableFile();
}

void Pedal::slotStopCalibrate()
{
    if (m_table.size() > 2) {
        // Insertion sort, as the table is short and nearly ordered by the pedal's sweep.
        for (qsizetype i = 1; i < m_table.size(); ++i) {
            // Compared as uchar because plain char may be signed, which would sort bytes above 127
            // first.
            const uchar value = uchar(m_table.at(i));
            qsizetype j = i - 1;
            while (j >= 0 && uchar(m_table.at(j)) > value) {
                m_table[j + 1] = m_table.at(j);
                --j;
            }
            m_table[j + 1] = char(value);
        }
        QList<int> listed;
        for (char c : std::as_const(m_table))
            listed.append(uchar(c));
        qCDebug(lcEngine) << listed;
        // Needs the sorted table, since the bounds are read from its first and last entries.
        slotSetMinMaxLength();
        slotWritePedalTableFile();
    } else if (m_keyNumber == pedalResetKeyIndex) {
        fillFullTable();
        emit signalResetOnZeroInput();
    }
    m_calibrating = false;
}

void Pedal::slotResetCalibrate()
{
    fillFullTable();
}

void Pedal::slotSetMinMaxLength()
{
    m_tableLength = int(m_table.size());
    if (m_table.isEmpty())
        return;   // no first or last entry: the bounds stay as they were
    m_tableMin = uchar(m_table.front());
    m_tableMax = uchar(m_table.back());
}

void Pedal::slotWritePedalTableFile()
{
    // Pedals with any other key number keep their table in memory only.
    if (m_keyNumber != pedalResetKeyIndex)
        return;
    emit signalWriteTableToDisk(m_table.isEmpty() ? fullRange() : m_table);
}

void Pedal::slotSetLivePedalValue(int val)
{
    qCDebug(lcEngine) << "live value" << val;
    emit signalLivePedalVal(val);
}

void Pedal::slotInitPedalTable(QByteArray table)
{
    // Sorts the by-value copy, so a table stored in any order still yields correct bounds.
    std::sort(table.begin(), table.end(),
              [](char a, char b) { return uchar(a) < uchar(b); });
    m_table = table;
    slotSetMinMaxLength();
}
