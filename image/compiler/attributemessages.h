#pragma once

#include "image/compiler/presetimagecompiler.h"

#include <cstdint>

// The attribute messages composers send most, as typed calls of the message entry.
namespace PresetImageCompiler {

// "set" name n
inline void setLong(t_trevalon *x, const char *name, std::int32_t value)
{
    attribute(x, 3, AtomSymbol, "set", AtomSymbol, name, AtomLong, int(value));
}

// "set" name f
inline void setFloat(t_trevalon *x, const char *name, double value)
{
    attribute(x, 3, AtomSymbol, "set", AtomSymbol, name, AtomFloat, value);
}

// "set" name text
inline void setSymbol(t_trevalon *x, const char *name, const char *text)
{
    attribute(x, 3, AtomSymbol, "set", AtomSymbol, name, AtomSymbol, text);
}

// "set" "key" "keynum" n: the KEY_SETTINGS record that follows (1-10 keys, 11 the nav key)
inline void selectKeySettings(t_trevalon *x, std::int32_t keynum)
{
    attribute(x, 4, AtomSymbol, "set", AtomSymbol, "key", AtomSymbol, "keynum", AtomLong, int(keynum));
}

// "key" n
inline void selectKey(t_trevalon *x, std::int32_t key)
{
    attribute(x, 2, AtomSymbol, "key", AtomLong, int(key));
}

// "preset" n
inline void selectPreset(t_trevalon *x, std::int32_t scene)
{
    attribute(x, 2, AtomSymbol, "preset", AtomLong, int(scene));
}

// "download"
inline void download(t_trevalon *x)
{
    attribute(x, 1, AtomSymbol, "download");
}

} // namespace PresetImageCompiler
