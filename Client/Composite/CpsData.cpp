#include "Client/Composite/CpsData.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/Const/Programmer/ConstChar.h"

#include <string.h>
#include <vector>

// Per race: the list counts, then the lists' start positions in the id pool, both indexed
// by profession x 20 + type.
constexpr unsigned LISTS_PER_RACE = COMPOSITE_PROFESSIONS * COMPOSITE_TYPES;
struct RaceLists {
    uint16_t count[LISTS_PER_RACE];
    uint16_t start[LISTS_PER_RACE];
};

static std::vector<RaceLists> s_races;
static std::vector<uint16_t> s_pool;
static std::vector<CompositeRecord> s_records;

void CompositeDataFree() {
    s_races.clear();
    s_pool.clear();
    s_records.clear();
}

static uint32_t Load(const uint8_t* p, unsigned bytes) {
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i)
        value |= (uint32_t)p[i] << (8 * i);
    return value;
}

bool CompositeDataParse(uint32_t bytes, const void* data) {
    CompositeDataFree();
    const uint8_t* p = (const uint8_t*)data;
    const uint8_t* end = p + bytes;
    if (!data || bytes < 1)
        return false;
    unsigned races = *p++;
    s_races.resize(races);
    for (RaceLists& race : s_races) {
        for (unsigned list = 0; list < LISTS_PER_RACE; ++list) {
            if (end - p < 2)
                return CompositeDataFree(), false;
            unsigned count = Load(p, 2);
            p += 2;
            // The start positions are 16-bit: a pool past them cannot be addressed.
            if ((size_t)(end - p) < 2 * (size_t)count || s_pool.size() + count > 0xFFFF)
                return CompositeDataFree(), false;
            race.count[list] = (uint16_t)count;
            race.start[list] = (uint16_t)s_pool.size();
            for (unsigned i = 0; i < count; ++i, p += 2)
                s_pool.push_back((uint16_t)Load(p, 2));
        }
    }
    while (end - p >= 4) {
        CompositeRecord record = {};
        record.header = Load(p, 4);
        p += 4;
        for (unsigned slot = 0; slot < COMPOSITE_FILE_SLOTS; ++slot) {
            if (!(record.header & (1u << slot)))
                continue;
            if (end - p < 4)
                return CompositeDataFree(), false;
            record.fileIds[slot] = Load(p, 4);
            p += 4;
        }
        s_records.push_back(record);
    }
    return true;
}

bool CompositeDataLoad(uint32_t fileId) {
    CompositeDataFree();
    HFile file = FileOpenId(fileId, FILE_OPEN_READ, nullptr);
    if (!file) {
        LogWrite(LOG_TYPE_ERROR, "Failed to open composite data file %#x", fileId);
        return false;
    }
    uint32_t bytes = 0;
    void* data = FileReadAll(file, &bytes);
    bool ok = data && CompositeDataParse(bytes, data);
    if (data)
        FileReleaseData(file, data);
    HandleClose(file);
    if (!ok) {
        LogWrite(LOG_TYPE_ERROR, "Failed to parse composite data file %#x (corrupt): it is fetched again", fileId);
        FileArchiveDelete(nullptr, fileId);
        FileArchiveSetAutoFlush(nullptr, true);
    }
    return ok;
}

unsigned CompositeDataGetRaceCount() {
    return (unsigned)s_races.size();
}

const uint16_t* CompositeDataGetIds(unsigned type, unsigned race, unsigned profession, unsigned* count) {
    ASSERT(count);
    ASSERT(type < COMPOSITE_TYPES);
    ASSERT(profession < COMPOSITE_PROFESSIONS);
    *count = 0;
    if (race >= s_races.size())
        return nullptr;
    unsigned list = profession * COMPOSITE_TYPES + type;
    if (!s_races[race].count[list]) {
        // Races without parts of their own borrow them from the race of the profession's chapter.
        unsigned chapter = ConstCharGetProfessionChapter(profession);
        race = chapter ? chapter - 1 : 0;
        if (race >= s_races.size())
            race = 0;
    }
    *count = s_races[race].count[list];
    return *count ? &s_pool[s_races[race].start[list]] : nullptr;
}

const CompositeRecord* CompositeDataGetRecord(unsigned id) {
    ASSERT(id && id < s_records.size());
    return &s_records[id];
}

const CompositeRecord* CompositeDataGetRecords(unsigned* count) {
    ASSERT(count);
    *count = (unsigned)s_records.size();
    return s_records.empty() ? nullptr : s_records.data();
}

unsigned CompositeGetType(unsigned id) {
    if (!id || id >= s_records.size())
        return COMPOSITE_TYPES;
    return CompositeRecordGetType(s_records[id]);
}

bool CompositeTestEntry(unsigned id) {
    unsigned type = CompositeGetType(id);
    return type >= COMPOSITE_TYPE_ITEM_FIRST && type < COMPOSITE_TYPES;
}

bool CompositeMatches(unsigned id, unsigned profession, unsigned type) {
    if (!id || id >= s_records.size())
        return false;
    const CompositeRecord& record = s_records[id];
    return CompositeRecordGetType(record) == type && CompositeRecordGetProfession(record) == profession;
}

void CompositeDataGetFilePath(uint32_t fileId, char16_t* path, unsigned pathLength) {
    ASSERT(fileId && !(fileId & FILE_ID_RESERVED_BIT));
    ASSERT(path && pathLength >= FILE_ID_MAX_PATH);
    MakeArchiveFilePath(path, fileId);
}

bool CompositeDataFileIsTexture(unsigned slot) {
    static const bool s_fileFlags[COMPOSITE_FILE_SLOTS] = {false, true, true, true, true, false,
                                                           true,  true, true, true, false};
    ASSERT(slot < COMPOSITE_FILE_SLOTS);
    return s_fileFlags[slot];
}
