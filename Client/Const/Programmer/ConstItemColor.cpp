#include "Client/Const/Programmer/ConstItemColor.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Base/Services/Color.h"
#include "Client/Const/Const.h"

struct ConstItemColorQuant {
    uint32_t bits;
    uint32_t shift;
    float minimum;
    float maximum;
};

#include "Client/Const/Gen/ConstItemColor.inc"

static_assert(arrsize(s_itemColorQuant) == 5);

// Decode factors of the quantised form, one per adjustment component.
static float s_decode[arrsize(s_itemColorQuant)];

static struct ItemColorInit {
    ItemColorInit() {
        for (unsigned k = 0; k < arrsize(s_itemColorQuant); ++k) {
            const ConstItemColorQuant& q = s_itemColorQuant[k];
            float encode = (float)((1u << q.bits) - 1) / (q.maximum - q.minimum);
            s_decode[k] = 1.0f / encode;
        }
    }
} s_itemColorInit;

static void Unchanged(ColorAdjust* result) {
    *result = {0.0f, 1.0f, 0.0f, 1.0f, 1.0f};
}

bool ConstItemColorUnpack(uint32_t packed, uint32_t itemFlags, unsigned material, ColorAdjust* result) {
    if (itemFlags & ITEM_COLOR_FLAG_DYE_FORM)
        return ConstItemColorUnpackMaterial(packed, material, result);
    float* out[] = {&result->brightness, &result->contrast, &result->hue, &result->saturation, &result->lightness};
    for (unsigned k = 0; k < arrsize(s_itemColorQuant); ++k) {
        const ConstItemColorQuant& q = s_itemColorQuant[k];
        unsigned step = ((packed & 0xffff) >> q.shift) & ((1u << q.bits) - 1);
        *out[k] = (float)step * s_decode[k] + q.minimum;
    }
    return true;
}

static uint8_t ColorByte(float value) {
    int rounded = MathRound(value);
    return (uint8_t)(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

bool ConstItemColorUnpackMaterial(uint32_t packed, unsigned material, ColorAdjust* result) {
    ASSERT(result);
    if (material >= ITEM_MATERIALS)
        material = 1;
    // 0, 14, 15 and more than four dye groups name no colour: server data, so refused.
    if (packed == ITEM_COLOR_IDENTITY || packed == 14 || packed == 15) {
        Unchanged(result);
        return false;
    }
    if (packed < 16) {
        ConstColorRecordToAdjust(*ConstItemGetMaterialColor(packed, material), result);
        return true;
    }
    uint8_t colors[ITEM_COLOR_DYE_GROUPS_MAX][3];
    unsigned colorCount = 0;
    unsigned contrast = 0;
    unsigned brightness = 0;
    for (uint32_t rest = packed; rest; rest >>= 4) {
        unsigned dye = rest & 15;
        if (dye == 0 || dye >= ITEM_COLORS)
            continue;
        if (colorCount >= arrsize(colors)) {
            Unchanged(result);
            return false;
        }
        const ConstColorRecord* record = ConstItemGetMaterialColor(dye, material);
        ConstColorRecordToRgb(*record, colors[colorCount]);
        contrast += record->c1;
        brightness += record->c0;
        ++colorCount;
    }
    // No group between 1 and 13: nothing to mix.
    if (!colorCount) {
        Unchanged(result);
        return false;
    }
    uint8_t mixed[3];
    ColorAverageComplement(&colors[0][0], colorCount, mixed);
    float h, s, l;
    ColorRgbToHsl(mixed[2] / 255.0f, mixed[1] / 255.0f, mixed[0] / 255.0f, &h, &s, &l);
    ConstColorRecord record;
    record.c0 = (uint8_t)(brightness / colorCount);
    record.c1 = (uint8_t)(10 + contrast / colorCount);
    record.c2 = ColorByte(h * 255.0f);
    record.c3 = ColorByte((s + 0.1f) * 255.0f * 0.25f);
    record.c4 = ColorByte(l * 255.0f);
    ConstColorRecordToAdjust(record, result);
    return true;
}

bool ConstItemColorIsDefault(uint32_t packed, uint32_t itemFlags) {
    if (itemFlags & ITEM_COLOR_FLAG_DYE_FORM)
        return packed == ITEM_COLOR_IDENTITY;
    return packed == ITEM_COLOR_DEFAULT_QUANTISED;
}

unsigned ConstItemColorGetDyeIndex(unsigned index) {
    return index < arrsize(s_itemDyeIndex) ? s_itemDyeIndex[index] : 0;
}
