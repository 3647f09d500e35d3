#include "Engine/Map/Zones/ZnModel.h"

static std::u16string Fold(const char16_t* name) {
    std::u16string key(name);
    for (char16_t& c : key)
        if (c >= u'a' && c <= u'z')
            c = (char16_t)(c - u'a' + u'A');
    return key;
}

void ZoneTexSizeFromCode(unsigned code, uint32_t* width, uint32_t* height) {
    *width = 8u << ((code + 1) >> 1);
    *height = 8u << (code >> 1);
}

void ZoneModelSetTexSizes(ZoneModelTable* table, const std::vector<const char16_t*>& names,
                          const std::vector<uint8_t>& codes) {
    table->texSizes.clear();
    uint32_t index = 0;
    for (size_t k = 0; k < names.size(); ++k) {
        std::u16string key = Fold(names[k]);
        if (table->texSizes.count(key))
            continue;
        ZoneTexSize size{names[k], ++index, 0, 0};
        ZoneTexSizeFromCode(codes[k], &size.width, &size.height);
        table->texSizes.emplace(std::move(key), std::move(size));
    }
}

const ZoneTexSize* ZoneModelFindTexSize(const ZoneModelTable* table, const char16_t* name) {
    auto found = table->texSizes.find(Fold(name));
    return found == table->texSizes.end() ? nullptr : &found->second;
}

void ZoneModelTableDestroy(ZoneModelTable* table) {
    table->texSizes.clear();
    table->infos.clear();
    table->shapes.clear();
}
