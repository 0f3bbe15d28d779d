/*
 * Copies finished messages out of the one static work buffer into heap blocks that callers take,
 * and writes the optional C and syx dumps. composeDownload builds the scene image first, then
 * frames the settings message in the shared buffer and stores it. Each kind of message has one
 * slot, which storeOutput refills and a take empties. Buffer, writer, descriptor, slots and dump
 * offset serve all contexts without a lock, so two compiles must not overlap.
 */
#include "image/compiler/compilerinternal.h"

#include <cstdlib>
#include <cstring>

namespace PresetImageCompiler {

namespace {

unsigned char g_work[WorkBufferSize];
ZelWriter g_writer(g_work, WorkBufferSize);
unsigned char g_descriptor[DescriptorSize];
// Offset printed in front of dumped bytes. It restarts at 0 with each C array and runs on from one
// scene to the next within the array.
int g_dumpOffset = 0;

// The slot owns the malloc block until take passes it on; null bytes mean that no message is
// waiting.
struct StoredMessage
{
    unsigned char *bytes = nullptr;
    int length = 0;
};
StoredMessage g_image;
StoredMessage g_settings;

// Moves ownership to the caller, who gives the block back through releaseMessage. An empty slot
// yields null and length 0, so a second take without a new storeOutput finds nothing. The length
// pointer may be null.
unsigned char *take(StoredMessage &slot, int *length)
{
    unsigned char *bytes = slot.bytes;
    if (length)
        *length = bytes ? slot.length : 0;
    slot = StoredMessage();
    return bytes;
}

// Clearing the pointer prevents a second fclose and makes later storeOutput calls skip the file,
// so one opened syx file receives at most one message.
void closeSyxDump(t_trevalon *x)
{
    if (x->syx_file) {
        std::fclose(x->syx_file);
        x->syx_file = nullptr;
    }
}

// --- developer C dump ------------------------------------------------------------------------

void dumpBytes(std::FILE *f, const unsigned char *bytes, int count, const char *comment)
{
    std::fprintf(f, "/*%04x*/ ", g_dumpOffset);
    for (int i = 0; i < count; ++i)
        std::fprintf(f, "0x%02x, ", bytes[i]);
    std::fprintf(f, "// %s\n", comment);
    g_dumpOffset += count;
}

// Starts a new line every 16 bytes. The shared offset moves only at the end, hence the added i: 20
// bytes from offset 0x100 give lines marked 0100 and 0110, the second with four bytes.
void dumpList(std::FILE *f, const unsigned char *bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i % 16 == 0)
            std::fprintf(f, "/*%04x*/ ", g_dumpOffset + i);
        std::fprintf(f, "0x%02x,", bytes[i]);
        if (i % 16 == 15 || i == count - 1)
            std::fprintf(f, "\n");
    }
    g_dumpOffset += count;
}

// Gives each zero-terminated text its own line. The bytes 41 42 00 43 become two lines, commented
// AB and C; the last text may lack its zero, since the scan also stops at length.
void dumpPool(std::FILE *f, const unsigned char *pool, int length)
{
    int start = 0;
    while (start < length) {
        int end = start;
        while (end < length && pool[end] != 0)
            ++end;
        const int stop = end < length ? end + 1 : end; // with its zero
        std::fprintf(f, "/*%04x*/ ", g_dumpOffset + start);
        for (int i = start; i < stop; ++i)
            std::fprintf(f, "0x%02x,", pool[i]);
        std::fprintf(f, "\t// ");
        for (int i = start; i < end; ++i)
            std::fputc(pool[i] >= 32 && pool[i] <= 126 ? pool[i] : '.', f);
        std::fprintf(f, "\n");
        start = stop;
    }
    g_dumpOffset += length;
}

// The fields are written in offset order without gaps, reserved bytes included, so the printed
// offsets equal the offsets in x->settings: 24 bytes, then 11 key records of 8, make the 112 of
// SettingsSize.
void dumpSettings(t_trevalon *x)
{
    std::FILE *f = x->c_file;
    if (!f)
        return;
    const unsigned char *s = x->settings;
    std::fprintf(f, "\ncode const unsigned char standalone_settings[] = \n{\n");
    g_dumpOffset = 0;
    dumpBytes(f, s + SetGlobalGain, 4, "Global_Gain (FIXED_PT: 4 bytes, long)");
    dumpBytes(f, s + SetNorthOn, 1, "nav key north on threshold");
    dumpBytes(f, s + SetNorthOff, 1, "nav key north off threshold");
    dumpBytes(f, s + SetEastOn, 1, "nav key east on threshold");
    dumpBytes(f, s + SetEastOff, 1, "nav key east off threshold");
    dumpBytes(f, s + SetSouthOn, 1, "nav key south on threshold");
    dumpBytes(f, s + SetSouthOff, 1, "nav key south off threshold");
    dumpBytes(f, s + SetWestOn, 1, "nav key west on threshold");
    dumpBytes(f, s + SetWestOff, 1, "nav key west off threshold");
    dumpBytes(f, s + SetKeyMode, 1, "key_mode");
    dumpBytes(f, s + SetKeyResponse, 1, "key_response");
    dumpBytes(f, s + SetBitField, 1,
              "bit 2-7: reserved. Bit 0: el_offon, bit 1: prog_change_display_offset");
    dumpBytes(f, s + SetProgChgChannel, 1, "progchg_rx_channel");
    // Heel and toe are printed in decimal without dumpBytes, so these two lines advance the offset
    // themselves.
    std::fprintf(f, "/*%04x*/ %d, // pedal heel\n", g_dumpOffset++, s[SetPedalHeel]);
    std::fprintf(f, "/*%04x*/ %d, // pedal toe\n", g_dumpOffset++, s[SetPedalToe]);
    dumpBytes(f, s + SetPedalTable, 1, "pedal table");
    dumpBytes(f, s + SetPedalTable + 1, 1, "reserved");
    dumpBytes(f, s + SetKeyLBrightness, 1, "keyL_brightness");
    dumpBytes(f, s + SetKeyLBrightness + 1, 1, "reserved");
    dumpBytes(f, s + SetConnectMode, 2, "Connect Mode");
    std::fprintf(f, "// Key settings array (KEY_SETTINGS) for %d keys (%d * 8 bytes)\n", KeyCount, KeyCount);
    std::fprintf(f, "//       Rot_Slew, dead_x, accel_x, dead_y, accel_y, on_sense, off_sense, delta\n");
    for (int k = 0; k < KeyCount; ++k) {
        char comment[16];
        std::snprintf(comment, sizeof comment, "Key %d", k + 1);
        // Record k starts at 24 + 8 * k, so Key 11 (k = 10) is at 104. Keys count from 1 here but
        // from 0 in dumpScene.
        dumpBytes(f, s + SetKeySettings + k * KeySettingsSize, KeySettingsSize, comment);
    }
    std::fprintf(f, "};\n");
}

} // namespace

ZelWriter &workWriter()
{
    return g_writer;
}

const unsigned char *workBuffer()
{
    return g_work;
}

unsigned char *descriptor()
{
    return g_descriptor;
}

// The previous message of this kind is freed before the new one is checked, so after an overflow
// or a failed malloc the slot is empty and a caller gets null, not stale bytes. Each path past the
// kind check also closes the syx file.
void storeOutput(t_trevalon *x, int kind, const char *tag)
{
    if (kind != StoredSettings && kind != StoredImage)
        return;
    StoredMessage &slot = kind == StoredImage ? g_image : g_settings;
    std::free(slot.bytes);
    slot = StoredMessage();
    if (g_writer.overflowed()) {
        diag("%s: message longer than %d bytes, not stored\n", tag, WorkBufferSize - 1);
        closeSyxDump(x);
        return;
    }
    const int length = g_writer.length();
    auto *copy = static_cast<unsigned char *>(std::malloc(std::size_t(length)));
    if (!copy) {
        diag("%s: out of memory, not stored\n", tag);
        closeSyxDump(x);
        return;
    }
    // The copy is needed because the next message is framed in the same work buffer.
    std::memcpy(copy, g_work, std::size_t(length));
    slot.bytes = copy;
    slot.length = length;
    if (x->syx_file) {
        std::fwrite(copy, 1, std::size_t(length), x->syx_file);
        closeSyxDump(x);
    }
}

unsigned char *takeImageMessage(int *length)
{
    return take(g_image, length);
}

unsigned char *takeSettingsMessage(int *length)
{
    return take(g_settings, length);
}

// Pairs with the malloc in storeOutput; null, as an empty slot returns it, is accepted.
void releaseMessage(unsigned char *message)
{
    std::free(message);
}

// A symbol atom with a null pointer prints as a lone blank, and a float atom takes the last
// branch, as "unknown type[2]".
void outletPrint(void *, const Symbol *, int argc, const Atom *argv)
{
    std::FILE *out = diagnosticStream();
    if (!out)
        return;
    for (int i = 0; i < argc; ++i) {
        if (argv[i].type == AtomLong)
            std::fprintf(out, " %ld", long(argv[i].value.l));
        else if (argv[i].type == AtomSymbol)
            std::fprintf(out, " %s", argv[i].value.s ? argv[i].value.s->text : "");
        else
            std::fprintf(out, " unknown type[%d]", argv[i].type);
    }
    std::fprintf(out, "\n");
}

// Does nothing unless the context is in one of the two compile states.
void composeDownload(t_trevalon *x)
{
    if (x->state != StateCompiling && x->state != StateDownloading)
        return;
    // Has to be finished with the work buffer and the C dump before the settings message reuses
    // the one and ends the other.
    buildSceneImage(x);

    unsigned char *desc = descriptor();
    // Only bytes 0 to 2 are set; the other five, the scene count at 5 among them, keep what the
    // shared descriptor already held.
    desc[0] = 0x00;
    desc[1] = DescriptorKindSettings;
    desc[2] = 0x00;
    ZelWriter &writer = workWriter();
    writer.header(x->address_flags);
    writer.openStream(CategoryTypeDownload, DescriptorSize);
    writer.beginBlock(desc, DescriptorSize);
    // Announces the 112-byte settings block that follows the descriptor.
    writer.closeBlock(SettingsSize);
    dumpSettings(x);
    // The settings are the last array in the C dump. With the pointer cleared, later dump calls
    // write nothing until download_file_open runs again.
    if (x->c_file) {
        std::fclose(x->c_file);
        x->c_file = nullptr;
    }
    writer.beginBlock(x->settings, SettingsSize);
    writer.closeBlock(0);
    writer.flush();
    writer.end();
    storeOutput(x, StoredSettings, "send_standalone_settings");
}

void download_file_open(t_trevalon *x, const char *name)
{
    const char *home = std::getenv("HOME");
    if (!home || !*home) {
        diag("download_file_open: HOME is not set, no dump files\n");
        return;
    }
    const char *extensions[2] = {"c", "syx"};
    std::FILE **files[2] = {&x->c_file, &x->syx_file};
    for (int i = 0; i < 2; ++i) {
        char path[MaxDumpPath + 1];
        const int length = std::snprintf(path, sizeof path, "%s/%s.%s", home, name, extensions[i]);
        // snprintf returns the length it needed, so 200 or more means a cut path. The extensions
        // are judged separately: if the .c path has 198 characters, the .syx path needs 200 and is
        // skipped.
        if (length < 0 || length > MaxDumpPath) {
            diag("download_file_open: path for [%s] longer than %d characters, no dump file\n", name,
                 MaxDumpPath);
            continue;
        }
        // Closes a dump left open by an earlier call before its handle is overwritten.
        if (*files[i])
            std::fclose(*files[i]);
        *files[i] = std::fopen(path, i == 0 ? "w" : "wb");
        diag("download_file_open[%s] [%p]\n", path, static_cast<void *>(*files[i]));
    }
}

// Opens the array that dumpSceneArrayEnd closes; the scenes have to be dumped between the two.
void dumpSceneArrayStart(t_trevalon *x)
{
    if (!x->c_file)
        return;
    std::fprintf(x->c_file, "\ncode const unsigned char %s[] = \n{\n", "scenes");
    g_dumpOffset = 0;
}

// Walks the block from front to back by the sizes in the tables, so these must match the image
// layout: header fields of 21 bytes and 11 key records of 6 make 87, and one modline record adds
// up to 21.
void dumpScene(t_trevalon *x, const unsigned char *block, int written, int otherKeyCount,
               int pedalCount, int poolLength)
{
    std::FILE *f = x->c_file;
    if (!f)
        return;
    static const struct
    {
        int size;
        const char *name;
    } headerFields[] = {{1, "format"},      {1, "reserved1[0]"},   {1, "reserved1[1]"},
                        {2, "name_index"},  {2, "other_key_index"}, {2, "pedal_index"},
                        {2, "string_index"}, {2, "end_index"},      {1, "cv1Sources"},
                        {1, "cv1Notes"},    {1, "cv1Control"},     {1, "cv1Channel"},
                        {1, "cv2Sources"},  {1, "cv2Notes"},       {1, "cv2Control"},
                        {1, "cv2Channel"}};
    static const struct
    {
        int size;
        const char *name;
    } recordFields[] = {
        {1, "source"},  {1, "table"}, {1, "dest"}, {1, "led_green"}, {1, "led_red"},
        {1, "max"},     {1, "min"},   {2, "slew"},
        {4, "gain (upper high byte, upper low byte, lower high byte, lower low byte)"},
        {4, "offset (upper high byte, upper low byte, lower high byte, lower low byte)"},
        {1, "channel"}, {2, "MIDI_SHARED bytes"}, {1, "display_linked || port"}};
    static const char *const keyFields[] = {"modline_count", "nav_y_mode | display_mode",
                                            "key_name_index", "prefix_index"};
    static const int keyFieldSizes[] = {1, 1, 2, 2};

    const unsigned char *at = block;
    for (const auto &field : headerFields) {
        dumpBytes(f, at, field.size, field.name);
        at += field.size;
    }
    for (int k = 0; k < KeyCount; ++k) {
        std::fprintf(f, "// Key %d\n", k);
        for (int i = 0; i < 4; ++i) {
            dumpBytes(f, at, keyFieldSizes[i], keyFields[i]);
            at += keyFieldSizes[i];
        }
    }
    // The block holds only the written records, so the lists begin at 87 + 21 * written, which is
    // 129 for two records.
    for (int r = 0; r < written; ++r) {
        for (const auto &field : recordFields) {
            dumpBytes(f, at, field.size, field.name);
            at += field.size;
        }
    }
    // Both counts are in entries of two bytes.
    dumpList(f, at, 2 * otherKeyCount);
    at += 2 * otherKeyCount;
    dumpList(f, at, 2 * pedalCount);
    at += 2 * pedalCount;
    dumpPool(f, at, poolLength);
}

void dumpSceneArrayEnd(t_trevalon *x)
{
    if (x->c_file)
        std::fprintf(x->c_file, "\n};\n");
}

} // namespace PresetImageCompiler
