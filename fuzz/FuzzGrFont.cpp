// A font range from outside: the bytes are indexed as a memory range, then a text over its
// codes is measured and built into a model (clipped, scaled, with effects), as a font file
// of the archive would be once loaded.
// Input: first code (2 bytes, little-endian), effects (2 bytes), cell width, cell height,
// height scale, clip choice, text length n, n text bytes (code offsets from the first code;
// 0xFF a space), then the glyph records.

#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrFont.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

constexpr size_t HEADER_BYTES = 9;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static PropContext* s_context = [] {
        PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(context);
        return context;
    }();
    (void)s_context;
    if (size < HEADER_BYTES)
        return 0;
    uint16_t firstChar = (uint16_t)(data[0] | data[1] << 8);
    uint32_t effects = (uint32_t)(data[2] | data[3] << 8) & 0x1FF;
    Coord2u cell = {1u + data[4] % 64, 1u + data[5] % 64};
    float height = (float)cell.y * (1 + (data[6] & 7)) / 4;
    uint8_t clipChoice = data[7];
    size_t textLength = data[8] % 64;
    if (size < HEADER_BYTES + textLength)
        return 0;
    char16_t text[64];
    for (size_t i = 0; i < textLength; ++i) {
        uint8_t b = data[HEADER_BYTES + i];
        text[i] = b == 0xFF ? u' ' : (char16_t)(uint16_t)(firstChar + b % 32);
    }
    const uint8_t* records = data + HEADER_BYTES + textLength;
    uint32_t recordBytes = (uint32_t)(size - HEADER_BYTES - textLength);

    HGrFont font = GrFontCreate(clipChoice & 0x80, cell);
    GrFontAddMemoryRange(font, firstChar, records, recordBytes);
    uint32_t chars = 0;
    float width = 0;
    GrFontMeasure(font, text, (uint32_t)textLength, 40.5f, height, effects, &chars, &width);
    Check(chars <= textLength);
    Check(width >= 0);
    const float pos[3] = {-3.5f, 2.25f, 0};
    const float clips[4][4] = {
        {-1e6f, -1e6f, 1e6f, 1e6f},
        {0, 0, 30, 30},
        {10, 5, 11, 6},
        {100, 100, 200, 200},
    };
    uint32_t color = 0xC0FF8040;
    HGrModel model = GrFontBuildModel(font, text, (uint32_t)textLength, height, pos, clips[clipChoice & 3], &color,
                                      effects);
    Check(model != nullptr);
    HandleClose(model);
    HandleClose(font);
    return 0;
}
