#pragma once
// Colour records and the colour adjustment the presentation applies to textures; guild
// colours and the seven numbered colours.

#include <stdint.h>

// Unchanged: (0, 1, 0, 1, 1).
struct ColorAdjust {
    float brightness;  // an offset
    float contrast;    // factors, 1 = unchanged
    float hue;         // radians
    float saturation;
    float lightness;
};

// 0x80 0x40 0x00 0x40 0x80 is the unchanged adjustment.
struct ConstColorRecord {
    uint8_t c0, c1, c2, c3, c4;
};

constexpr unsigned COLOR_COUNT_GUILD = 16;
constexpr unsigned COLOR_COUNT_GUILD_BRIGHTNESS = 16;
constexpr unsigned COLOR_NUMBERED_LAST = 7;  // ids above it are treated as it

struct ConstColorGuild {
    unsigned colorId;
    unsigned brightness;
};

void ConstColorRecordToAdjust(const ConstColorRecord& record, ColorAdjust* result);
// bgr: blue, green, red.
void ConstColorRecordToRgb(const ConstColorRecord& record, uint8_t bgr[3]);
// result: hue angle, saturation factor, lightness factor.
void ConstColorShiftToAdjust(int8_t hue, int8_t saturation, int8_t lightness, float result[3]);

uint8_t ConstColorGuildPack(const ConstColorGuild& colorGuild);
ConstColorGuild ConstColorGuildUnpack(unsigned packed);
void ConstColorGuildGetAdjust(const ConstColorGuild& color, ColorAdjust* result);
void ConstColorGuildGetAdjustPacked(unsigned packed, ColorAdjust* result);

// Numbered colours 1 to 7; 0 is none and stops the program.
void ConstColorGetArgb(uint32_t* argb, unsigned colorId);
void ConstColorGetArgbLight(uint32_t* argb, unsigned colorId);
uint32_t ConstColorGetTextId(unsigned colorId);
const ColorAdjust* ConstColorGetInfo(unsigned colorId);
