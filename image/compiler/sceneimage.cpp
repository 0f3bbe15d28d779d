/*
 * Turns the scenes held by a compile context into one framed image message. For each scene, the
 * modlines of a key are first put in an order where references point backwards. Enabled records
 * are then picked and renumbered, and the header offsets are computed from what was picked. The
 * scene is packed into a block and handed to the shared work writer. The order matters because a
 * block's length is sent at the end of the block before it. The work changes the scene nodes in
 * place, and they are released once the message is stored.
 */
#include "image/compiler/compilerinternal.h"

#include <cstring>
#include <utility>

namespace PresetImageCompiler {

namespace {

// Largest scene block: header, 50 records, 50 list entries and a full pool.
constexpr int MaxSceneBlock = SceneHeaderSize + MaxWrittenModlines * ModlineRecordSize
    + MaxWrittenModlines * 2 + PoolSize;

// The modline output codes are consecutive, so subtracting the first one from a reference gives
// the modline's position within its key, 0 to 5.
bool isReference(unsigned char source)
{
    return source >= SourceModline1Output && source <= SourceModline6Output;
}

// Records lie key by key in one flat run after the header: key 2, modline 3 is slot 2 * 6 + 3 =
// 15, at byte 87 + 15 * 21 = 402.
unsigned char *record(SceneNode *node, int k, int m)
{
    return node->image + SceneHeaderSize + (k * ModlinesPerKey + m) * ModlineRecordSize;
}

void swapModlines(SceneNode *node, int k, int a, int b)
{
    unsigned char temp[ModlineRecordSize];
    std::memcpy(temp, record(node, k, a), ModlineRecordSize);
    std::memcpy(record(node, k, a), record(node, k, b), ModlineRecordSize);
    std::memcpy(record(node, k, b), temp, ModlineRecordSize);
    // The enable flags are kept outside the image, so they have to move with their records or the
    // wrong modline would be written.
    std::swap(node->enable[k * ModlinesPerKey + a], node->enable[k * ModlinesPerKey + b]);
}

// Moves every modline that reads a later modline of its key behind that one, so the controller
// can evaluate the key's modlines in order; references follow the records they name.
void reorderKey(SceneNode *node, int k)
{
    // A swap can bring another forward reference to a position already passed, so passes repeat
    // until one makes no swap. Two modlines that read each other swap on each pass and run into
    // the limit.
    for (int pass = 0; pass < MaxReorderPasses; ++pass) {
        bool exchanged = false;
        for (int j = 0; j < ModlinesPerKey; ++j) {
            const unsigned char source = record(node, k, j)[RecSource];
            if (!isReference(source))
                continue;
            const int t = source - SourceModline1Output;
            if (t <= j)
                continue;
            swapModlines(node, k, j, t);
            // All six records are checked, as others may name either swapped position. If modline
            // 0 reads modline 2, the reader moves to 2 and its source is rewritten from the third
            // output to the first.
            for (int r = 0; r < ModlinesPerKey; ++r) {
                unsigned char &s = record(node, k, r)[RecSource];
                if (s == SourceModline1Output + j)
                    s = static_cast<unsigned char>(SourceModline1Output + t);
                else if (s == SourceModline1Output + t)
                    s = static_cast<unsigned char>(SourceModline1Output + j);
            }
            exchanged = true;
        }
        if (!exchanged)
            return;
    }
    diag("******bizarre: can't rearange modlines for key[%d]", k);
}

} // namespace

void buildSceneImage(t_trevalon *x)
{
    if (!x->scene_list)
        return;
    int sceneCount = 0;
    for (SceneNode *node = x->scene_list; node; node = node->next)
        ++sceneCount;

    unsigned char *desc = descriptor();
    std::memset(desc, 0, DescriptorSize);
    desc[1] = DescriptorKindImage;
    desc[DescriptorSceneCount] = static_cast<unsigned char>(sceneCount & 0xFF);

    ZelWriter &writer = workWriter();
    writer.header(x->address_flags);
    writer.openStream(CategoryTypeDownload, DescriptorSize);
    writer.beginBlock(desc, DescriptorSize);
    dumpSceneArrayStart(x);

    static const Symbol *limitSelector = internSymbol("modlineLimitExceeded");
    static unsigned char block[MaxSceneBlock];
    int scenePosition = 0;
    for (SceneNode *node = x->scene_list; node; node = node->next, ++scenePosition) {
        unsigned char *header = node->image;
        int written[MaxWrittenModlines];
        unsigned char otherKeys[MaxWrittenModlines][2];
        unsigned char pedals[MaxWrittenModlines][2];
        int n = 0;
        int dropped = 0;
        int otherKeyCount = 0;
        int pedalCount = 0;

        for (int k = 0; k < KeyCount; ++k) {
            reorderKey(node, k);
            unsigned char *keyRecord = header + HeaderKeyRecords + k * KeyRecordSize;
            keyRecord[KeyModlineCount] = 0;
            for (int m = 0; m < ModlinesPerKey; ++m) {
                unsigned char &enabled = node->enable[k * ModlinesPerKey + m];
                if (!enabled)
                    continue;
                // Modlines beyond the limit are only counted, which keeps the fixed arrays and the
                // block within bounds.
                if (n >= MaxWrittenModlines) {
                    ++dropped;
                    continue;
                }
                unsigned char *rec = record(node, k, m);
                const unsigned char source = rec[RecSource];
                if (isReference(source)) {
                    const int t = source - SourceModline1Output;
                    // Clearing the flag here carries along a chain: a later modline that reads
                    // this one finds it disabled and is left out too.
                    if (!node->enable[k * ModlinesPerKey + t]) {
                        enabled = 0; // reads a modline that is not written
                        continue;
                    }
                    int clear = 0;
                    // Disabled modlines leave no gap in the written records, so the reference
                    // drops by the number of them before its target. With modline 0 disabled, a
                    // reference to modline 2 becomes one to modline 1.
                    for (int i = 0; i < t; ++i)
                        clear += node->enable[k * ModlinesPerKey + i] ? 0 : 1;
                    rec[RecSource] = static_cast<unsigned char>(source - clear);
                } else if (source == SourceNavY
                           || (source >= SourceAnyKeyValue && source <= SourceOtherKeyPressed)) {
                    // Each list entry pairs the key with the record's position among all written
                    // records of the scene, not its position within the key.
                    otherKeys[otherKeyCount][0] = static_cast<unsigned char>(k);
                    otherKeys[otherKeyCount][1] = static_cast<unsigned char>(n);
                    ++otherKeyCount;
                } else if (source == SourcePedal) {
                    pedals[pedalCount][0] = static_cast<unsigned char>(k);
                    pedals[pedalCount][1] = static_cast<unsigned char>(n);
                    ++pedalCount;
                }
                written[n] = k * ModlinesPerKey + m;
                ++keyRecord[KeyModlineCount];
                ++n;
            }
        }

        if (dropped) {
            Atom counts[2];
            counts[0].type = AtomLong;
            counts[0].value.l = scenePosition;
            counts[1].type = AtomLong;
            counts[1].value.l = dropped;
            outletPrint(x->outlet, limitSelector, 2, counts);
        }

        const int poolLength = node->poolLength;
        // The sections follow each other without gaps. With 3 records, 1 other-key entry, no pedal
        // entry and a 10-byte pool, the offsets are 150, 152, 152 and 162.
        const int otherKeyIndex = SceneHeaderSize + ModlineRecordSize * n;
        const int pedalIndex = otherKeyIndex + 2 * otherKeyCount;
        const int stringIndex = pedalIndex + 2 * pedalCount;
        const int endIndex = stringIndex + poolLength;
        putBigEndian16(header + HeaderOtherKeyIndex, otherKeyIndex);
        putBigEndian16(header + HeaderPedalIndex, pedalIndex);
        putBigEndian16(header + HeaderStringIndex, stringIndex);
        putBigEndian16(header + HeaderEndIndex, endIndex);

        // Ends the previous block, which for the first scene is the descriptor, by announcing this
        // scene's length; endIndex must therefore be final here.
        writer.closeBlock(endIndex);
        unsigned char *at = block;
        std::memcpy(at, header, SceneHeaderSize);
        at += SceneHeaderSize;
        for (int i = 0; i < n; ++i, at += ModlineRecordSize)
            std::memcpy(at, node->image + SceneHeaderSize + written[i] * ModlineRecordSize, ModlineRecordSize);
        std::memcpy(at, otherKeys, std::size_t(2 * otherKeyCount));
        at += 2 * otherKeyCount;
        std::memcpy(at, pedals, std::size_t(2 * pedalCount));
        at += 2 * pedalCount;
        std::memcpy(at, node->pool, std::size_t(poolLength));
        writer.beginBlock(block, endIndex);
        dumpScene(x, block, n, otherKeyCount, pedalCount, poolLength);
    }

    writer.closeBlock(0);
    writer.flush();
    writer.end();
    dumpSceneArrayEnd(x);
    storeOutput(x, StoredImage, "send_standalone_image");

    // The nodes now hold reordered records and renumbered sources; building from them again would
    // lower the references a second time.
    releaseScenes(x);
}

} // namespace PresetImageCompiler
