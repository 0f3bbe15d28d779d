#pragma once

#include "image/compiler/presetimagecompiler.h"
#include "image/compiler/zelwriter.h"

#include <cstddef>
#include <type_traits>

// Module-wide pieces shared by the compiler's source files; not for callers of the module.
namespace PresetImageCompiler {

inline void putBigEndian16(unsigned char *at, int value)
{
    at[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
    at[1] = static_cast<unsigned char>(value & 0xFF);
}

// The name tables a message's text is looked up in, each with its alias list.
enum Lookup : int {
    LookupSource,
    LookupDestination,
    LookupTable,
    LookupLedState,
    LookupMmcFunction,
    LookupHuiFunction,
    LookupGarageBandFunction,
    LookupDevice,
    LookupCount,
    NoLookup = -1
};

inline constexpr int WordUnknown = -2; // not worked out yet
inline constexpr int NoWord = -1;      // the text names no word of any pattern
inline constexpr std::int8_t CodeUnknown = -1;

// An interned text and what the compiler has worked out about it, each the first time it was
// needed: the pattern word it names (case and blank-as-underscore folded as sameName does) and
// its code in each name table. Interned entries live until the program ends.
struct SymbolEntry
{
    Symbol symbol;
    std::uint32_t hash;
    int word;
    std::int8_t codes[LookupCount];
};

constexpr SymbolEntry newEntryFields(char *text, std::uint32_t hash)
{
    SymbolEntry entry{};
    entry.symbol.next = nullptr;
    entry.symbol.text = text;
    entry.hash = hash;
    entry.word = WordUnknown;
    for (std::int8_t &code : entry.codes)
        code = CodeUnknown;
    return entry;
}

static_assert(std::is_standard_layout_v<SymbolEntry> && offsetof(SymbolEntry, symbol) == 0,
              "an interned symbol is the start of its entry");

// The entry of a symbol that internSymbol returned.
inline SymbolEntry *entryOf(const Symbol *interned)
{
    return reinterpret_cast<SymbolEntry *>(const_cast<Symbol *>(interned));
}

// The entry of `text`, interned now if it is new; never null (out of memory gives an entry of
// the empty text).
SymbolEntry *internEntry(const char *text);
// The entry of an interned text, or nullptr when the text was never interned.
SymbolEntry *findEntry(const char *text);

// printf to the diagnostic stream.
void diag(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Frees every scene node of the context; nothing refers to a scene or record afterwards.
void releaseScenes(t_trevalon *x);

// The one work buffer and its writer, and the descriptor kept between messages.
ZelWriter &workWriter();
const unsigned char *workBuffer();
unsigned char *descriptor();

// Copies the work buffer into a new heap block in the slot of that kind (StoredSettings,
// StoredImage); a message that overflowed the buffer is refused.
void storeOutput(t_trevalon *x, int kind, const char *tag);
// Prints each atom (" %ld", " %s") and a line end.
void outletPrint(void *outlet, const Symbol *selector, int argc, const Atom *argv);

// Developer C dump; each call writes only while the context's C file is open.
void dumpSceneArrayStart(t_trevalon *x);
// One scene block: header, `written` records, the two lists and the pool.
void dumpScene(t_trevalon *x, const unsigned char *block, int written, int otherKeyCount,
               int pedalCount, int poolLength);
void dumpSceneArrayEnd(t_trevalon *x);

} // namespace PresetImageCompiler
