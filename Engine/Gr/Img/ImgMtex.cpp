#include "Engine/Gr/Img/ImgMtex.h"

#include "Base/Compress/CmpIo.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Engine/Gr/Img/ImgDxt.h"

#include <string.h>

constexpr size_t MTEX_MIN_FILE_BYTES = 20;
// A run covers 1 to 18 blocks.
constexpr unsigned MTEX_MAX_RUN = 18;
// Block columns and rows 0, 1, 30 and 31 of each 32-block tile are mirrored borders.
constexpr uint32_t TERRAIN_BORDERS = 0xC0000003;
constexpr unsigned TERRAIN_SIZE = 256;
constexpr unsigned TERRAIN_BLOCKS = TERRAIN_SIZE / DXT_BLOCK_CX;

static const char s_fourCCs[][4] = {
    {'D', 'X', 'T', '1'}, {'D', 'X', 'T', '2'}, {'D', 'X', 'T', '3'}, {'D', 'X', 'T', '4'},
    {'D', 'X', 'T', '5'}, {'D', 'X', 'T', 'A'}, {'D', 'X', 'T', 'L'}, {'D', 'X', 'T', 'N'},
};
static const char s_magicMtex[4] = {'M', 'T', 'E', 'X'};
static const char s_magicMttx[4] = {'M', 'T', 'T', 'X'};

// The methods and block layout of one level.
struct MtexLevelInfo {
    unsigned format;
    bool hasA;            // first half: alpha, or DXTN's opaque data
    bool hasC;            // colour half
    unsigned blockBytes;
    unsigned offsetC;     // of the colour half in a block
    unsigned blocksX;
    unsigned blocks;
    bool terrain;
    uint8_t* bits;
    uint32_t* mapA;
    uint32_t* mapC;
    unsigned markedA;
    unsigned markedC;
};

static void MtexInitLevel(MtexLevelInfo* level, unsigned format, uint32_t width, uint32_t height) {
    level->format = format;
    level->hasA = format != GR_FORMAT_DXT1;
    level->hasC = format != GR_FORMAT_DXTA;
    level->blockBytes = level->hasA && level->hasC ? 2 * DXT_HALF_BYTES : DXT_HALF_BYTES;
    level->offsetC = level->hasA ? DXT_HALF_BYTES : 0;
    level->blocksX = (width + DXT_BLOCK_CX - 1) / DXT_BLOCK_CX;
    level->blocks = level->blocksX * ((height + DXT_BLOCK_CY - 1) / DXT_BLOCK_CY);
    level->terrain = false;
    level->markedA = level->markedC = 0;
}

static unsigned MtexMapWords(unsigned blocks) {
    return (blocks + 31) / 32;
}

static void MtexClearMaps(MtexLevelInfo* level) {
    MemZero(level->mapA, (size_t)MtexMapWords(level->blocks) * 4);
    MemZero(level->mapC, (size_t)MtexMapWords(level->blocks) * 4);
    level->markedA = level->markedC = 0;
}

static bool MapTest(const uint32_t* map, unsigned block) {
    return (map[block >> 5] >> (block & 31)) & 1;
}

static void MapMark(uint32_t* map, unsigned* marked, unsigned block) {
    uint32_t bit = 1u << (block & 31);
    if (!(map[block >> 5] & bit)) {
        map[block >> 5] |= bit;
        ++*marked;
    }
}

static unsigned MtexNextUnmarked(const uint32_t* map, unsigned blocks, unsigned block) {
    while (block < blocks && MapTest(map, block))
        ++block;
    return block;
}

static bool MtexIsTerrain(unsigned format, uint32_t width, uint32_t height) {
    return width == TERRAIN_SIZE && height == TERRAIN_SIZE &&
           (format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3);
}

static bool TerrainIsBorder(unsigned position) {
    return (TERRAIN_BORDERS >> (position % 32)) & 1;
}

static void TerrainMarkBorders(MtexLevelInfo* level) {
    for (unsigned y = 0; y < TERRAIN_BLOCKS; ++y) {
        for (unsigned x = 0; x < TERRAIN_BLOCKS; ++x) {
            if (TerrainIsBorder(x) || TerrainIsBorder(y)) {
                MapMark(level->mapA, &level->markedA, y * TERRAIN_BLOCKS + x);
                MapMark(level->mapC, &level->markedC, y * TERRAIN_BLOCKS + x);
            }
        }
    }
}

static uint32_t TerrainMirrorAlphaRow(uint32_t row) {
    return (row & 15) << 12 | ((row >> 4) & 15) << 8 | ((row >> 8) & 15) << 4 | row >> 12;
}

static uint8_t TerrainMirrorIndexRow(uint8_t row) {
    return (uint8_t)((row & 3) << 6 | ((row >> 2) & 3) << 4 | ((row >> 4) & 3) << 2 | row >> 6);
}

// Each border block becomes the mirror image of the inner block that its position reflects.
static void TerrainRebuildBorders(const MtexLevelInfo& level) {
    for (unsigned y = 0; y < TERRAIN_BLOCKS; ++y) {
        for (unsigned x = 0; x < TERRAIN_BLOCKS; ++x) {
            bool mirrorX = TerrainIsBorder(x), mirrorY = TerrainIsBorder(y);
            if (!mirrorX && !mirrorY)
                continue;
            const uint8_t* source =
                level.bits + ((mirrorY ? y ^ 3 : y) * TERRAIN_BLOCKS + (mirrorX ? x ^ 3 : x)) * level.blockBytes;
            uint8_t* dest = level.bits + (y * TERRAIN_BLOCKS + x) * level.blockBytes;
            uint8_t alpha[DXT_HALF_BYTES];
            uint8_t indices[4];
            for (unsigned r = 0; r < 4; ++r) {
                unsigned from = mirrorY ? 3 - r : r;
                uint32_t row = source[2 * from] | (uint32_t)source[2 * from + 1] << 8;
                if (mirrorX)
                    row = TerrainMirrorAlphaRow(row);
                alpha[2 * r] = (uint8_t)row;
                alpha[2 * r + 1] = (uint8_t)(row >> 8);
                uint8_t indexRow = source[DXT_HALF_BYTES + 4 + from];
                indices[r] = mirrorX ? TerrainMirrorIndexRow(indexRow) : indexRow;
            }
            memcpy(dest, alpha, DXT_HALF_BYTES);
            memcpy(dest + DXT_HALF_BYTES, source + DXT_HALF_BYTES, 4);
            memcpy(dest + DXT_HALF_BYTES + 4, indices, 4);
        }
    }
}

// The packing methods, in the order a level offers and reads them.
enum MtexMethodKind : unsigned {
    MTEX_KIND_TRANSPARENT,
    MTEX_KIND_EXPLICIT_ALPHA,
    MTEX_KIND_INTERP_ALPHA,
    MTEX_KIND_SOLID_COLOR,
    MTEX_KINDS,
};

struct MtexMethod {
    uint32_t bit;
    unsigned headerBits;
    bool threeClasses;
    bool usesMapA;  // else map C
};

static const MtexMethod s_methods[MTEX_KINDS] = {
    {MTEX_METHOD_TRANSPARENT, 0, false, false},
    {MTEX_METHOD_EXPLICIT_ALPHA, 4, true, true},
    {MTEX_METHOD_INTERP_ALPHA, 8, true, true},
    {MTEX_METHOD_SOLID_COLOR, 24, false, false},
};

static bool MtexMethodApplies(unsigned kind, unsigned format) {
    switch (kind) {
        case MTEX_KIND_TRANSPARENT:
            return format == GR_FORMAT_DXT1;
        case MTEX_KIND_EXPLICIT_ALPHA:
            return format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3;
        case MTEX_KIND_INTERP_ALPHA:
            return format == GR_FORMAT_DXT4 || format == GR_FORMAT_DXT5 || format == GR_FORMAT_DXTA ||
                   format == GR_FORMAT_DXTL;
        case MTEX_KIND_SOLID_COLOR:
            return format != GR_FORMAT_DXTA;
        default:
            ASSERT_SWITCH(kind);
    }
}

// Writes the block of a non-zero class and marks it in the maps the method names.
static void MtexApplyClass(MtexLevelInfo* level, unsigned kind, unsigned block, const uint8_t* classBlocks,
                           unsigned cls) {
    uint8_t* bits = level->bits + (size_t)block * level->blockBytes;
    const uint8_t* half = classBlocks + (cls - 1) * DXT_HALF_BYTES;
    if (kind == MTEX_KIND_TRANSPARENT || kind == MTEX_KIND_SOLID_COLOR) {
        memcpy(bits + level->offsetC, half, DXT_HALF_BYTES);
        MapMark(level->mapC, &level->markedC, block);
        if (kind == MTEX_KIND_TRANSPARENT)
            MapMark(level->mapA, &level->markedA, block);
    } else {
        memcpy(bits, half, DXT_HALF_BYTES);
        MapMark(level->mapA, &level->markedA, block);
    }
}

// The halves the loader writes for classes 1 and 2 of a method with its header value.
static void MtexClassBlocks(uint8_t out[2 * DXT_HALF_BYTES], unsigned kind, uint32_t header, unsigned format) {
    memset(out, 0, 2 * DXT_HALF_BYTES);
    switch (kind) {
        case MTEX_KIND_TRANSPARENT:
            MemStore32(out, 0xFFFFFFFE);
            MemStore32(out + 4, 0xFFFFFFFF);
            break;
        case MTEX_KIND_EXPLICIT_ALPHA:
            memset(out + DXT_HALF_BYTES, (int)(header * 0x11), DXT_HALF_BYTES);
            break;
        case MTEX_KIND_INTERP_ALPHA:
            ImgDxtEncodeSolidAlpha(out + DXT_HALF_BYTES, header);
            break;
        case MTEX_KIND_SOLID_COLOR:
            ImgDxtEncodeSolidBlock(out, header, format == GR_FORMAT_DXT1);
            break;
        default:
            ASSERT_SWITCH(kind);
    }
}

// Loading.

// Counts what it reads, so that a stream cut short shows.
struct MtexBitReader {
    CmpBitReader bits;
    uint64_t read;
    uint64_t available;
};

static uint32_t MtexRead(MtexBitReader* reader, unsigned bitCount) {
    reader->read += bitCount;
    return CmpIoRead(&reader->bits, bitCount);
}

static bool MtexReaderOverrun(const MtexBitReader& reader) {
    return reader.read > reader.available;
}

static unsigned MtexReadRun(MtexBitReader* reader) {
    if (MtexRead(reader, 1))
        return 1;
    if (MtexRead(reader, 1))
        return MTEX_MAX_RUN;
    return 17 - MtexRead(reader, 4);
}

static unsigned MtexReadClass(MtexBitReader* reader, bool threeClasses) {
    if (!MtexRead(reader, 1))
        return 0;
    if (!threeClasses)
        return 1;
    return 1 + MtexRead(reader, 1);
}

static bool MtexReadSection(MtexLevelInfo* level, MtexBitReader* reader, unsigned kind) {
    const MtexMethod& method = s_methods[kind];
    uint32_t header = method.headerBits ? MtexRead(reader, method.headerBits) : 0;
    uint8_t classBlocks[2 * DXT_HALF_BYTES];
    MtexClassBlocks(classBlocks, kind, header, level->format);

    // The map is re-read on every step: the transparent method marks both maps as it goes.
    const uint32_t* map = method.usesMapA ? level->mapA : level->mapC;
    unsigned block = MtexNextUnmarked(map, level->blocks, 0);
    while (block < level->blocks) {
        unsigned run = MtexReadRun(reader);
        unsigned cls = MtexReadClass(reader, method.threeClasses);
        if (MtexReaderOverrun(*reader))
            return false;
        for (unsigned i = 0; i < run && block < level->blocks; ++i) {
            if (cls)
                MtexApplyClass(level, kind, block, classBlocks, cls);
            block = MtexNextUnmarked(map, level->blocks, block + 1);
        }
    }
    return true;
}

static bool MtexLoadLevel(MtexLevelInfo* level, const uint8_t* payload, size_t payloadBytes, uint32_t methods) {
    size_t words = payloadBytes / 4;
    size_t rawWord = 0;
    if (methods) {
        MtexBitReader reader;
        CmpIoReaderInit(&reader.bits, payload, words * 4);
        reader.read = 0;
        reader.available = (uint64_t)words * 32;
        if (level->terrain)
            TerrainMarkBorders(level);
        for (unsigned kind = 0; kind < MTEX_KINDS; ++kind) {
            if ((methods & s_methods[kind].bit) && MtexMethodApplies(kind, level->format)) {
                if (!MtexReadSection(level, &reader, kind))
                    return false;
            }
        }
        rawWord = (size_t)((reader.read + 31) / 32);
    }

    size_t rawA = level->hasA ? level->blocks - level->markedA : 0;
    size_t rawC = level->hasC ? level->blocks - level->markedC : 0;
    if (rawWord + 2 * rawA + 2 * rawC > words)
        return false;
    const uint8_t* raw = payload + rawWord * 4;
    if (level->hasA) {
        for (unsigned b = 0; b < level->blocks; ++b) {
            if (!MapTest(level->mapA, b)) {
                memcpy(level->bits + (size_t)b * level->blockBytes, raw, DXT_HALF_BYTES);
                raw += DXT_HALF_BYTES;
            }
        }
    }
    if (level->hasC) {
        for (unsigned part = 0; part < 2; ++part) {
            for (unsigned b = 0; b < level->blocks; ++b) {
                if (!MapTest(level->mapC, b)) {
                    memcpy(level->bits + (size_t)b * level->blockBytes + level->offsetC + 4 * part, raw, 4);
                    raw += 4;
                }
            }
        }
    }
    if (level->terrain)
        TerrainRebuildBorders(*level);
    return true;
}

static uint64_t TerrainBorderBlocks() {
    unsigned lines = 0;
    for (unsigned p = 0; p < TERRAIN_BLOCKS; ++p)
        lines += TerrainIsBorder(p);
    unsigned inner = TERRAIN_BLOCKS - lines;
    return (uint64_t)TERRAIN_BLOCKS * TERRAIN_BLOCKS - (uint64_t)inner * inner;
}

// The fewest bits of runs that give a class to blocks of one half, the cheapest code of a
// run of 18 taking classBits: the last run may be cut short where the level ends, and one
// block left over takes "1".
static uint64_t MtexLeastRunBits(uint64_t blocks, unsigned classBits) {
    uint64_t runs = (blocks + MTEX_MAX_RUN - 1) / MTEX_MAX_RUN;
    return runs * (2 + classBits) - (blocks % MTEX_MAX_RUN == 1);
}

// The fewest payload bits that code a whole level with these methods, the most a record can
// expand: the header values of the sections read, runs for every half that a set method
// reproduces, the stream ended at a word, and two raw words for every half that no set
// method reproduces. Terrain borders cost nothing where the loader rebuilds them.
static uint64_t MtexLeastPayloadBits(unsigned format, uint32_t width, uint32_t height, uint32_t methods) {
    MtexLevelInfo level;
    MtexInitLevel(&level, format, width, height);
    uint64_t coded = level.blocks;
    if ((methods & MTEX_METHOD_TERRAIN_BORDERS) && MtexIsTerrain(format, width, height))
        coded -= TerrainBorderBlocks();
    // Bits of a non-zero class: one of two classes, "10" or "11" of three; 0 while no set
    // method reproduces the half.
    unsigned classBitsA = 0, classBitsC = 0;
    uint64_t stream = 0;
    for (unsigned kind = 0; kind < MTEX_KINDS; ++kind) {
        const MtexMethod& method = s_methods[kind];
        if (!(methods & method.bit) || !MtexMethodApplies(kind, format))
            continue;
        stream += method.headerBits;
        unsigned classBits = method.threeClasses ? 2 : 1;
        unsigned* part = method.usesMapA ? &classBitsA : &classBitsC;
        if (!*part || classBits < *part)
            *part = classBits;
    }
    uint64_t raw = 0;
    if (level.hasA) {
        if (classBitsA)
            stream += MtexLeastRunBits(coded, classBitsA);
        else
            raw += coded * 2 * 32;
    }
    if (level.hasC) {
        if (classBitsC)
            stream += MtexLeastRunBits(coded, classBitsC);
        else
            raw += coded * 2 * 32;
    }
    return (stream + 31) / 32 * 32 + raw;
}

bool ImgMtexProbe(const void* data, size_t bytes, unsigned* format, Coord2u* dims, unsigned* levels) {
    if (bytes < MTEX_MIN_FILE_BYTES)
        return false;
    const uint8_t* file = (const uint8_t*)data;
    MtexHeader header;
    memcpy(&header, file, sizeof(header));
    if (memcmp(header.magic, s_magicMtex, 4) && memcmp(header.magic, s_magicMttx, 4))
        return false;
    unsigned found = GR_FORMATS;
    for (unsigned i = 0; i < sizeof(s_fourCCs) / sizeof(s_fourCCs[0]); ++i) {
        if (!memcmp(header.fourCC, s_fourCCs[i], 4))
            found = GR_FORMAT_DXT1 + i;
    }
    if (found == GR_FORMATS || !header.width || !header.height)
        return false;

    uint32_t width = header.width, height = header.height;
    unsigned n = 0;
    size_t offset = sizeof(MtexHeader);
    while ((width >> n) | (height >> n)) {
        if (bytes - offset < sizeof(MtexLevel))
            return false;
        MtexLevel record;
        memcpy(&record, file + offset, sizeof(record));
        if (record.bytes <= sizeof(MtexLevel) || record.bytes > bytes - offset || record.methods >= MTEX_METHODS)
            return false;
        // The header's dims are a claim that the image memory is then allocated for: each
        // record must be long enough to code its level. The sides are 16-bit, and the
        // graphics device meets its longest side itself.
        Coord2u levelDims = {width >> n ? width >> n : 1, height >> n ? height >> n : 1};
        uint64_t held = (uint64_t)(record.bytes - sizeof(MtexLevel)) / 4 * 32;
        if (!ImgCalcFileDataHolds("ImgMtexProbe", levelDims,
                                  MtexLeastPayloadBits(found, levelDims.x, levelDims.y, record.methods), held))
            return false;
        ++n;
        offset += record.bytes;
        if (offset == bytes)
            break;
    }
    *format = found;
    *dims = {width, height};
    *levels = n;
    return true;
}

bool ImgMtexLoad(const void* data, size_t bytes, unsigned format, const Coord2u& dims, unsigned levels,
                 void* const* levelSlots, const uint32_t* palette) {
    ASSERT(!palette);
    const uint8_t* file = (const uint8_t*)data;
    MtexLevelInfo level;
    MtexInitLevel(&level, format, dims.x, dims.y);
    unsigned mapWords = MtexMapWords(level.blocks);
    uint32_t* maps = (uint32_t*)MEM_ALLOC((size_t)mapWords * 2 * 4, 0);

    bool loaded = true;
    size_t offset = sizeof(MtexHeader);
    uint32_t width = dims.x, height = dims.y;
    for (unsigned l = 0; l < levels && loaded; ++l) {
        // The probe has checked the records; these checks cost nothing and keep a caller
        // that skipped it inside the data.
        MtexLevel record;
        if (offset > bytes || bytes - offset < sizeof(record)) {
            loaded = false;
            break;
        }
        memcpy(&record, file + offset, sizeof(record));
        if (record.bytes <= sizeof(record) || record.bytes > bytes - offset) {
            loaded = false;
            break;
        }
        MtexInitLevel(&level, format, width, height);
        level.bits = (uint8_t*)levelSlots[l];
        level.mapA = maps;
        level.mapC = maps + mapWords;
        level.terrain = (record.methods & MTEX_METHOD_TERRAIN_BORDERS) && MtexIsTerrain(format, width, height);
        MtexClearMaps(&level);
        loaded = MtexLoadLevel(&level, file + offset + sizeof(record), record.bytes - sizeof(record), record.methods);
        offset += record.bytes;
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
    }
    MemFree(maps);
    return loaded;
}

// Saving.

static bool MtexIsUniformExplicit(const uint8_t* half, unsigned* value) {
    uint64_t bits = MemLoad64(half);
    *value = (unsigned)(bits & 15);
    return bits == *value * 0x1111111111111111ull;
}

static bool MtexIsUniformInterp(const uint8_t* half, unsigned* value) {
    uint64_t indices = MemLoad64(half) >> 16;
    unsigned index = (unsigned)(indices & 7);
    if (indices != index * 0x249249249249ull)
        return false;
    unsigned a0 = half[0], a1 = half[1];
    if (index == 0)
        *value = a0;
    else if (index == 1)
        *value = a1;
    else if (a0 > a1)
        *value = ((8 - index) * a0 + (index - 1) * a1 + 3) / 7;
    else if (index <= 5)
        *value = ((6 - index) * a0 + (index - 1) * a1 + 2) / 5;
    else
        *value = index == 6 ? 0 : 255;
    return true;
}

// A colour half whose pixels all take one index: its colour by the DXT1 palette rule.
static bool MtexIsSolidCandidate(const uint8_t* half, uint32_t* color) {
    uint32_t indices = MemLoad32(half + 4);
    if (indices != 0 && indices != 0x55555555 && indices != 0xAAAAAAAA && indices != 0xFFFFFFFF)
        return false;
    uint32_t pixels[DXT_BLOCK_PIXELS];
    ImgDxtDecodeBlock(pixels, half, DXT_ALPHA_1BIT, DXT_VARIANT_PLAIN);
    *color = pixels[0];
    return true;
}

// What a method needs to classify the blocks of a level.
struct MtexChoice {
    uint32_t header;  // header value: bestAlpha, the best interpolated value, the solid colour
    uint32_t best;    // the value or colour of the blocks of the top class
};

static unsigned MtexClassify(const MtexLevelInfo& level, unsigned kind, const MtexChoice& choice, unsigned block) {
    const uint8_t* bits = level.bits + (size_t)block * level.blockBytes;
    unsigned value;
    uint32_t color;
    switch (kind) {
        case MTEX_KIND_TRANSPARENT: {
            uint32_t endpoints = MemLoad32(bits);
            return MemLoad32(bits + 4) == 0xFFFFFFFF && (endpoints & 0xFFFF) <= endpoints >> 16;
        }
        case MTEX_KIND_EXPLICIT_ALPHA:
            if (!MtexIsUniformExplicit(bits, &value))
                return 0;
            return value == 0 ? 1 : choice.best && value == choice.best ? 2 : 0;
        case MTEX_KIND_INTERP_ALPHA:
            if (!MtexIsUniformInterp(bits, &value))
                return 0;
            return value == 0 ? 1 : choice.best && value == choice.best ? 2 : 0;
        case MTEX_KIND_SOLID_COLOR:
            return MtexIsSolidCandidate(bits + level.offsetC, &color) && color == choice.best;
        default:
            ASSERT_SWITCH(kind);
    }
}

// The most frequent of the non-zero values below count, the first to reach its count
// winning ties; 0 when there is none.
static unsigned MtexBestValue(const MtexLevelInfo& level, unsigned kind, const uint32_t* map) {
    unsigned counts[256] = {};
    unsigned best = 0, bestCount = 0;
    for (unsigned b = 0; b < level.blocks; ++b) {
        if (MapTest(map, b))
            continue;
        const uint8_t* bits = level.bits + (size_t)b * level.blockBytes;
        unsigned value;
        bool uniform = kind == MTEX_KIND_EXPLICIT_ALPHA ? MtexIsUniformExplicit(bits, &value)
                                                        : MtexIsUniformInterp(bits, &value);
        if (uniform && value && ++counts[value] > bestCount) {
            best = value;
            bestCount = counts[value];
        }
    }
    return best;
}

// The commonest colour of the candidates with alpha, the smallest winning ties; 0 when none.
static uint32_t MtexModeColor(const MtexLevelInfo& level, const uint32_t* map) {
    unsigned count = 0;
    for (unsigned b = 0; b < level.blocks; ++b) {
        uint32_t color;
        if (!MapTest(map, b) && MtexIsSolidCandidate(level.bits + (size_t)b * level.blockBytes + level.offsetC, &color) &&
            (color >> 24))
            ++count;
    }
    if (!count)
        return 0;
    uint32_t* colors = (uint32_t*)MEM_ALLOC((size_t)count * 2 * 4, 0);
    uint32_t* sorted = colors + count;
    unsigned n = 0;
    for (unsigned b = 0; b < level.blocks; ++b) {
        uint32_t color;
        if (!MapTest(map, b) && MtexIsSolidCandidate(level.bits + (size_t)b * level.blockBytes + level.offsetC, &color) &&
            (color >> 24))
            colors[n++] = color;
    }
    // Least significant byte first over the three colour bytes.
    for (unsigned shift = 0; shift < 24; shift += 8) {
        unsigned starts[257] = {};
        for (unsigned i = 0; i < count; ++i)
            ++starts[((colors[i] >> shift) & 255) + 1];
        for (unsigned k = 1; k < 257; ++k)
            starts[k] += starts[k - 1];
        for (unsigned i = 0; i < count; ++i)
            sorted[starts[(colors[i] >> shift) & 255]++] = colors[i];
        uint32_t* swap = colors;
        colors = sorted;
        sorted = swap;
    }
    uint32_t mode = colors[0];
    unsigned modeCount = 0;
    for (unsigned i = 0; i < count;) {
        unsigned j = i;
        while (j < count && colors[j] == colors[i])
            ++j;
        if (j - i > modeCount) {
            mode = colors[i];
            modeCount = j - i;
        }
        i = j;
    }
    MemFree(colors < sorted ? colors : sorted);
    return mode;
}

// Where the loader's solid block leads a colour: the pixel colour of the block made for it,
// until that no longer changes.
static uint32_t MtexSolidHeader(uint32_t mode, bool threeColor) {
    uint32_t h = mode;
    for (;;) {
        uint8_t half[DXT_HALF_BYTES];
        ImgDxtEncodeSolidBlock(half, h, threeColor);
        uint32_t color = 0;
        MtexIsSolidCandidate(half, &color);
        if (color == h)
            return h;
        h = color;
    }
}

static unsigned MtexRunCodeBits(unsigned run) {
    return run == 1 ? 1 : run == MTEX_MAX_RUN ? 2 : 6;
}

static unsigned MtexClassCodeBits(unsigned cls, bool threeClasses) {
    return threeClasses && cls ? 2 : 1;
}

// Calls emit(run, class) for each run over the blocks not in the map, as the stream holds them.
template <class Emit>
static void MtexForEachRun(const MtexLevelInfo& level, unsigned kind, const MtexChoice& choice, const uint32_t* map,
                           Emit emit) {
    unsigned run = 0, runClass = 0;
    for (unsigned b = 0; b < level.blocks; ++b) {
        if (MapTest(map, b))
            continue;
        unsigned cls = MtexClassify(level, kind, choice, b);
        if (run && (cls != runClass || run == MTEX_MAX_RUN)) {
            emit(run, runClass);
            run = 0;
        }
        runClass = cls;
        ++run;
    }
    if (run)
        emit(run, runClass);
}

static void MtexWriteSection(MtexLevelInfo* level, CmpBitWriter* writer, unsigned kind, const MtexChoice& choice) {
    const MtexMethod& method = s_methods[kind];
    if (method.headerBits)
        CmpIoWrite(writer, choice.header, method.headerBits);
    const uint32_t* map = method.usesMapA ? level->mapA : level->mapC;
    MtexForEachRun(*level, kind, choice, map, [&](unsigned run, unsigned cls) {
        if (run == 1)
            CmpIoWrite(writer, 1, 1);
        else if (run == MTEX_MAX_RUN)
            CmpIoWrite(writer, 1, 2);
        else
            CmpIoWrite(writer, 17 - run, 6);
        if (method.threeClasses && cls)
            CmpIoWrite(writer, 1 + cls, 2);
        else
            CmpIoWrite(writer, cls, 1);
    });
    // Marked only now: the runs above walk the map as it stood when the method began.
    for (unsigned b = 0; b < level->blocks; ++b) {
        if (MapTest(map, b))
            continue;
        unsigned cls = MtexClassify(*level, kind, choice, b);
        if (!cls)
            continue;
        if (kind == MTEX_KIND_TRANSPARENT || kind == MTEX_KIND_SOLID_COLOR) {
            MapMark(level->mapC, &level->markedC, b);
            if (kind == MTEX_KIND_TRANSPARENT)
                MapMark(level->mapA, &level->markedA, b);
        } else {
            MapMark(level->mapA, &level->markedA, b);
        }
    }
}

// Writes the method's section when it shrinks the level; true when it did.
static bool MtexOfferMethod(MtexLevelInfo* level, CmpBitWriter* writer, unsigned kind) {
    const MtexMethod& method = s_methods[kind];
    const uint32_t* map = method.usesMapA ? level->mapA : level->mapC;
    MtexChoice choice = {0, 0};
    if (kind == MTEX_KIND_EXPLICIT_ALPHA || kind == MTEX_KIND_INTERP_ALPHA) {
        choice.best = MtexBestValue(*level, kind, map);
        choice.header = choice.best;
    } else if (kind == MTEX_KIND_SOLID_COLOR) {
        choice.best = MtexModeColor(*level, map);
        choice.header = MtexSolidHeader(choice.best, level->format == GR_FORMAT_DXT1) & 0x00FFFFFF;
    }

    uint64_t cost = method.headerBits, savedWords = 0;
    MtexForEachRun(*level, kind, choice, map, [&](unsigned run, unsigned cls) {
        cost += MtexRunCodeBits(run) + MtexClassCodeBits(cls, method.threeClasses);
        if (cls)
            savedWords += 2 * run;
    });
    if (cost >= 32 * savedWords)
        return false;
    MtexWriteSection(level, writer, kind, choice);
    return true;
}

static void MtexWriteRawPlanes(const MtexLevelInfo& level, uint8_t** cursor) {
    uint8_t* out = *cursor;
    if (level.hasA) {
        for (unsigned b = 0; b < level.blocks; ++b) {
            if (!MapTest(level.mapA, b)) {
                memcpy(out, level.bits + (size_t)b * level.blockBytes, DXT_HALF_BYTES);
                out += DXT_HALF_BYTES;
            }
        }
    }
    if (level.hasC) {
        for (unsigned part = 0; part < 2; ++part) {
            for (unsigned b = 0; b < level.blocks; ++b) {
                if (!MapTest(level.mapC, b)) {
                    memcpy(out, level.bits + (size_t)b * level.blockBytes + level.offsetC + 4 * part, 4);
                    out += 4;
                }
            }
        }
    }
    *cursor = out;
}

bool ImgMtexEncode(const void* const* levelSlots, unsigned format, const Coord2u& dims, unsigned levels,
                   const char magic[4], TArray<uint8_t>* fileData) {
    if (!(ImgFmtClassify(format) & IMG_FMT_COMPRESSED) || !dims.x || !dims.y || dims.x >= 65536 ||
        dims.y >= 65536 || !levels)
        return false;
    uint64_t total = sizeof(MtexHeader);
    for (unsigned l = 0; l < levels; ++l)
        total += sizeof(MtexLevel) + ImgCalcFormatLevelSize(format, dims, l);
    if (total >= MAX_ALLOC)
        return false;

    fileData->SetCount((unsigned)total);
    uint8_t* file = fileData->Ptr();
    MtexHeader header;
    memcpy(header.magic, magic, 4);
    memcpy(header.fourCC, s_fourCCs[format - GR_FORMAT_DXT1], 4);
    header.width = (uint16_t)dims.x;
    header.height = (uint16_t)dims.y;
    memcpy(file, &header, sizeof(header));

    MtexLevelInfo level;
    MtexInitLevel(&level, format, dims.x, dims.y);
    unsigned mapWords = MtexMapWords(level.blocks);
    uint32_t* maps = (uint32_t*)MEM_ALLOC((size_t)mapWords * 2 * 4, 0);
    bool terrainFile = !memcmp(magic, s_magicMttx, 4);

    uint8_t* cursor = file + sizeof(MtexHeader);
    uint32_t width = dims.x, height = dims.y;
    for (unsigned l = 0; l < levels; ++l) {
        uint8_t* record = cursor;
        MtexInitLevel(&level, format, width, height);
        // Read only; the level is not changed.
        level.bits = (uint8_t*)levelSlots[l];
        level.mapA = maps;
        level.mapC = maps + mapWords;
        MtexClearMaps(&level);

        MtexLevel head = {0, 0};
        if (terrainFile && l == 0 && MtexIsTerrain(format, width, height)) {
            head.methods |= MTEX_METHOD_TERRAIN_BORDERS;
            TerrainMarkBorders(&level);
        }
        CmpBitWriter writer;
        uint8_t* stream = record + sizeof(MtexLevel);
        CmpIoWriterInit(&writer, stream, (size_t)(file + total - stream));
        for (unsigned kind = 0; kind < MTEX_KINDS; ++kind) {
            if (MtexMethodApplies(kind, format) && MtexOfferMethod(&level, &writer, kind))
                head.methods |= s_methods[kind].bit;
        }
        CmpIoWriterFlush(&writer);
        cursor = stream + CmpIoWriterBytes(&writer);
        MtexWriteRawPlanes(level, &cursor);

        head.bytes = (uint32_t)(cursor - record);
        ASSERT(head.bytes <= sizeof(MtexLevel) + ImgCalcFormatLevelSize(format, dims, l));
        memcpy(record, &head, sizeof(head));
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
    }
    MemFree(maps);
    fileData->SetCount((unsigned)(cursor - file));
    return true;
}

bool ImgMtexSave(const void* const* levelSlots, const uint32_t*, unsigned format, const Coord2u& dims,
                 unsigned levels, TArray<uint8_t>* fileData) {
    return ImgMtexEncode(levelSlots, format, dims, levels, s_magicMtex, fileData);
}

bool ImgMttxSave(const void* const* levelSlots, const uint32_t*, unsigned format, const Coord2u& dims,
                 unsigned levels, TArray<uint8_t>* fileData) {
    return ImgMtexEncode(levelSlots, format, dims, levels, s_magicMttx, fileData);
}

enum MtexBloatStep { MTEX_BLOAT_LOAD, MTEX_BLOAT_WORKING, MTEX_BLOAT_SCALE, MTEX_BLOAT_CONVERT, MTEX_BLOAT_SAVE };

struct MtexBloat {
    void** image;
    unsigned format;
    Coord2u dims;
    unsigned levelsProvided;
    unsigned levelCount;
    unsigned nextScale;
    unsigned nextConvert;
    void** working;  // ARGB 8888; the image itself when that is its format
    unsigned step;
};

static Coord2u MtexLevelDims(const Coord2u& dims, unsigned level) {
    return {dims.x >> level ? dims.x >> level : 1, dims.y >> level ? dims.y >> level : 1};
}

static void MtexBloatFree(MtexBloat* bloat, void** state) {
    if (bloat->working != bloat->image)
        GrImageFree(bloat->working);
    GrImageFree(bloat->image);
    MemFree(bloat);
    if (state)
        *state = nullptr;
}

// One step; true when the call may go on to the next without returning.
static int MtexBloatStep(MtexBloat* bloat, const void* data, size_t bytes, TArray<uint8_t>* out, void** state,
                         bool* more) {
    *more = true;
    switch (bloat->step) {
    case MTEX_BLOAT_LOAD:
        if (!GrImageLoad(data, bytes, &bloat->image, nullptr, &bloat->format, &bloat->dims, &bloat->levelsProvided)) {
            MtexBloatFree(bloat, state);
            *more = false;
            return 0;
        }
        bloat->levelCount = GrImageGetLevelCount(bloat->dims);
        bloat->nextScale = bloat->levelsProvided;
        bloat->nextConvert = bloat->levelsProvided;
        bloat->step = MTEX_BLOAT_WORKING;
        return 1;
    case MTEX_BLOAT_WORKING:
        bloat->step = MTEX_BLOAT_SCALE;
        if (bloat->format == GR_FORMAT_ARGB_8888) {
            bloat->working = bloat->image;
            return MtexBloatStep(bloat, data, bytes, out, state, more);
        }
        bloat->working = GrImageCreate(GR_FORMAT_ARGB_8888, bloat->dims, 0, nullptr);
        if (!bloat->working || !GrImageBlt(bloat->working, nullptr, GR_FORMAT_ARGB_8888, bloat->image, nullptr,
                                           bloat->format, bloat->dims, bloat->levelsProvided, 0)) {
            MtexBloatFree(bloat, state);
            *more = false;
            return 0;
        }
        return 1;
    case MTEX_BLOAT_SCALE:
        if (bloat->nextScale < bloat->levelCount) {
            unsigned level = bloat->nextScale++;
            GrImageScale(bloat->working[level], nullptr, GR_FORMAT_ARGB_8888, MtexLevelDims(bloat->dims, level),
                         bloat->working[level - 1], nullptr, GR_FORMAT_ARGB_8888,
                         MtexLevelDims(bloat->dims, level - 1), 1.0f);
            return 1;
        }
        bloat->step = bloat->format == GR_FORMAT_ARGB_8888 ? MTEX_BLOAT_SAVE : MTEX_BLOAT_CONVERT;
        return MtexBloatStep(bloat, data, bytes, out, state, more);
    case MTEX_BLOAT_CONVERT:
        if (bloat->nextConvert < bloat->levelCount) {
            unsigned level = bloat->nextConvert++;
            GrImageBlt(bloat->image + level, nullptr, bloat->format, bloat->working + level, nullptr,
                       GR_FORMAT_ARGB_8888, MtexLevelDims(bloat->dims, level), 1, 0);
            return 1;
        }
        bloat->step = MTEX_BLOAT_SAVE;
        return MtexBloatStep(bloat, data, bytes, out, state, more);
    default: {
        int saved = GrImageSaveToMemory(out, u"mtex", bloat->image, nullptr, bloat->format, bloat->dims,
                                        bloat->levelCount);
        MtexBloatFree(bloat, state);
        *more = false;
        return saved;
    }
    }
}

int ImgTextureBloat(const void* data, size_t bytes, TArray<uint8_t>* out, void** state) {
    MtexBloat* bloat = state ? (MtexBloat*)*state : nullptr;
    if (!bloat) {
        bloat = (MtexBloat*)MEM_ALLOC(sizeof(MtexBloat), MEM_FLAG_ZERO);
        if (state)
            *state = bloat;
    }
    bool more = true;
    int result = 0;
    while (more) {
        result = MtexBloatStep(bloat, data, bytes, out, state, &more);
        if (state)
            break;
    }
    return result;
}
