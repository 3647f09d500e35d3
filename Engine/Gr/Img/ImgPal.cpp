#include "Engine/Gr/Img/ImgPal.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Img/ImgPrec.h"

// A grid of 15 cells per channel; cell k covers the values 16k to 16k + 31, so neighbouring
// cells overlap by 16 and every entry within 8 of a colour is among its cell's candidates.
constexpr unsigned PAL_AXIS_CELLS = 15;
constexpr unsigned PAL_CELLS = PAL_AXIS_CELLS * PAL_AXIS_CELLS * PAL_AXIS_CELLS;
constexpr unsigned PAL_ENTRIES = 256;
// Every entry in at most eight cells, and one chosen entry for each cell left empty.
constexpr unsigned PAL_POOL_NODES = PAL_ENTRIES * 8 + PAL_CELLS;
constexpr uint32_t PAL_NO_NODE = 0xFFFFFFFF;
constexpr uint32_t PAL_OPAQUE_ALPHA = 128;
// The red channel given to transparent entries: far enough from every reference colour that
// they rank behind every opaque entry, near enough that a distance shifted by 8 bits fits 32.
constexpr int32_t PAL_FAR = 2048;

struct PalNode {
    uint32_t entry;
    uint32_t next;
};

static unsigned PalCell(unsigned r, unsigned g, unsigned b) {
    return r * PAL_AXIS_CELLS * PAL_AXIS_CELLS + g * PAL_AXIS_CELLS + b;
}

// The cell whose middle half holds v (the end cells take the ends of the range).
static unsigned PalLookupCell(unsigned v) {
    return ((v + 8) >> 4) - (v >= 8) - (v >= 248);
}

static unsigned Channel(uint32_t color, unsigned shift) {
    return (color >> shift) & 0xFF;
}

uint8_t* ImgPalCreateInverse(const uint32_t* palette) {
    uint8_t* inverse = (uint8_t*)MEM_ALLOC(IMG_PAL_INVERSE_BYTES, 0);

    TArrayExact<PalNode> pool;
    pool.SetCount(PAL_POOL_NODES);
    unsigned used = 0;
    uint32_t heads[PAL_CELLS];
    for (uint32_t& head : heads)
        head = PAL_NO_NODE;

    bool anyOpaque = false;
    for (uint32_t entry = 0; entry < PAL_ENTRIES; ++entry) {
        uint32_t color = palette[entry];
        if ((color >> 24) < PAL_OPAQUE_ALPHA)
            continue;
        anyOpaque = true;
        unsigned lo[3], hi[3];
        for (unsigned c = 0; c < 3; ++c) {
            unsigned v = Channel(color, 16 - 8 * c) / 16;
            lo[c] = v ? v - 1 : 0;
            hi[c] = v < PAL_AXIS_CELLS - 1 ? v : PAL_AXIS_CELLS - 1;
        }
        for (unsigned r = lo[0]; r <= hi[0]; ++r) {
            for (unsigned g = lo[1]; g <= hi[1]; ++g) {
                for (unsigned b = lo[2]; b <= hi[2]; ++b) {
                    unsigned cell = PalCell(r, g, b);
                    pool[used] = {entry, heads[cell]};
                    heads[cell] = used++;
                }
            }
        }
    }

    if (anyOpaque) {
        // The entries' channels apart, so that the search below is a plain loop of arithmetic
        // the compiler can vectorise; transparent entries are moved out of reach.
        int32_t reds[PAL_ENTRIES], greens[PAL_ENTRIES], blues[PAL_ENTRIES];
        for (uint32_t entry = 0; entry < PAL_ENTRIES; ++entry) {
            uint32_t color = palette[entry];
            bool opaque = (color >> 24) >= PAL_OPAQUE_ALPHA;
            reds[entry] = opaque ? (int32_t)Channel(color, 16) : PAL_FAR;
            greens[entry] = (int32_t)Channel(color, 8);
            blues[entry] = (int32_t)Channel(color, 0);
        }
        for (unsigned r = 0; r < PAL_AXIS_CELLS; ++r) {
            for (unsigned g = 0; g < PAL_AXIS_CELLS; ++g) {
                for (unsigned b = 0; b < PAL_AXIS_CELLS; ++b) {
                    unsigned cell = PalCell(r, g, b);
                    if (heads[cell] != PAL_NO_NODE)
                        continue;
                    int32_t refR = 16 * (int32_t)(r + 1), refG = 16 * (int32_t)(g + 1), refB = 16 * (int32_t)(b + 1);
                    // The distance above the complement of the index: the smallest distance
                    // wins, and on equal distance the higher index.
                    uint32_t best = UINT32_MAX;
                    for (uint32_t entry = 0; entry < PAL_ENTRIES; ++entry) {
                        int32_t dr = reds[entry] - refR, dg = greens[entry] - refG, db = blues[entry] - refB;
                        uint32_t d = (uint32_t)(dr * dr + dg * dg + db * db);
                        uint32_t rank = d << 8 | (PAL_ENTRIES - 1 - entry);
                        best = rank < best ? rank : best;
                    }
                    pool[used] = {PAL_ENTRIES - 1 - (best & 0xFF), PAL_NO_NODE};
                    heads[cell] = used++;
                }
            }
        }
    }

    uint32_t transparent = 0;
    for (uint32_t entry = 1; entry < PAL_ENTRIES; ++entry) {
        if ((palette[entry] >> 24) < (palette[transparent] >> 24))
            transparent = entry;
    }
    inverse[IMG_PAL_TRANSPARENT] = (uint8_t)transparent;

    const PalNode* nodes = pool.Ptr();
    unsigned key = 0;
    for (uint32_t r5 = 0; r5 < 32; ++r5) {
        unsigned r = EQ_UP(8, 5, r5);
        unsigned cellR = PalLookupCell(r);
        for (uint32_t g6 = 0; g6 < 64; ++g6) {
            unsigned g = EQ_UP(8, 6, g6);
            unsigned cellG = PalLookupCell(g);
            for (uint32_t b5 = 0; b5 < 32; ++b5, ++key) {
                unsigned b = EQ_UP(8, 5, b5);
                uint32_t node = heads[PalCell(cellR, cellG, PalLookupCell(b))];
                // Without any opaque entry every colour takes the transparent one.
                uint32_t best = PAL_NO_NODE, bestEntry = transparent;
                for (; node != PAL_NO_NODE; node = nodes[node].next) {
                    uint32_t color = palette[nodes[node].entry];
                    int32_t dr = (int32_t)Channel(color, 16) - (int32_t)r;
                    int32_t dg = (int32_t)Channel(color, 8) - (int32_t)g;
                    int32_t db = (int32_t)Channel(color, 0) - (int32_t)b;
                    uint32_t d = (uint32_t)(dr * dr + dg * dg + db * db);
                    // The list runs from the highest index down: among equals the lowest wins.
                    if (d <= best) {
                        best = d;
                        bestEntry = nodes[node].entry;
                    }
                }
                inverse[key] = (uint8_t)bestEntry;
            }
        }
    }
    return inverse;
}

void ImgPalFreeInverse(uint8_t* inverse) {
    ASSERT(inverse);
    MemFree(inverse);
}

int ImgPalHasAlpha(const uint32_t* palette) {
    for (unsigned entry = 0; entry < PAL_ENTRIES; ++entry) {
        if ((palette[entry] >> 24) != 0xFF)
            return 1;
    }
    return 0;
}
