// The composite data file from the archive (a downloaded file): any bytes parse whole or
// not at all; what parsed answers every lookup inside its own tables, and a failed parse
// leaves nothing behind.
//
// Input: the file.

#include "Client/Composite/CpsData.h"
#include "Client/Composite/CpsEnum.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <vector>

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
        Check(CompositeTestEntry(id) == (type >= COMPOSITE_TYPE_ITEM_FIRST && type < COMPOSITE_TYPES));
        unsigned profession = id && id < records ? CompositeRecordGetProfession(first[id]) : 0;
        Check(CompositeMatches(id, profession, type) == (id && id < records));
    }
    // Both file lists over what parsed: every listed id is an archive file id, and the full
    // list holds at most the records' slots.
    std::vector<uint32_t> all;
    CompositeEnumAllFiles(&all);
    Check(all.size() <= (size_t)records * COMPOSITE_FILE_SLOTS);
    std::vector<uint32_t> ids;
    for (unsigned id = 0; id <= records && id < 4096; ++id)
        ids.push_back(id);
    std::vector<uint32_t> named;
    CompositeEnumFiles((unsigned)ids.size(), ids.data(), &named);
    Check(named.size() <= (size_t)records * COMPOSITE_FILE_SLOTS);
    for (uint32_t fileId : all)
        Check(fileId && !(fileId & 0x80000000u));
    for (uint32_t fileId : named)
        Check(fileId && !(fileId & 0x80000000u));
    CompositeDataFree();
    return 0;
}
