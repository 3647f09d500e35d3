// Loaded props chunks: any bytes import or fail; an imported component answers its queries.
//
// Input: a byte whose bit 0 is the keep-path-data flag, then the Bloated chunk.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Map/Props/Props.h"

#include <stddef.h>
#include <stdint.h>

static const TerrainRect MAP = {0, 0, 6144, 6144};
static const char16_t NAMES[] = u"a.mdl\0b.mdl\0t.dds\0";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 0xFFFFFFFF)
        return 0;
    Props* props = PropsCreateFromData(MAP, (uint32_t)(size - 1), data + 1, NAMES, data[0] & 1);
    if (!props)
        return 0;
    TArray<PropsSightSolid> solids;
    PropsGetSightSolids(props, &solids);
    ASSERT(solids.Count() == PropsGetCount(props));
    for (unsigned i = 0; i < PropsGetCount(props); ++i) {
        const IProps::Prop* prop = props->propArray[i];
        ASSERT(prop->footprintFirst + prop->footprintCount <= props->footprints.m_vertexArray.Count());
        if (prop->keyEntry >= 0)
            ASSERT(PropsLookupKey(props, props->keys[(unsigned)prop->keyEntry].key) >= 0);
    }
    TArray<PathRecord> points;
    TArray<Vec2> portals;
    PropsGetPathPoints(props, &points, &portals);
    PropsDestroy(props);
    return 0;
}
