#include "Engine/Map/Zones/ZnModel.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Model/ModelBuild.h"

// Shapes of kind 0 give the model's extent, from which its impostor distance follows.
constexpr float IMPOSTOR_SCALE = 5.2083335f, IMPOSTOR_DIVISOR = 0.767327f;
constexpr float IMPOSTOR_MIN = 3000, IMPOSTOR_MAX = 16000;
constexpr uint32_t COLLISION_NO_FADE = 0x40;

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

ZoneModelInfo* ZoneModelGetInfo(ZoneModelTable* table, const char16_t* name) {
    std::u16string key = Fold(name);
    auto found = table->infos.find(key);
    if (found != table->infos.end())
        return &found->second;
    ZoneModelInfo info;
    info.name = name;
    if (HFile file = ModelLoadCollision(name, nullptr)) {
        uint32_t flags = 0;
        TArray<ModelFileCylinder> shapes;
        ModelFileReadCollision(file, nullptr, &flags, nullptr, &shapes);
        HandleClose(file);
        for (unsigned i = 0; i < shapes.Count(); ++i) {
            const ModelFileCylinder& shape = shapes[i];
            if (shape.index == 0) {
                const float a = shape.radius, b = shape.top;
                if (info.height == 0)
                    info.height = b;
                float d = (b > 2 * a ? b : 2 * a) * IMPOSTOR_SCALE / IMPOSTOR_DIVISOR;
                d = d < IMPOSTOR_MIN ? IMPOSTOR_MIN : d;
                info.impostorDistance = d >= IMPOSTOR_MAX ? IMPOSTOR_MAX : d;
            } else if (shape.index == 1) {
                info.radius = shape.radius;
                info.height = shape.top;
            }
        }
        info.noOcclusionFade = (flags & COLLISION_NO_FADE) != 0;
    }
    return &table->infos.emplace(std::move(key), std::move(info)).first->second;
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
