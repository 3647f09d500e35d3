// The composite data file from the archive (a downloaded file): any bytes parse whole or
// not at all; what parsed answers every lookup inside its own tables, and a failed parse
// leaves nothing behind.
//
// Input: the file.

#include "Client/Composite/CpsData.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    bool ok = CompositeDataParse((uint32_t)size, data);
    unsigned records = 0;
    const CompositeRecord* first = CompositeDataGetRecords(&records);
    if (!ok) {
        Check(!first && !records && !CompositeDataGetRaceCount());
        return 0;
    }
    Check(size >= 1 && CompositeDataGetRaceCount() == data[0]);
    Check(records <= size / 4);
    for (unsigned race = 0; race <= CompositeDataGetRaceCount(); ++race) {
        for (unsigned profession = 0; profession < COMPOSITE_PROFESSIONS; ++profession) {
            for (unsigned type = 0; type < COMPOSITE_TYPES; ++type) {
                unsigned count = 1;
                const uint16_t* ids = CompositeDataGetIds(type, race, profession, &count);
                Check((ids != nullptr) == (count != 0));
                Check(race < CompositeDataGetRaceCount() || !count);
                volatile uint16_t sum = 0;
                for (unsigned i = 0; i < count; ++i)
                    sum = sum + ids[i];
            }
        }
    }
    for (unsigned id = 0; id <= records; ++id) {
        unsigned type = CompositeGetType(id);
        Check(id && id < records ? type == CompositeRecordGetType(first[id]) : type == COMPOSITE_TYPES);
    }
    CompositeDataFree();
    return 0;
}
