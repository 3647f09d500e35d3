#include "Engine/Map/Props/Props.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

Props* PropsCreate(const TerrainRect& mapRect) {
    Props* props = new Props;
    props->rect = mapRect;
    return props;
}

Props* PropsCreateFromData(const TerrainRect&, uint32_t bytes, const void* data, const char16_t*, int) {
    uint32_t dataBytes = bytes;
    ASSERT(dataBytes);
    ASSERT(data);
    LogWrite(LOG_TYPE_ERROR, "Props: Failed to import data.");
    return nullptr;
}

int PropsBloat(uint32_t bytes, const void* data, const char16_t*, MsProgress*, TArray<uint8_t>* buffer) {
    uint32_t dataBytes = bytes;
    ASSERT(dataBytes);
    ASSERT(data);
    ASSERT(buffer);
    LogWrite(LOG_TYPE_ERROR, "Props: Failed to bloat data.");
    return 0;
}

void PropsDestroy(Props* props) {
    ASSERT(props);
    delete props;
}

unsigned PropsGetCount(const Props* props) {
    ASSERT(props);
    return 0;
}

static unsigned s_detailLevel = 1;

void PropsUpdate(Props* props, const Vec3&, const Vec3&, float) {
    ASSERT(props);
}

void PropsRender(Props* props, unsigned, float, uint32_t, TArray<HandleRec*>* models, TArray<HandleRec*>*) {
    ASSERT(props && models);
}

void PropsSetUpdatesEnabled(Props* props, bool on) {
    props->updatesEnabled = on;
}

void PropsSetDetailLevel(unsigned level) {
    ASSERT(level == 1 || level == 2);
    s_detailLevel = level;
}

unsigned PropsGetDetailLevel() {
    return s_detailLevel;
}
