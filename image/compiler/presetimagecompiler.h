#pragma once

#include "image/compiler/imagecompilerconstants.h"

#include <cstdint>
#include <cstdio>

// The image compiler: a procedural module, free of Qt, that executes attribute messages on a
// compile context and builds the controller's preset image and settings block as framed SysEx.
// Its state is module-wide (work buffer, CRC, packing state, symbols, stored messages): it is
// not re-entrant and runs on the GUI thread only. Diagnostics go to standard output.
namespace PresetImageCompiler {

// An interned text: equal texts always give the same symbol; symbols live until the program ends.
struct Symbol
{
    Symbol *next;
    char *text;
};

// One element of an attribute message.
struct Atom
{
    std::int16_t type; // AtomLong, AtomFloat or AtomSymbol
    union {
        std::int32_t l;
        float f;
        const Symbol *s;
    } value;
};

// One scene of the image, from its "preset" message to the "download" that writes it.
struct SceneNode
{
    SceneNode *next;
    unsigned char image[SceneImageSize]; // 87-byte header, then 66 modline records
    std::int32_t poolLength;
    unsigned char pool[PoolSize];
    unsigned char enable[ModlineCount];
};

// The state of one compile, fed with attribute messages.
struct t_trevalon
{
    SceneNode *scene_list;
    SceneNode *scene;
    std::int32_t settings_key;   // KEY_SETTINGS index 0-10
    unsigned char *scene_image;  // the current scene's header and records
    unsigned char *modline;      // the current 21-byte modline record
    unsigned char settings[SettingsSize];
    std::FILE *c_file;
    std::FILE *syx_file;
    std::int32_t key;            // 0-10, 10 is the nav key
    std::int32_t modline_index;  // 0-5
    std::int32_t state;          // StateCompiling at creation
    std::int32_t address_flags[3];
    void *outlet;
};

// A name table: ordered names, the position is the code stored in the image.
struct NameTable
{
    const char *const *names;
    int count;
};
// Pairs of (exact text, replacement).
struct AliasList
{
    const char *const (*pairs)[2];
    int count;
};

extern const NameTable sourceNames;
extern const AliasList sourceAliases;
extern const NameTable destinationNames;
extern const NameTable tableNames;
extern const NameTable ledStateNames;
extern const NameTable mmcFunctionNames;
extern const NameTable huiFunctionNames;
extern const NameTable garageBandFunctionNames;
extern const NameTable deviceNames;

// A new context: all zero, first address flag 1, state 'C'. The caller owns it.
t_trevalon *newContext();
// Releases a context with any scenes it still holds and closes its dump files.
void releaseContext(t_trevalon *x);

// The message entry: count pairs (type as int, value) follow, type 1 an int (32-bit), type 2 a
// double (stored as float), type 3 a zero-terminated text. An unknown type drops the message.
void attribute(t_trevalon *x, int count, ...);
// Executes one message: the first matching pattern of the dispatch table runs.
void dispatchMessage(t_trevalon *x, std::int16_t argc, const Atom *argv);
// dispatchMessage for a message whose every symbol atom came from internSymbol: what the
// compiler keeps about each text is reached without looking the text up again.
void dispatchInternedMessage(t_trevalon *x, std::int16_t argc, const Atom *argv);

// Pattern item: a type, and for a symbol an optional text it must name (nullptr: any symbol).
struct PatternItem
{
    int type; // -1 ends a pattern
    const char *text;
};
bool matchPattern(int argc, const Atom *argv, const PatternItem *pattern);
bool sameName(const char *a, const char *b);
int indexOfName(const NameTable &table, const char *text);
int lookupSymbol(const NameTable &table, const AliasList *aliases, const Atom &symbol);
void toFixed16(float v, unsigned char destination[4]);
const Symbol *internSymbol(const char *text);

// "download": builds the image (when the context holds scenes) and the settings message.
void composeDownload(t_trevalon *x);
void buildSceneImage(t_trevalon *x);
void download_file_open(t_trevalon *x, const char *name);

// Direct writes that a composer makes without a message. The scene and modline writes return
// false and write nothing when no scene or modline is selected.
void writeSettingsElOffOn(t_trevalon *x, bool on);                // settings byte 14 bit 0
void writeSettingsPedal(t_trevalon *x, unsigned char heel, unsigned char toe, unsigned char table);
void writeSettingsBrightness(t_trevalon *x, unsigned char value); // settings byte 20
bool writeSceneHeaderByte(t_trevalon *x, int offset, unsigned char value); // offsets 13-20 only
bool writeModlineTable(t_trevalon *x, unsigned char code);        // record byte 1
bool writeModlineShared2(t_trevalon *x, unsigned char value);     // record byte 19

// Takes a stored message: the slot is emptied and the caller releases the bytes with
// releaseMessage. nullptr (and length 0) when the slot is empty.
unsigned char *takeImageMessage(int *length);
unsigned char *takeSettingsMessage(int *length);
void releaseMessage(unsigned char *message);

// Where diagnostics go; standard output unless changed (benchmarks and tests may redirect).
// A null stream is standard output again.
void setDiagnosticStream(std::FILE *stream);
// Until the next setDiagnosticStream, diagnostics are neither formatted nor written, for callers
// that read none of them.
void discardDiagnostics();
// nullptr while diagnostics are discarded.
std::FILE *diagnosticStream();

} // namespace PresetImageCompiler
