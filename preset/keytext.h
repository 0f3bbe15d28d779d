#pragma once

#include <QLatin1String>
#include <QString>
#include <QVarLengthArray>

#include <charconv>
#include <initializer_list>

namespace PresetKeys {

// One part of a key's text: a fixed word or a number.
struct KeyPart
{
    KeyPart(const char *text)
        : text(text)
    {
    }
    KeyPart(QLatin1String text)
        : text(text)
    {
    }
    KeyPart(int number)
        : isNumber(true)
        , number(number)
    {
    }

    QLatin1String text;
    bool isNumber = false;
    int number = 0;
};

// The parts joined, numbers in decimal as QString::arg writes them. Keys are built by the
// thousand whenever slots are recalled or composed: the text is put together on the stack and
// the key takes one allocation of its own size.
inline QString keyText(std::initializer_list<KeyPart> parts)
{
    QVarLengthArray<char, 128> text;
    for (const KeyPart &part : parts) {
        if (!part.isNumber) {
            text.append(part.text.data(), part.text.size());
            continue;
        }
        char digits[16];
        const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, part.number);
        text.append(digits, end.ptr - digits);
    }
    return QString::fromLatin1(text.constData(), text.size());
}

} // namespace PresetKeys
