#include "Client/Const/Programmer/ConstColor.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Base/Services/Color.h"
#include "Client/Const/Const.h"

struct ConstColorGuildRow {
    float contrast;
    float hue;
    float saturation;
    float lightness;
    float low;  // brightness of step 0 and of the last step
    float high;
};

struct ConstColorNumbered {
    uint32_t argb;
    uint32_t light;
    uint32_t text;
    ColorAdjust adjust;
};

#include "Client/Const/Gen/ConstColor.inc"

static_assert(arrsize(s_colorGuild) == COLOR_COUNT_GUILD);
static_assert(arrsize(s_colorNumbered) == COLOR_NUMBERED_LAST);

void ConstColorRecordToAdjust(const ConstColorRecord& record, ColorAdjust* result) {
    result->brightness = (float)((int)record.c0 - 128) / 255.0f;
    result->contrast = (float)(4 * record.c1) / 256.0f;
    result->hue = (float)(2 * record.c2) * 3.1415927f / 256.0f;
    result->saturation = (float)record.c3 / 64.0f;
    result->lightness = (float)record.c4 / 128.0f;
}

static uint8_t ColorByte(float channel) {
    int value = MathRound(channel * 255.0f);
    return (uint8_t)(value < 0 ? 0 : value > 255 ? 255 : value);
}

void ConstColorRecordToRgb(const ConstColorRecord& record, uint8_t bgr[3]) {
    float lightness = (float)record.c4 / 510.0f + 0.25f;
    float saturation = (float)record.c3 / 64.0f;
    if (saturation > 1.0f)
        saturation = 1.0f;
    float hue = (float)record.c2 / 255.0f;
    float r, g, b;
    ColorHslToRgb(hue, saturation, lightness, &r, &g, &b);
    bgr[0] = ColorByte(b);
    bgr[1] = ColorByte(g);
    bgr[2] = ColorByte(r);
}

void ConstColorShiftToAdjust(int8_t hue, int8_t saturation, int8_t lightness, float result[3]) {
    if (hue < 0)
        hue = (int8_t)(uint8_t)(hue + 100);
    result[0] = (float)hue * 0.06283185631036758f;
    result[1] = 1.0f + (float)saturation * 0.01f;
    result[2] = 1.0f + (float)lightness * 0.01f;
}

uint8_t ConstColorGuildPack(const ConstColorGuild& colorGuild) {
    ASSERT(colorGuild.colorId < COLOR_COUNT_GUILD);
    ASSERT(colorGuild.brightness < COLOR_COUNT_GUILD_BRIGHTNESS);
    return (uint8_t)(colorGuild.colorId << 4 | colorGuild.brightness);
}

ConstColorGuild ConstColorGuildUnpack(unsigned packed) {
    ASSERT(packed < 256);
    return {packed >> 4, packed & 15};
}

void ConstColorGuildGetAdjust(const ConstColorGuild& color, ColorAdjust* result) {
    ASSERT(color.brightness < COLOR_COUNT_GUILD_BRIGHTNESS);
    ASSERT(color.colorId < COLOR_COUNT_GUILD);
    ASSERT(result);
    const ConstColorGuildRow& row = s_colorGuild[color.colorId];
    result->brightness = row.low + (row.high - row.low) * ((float)color.brightness / 15.0f);
    result->contrast = row.contrast;
    result->hue = row.hue;
    result->saturation = row.saturation;
    result->lightness = row.lightness;
}

void ConstColorGuildGetAdjustPacked(unsigned packed, ColorAdjust* result) {
    ASSERT(packed < 256);
    ConstColorGuildGetAdjust({packed >> 4, packed & 15}, result);
}

static const ConstColorNumbered& Numbered(unsigned colorId) {
    return s_colorNumbered[(colorId > COLOR_NUMBERED_LAST ? COLOR_NUMBERED_LAST : colorId) - 1];
}

void ConstColorGetArgb(uint32_t* argb, unsigned colorId) {
    ASSERT(colorId);
    *argb = Numbered(colorId).argb;
}

void ConstColorGetArgbLight(uint32_t* argb, unsigned colorId) {
    ASSERT(colorId);
    *argb = Numbered(colorId).light;
}

uint32_t ConstColorGetTextId(unsigned colorId) {
    ASSERT(colorId);
    return Numbered(colorId).text;
}

const ColorAdjust* ConstColorGetInfo(unsigned colorId) {
    ASSERT(colorId);
    return &Numbered(colorId).adjust;
}
