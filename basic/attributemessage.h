#pragma once

#include "image/compiler/imagecompilerconstants.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace basic {

// One atom of an image-compiler attribute message, held with the exact type the compiler reads:
// a 32-bit integer, a single-precision float or a UTF-8 text.
struct AttributeAtom
{
    enum Type { Long = PresetImageCompiler::AtomLong, Float = PresetImageCompiler::AtomFloat, Symbol = PresetImageCompiler::AtomSymbol };

    static AttributeAtom symbol(const QString &text)
    {
        return {Symbol, 0, 0.0f, text.toUtf8(), false};
    }
    static AttributeAtom symbol(const char *text)
    {
        return {Symbol, 0, 0.0f, QByteArray(text), false};
    }
    // A text that lives as long as the program (a literal), held without a copy: a compose sends
    // tens of thousands of these.
    static AttributeAtom literal(const char *text)
    {
        return {Symbol, 0, 0.0f, QByteArray::fromRawData(text, qstrlen(text)), true};
    }
    static AttributeAtom integer(qint64 value)
    {
        return {Long, static_cast<std::int32_t>(value), 0.0f, {}, false};
    }
    static AttributeAtom real(double value)
    {
        return {Float, 0, static_cast<float>(value), {}, false};
    }

    Type type;
    std::int32_t l;
    float f;
    QByteArray text;
    // The text is a literal: its address stays the same and names the same text for the whole run.
    bool lasting;
};

using AttributeMessage = QList<AttributeAtom>;

// A readable form for logs and tests: symbols in double quotes, integers as digits, floats
// followed by "f" ("set" "Gain" 1.6f).
QString describeMessage(const AttributeMessage &message);

} // namespace basic
