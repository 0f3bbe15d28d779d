// Interned texts: a hash table of entries that each carry what the compiler has worked out
// about their text once (the pattern word it names, its code in each name table).
#include "image/compiler/compilerinternal.h"

#include <cstdlib>
#include <cstring>

namespace PresetImageCompiler {

namespace {

constexpr std::size_t FirstCapacity = 256; // a power of two

// Open addressing with linear probing; grows to keep at most half of the slots used.
SymbolEntry **g_slots = nullptr;
std::size_t g_capacity = 0;
std::size_t g_count = 0;
// Entries in the order they were interned, linked through Symbol::next.
Symbol *g_lastSymbol = nullptr;

char g_emptyText[] = "";
SymbolEntry g_emptyFallback = newEntryFields(g_emptyText, 0);

// FNV-1a over the text's bytes; also gives the text's length.
std::uint32_t hashOf(const char *text, std::size_t *length)
{
    std::uint32_t hash = 2166136261u;
    const char *at = text;
    for (; *at; ++at)
        hash = (hash ^ static_cast<unsigned char>(*at)) * 16777619u;
    *length = std::size_t(at - text);
    return hash;
}

SymbolEntry **probe(SymbolEntry **slots, std::size_t capacity, const char *text, std::uint32_t hash)
{
    std::size_t i = hash & (capacity - 1);
    while (slots[i] && (slots[i]->hash != hash || std::strcmp(slots[i]->symbol.text, text) != 0))
        i = (i + 1) & (capacity - 1);
    return &slots[i];
}

bool grow()
{
    const std::size_t capacity = g_capacity ? g_capacity * 2 : FirstCapacity;
    auto **slots = static_cast<SymbolEntry **>(std::calloc(capacity, sizeof(SymbolEntry *)));
    if (!slots)
        return false;
    for (std::size_t i = 0; i < g_capacity; ++i) {
        if (SymbolEntry *entry = g_slots[i])
            *probe(slots, capacity, entry->symbol.text, entry->hash) = entry;
    }
    std::free(g_slots);
    g_slots = slots;
    g_capacity = capacity;
    return true;
}

} // namespace

SymbolEntry *findEntry(const char *text)
{
    if (!g_capacity)
        return nullptr;
    std::size_t length = 0;
    return *probe(g_slots, g_capacity, text, hashOf(text, &length));
}

SymbolEntry *internEntry(const char *text)
{
    if (!text)
        text = "";
    std::size_t length = 0;
    const std::uint32_t hash = hashOf(text, &length);
    if (g_capacity) {
        if (SymbolEntry *found = *probe(g_slots, g_capacity, text, hash))
            return found;
    }
    // A table that cannot grow still takes entries while a slot stays free for the probe's end.
    if ((g_count + 1) * 2 > g_capacity && !grow() && g_count + 2 > g_capacity) {
        diag("internSymbol: out of memory, [%s] read as an empty text\n", text);
        return &g_emptyFallback;
    }
    // The text lives in the same block, behind its entry.
    auto *entry = static_cast<SymbolEntry *>(std::malloc(sizeof(SymbolEntry) + length + 1));
    if (!entry) {
        diag("internSymbol: out of memory, [%s] read as an empty text\n", text);
        return &g_emptyFallback;
    }
    char *copy = reinterpret_cast<char *>(entry + 1);
    std::memcpy(copy, text, length + 1);
    *entry = newEntryFields(copy, hash);
    *probe(g_slots, g_capacity, text, hash) = entry;
    ++g_count;
    if (g_lastSymbol)
        g_lastSymbol->next = &entry->symbol;
    g_lastSymbol = &entry->symbol;
    return entry;
}

const Symbol *internSymbol(const char *text)
{
    return &internEntry(text)->symbol;
}

} // namespace PresetImageCompiler
