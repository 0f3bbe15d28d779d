#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

// The curve and scale stage of a modline: looks curves up by name and snaps values to a scale.
class Tables : public QWidget
{
    Q_OBJECT
public:
    explicit Tables(QWidget *parent = nullptr);

    // The curve of that name ("Linear", "Sine", "Cosine", "Exponential", "Logarithmic"), or null.
    const uchar *curve(const QString &name) const;
    const QMap<QString, const uchar *> &curves() const { return m_curves; }

    // The nearest degree of the scale at or below the value's octave, the lower one on a tie.
    // A scale index of 8 or more selects Major.
    static uchar quantizeToScale(uchar value, uchar scaleIndex);
    // The scale index of a modline table name, or -1 when the name is no scale.
    static int scaleIndex(const QString &tableName);

private:
    QMap<QString, const uchar *> m_curves;
};
