#include "Engine/Map/Props/Props.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

Props* PropsCreate(const TerrainRect& mapRect) {
    return new Props{mapRect};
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
