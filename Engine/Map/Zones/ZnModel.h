#pragma once
// What the zones know of model files: the texture sizes the chunk lists by name, and the
// model information gathered on first use. Names compare without letter case.

#include <stdint.h>
#include <string>
#include <unordered_map>
#include <vector>

struct ZoneTexSize {
    std::u16string name;
    uint32_t index;  // 1-based, in the order the record defined them
    uint32_t width, height;
};

struct ZoneModelInfo {
    std::u16string name;
    float radius = 0;
    float height = 0;
    float impostorDistance = 3000;
    bool noOcclusionFade = false;
};

struct ZoneCollisionShape {
    uint32_t kind;
    float a, b, c;
};

struct ZoneModelTable {
    std::unordered_map<std::u16string, ZoneTexSize> texSizes;  // by folded name
    std::unordered_map<std::u16string, ZoneModelInfo> infos;
    std::vector<ZoneCollisionShape> shapes;
};

// Code c: width 8 << ((c + 1) >> 1), height 8 << (c >> 1).
void ZoneTexSizeFromCode(unsigned code, uint32_t* width, uint32_t* height);
// Replaces the table with the names given; a name met again (in any case) is skipped.
void ZoneModelSetTexSizes(ZoneModelTable* table, const std::vector<const char16_t*>& names,
                          const std::vector<uint8_t>& codes);
// Found or made on first use from the model file's collision data (defaults without it).
ZoneModelInfo* ZoneModelGetInfo(ZoneModelTable* table, const char16_t* name);
const ZoneTexSize* ZoneModelFindTexSize(const ZoneModelTable* table, const char16_t* name);
void ZoneModelTableDestroy(ZoneModelTable* table);
