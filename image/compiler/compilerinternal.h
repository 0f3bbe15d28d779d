#pragma once

#include "image/compiler/presetimagecompiler.h"
#include "image/compiler/zelwriter.h"

// Module-wide pieces shared by the compiler's source files; not for callers of the module.
namespace PresetImageCompiler {

inline void putBigEndian16(unsigned char *at, int value)
{
    at[0] = static_cast<unsigned char>((value >> 8) & 0xFF);
    at[1] = static_cast<unsigned char>(value & 0xFF);
}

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
