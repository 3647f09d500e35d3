#include "Engine/Map/Zones/ZnData.h"

bool ZoneDefEntryRead(MsReader* in, ZoneDefEntry* entry) {
    uint32_t layerCount;
    if (!in->U32(&entry->id) || !in->U32(&layerCount) || !in->U32(&entry->modelCount))
        return false;
    if (!in->Has(ZoneDefArrayBytes(layerCount, entry->modelCount)))
        return false;
    entry->layers.assign(layerCount, ZoneLayerData{});
    for (ZoneLayerData& layer : entry->layers)
        in->U32(&layer.fadeKind);
    for (ZoneLayerData& layer : entry->layers)
        in->F32(&layer.spacing);
    for (ZoneLayerData& layer : entry->layers)
        in->F32(&layer.radius);
    for (ZoneLayerData& layer : entry->layers)
        in->F32(&layer.density);
    for (ZoneLayerData& layer : entry->layers)
        in->F32(&layer.scale);
    for (ZoneLayerData& layer : entry->layers)
        in->U8(&layer.pattern);
    for (ZoneLayerData& layer : entry->layers)
        in->U32(&layer.modelCount);
    entry->probabilities.resize(entry->modelCount);
    for (float& p : entry->probabilities)
        in->F32(&p);
    entry->modelFlags.resize(entry->modelCount);
    for (uint32_t& f : entry->modelFlags)
        in->U32(&f);
    return true;
}

bool ZoneVerticesRead(MsReader* in, uint32_t vertexCount, std::vector<Vec2>* vertices) {
    if (!in->Has(8ull * vertexCount))
        return false;
    vertices->resize(vertexCount);
    for (Vec2& v : *vertices) {
        in->F32(&v.x);
        in->F32(&v.y);
    }
    return true;
}
