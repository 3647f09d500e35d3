#include "Engine/Map/Locations/Locations.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/Services/MsChunk.h"

#include <string.h>

constexpr unsigned STRIPPED_ENTRY_BYTES = 11;
constexpr unsigned BLOATED_ENTRY_BYTES = 16;
constexpr float VALUE_SCALE = 0.99998474f;  // 65535 / 65536
constexpr float ANGLE_SCALE = 0.024543693f;  // 2 pi / 256

Locations* LocCreate() {
    return new Locations;
}

void LocDestroy(Locations* locations) {
    ASSERT(locations);
    delete locations;
}

static bool ReadHeader(MsReader* in) {
    uint32_t signature = 0, zero = 1;
    return in->U32(&signature) && in->U32(&zero) && signature == LOC_SIGNATURE && zero == 0;
}

Locations* LocLoad(uint32_t bytes, const void* data) {
    Locations* locations = LocCreate();
    MsReader in = MsReaderMake(bytes, data);
    bool ok = ReadHeader(&in);
    while (ok) {
        unsigned tag = 0;
        uint32_t length = 0;
        if (!MsChunkReadAnyTag(MAP_STAGE_BLOAT, &in.cursor, in.end, &tag, &length)) {
            ok = false;
            break;
        }
        if (tag == MS_CHUNK_TAG_END)
            break;
        uint16_t count = 0;
        if (tag >= LOC_LISTS || !in.U16(&count) || !in.Has((size_t)count * BLOATED_ENTRY_BYTES)) {
            ok = false;
            break;
        }
        TArray<LocEntry>& list = locations->lists[tag];
        list.SetCapacity(list.Count() + count);
        for (unsigned i = 0; i < count; ++i) {
            const uint8_t* p = in.cursor + (size_t)i * BLOATED_ENTRY_BYTES;
            list.Add({MsGetF32(p), MsGetF32(p + 4), MsGetF32(p + 8), MsGetF32(p + 12)});
        }
        in.Skip((size_t)count * BLOATED_ENTRY_BYTES);
    }
    if (!ok) {
        LocDestroy(locations);
        return nullptr;
    }
    return locations;
}

bool LocBloat(uint32_t srcBytes, const void* src, TArray<uint8_t>* dst) {
    ASSERT(dst);
    MsReader in = MsReaderMake(srcBytes, src);
    if (!ReadHeader(&in))
        return false;
    MsPutU32(dst, LOC_SIGNATURE);
    MsPutU32(dst, 0);
    for (;;) {
        unsigned tag = 0;
        if (!MsChunkReadAnyTag(MAP_STAGE_STRIP, &in.cursor, in.end, &tag, nullptr))
            return false;
        if (tag >= LOC_LISTS && tag != MS_CHUNK_TAG_END)
            return false;
        unsigned lengthPos = 0;
        MsChunkWriteTag(MAP_STAGE_BLOAT, tag, 0, &lengthPos, dst);
        if (tag == MS_CHUNK_TAG_END)
            return true;
        uint16_t count = 0;
        if (!in.U16(&count) || !in.Has((size_t)count * STRIPPED_ENTRY_BYTES))
            return false;
        MsPutU16(dst, count);
        unsigned at = dst->Count();
        dst->SetCount(at + count * BLOATED_ENTRY_BYTES);
        uint8_t* out = dst->Ptr() + at;
        for (const uint8_t *p = in.cursor, *end = p + (size_t)count * STRIPPED_ENTRY_BYTES; p < end;
             p += STRIPPED_ENTRY_BYTES, out += BLOATED_ENTRY_BYTES) {
            float entry[4] = {MsGetF32(p), MsGetF32(p + 4), MsGetU16(p + 9) * VALUE_SCALE, p[8] * ANGLE_SCALE};
            memcpy(out, entry, sizeof(entry));
        }
        in.Skip((size_t)count * STRIPPED_ENTRY_BYTES);
        MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, dst);
    }
}
