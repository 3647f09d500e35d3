#include "Engine/Map/Zones/ZnDef.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

static const unsigned s_rangeBase[ZONE_LEVEL_COUNT] = {1920, 4416, 7296, 12288, 15360};
static const unsigned s_margin[ZONE_LEVEL_COUNT] = {4, 1, 1, 1, 1};

unsigned ZoneLevelRange(unsigned level, unsigned detail) {
    ASSERT(level < ZONE_LEVEL_COUNT);
    if (level == 0 && detail > 1)
        return detail * 3840;
    return detail * s_rangeBase[level];
}

unsigned ZoneLevelCells(unsigned level, unsigned detail) {
    return ZoneLevelRange(level, detail) / (96u << level) + s_margin[level];
}

unsigned ZoneLevelGridSide(unsigned level, unsigned detail) {
    return 2 * ZoneLevelCells(level, detail);
}

unsigned ZoneLevelRadius(unsigned level, unsigned detail) {
    return (ZoneLevelCells(level, detail) - 1) * (96u << level);
}

unsigned ZoneLevelForSpacing(float spacing) {
    for (unsigned level = 0; level < ZONE_LEVEL_COUNT; ++level)
        if (spacing < (float)((float)(1u << level) * 96.0f) * 0.1f)
            return level;
    return ZONE_LEVEL_COUNT - 1;
}

void ZoneDefTableInit(ZoneDefTable* table) {
    table->defs.Clear();
    table->defs.Add(nullptr);
    table->freeIds.Clear();
}

void ZoneDefTableDestroy(ZoneDefTable* table) {
    for (unsigned id = 0; id < table->defs.Count(); ++id) {
        ZoneDef*& def = table->defs[id];
        if (def && !def->refCount) {
            delete def;
            def = nullptr;
            table->freeIds.Add(id);
        }
        ASSERT(!def);
    }
    table->defs.Clear();
    table->freeIds.Clear();
}

ZoneDef* ZoneDefFind(const ZoneDefTable* table, uint32_t id) {
    return id < table->defs.Count() ? table->defs[id] : nullptr;
}

static float FadeDistance(unsigned level, unsigned detail, uint32_t fadeKind) {
    int range = (int)ZoneLevelRange(level, detail);
    int margin = fadeKind == 0 ? 500 : fadeKind == 2 ? 2000 : 1000;
    int half = range / 2;
    return (float)(half > range - margin ? half : range - margin);
}

ZoneDef* ZoneDefCreate(ZoneDefTable* table, uint32_t id, unsigned detailLevel, const std::vector<ZoneLayerData>& layers,
                       const float* probabilities, const uint32_t* modelFlags, const char16_t* const* names,
                       uint32_t modelCount) {
    uint64_t sum = 0;
    for (const ZoneLayerData& layer : layers) {
        if (!(layer.scale >= 0 && layer.scale <= 0.5f) || layer.pattern > ZONE_PATTERN_MAX ||
            layer.modelCount > ZONE_LAYER_MODEL_LIMIT) {
            LogWrite(LOG_TYPE_ERROR, "Zones: Zone id #%u has a layer out of range", id);
            return nullptr;
        }
        sum += layer.modelCount;
    }
    if (sum != modelCount) {
        LogWrite(LOG_TYPE_ERROR, "Zones: Zone id #%u counts %u models in its layers' %u", id, modelCount,
                 (unsigned)sum);
        return nullptr;
    }
    if (!sum)
        LogWrite(LOG_TYPE_PERF, "Zones: Zone id #%d has zero models", (int)id);
    if (!id) {
        id = table->freeIds.Count() ? table->freeIds.Pop() : table->defs.Count();
    }
    if (id >= ZONE_DEF_ID_LIMIT) {
        LogWrite(LOG_TYPE_ERROR, "Zones: Zone id #%u is past the definition limit", id);
        return nullptr;
    }
    if (id >= table->defs.Count()) {
        unsigned old = table->defs.Count();
        table->defs.SetCount(id + 1);
        for (unsigned k = old; k <= id; ++k)
            table->defs[k] = nullptr;
    }
    if (table->defs[id]) {
        LogWrite(LOG_TYPE_ERROR, "Zones: Zone id #%u is defined twice", id);
        return nullptr;
    }
    ZoneDef* def = new ZoneDef;
    def->id = id;
    def->refCount = 0;
    def->probabilities.assign(probabilities, probabilities + modelCount);
    def->modelFlags.assign(modelFlags, modelFlags + modelCount);
    def->names.assign(names, names + modelCount);
    for (const std::u16string& name : def->names)
        def->namePtrs.push_back(name.c_str());
    def->modelInfos.assign(modelCount, nullptr);
    def->impostorDistances.assign(modelCount, 0.0f);
    def->texSizes.assign(modelCount, nullptr);
    unsigned first = 0;
    for (const ZoneLayerData& data : layers) {
        ZoneLayer layer;
        layer.fadeKind = data.fadeKind;
        layer.spacing = data.spacing;
        layer.radius = data.radius;
        layer.density = data.density;
        layer.scale = data.scale;
        layer.pattern = data.pattern;
        layer.modelCount = data.modelCount;
        layer.probabilities = def->probabilities.data() + first;
        layer.modelFlags = def->modelFlags.data() + first;
        layer.modelNames = def->namePtrs.data() + first;
        layer.modelInfos = def->modelInfos.data() + first;
        layer.impostorDistances = def->impostorDistances.data() + first;
        layer.texSizes = def->texSizes.data() + first;
        layer.level = ZoneLevelForSpacing(data.spacing);
        layer.fadeDistance = FadeDistance(layer.level, detailLevel, data.fadeKind);
        def->layers.push_back(layer);
        first += data.modelCount;
    }
    table->defs[id] = def;
    return def;
}
