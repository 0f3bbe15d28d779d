/*
 * Turns short messages of typed atoms, such as "set", "Min", 5, into bytes of scene, key and
 * modline records and of a settings block, all reached from one context. A message enters through
 * attribute, dispatchMessage or dispatchInternedMessage; each pairs its symbols with a SymbolEntry
 * and passes them to the one DispatchIndex, which finds the matching rows of the rule table and
 * runs their handlers. Handlers share the current scene, key and modline in the context, so a
 * caller sends preset, then key, then Modline, then the values of that modline. The write
 * functions at the end set single bytes without a message.
 */
#include "image/compiler/presetimagecompiler.h"

#include "image/compiler/compilerinternal.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace PresetImageCompiler {

// ---------------------------------------------------------------------------------------------
// Name tables

namespace {
// The position of a name in these tables is the code stored in the image, so entries may be added
// at the end but not reordered. "None" is 0 and "Y_Increment" is 9. Spaces and underscores may be
// mixed freely because sameName treats them as equal.
const char *const sourceNameRows[] = {
    "None", "Knob", "Pressure_Latch", "X_Latch", "Y_Latch", "Pressure_Live", "X_Live", "Y_Live",
    "X_Increment", "Y_Increment", "Foot_On", "Foot_Off", "Preset", "Pedal", "Wait_Trig",
    "Fast_Trig", "Dbl_Trig", "Long_Trig", "Off_Trig", "Wait_Trig_Latch", "Fast Trig Latch",
    "Long Trig Latch", "Nav Y", "Nav Yx10 & Key", "Any Key Value", "Prev Key Value",
    "This Key Value", "Key 0 Pressed", "Key 1 Pressed", "Key 2 Pressed", "Key 3 Pressed",
    "Key 4 Pressed", "Key 5 Pressed", "Key 6 Pressed", "Key 7 Pressed", "Key 8 Pressed",
    "Key 9 Pressed", "Other Key Pressed", "Modline 1 Output", "Modline 2 Output",
    "Modline 3 Output", "Modline 4 Output", "Modline 5 Output", "Modline 6 Output", "Random",
    "Random Single", "Init"};
// Each pair is a spelling found in messages and the table name it stands for. The left side is
// compared exactly by lookupSymbol, case and underscores included.
const char *const sourceAliasRows[][2] = {{"Nav_Y_Inc-Dec", "Y_Increment"}};
const char *const destinationNameRows[] = {"None", "Note_Set", "Note_Live", "CC", "Bank",
                                           "Program", "Pitch_Bend", "MMC", "GarageBand", "HUI"};
const char *const tableNameRows[] = {"0_Off", "1_Lin", "2_Sin", "3_Cos", "4_Exponential",
                                     "5_Logarithmic", "Toggle", "Toggle_127"};
const char *const ledStateNameRows[] = {"None", "True", "False", "Flash True", "Flash False",
                                        "Flash_Fast_True", "Flash_Fast_False", "Blink_True",
                                        "Blink_False", "Off"};
const char *const mmcFunctionNameRows[] = {"None", "Stop", "Play", "Deferred_Play", "Fast_Forward",
                                           "Rewind", "Punch_In", "Punch_Out", "Pause"};
// There is no "None" here: code 0 is "Play", and 0 is also what indexOfName returns for a text it
// does not find.
const char *const huiFunctionNameRows[] = {"Play", "Stop", "Rewind", "Fast_Forward", "Rec_Enable",
                                           "Solo", "Mute", "Next_Bank", "Prev_Bank"};
const char *const garageBandFunctionNameRows[] = {"None", "Rewind_to_Start", "Rewind", "Play",
                                                  "Fast_Forward", "Loop", "Record"};
// The code goes into the low four bits of the linked-port byte (see onDevice), which leaves room
// for 16 names. An unknown device name yields 0, the first entry.
const char *const deviceNameRows[] = {"Trevalon_Expander", "Trevalon_USB_MIDI", "Trevalon_CV_Out"};

// N is deduced from the array, so the count in the NameTable follows the rows without being
// written by hand.
template <int N>
constexpr NameTable table(const char *const (&rows)[N])
{
    return NameTable{rows, N};
}
} // namespace

const NameTable sourceNames = table(sourceNameRows);
// The 1 is the number of rows in sourceAliasRows and has to grow with them; unlike the name
// tables, it is not deduced.
const AliasList sourceAliases = {sourceAliasRows, 1};
const NameTable destinationNames = table(destinationNameRows);
const NameTable tableNames = table(tableNameRows);
const NameTable ledStateNames = table(ledStateNameRows);
const NameTable mmcFunctionNames = table(mmcFunctionNameRows);
const NameTable huiFunctionNames = table(huiFunctionNameRows);
const NameTable garageBandFunctionNames = table(garageBandFunctionNameRows);
const NameTable deviceNames = table(deviceNameRows);

// ---------------------------------------------------------------------------------------------
// Diagnostics

namespace {
std::FILE *g_diagnostics = nullptr;
// A separate flag is needed because a null g_diagnostics already means standard output.
bool g_discardDiagnostics = false;
} // namespace

// A null stream brings back standard output, and either way an earlier discardDiagnostics is
// undone. The stream stays the caller's: nothing here closes it, so it must remain open while
// messages are still being written.
void setDiagnosticStream(std::FILE *stream)
{
    g_diagnostics = stream;
    g_discardDiagnostics = false;
}

void discardDiagnostics()
{
    g_diagnostics = nullptr;
    g_discardDiagnostics = true;
}

// Returns nullptr only after discardDiagnostics, so callers that use the stream directly have to
// test it, as attribute does before flushing.
std::FILE *diagnosticStream()
{
    if (g_discardDiagnostics)
        return nullptr;
    return g_diagnostics ? g_diagnostics : stdout;
}

void diag(const char *format, ...)
{
    std::FILE *out = diagnosticStream();
    if (!out)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
}

// ---------------------------------------------------------------------------------------------
// Symbols, names, numbers

bool sameName(const char *a, const char *b)
{
    // A null never equals anything, not even another null.
    if (!a || !b)
        return false;
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        // The first terminator decides: the names are equal only if both end here, so "Key" does
        // not match "Key_Name". Testing this before the space and case folding keeps either
        // pointer from running past its end.
        if (ca == 0 || cb == 0)
            return ca == cb;
        if (ca == ' ')
            ca = '_';
        if (cb == ' ')
            cb = '_';
        // Both characters are held as unsigned char because toupper is undefined for negative
        // values other than EOF. With the folding above, "Fast Trig Latch" and "fast_trig_latch"
        // are the same name.
        if (std::toupper(ca) != std::toupper(cb))
            return false;
    }
}

int indexOfName(const NameTable &table, const char *text)
{
    for (int i = 0; i < table.count; ++i) {
        if (sameName(table.names[i], text))
            return i;
    }
    // Not found and found at position 0 give the same result, so a caller cannot tell an unknown
    // name from the first entry.
    return 0;
}

int lookupSymbol(const NameTable &table, const AliasList *aliases, const Atom &symbol)
{
    if (symbol.type != AtomSymbol || !symbol.value.s)
        return 0;
    // Only the first MaxLookupText characters take part.
    char text[MaxLookupText + 1];
    // strncpy adds no terminator when the source fills the buffer, hence the explicit zero after
    // it here and in the alias loop below.
    std::strncpy(text, symbol.value.s->text, MaxLookupText);
    text[MaxLookupText] = 0;
    if (aliases) {
        for (int i = 0; i < aliases->count; ++i) {
            // Aliases are replaced before the table search. "Nav_Y_Inc-Dec" becomes "Y_Increment"
            // and so yields 9; without the alias it would yield 0.
            if (std::strcmp(text, aliases->pairs[i][0]) == 0) {
                std::strncpy(text, aliases->pairs[i][1], MaxLookupText);
                text[MaxLookupText] = 0;
            }
        }
    }
    return indexOfName(table, text);
}

// Writes v as signed 16.16 fixed point, most significant byte first, with the fraction cut towards
// zero. 1.5 becomes 98304, or bytes 00 01 80 00; -1 becomes FF FF 00 00. NaN and values outside
// the range are handled before the cast, because converting them to an integer is undefined;
// infinities end up at the nearest limit.
void toFixed16(float v, unsigned char destination[4])
{
    std::int32_t fixed = 0;
    if (std::isnan(v))
        fixed = 0; // no number: nothing to scale
    else if (v <= -32768.0f)
        fixed = INT32_MIN;
    else if (v >= 32768.0f)
        fixed = INT32_MAX;
    else
        fixed = static_cast<std::int32_t>(v * 65536.0f);
    // Shifting the unsigned copy makes the bytes of a negative value well defined as two's
    // complement.
    const auto bits = static_cast<std::uint32_t>(fixed);
    destination[0] = static_cast<unsigned char>(bits >> 24);
    destination[1] = static_cast<unsigned char>(bits >> 16);
    destination[2] = static_cast<unsigned char>(bits >> 8);
    destination[3] = static_cast<unsigned char>(bits);
}

// Compares the atom count first, then each type, then the text where the pattern names one; a
// symbol item with a null text accepts any symbol. The pattern must end in an item of type -1,
// since its length is found by searching for that. DispatchIndex::matches makes the same decision
// with word numbers in place of text comparison.
bool matchPattern(int argc, const Atom *argv, const PatternItem *pattern)
{
    int items = 0;
    while (pattern[items].type != -1)
        ++items;
    if (items != argc)
        return false;
    for (int i = 0; i < argc; ++i) {
        if (argv[i].type != pattern[i].type)
            return false;
        if (pattern[i].type == AtomSymbol && pattern[i].text
            && (!argv[i].value.s || !sameName(pattern[i].text, argv[i].value.s->text)))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Context

t_trevalon *newContext()
{
    // The zeroed memory is part of the setup: key 0, settings key 0, no scene, no modline and no
    // open files. The caller owns the context and gives it back with releaseContext.
    auto *x = static_cast<t_trevalon *>(std::calloc(1, sizeof(t_trevalon)));
    if (!x) {
        diag("newContext: out of memory\n");
        return nullptr;
    }
    x->address_flags[0] = 1;
    x->state = StateCompiling;
    return x;
}

void releaseScenes(t_trevalon *x)
{
    for (SceneNode *node = x->scene_list; node;) {
        // The link is read before the node is freed, as it lives inside the node.
        SceneNode *next = node->next;
        std::free(node);
        node = next;
    }
    x->scene_list = nullptr;
    // scene_image and modline point into the freed nodes, so they are cleared together with the
    // list. needScene and needRecord then refuse writes until a scene and a modline are selected
    // again.
    x->scene = nullptr;
    x->scene_image = nullptr;
    x->modline = nullptr;
}

void releaseContext(t_trevalon *x)
{
    if (!x)
        return;
    // Frees the scenes and closes whichever files are still open before the context that holds
    // their pointers goes away. A null context is accepted.
    releaseScenes(x);
    if (x->c_file)
        std::fclose(x->c_file);
    if (x->syx_file)
        std::fclose(x->syx_file);
    std::free(x);
}

// ---------------------------------------------------------------------------------------------
// Message effects

namespace {

const char *symbolText(const Atom &atom)
{
    // A wrong type or a missing symbol reads as an empty text, so the result can be printed and
    // measured without a null test.
    return atom.type == AtomSymbol && atom.value.s ? atom.value.s->text : "";
}

unsigned char lowByte(std::int32_t n)
{
    return static_cast<unsigned char>(static_cast<std::uint32_t>(n) & 0xFF);
}

// Values above 255 are stored as 255; others keep their low 8 bits.
unsigned char capped(std::int32_t n)
{
    // 300 is stored as 255 and 200 as 200, but there is no lower limit: -1 also becomes 255
    // through its low 8 bits.
    return n > 255 ? 255 : lowByte(n);
}

// A channel counted from 1, stored from 0.
unsigned char lessOne(std::int32_t n)
{
    // 1 is stored as 0 and 16 as 15, while 0 wraps round to 255. Subtracting as unsigned avoids
    // signed overflow for the smallest 32-bit value.
    return lowByte(static_cast<std::int32_t>(static_cast<std::uint32_t>(n) - 1u));
}

// Guards the handlers that write into the scene. It reports the ignored setting by its second
// word, or by its first when the message has only one atom.
SceneNode *needScene(t_trevalon *x, const Atom *argv, int argc)
{
    if (x->scene && x->scene_image)
        return x->scene;
    diag("ignored [%s]: no scene selected\n", argc > 1 ? symbolText(argv[1]) : symbolText(argv[0]));
    return nullptr;
}

// Returns the current modline record, or nullptr after a diagnostic. It reads argv[1] without a
// check, so it may be used only under rules of two or more items; the "set" rules that reach it
// have three.
unsigned char *needRecord(t_trevalon *x, const Atom *argv)
{
    if (x->modline)
        return x->modline;
    diag("ignored [%s]: no modline selected\n", symbolText(argv[1]));
    return nullptr;
}

unsigned char *keyRecord(t_trevalon *x)
{
    // The key records lie in the scene header, one after another in key order. The caller must
    // have passed needScene, since scene_image is used unchecked.
    return x->scene_image + HeaderKeyRecords + x->key * KeyRecordSize;
}

unsigned char *keySettings(t_trevalon *x)
{
    // Indexed by settings_key, which is chosen by "set key keynum n" and is independent of the key
    // used for scenes. The block belongs to the context, so no scene has to be selected.
    return x->settings + SetKeySettings + x->settings_key * KeySettingsSize;
}

// Appends a text and its zero to the scene's pool; the text's position, or -1 when it does
// not fit (the pool is never overrun).
int appendToPool(SceneNode *node, const char *text)
{
    const std::size_t length = std::strlen(text);
    // A negative length is refused before the cast, which would otherwise turn it into a huge
    // unsigned number. The added 1 counts the terminator, so a text that exactly fills the pool
    // still fits.
    if (node->poolLength < 0 || std::size_t(node->poolLength) + length + 1 > std::size_t(PoolSize)) {
        diag("string pool full: [%s] not stored\n", text);
        return -1;
    }
    const int position = node->poolLength;
    std::memcpy(node->pool + position, text, length + 1);
    // Storing "Lead" when poolLength is 1 puts it at position 1 and raises poolLength to 6. Texts
    // are only ever appended, so giving a key a second name uses more of the pool while the first
    // text keeps its place.
    node->poolLength += static_cast<std::int32_t>(length + 1);
    return position;
}

// Points a two-byte index field at the new text. When the pool is full the field is left as it
// was, so it never refers to a text that was not stored. Needs a selected scene.
void storePoolText(t_trevalon *x, unsigned char *indexField, const char *text)
{
    const int position = appendToPool(x->scene, text);
    if (position >= 0)
        putBigEndian16(indexField, position);
}

const char *sceneName(const SceneNode *node, const unsigned char *header)
{
    const int index = (header[HeaderNameIndex] << 8) | header[HeaderNameIndex + 1];
    // Index 0 leads to the zero byte at the start of the pool, so a scene without a name prints as
    // empty. An index beyond the used part also gives an empty text.
    return index < node->poolLength ? reinterpret_cast<const char *>(node->pool + index) : "";
}

void selectScene(t_trevalon *x, std::int32_t n)
{
    diag("********************************** download preset[%d]************************************\n", n);
    if (n < 0) {
        diag("ignored: preset %d is negative\n", n);
        return;
    }
    SceneNode **link = &x->scene_list;
    SceneNode *node = nullptr;
    bool existed = true;
    // A scene's number is its position in the list, so the walk creates the nodes that are missing
    // on the way. Selecting preset 2 in an empty list makes nodes 0, 1 and 2. If memory runs out,
    // the nodes made so far stay linked and the previous selection is unchanged.
    for (std::int32_t position = 0; position <= n; ++position) {
        if (!*link) {
            auto *created = static_cast<SceneNode *>(std::calloc(1, sizeof(SceneNode)));
            if (!created) {
                diag("preset[%d]: out of memory, scene not created\n", n);
                return;
            }
            // Pool byte 0 stays zero from calloc and is reserved as the empty text, so the zeroed
            // name indexes of a fresh image mean "no text".
            created->poolLength = 1;
            *link = created;
            if (position == n)
                existed = false;
        }
        node = *link;
        link = &node->next;
    }
    if (existed)
        diag("--------------------  Error: Duplicate scene[%d] -------------------\n", n);
    x->scene = node;
    x->scene_image = node->image;
    // Only the image is cleared. The pool and the enable bytes of a scene selected before are
    // kept, and new texts go behind the old ones.
    std::memset(node->image, 0, sizeof node->image);
}

struct LookupSpec
{
    const NameTable *table;
    const AliasList *aliases;
};
// Indexed by the Lookup value, so the rows have to stand in the order of that enumeration. Only
// the source table has aliases.
constexpr LookupSpec lookupSpecs[LookupCount] = {
    {&sourceNames, &sourceAliases},      {&destinationNames, nullptr}, {&tableNames, nullptr},
    {&ledStateNames, nullptr},           {&mmcFunctionNames, nullptr}, {&huiFunctionNames, nullptr},
    {&garageBandFunctionNames, nullptr}, {&deviceNames, nullptr}};

// The source table is the longest one, so checking it covers the others. Codes are kept in an
// int8_t, where 127 is the largest value.
static_assert(sizeof sourceNameRows / sizeof sourceNameRows[0] < 128, "an entry keeps a code in 8 bits");

// lookupSymbol of the entry's text in a table, worked out the first time and kept with the entry.
int lookupCode(SymbolEntry *entry, Lookup lookup)
{
    // One cache slot per table, because the same text can have different codes: "Rewind" is 5
    // among the MMC functions and 2 among the HUI functions. An unknown name is cached too, as 0,
    // so its table is searched only once per entry.
    std::int8_t &code = entry->codes[lookup];
    if (code == CodeUnknown) {
        Atom atom{};
        atom.type = AtomSymbol;
        atom.value.s = &entry->symbol;
        code = static_cast<std::int8_t>(
            lookupSymbol(*lookupSpecs[lookup].table, lookupSpecs[lookup].aliases, atom));
    }
    return code;
}

// The entries of a message's symbol atoms (nullptr for the other atoms) go along with the atoms.
using Entries = SymbolEntry *const *;
using Handler = void (*)(t_trevalon *x, int argc, const Atom *argv, Entries entries, int arg, Lookup lookup);

void onDownloadNamed(t_trevalon *x, int, const Atom *argv, Entries, int, Lookup)
{
    // The file is opened under the given name before composeDownload runs.
    download_file_open(x, symbolText(argv[1]));
    composeDownload(x);
}

void onDownload(t_trevalon *x, int, const Atom *, Entries, int, Lookup)
{
    composeDownload(x);
}

void onPreset(t_trevalon *x, int, const Atom *argv, Entries, int, Lookup)
{
    selectScene(x, argv[1].value.l);
}

void onModline(t_trevalon *x, int argc, const Atom *argv, Entries, int, Lookup)
{
    const std::int32_t n = argv[2].value.l;
    if (!needScene(x, argv, argc))
        return;
    // Modlines are counted from 1 in messages and from 0 in the context. An out-of-range number
    // leaves the earlier selection in place.
    if (n < 1 || n > ModlinesPerKey) {
        diag("ignored: modline %d out of range 1-6\n", n);
        return;
    }
    x->modline_index = n - 1;
    // The records follow the scene header, grouped by key: the third modline of key 2 is record 2
    // * ModlinesPerKey + 2. The address is fixed with the key current at this moment, and a later
    // key message does not move it, so the key has to be sent before the modline.
    x->modline = x->scene_image + SceneHeaderSize
        + (x->key * ModlinesPerKey + x->modline_index) * ModlineRecordSize;
    diag("Modline matched\n");
    diag("--- %s key[%d] modline[%d]\n", sceneName(x->scene, x->scene_image), x->key, x->modline_index);
}

void onKeyNav(t_trevalon *x, int, const Atom *, Entries, int, Lookup)
{
    x->key = NavKeyIndex;
}

void onKey(t_trevalon *x, int, const Atom *argv, Entries, int, Lookup)
{
    const std::int32_t n = argv[1].value.l;
    if (n < 0) {
        diag("ignored: key %d is negative\n", n);
        return;
    }
    // 1 to 9 stay as they are, 10 is key 0, and 11 or more selects the nav key. A plain 0 also
    // gives key 0. This bounds x->key, which keyRecord and onModline use as an index without
    // checking.
    x->key = n == 10 ? 0 : (n >= 11 ? NavKeyIndex : n);
    diag("xlate key[%d] to key[%d]\n", n, x->key);
}

void onOn(t_trevalon *x, int argc, const Atom *argv, Entries, int, Lookup)
{
    if (!needScene(x, argv, argc) || !needRecord(x, argv))
        return;
    // The enable flags are kept in the scene node beside the image, one byte per modline, indexed
    // in the same way as the modline records.
    x->scene->enable[x->key * ModlinesPerKey + x->modline_index] = lowByte(argv[2].value.l);
}

void onDisplayMode(t_trevalon *x, int argc, const Atom *argv, Entries, int, Lookup)
{
    if (!needScene(x, argv, argc))
        return;
    const std::int32_t n = argv[2].value.l;
    unsigned char &mode = keyRecord(x)[KeyModeByte];
    // The mode byte is shared: this handler owns the low four bits and onNavModlineMode the high
    // four, and each must preserve the other half. Values above 255 are stored as 15; others keep
    // their low four bits, so 20 becomes 4.
    const unsigned char low = n > 255 ? 15 : static_cast<unsigned char>(n & 15);
    mode = static_cast<unsigned char>((mode & 0xF0) | low);
}

void onNavModlineMode(t_trevalon *x, int argc, const Atom *argv, Entries, int, Lookup)
{
    if (!needScene(x, argv, argc))
        return;
    unsigned char &mode = keyRecord(x)[KeyModeByte];
    // Only the low four bits count and there is no cap: 3 becomes 0x30 in the upper half of the
    // byte.
    mode = static_cast<unsigned char>((mode & 0x0F) | ((argv[2].value.l & 15) << 4));
}

void onKeyName(t_trevalon *x, int argc, const Atom *argv, Entries, int, Lookup)
{
    if (!needScene(x, argv, argc))
        return;
    storePoolText(x, keyRecord(x) + KeyNameIndex, symbolText(argv[2]));
}

void onPrefixName(t_trevalon *x, int argc, const Atom *argv, Entries, int, Lookup)
{
    if (!needScene(x, argv, argc))
        return;
    const char *text = symbolText(argv[2]);
    // One leading quote is dropped, and a text that is empty after that is not stored, so the
    // prefix index keeps its earlier value.
    if (*text == '"')
        ++text;
    if (*text == 0)
        return;
    storePoolText(x, keyRecord(x) + KeyPrefixIndex, text);
}

void onSceneName(t_trevalon *x, int argc, const Atom *argv, Entries, int, Lookup)
{
    if (!needScene(x, argv, argc))
        return;
    storePoolText(x, x->scene_image + HeaderNameIndex, symbolText(argv[2]));
}

void onKeySettingCapped(t_trevalon *x, int, const Atom *argv, Entries, int offset, Lookup)
{
    // The offset comes from the rule's arg field, which lets one handler serve several settings.
    // The key is the one last chosen through settings_key.
    keySettings(x)[offset] = capped(argv[2].value.l);
}

void onKeySettingByte(t_trevalon *x, int, const Atom *argv, Entries, int offset, Lookup)
{
    keySettings(x)[offset] = lowByte(argv[2].value.l);
}

void onSettingsByte(t_trevalon *x, int, const Atom *argv, Entries, int offset, Lookup)
{
    x->settings[offset] = lowByte(argv[2].value.l);
}

void onSettingsKey(t_trevalon *x, int, const Atom *argv, Entries, int, Lookup)
{
    // The value is the fourth atom because the pattern has three words before it: "set", "key",
    // "keynum". Key 1 becomes index 0, and the range check is what keeps keySettings inside the
    // block.
    const std::int32_t n = argv[3].value.l;
    if (n < 1 || n > KeyCount) {
        diag("ignored: keynum %d out of range 1-11\n", n);
        return;
    }
    x->settings_key = n - 1;
}

// Sets or clears one bit of the settings bit field from bit 0 of the value.
void onSettingsBit(t_trevalon *x, int, const Atom *argv, Entries, int bit, Lookup)
{
    unsigned char &field = x->settings[SetBitField];
    if (argv[2].value.l & 1)
        field = static_cast<unsigned char>(field | (1 << bit));
    else
        field = static_cast<unsigned char>(field & ~(1 << bit));
}

void onPedalCalibration(t_trevalon *x, int, const Atom *argv, Entries, int, Lookup)
{
    writeSettingsPedal(x, lowByte(argv[2].value.l), lowByte(argv[3].value.l), lowByte(argv[4].value.l));
}

void onGlobalGain(t_trevalon *x, int, const Atom *argv, Entries, int, Lookup)
{
    // This gain lives in the settings block, so it needs neither a scene nor a modline, unlike
    // onGain.
    toFixed16(argv[2].value.f, x->settings + SetGlobalGain);
}

void onRecordByte(t_trevalon *x, int, const Atom *argv, Entries, int offset, Lookup)
{
    // Several rules pass the same offset: the velocity, control number, bank and function messages
    // all write RecShared1, so the last one sent for a modline decides its value.
    if (unsigned char *record = needRecord(x, argv))
        record[offset] = lowByte(argv[2].value.l);
}

void onRecordLessOne(t_trevalon *x, int, const Atom *argv, Entries, int offset, Lookup)
{
    if (unsigned char *record = needRecord(x, argv))
        record[offset] = lessOne(argv[2].value.l);
}

void onRecordLookup(t_trevalon *x, int, const Atom *argv, Entries entries, int offset, Lookup lookup)
{
    // entries[2] is filled only for a symbol atom, so this handler may be used only by rules whose
    // third item is S. lookupCode then reuses the code kept with the entry. An unknown name stores
    // 0.
    if (unsigned char *record = needRecord(x, argv))
        record[offset] = static_cast<unsigned char>(lookupCode(entries[2], lookup));
}

void onSource(t_trevalon *x, int, const Atom *argv, Entries entries, int, Lookup)
{
    if (unsigned char *record = needRecord(x, argv))
        record[RecSource] = static_cast<unsigned char>(lookupCode(entries[2], LookupSource));
}

void onSlew(t_trevalon *x, int, const Atom *argv, Entries, int, Lookup)
{
    unsigned char *record = needRecord(x, argv);
    if (!record)
        return;
    const std::int32_t n = argv[2].value.l;
    // 0 means no slew and stays 0. Other values are divided by 10 and moved up by one, so that a
    // small non-zero value does not collapse to 0: 5 gives 1, 25 gives 3 and 100 gives 11.
    putBigEndian16(record + RecSlew, n == 0 ? 0 : n / 10 + 1);
}

void onDevice(t_trevalon *x, int, const Atom *argv, Entries entries, int, Lookup)
{
    unsigned char *record = needRecord(x, argv);
    if (!record)
        return;
    const int code = lookupCode(entries[2], LookupDevice);
    // The low half of this byte holds the device code and the high half the value written by
    // onDisplayLinked. Masking keeps the two messages independent of their order.
    record[RecLinkedPort] = static_cast<unsigned char>((record[RecLinkedPort] & 0xF0) | (code & 0x0F));
    diag("Device [%s]\n", symbolText(argv[2]));
}

void onGain(t_trevalon *x, int, const Atom *argv, Entries, int, Lookup)
{
    unsigned char *record = needRecord(x, argv);
    if (!record)
        return;
    const float value = argv[2].value.f;
    // The bytes are written first because the diagnostic below prints them back from the record as
    // two 16-bit halves.
    toFixed16(value, record + RecGain);
    diag("set fixed point %f: %x:%x\n", double(value), (record[RecGain] << 8) | record[RecGain + 1],
         (record[RecGain + 2] << 8) | record[RecGain + 3]);
    diag("gain [%f]\n", double(value));
}

void onOffset(t_trevalon *x, int, const Atom *argv, Entries, int, Lookup)
{
    if (unsigned char *record = needRecord(x, argv))
        toFixed16(argv[2].value.f, record + RecOffset);
}

void onDisplayLinked(t_trevalon *x, int, const Atom *argv, Entries, int, Lookup)
{
    unsigned char *record = needRecord(x, argv);
    if (!record)
        return;
    const std::int32_t n = argv[2].value.l;
    // Anything above 255 becomes 15, and other values keep their low four bits, the same limit as
    // in onDisplayMode.
    const int high = n > 255 ? 15 : (n & 15);
    record[RecLinkedPort] = static_cast<unsigned char>((record[RecLinkedPort] & 0x0F) | (high << 4));
}

constexpr PatternItem L = {AtomLong, nullptr};
constexpr PatternItem F = {AtomFloat, nullptr};
constexpr PatternItem S = {AtomSymbol, nullptr};
constexpr PatternItem End = {-1, nullptr};
constexpr PatternItem sym(const char *text)
{
    return {AtomSymbol, text};
}
constexpr PatternItem Set = sym("set");

struct Rule
{
    // The extra element leaves room for End after a pattern of MaxAtoms items; the code that
    // measures a pattern relies on finding it.
    PatternItem pattern[MaxAtoms + 1];
    Handler handler;
    // Passed to the handler unchanged: a byte offset for the record and settings handlers, a bit
    // number for onSettingsBit, and 0 where the handler has no use for it.
    int arg;
    Lookup lookup;
    bool keepMatching; // the rules after this one are still tried
};

// Tried in this order; the first rule that matches runs.
constexpr Rule rules[] = {
    {{sym("download"), S, End}, onDownloadNamed, 0, NoLookup, false},
    {{sym("download"), End}, onDownload, 0, NoLookup, false},
    {{sym("preset"), L, End}, onPreset, 0, NoLookup, false},
    {{Set, sym("Modline"), L, End}, onModline, 0, NoLookup, false},
    {{sym("key"), sym("nav"), End}, onKeyNav, 0, NoLookup, false},
    {{sym("key"), L, End}, onKey, 0, NoLookup, false},
    {{Set, sym("On"), L, End}, onOn, 0, NoLookup, false},
    {{Set, sym("Display_Mode"), L, End}, onDisplayMode, 0, NoLookup, false},
    {{Set, sym("Nav_Modline_Mode"), L, End}, onNavModlineMode, 0, NoLookup, false},
    {{Set, sym("Key_Name"), S, End}, onKeyName, 0, NoLookup, false},
    {{Set, sym("Prefix_Name"), S, End}, onPrefixName, 0, NoLookup, false},
    {{Set, sym("Dead_X"), L, End}, onKeySettingCapped, KsDeadX, NoLookup, false},
    {{Set, sym("Accel_X"), L, End}, onKeySettingCapped, KsAccelX, NoLookup, false},
    {{Set, sym("Dead_Y"), L, End}, onKeySettingCapped, KsDeadY, NoLookup, false},
    {{Set, sym("Accel_Y"), L, End}, onKeySettingCapped, KsAccelY, NoLookup, false},
    {{Set, sym("On_Sens"), L, End}, onKeySettingByte, KsOnSense, NoLookup, false},
    {{Set, sym("Off_Sens"), L, End}, onKeySettingByte, KsOffSense, NoLookup, false},
    {{Set, sym("Delta"), L, End}, onKeySettingByte, KsDelta, NoLookup, false},
    {{Set, sym("North_On_Thresh"), L, End}, onSettingsByte, SetNorthOn, NoLookup, false},
    {{Set, sym("North_Off_Thresh"), L, End}, onSettingsByte, SetNorthOff, NoLookup, false},
    {{Set, sym("East_On_Thresh"), L, End}, onSettingsByte, SetEastOn, NoLookup, false},
    {{Set, sym("East_Off_Thresh"), L, End}, onSettingsByte, SetEastOff, NoLookup, false},
    {{Set, sym("South_On_Thresh"), L, End}, onSettingsByte, SetSouthOn, NoLookup, false},
    {{Set, sym("South_Off_Thresh"), L, End}, onSettingsByte, SetSouthOff, NoLookup, false},
    {{Set, sym("West_On_Thresh"), L, End}, onSettingsByte, SetWestOn, NoLookup, false},
    {{Set, sym("West_Off_Thresh"), L, End}, onSettingsByte, SetWestOff, NoLookup, false},
    {{Set, sym("key"), sym("keynum"), L, End}, onSettingsKey, 0, NoLookup, false},
    {{Set, sym("Key_Mode"), L, End}, onSettingsByte, SetKeyMode, NoLookup, false},
    {{Set, sym("Key_Response"), L, End}, onSettingsByte, SetKeyResponse, NoLookup, false},
    {{Set, sym("EL_Mode"), L, End}, onSettingsBit, 0, NoLookup, false},
    {{Set, sym("keyL_brightness"), L, End}, onSettingsByte, SetKeyLBrightness, NoLookup, false},
    {{Set, sym("prog_change_display_offset"), L, End}, onSettingsBit, 1, NoLookup, false},
    {{Set, sym("pedalCalibration"), L, L, L, End}, onPedalCalibration, 0, NoLookup, false},
    {{Set, sym("Rot_Slew"), L, End}, onKeySettingCapped, KsRotSlew, NoLookup, false},
    {{Set, sym("Global_Gain"), F, End}, onGlobalGain, 0, NoLookup, false},
    {{Set, sym("progchg_rx_channel"), L, End}, onSettingsByte, SetProgChgChannel, NoLookup, false},
    {{Set, sym("Note_Channel"), L, End}, onRecordLessOne, RecChannel, NoLookup, false},
    {{Set, sym("Note_Velocity"), L, End}, onRecordByte, RecShared1, NoLookup, false},
    {{Set, sym("Note_Live_Velocity"), L, End}, onRecordByte, RecShared1, NoLookup, false},
    {{Set, sym("Velocity"), L, End}, onRecordByte, RecShared1, NoLookup, false},
    {{Set, sym("Note_Number"), L, End}, onRecordByte, RecShared2, NoLookup, false},
    {{Set, sym("Channel"), L, End}, onRecordLessOne, RecChannel, NoLookup, false},
    {{Set, sym("Control_Channel"), L, End}, onRecordLessOne, RecChannel, NoLookup, false},
    {{Set, sym("Bank_Channel"), L, End}, onRecordLessOne, RecChannel, NoLookup, false},
    {{Set, sym("Bend_Channel"), L, End}, onRecordLessOne, RecChannel, NoLookup, false},
    {{Set, sym("Program_Channel"), L, End}, onRecordLessOne, RecChannel, NoLookup, false},
    {{Set, sym("Control_Number"), L, End}, onRecordByte, RecShared1, NoLookup, false},
    {{Set, sym("MMC_Device_ID"), L, End}, onRecordByte, RecShared2, NoLookup, false},
    {{Set, sym("MMC_Function"), S, End}, onRecordLookup, RecShared1, LookupMmcFunction, false},
    {{Set, sym("Garageband_Function"), S, End}, onRecordLookup, RecShared1, LookupGarageBandFunction, false},
    {{Set, sym("HUI_Function"), S, End}, onRecordLookup, RecShared1, LookupHuiFunction, false},
    {{Set, sym("HUI_Track"), L, End}, onRecordLessOne, RecShared2, NoLookup, false},
    {{Set, sym("bank_msb"), L, End}, onRecordByte, RecShared1, NoLookup, true},
    {{Set, sym("Min"), L, End}, onRecordByte, RecMin, NoLookup, false},
    {{Set, sym("Max"), L, End}, onRecordByte, RecMax, NoLookup, false},
    {{Set, sym("Slew"), L, End}, onSlew, 0, NoLookup, false},
    {{Set, sym("Source"), S, End}, onSource, 0, NoLookup, false},
    {{Set, sym("Device"), S, End}, onDevice, 0, NoLookup, false},
    {{Set, sym("Control_Device"), S, End}, onDevice, 0, NoLookup, false},
    {{Set, sym("Note_Live_Device"), S, End}, onDevice, 0, NoLookup, false},
    {{Set, sym("Bank_Device"), S, End}, onDevice, 0, NoLookup, false},
    {{Set, sym("Program_Device"), S, End}, onDevice, 0, NoLookup, false},
    {{Set, sym("Bend_Device_ID"), S, End}, onDevice, 0, NoLookup, false},
    {{Set, sym("Bend_Device"), S, End}, onDevice, 0, NoLookup, false},
    {{Set, sym("Destination"), S, End}, onRecordLookup, RecDest, LookupDestination, false},
    {{Set, sym("Table"), S, End}, onRecordLookup, RecTable, LookupTable, false},
    {{Set, sym("Gain"), F, End}, onGain, 0, NoLookup, false},
    {{Set, sym("Offset"), F, End}, onOffset, 0, NoLookup, false},
    {{Set, sym("LED_Menu_Green"), S, End}, onRecordLookup, RecLedGreen, LookupLedState, false},
    {{Set, sym("LED_Menu_Red"), S, End}, onRecordLookup, RecLedRed, LookupLedState, false},
    {{Set, sym("Display_Linked"), L, End}, onDisplayLinked, 0, NoLookup, false},
    {{Set, sym("Scene_Name"), S, End}, onSceneName, 0, NoLookup, false},
};
constexpr int RuleCount = int(sizeof rules / sizeof rules[0]);
// Adding or removing a rule means changing this number as well. The index stores rule numbers in 8
// bits, so the table may not grow beyond 256 rows.
static_assert(RuleCount == 72, "the dispatch table has 72 patterns");

// DispatchIndex uses the word of item 0 directly as an array index. A pattern starting with a
// number or an unnamed symbol would have NoWord there, so it is refused at compile time.
constexpr bool everyPatternBeginsWithAName()
{
    for (const Rule &rule : rules) {
        if (rule.pattern[0].type != AtomSymbol || !rule.pattern[0].text)
            return false;
    }
    return true;
}
static_assert(everyPatternBeginsWithAName(), "the dispatch index files rules by their first word");

// The rule table as the dispatch reads it: the named pattern items as word numbers (texts that
// sameName finds equal share one word), and for each first word and second word the rules that
// can match a message beginning with them, in table order. Built once; a message's symbols
// then resolve to their words once per text, and a message tries only its few candidates.
class DispatchIndex
{
public:
    DispatchIndex()
    {
        for (int r = 0; r < RuleCount; ++r) {
            Compiled &rule = m_rules[r];
            while (rules[r].pattern[rule.items].type != -1)
                ++rule.items;
            for (int i = 0; i < rule.items; ++i) {
                const PatternItem &item = rules[r].pattern[i];
                rule.types[i] = item.type;
                // Items without a text, numbers as well as free symbols, get NoWord, which matches
                // treats as "check the type only".
                rule.words[i] = item.type == AtomSymbol && item.text ? addWord(item.text) : NoWord;
            }
        }
        // Gives the words that begin some rule a compact number of their own. There are four,
        // "download", "preset", "key" and "set", so the range table needs four rows rather than
        // one for every word.
        std::vector<int> firstSlot(std::size_t(m_wordCount), -1);
        for (const Compiled &rule : m_rules) {
            if (firstSlot[std::size_t(rule.words[0])] < 0)
                firstSlot[std::size_t(rule.words[0])] = m_firstWordCount++;
        }
        m_firstSlot = firstSlot;
        m_ranges.resize(std::size_t(m_firstWordCount) * std::size_t(m_wordCount + 1));
        for (int w0 = 0; w0 < m_wordCount; ++w0) {
            if (firstSlot[std::size_t(w0)] < 0)
                continue;
            // Builds one candidate list for each first and second word. NoWord is included as a
            // second word for messages whose second atom is missing, not a symbol, or a text that
            // no rule names.
            for (int w1 = NoWord; w1 < m_wordCount; ++w1) {
                Range &range = m_ranges[rangeIndex(firstSlot[std::size_t(w0)], w1)];
                range.start = int(m_candidates.size());
                for (int r = 0; r < RuleCount; ++r) {
                    const Compiled &rule = m_rules[r];
                    // Unused word slots hold 0, which is a real word number, so a one-item rule
                    // has to be given NoWord explicitly.
                    const int second = rule.items > 1 ? rule.words[1] : NoWord;
                    // A rule with no named second word goes into every list of its first word. For
                    // "key nav" the candidates are therefore both "key" rules, in table order, and
                    // matches rejects the one that wants a number.
                    if (rule.words[0] == w0 && (second == NoWord || second == w1))
                        m_candidates.push_back(static_cast<std::uint8_t>(r));
                }
                range.count = int(m_candidates.size()) - range.start;
            }
        }
    }

    // The word an entry's text names, worked out once per entry.
    int wordOf(SymbolEntry *entry) const
    {
        if (entry->word == WordUnknown) {
            // Set before the search, so a text that no rule names is remembered as NoWord and not
            // searched again. Stored numbers stay valid because the word list does not change
            // after construction.
            entry->word = NoWord;
            for (int w = 0; w < m_wordCount; ++w) {
                if (sameName(m_words[w], entry->symbol.text)) {
                    entry->word = w;
                    break;
                }
            }
        }
        return entry->word;
    }

    // Runs the first rule that matches (and the ones after a rule that keeps matching).
    void dispatch(t_trevalon *x, int argc, const Atom *argv, Entries entries) const
    {
        if (argc < 1 || argv[0].type != AtomSymbol)
            return;
        const int first = wordOf(entries[0]);
        // Ends a message that starts with an unknown word, or with one that is only used further
        // inside patterns, such as "Min". Nothing is reported.
        if (first == NoWord || m_firstSlot[std::size_t(first)] < 0)
            return;
        const int second = argc > 1 && argv[1].type == AtomSymbol ? wordOf(entries[1]) : NoWord;
        const Range &range = m_ranges[rangeIndex(m_firstSlot[std::size_t(first)], second)];
        for (int c = range.start; c < range.start + range.count; ++c) {
            const Rule &rule = rules[m_candidates[std::size_t(c)]];
            if (!matches(m_rules[m_candidates[std::size_t(c)]], argc, argv, entries))
                continue;
            // Handlers read argv and entries by position without checks of their own; they rely on
            // matches having confirmed the number and types of the atoms.
            rule.handler(x, argc, argv, entries, rule.arg, rule.lookup);
            if (!rule.keepMatching)
                return;
        }
    }

private:
    // A rule's pattern in number form. Only the first items elements of the arrays have a meaning.
    struct Compiled
    {
        int items = 0;
        int types[MaxAtoms] = {};
        int words[MaxAtoms] = {};
    };
    struct Range
    {
        int start = 0;
        int count = 0;
    };

    int addWord(const char *text)
    {
        for (int w = 0; w < m_wordCount; ++w) {
            if (sameName(m_words[w], text))
                return w;
        }
        m_words[m_wordCount] = text;
        return m_wordCount++;
    }

    std::size_t rangeIndex(int firstSlot, int secondWord) const
    {
        // One row per first-word slot, with m_wordCount + 1 columns. Adding 1 to the second word
        // gives NoWord the first column, so "key" followed by a number has a range like any other
        // pair.
        return std::size_t(firstSlot) * std::size_t(m_wordCount + 1) + std::size_t(secondWord + 1);
    }

    bool matches(const Compiled &rule, int argc, const Atom *argv, Entries entries) const
    {
        if (rule.items != argc)
            return false;
        for (int i = 0; i < argc; ++i) {
            // The type is tested before the word because entries[i] is null for atoms that are not
            // symbols. Named items are symbols, so wordOf is reached only with an entry.
            if (argv[i].type != rule.types[i])
                return false;
            if (rule.words[i] != NoWord && wordOf(entries[i]) != rule.words[i])
                return false;
        }
        return true;
    }

    // At most one word per named item of the table.
    const char *m_words[RuleCount * MaxAtoms] = {};
    int m_wordCount = 0;
    Compiled m_rules[RuleCount];
    std::vector<int> m_firstSlot;
    int m_firstWordCount = 0;
    std::vector<Range> m_ranges;
    std::vector<std::uint8_t> m_candidates;
};

const DispatchIndex &dispatchIndex()
{
    // Built on the first message and kept until the program ends. Rebuilding it would make the
    // word numbers cached in the symbol entries meaningless.
    static const DispatchIndex index;
    return index;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Message entry and dispatch

void attribute(t_trevalon *x, int count, ...)
{
    if (!x)
        return;
    // Checked before any argument is read, because the arrays below hold MaxAtoms elements. A
    // message that is too long is dropped whole, not shortened.
    if (count > MaxAtoms) {
        diag("attribute: %d atoms, at most %d are taken\n", count, MaxAtoms);
        return;
    }
    Atom atoms[MaxAtoms] = {};
    SymbolEntry *entries[MaxAtoms] = {};
    va_list args;
    va_start(args, count);
    for (int i = 0; i < count; ++i) {
        // Each atom takes two arguments, its type and then its value: an int for AtomLong, a
        // double for AtomFloat and a C string for AtomSymbol. A value of another size would shift
        // the reading of everything after it.
        const int type = va_arg(args, int);
        atoms[i].type = static_cast<std::int16_t>(type);
        switch (type) {
        case AtomLong:
            atoms[i].value.l = va_arg(args, int);
            break;
        case AtomFloat: {
            // Beyond float's range a value becomes infinite (which toFixed16 saturates).
            const double value = va_arg(args, double);
            // A double outside float's range may not simply be cast, as the result would be
            // undefined. NaN fails both comparisons and passes through the cast as NaN, which
            // toFixed16 stores as 0.
            atoms[i].value.f = value > FLT_MAX    ? HUGE_VALF
                               : value < -FLT_MAX ? -HUGE_VALF
                                                  : static_cast<float>(value);
            break;
        }
        case AtomSymbol:
            // Interning gives a text that is sent again the same entry, so its word and codes are
            // worked out only once. The atom points at the symbol inside that entry.
            entries[i] = internEntry(va_arg(args, const char *));
            atoms[i].value.s = &entries[i]->symbol;
            break;
        default:
            // The value's type is unknown, so nothing further can be read.
            va_end(args);
            diag("attribute: unknown type %d\n", type);
            if (std::FILE *out = diagnosticStream())
                std::fflush(out);
            return;
        }
    }
    va_end(args);
    // A negative count skipped the loop above and is passed on as 0 atoms, which dispatch ignores.
    dispatchIndex().dispatch(x, count < 0 ? 0 : count, atoms, entries);
}

void dispatchMessage(t_trevalon *x, std::int16_t argc, const Atom *argv)
{
    if (!x || argc < 0 || argc > MaxAtoms)
        return;
    // A symbol that was not interned here (or none at all, which reads as the empty text) is
    // worked out for this message alone.
    static char emptyText[] = "";
    // These temporary entries have to outlive the dispatch call, since entries points into them.
    // Whatever is cached in them is lost on return.
    SymbolEntry scratch[MaxAtoms];
    SymbolEntry *entries[MaxAtoms] = {};
    for (int i = 0; i < argc; ++i) {
        if (argv[i].type != AtomSymbol)
            continue;
        // The atom itself is not changed: a symbol without text still reaches the handlers as it
        // came, and only its entry uses the empty text.
        char *text = argv[i].value.s && argv[i].value.s->text ? argv[i].value.s->text : emptyText;
        entries[i] = findEntry(text);
        if (!entries[i]) {
            scratch[i] = newEntryFields(text, 0);
            entries[i] = &scratch[i];
        }
    }
    dispatchIndex().dispatch(x, argc, argv, entries);
}

void dispatchInternedMessage(t_trevalon *x, std::int16_t argc, const Atom *argv)
{
    if (!x || argc < 0 || argc > MaxAtoms)
        return;
    SymbolEntry *entries[MaxAtoms] = {};
    for (int i = 0; i < argc; ++i) {
        // The caller must make sure that each symbol atom holds the symbol of an interned entry,
        // as attribute builds them. There is no temporary entry to fall back on as in
        // dispatchMessage.
        if (argv[i].type == AtomSymbol)
            entries[i] = entryOf(argv[i].value.s);
    }
    dispatchIndex().dispatch(x, argc, argv, entries);
}

// ---------------------------------------------------------------------------------------------
// Direct writes

void writeSettingsElOffOn(t_trevalon *x, bool on)
{
    if (!x)
        return;
    unsigned char &field = x->settings[SetBitField];
    // This is bit 0 of the bit field, the same one that "set EL_Mode" changes; the other bits,
    // such as the program change display offset in bit 1, are kept.
    field = static_cast<unsigned char>(on ? (field | 1) : (field & ~1));
}

// Shared by the "set pedalCalibration" message and direct callers, so both fill the three bytes in
// the same way.
void writeSettingsPedal(t_trevalon *x, unsigned char heel, unsigned char toe, unsigned char table)
{
    if (!x)
        return;
    x->settings[SetPedalHeel] = heel;
    x->settings[SetPedalToe] = toe;
    x->settings[SetPedalTable] = table;
}

void writeSettingsBrightness(t_trevalon *x, unsigned char value)
{
    if (x)
        x->settings[SetKeyLBrightness] = value;
}

bool writeSceneHeaderByte(t_trevalon *x, int offset, unsigned char value)
{
    // Both limits are inclusive. Confining the offset to this range keeps a caller from
    // overwriting the name index or the key records, and false means that nothing was written.
    if (!x || !x->scene_image || offset < HeaderCvFirst || offset > HeaderCvLast)
        return false;
    x->scene_image[offset] = value;
    return true;
}

// Takes the code itself, where "set Table" takes a name and looks the code up. The value is stored
// unchecked.
bool writeModlineTable(t_trevalon *x, unsigned char code)
{
    if (!x || !x->modline)
        return false;
    x->modline[RecTable] = code;
    return true;
}

bool writeModlineShared2(t_trevalon *x, unsigned char value)
{
    if (!x || !x->modline)
        return false;
    // The same byte is written by the Note_Number, MMC_Device_ID and HUI_Track messages. HUI_Track
    // subtracts one first; here the value is stored as given, so a track has to be counted from 0.
    x->modline[RecShared2] = value;
    return true;
}

} // namespace PresetImageCompiler
