/*
 * Turns an image-compiler attribute message into readable text with a blank between atoms; an
 * empty message gives an empty string.
 */
#include "basic/attributemessage.h"

#include <QStringList>

namespace basic {

QString describeMessage(const AttributeMessage &message)
{
    QStringList parts;
    for (const AttributeAtom &atom : message) {
        switch (atom.type) {
        case AttributeAtom::Long: parts << QString::number(atom.l); break;
        // Six significant digits are printed, so the widened 1.60000002 reads 1.6f.
        case AttributeAtom::Float: parts << QString::number(double(atom.f)) + QLatin1Char('f'); break;
        case AttributeAtom::Symbol: parts << QLatin1Char('"') + QString::fromUtf8(atom.text) + QLatin1Char('"'); break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace basic
