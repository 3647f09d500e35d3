#pragma once
// The composite data file: for every race, profession and type the composite ids that
// exist, and the composite records, each naming the files (geometry and textures per sex)
// one body or item part is made of. Read once at game start and only read afterwards.
//
// Layout (little-endian): u8 race count R; R x 11 professions x 20 types lists of {u16
// count n, n x u16 composite ids}; then records to the end: u32 header, then a u32 file id
// for each of header bits 0 to 10 that is set, lowest first (1 to 3 trailing bytes are
// ignored). Record 0 is never used: composite id 0 means none.

#include <stdint.h>

constexpr uint32_t COMPOSITE_DATA_FILE_ID = 13290;
constexpr unsigned COMPOSITE_TYPES = 20;
constexpr unsigned COMPOSITE_PROFESSIONS = 11;
constexpr unsigned COMPOSITE_FILE_SLOTS = 11;

struct CompositeRecord {
    uint32_t header;  // bits 0-10 slots present, 18-21 profession, 22-31 type
    uint32_t fileIds[COMPOSITE_FILE_SLOTS];  // 0: slot absent
};
static_assert(sizeof(CompositeRecord) == 48);

inline unsigned CompositeRecordGetType(const CompositeRecord& record) {
    return record.header >> 22;
}
inline unsigned CompositeRecordGetProfession(const CompositeRecord& record) {
    return (record.header >> 18) & 0xF;
}

// Replaces the tables with the parse of data; on failure they are left empty.
bool CompositeDataParse(uint32_t bytes, const void* data);
// The file from the default archive. A file that cannot be read or does not parse is
// logged and leaves the tables empty; one that does not parse is also deleted from the
// archive, so that it is fetched again.
bool CompositeDataLoad(uint32_t fileId);
void CompositeDataFree();

unsigned CompositeDataGetRaceCount();
// The ids listed for (type, race, profession); null with *count 0 when none or when the
// race is unknown. A list that is empty for the race is answered from the race of the
// profession's chapter (chapter - 1; race 0 without a chapter). The type and profession must
// be in range.
const uint16_t* CompositeDataGetIds(unsigned type, unsigned race, unsigned profession, unsigned* count);
// id must name a record (not 0).
const CompositeRecord* CompositeDataGetRecord(unsigned id);
const CompositeRecord* CompositeDataGetRecords(unsigned* count);
// COMPOSITE_TYPES for id 0 or an id past the records.
unsigned CompositeGetType(unsigned id);
// Tolerant of any id: whether it names a record of an item type.
bool CompositeTestEntry(unsigned id);
// Tolerant of any id: whether it names a record of exactly this type and profession.
bool CompositeMatches(unsigned id, unsigned profession, unsigned type);

// The first composite type that is an item rather than a body part.
constexpr unsigned COMPOSITE_TYPE_ITEM_FIRST = 14;
// Header bit of a record only the developers' builds use.
constexpr uint32_t COMPOSITE_FLAG_DEV = 0x20000;

// The archive path of a file id: non-zero, without the reserved bit, into at least
// FILE_ID_MAX_PATH units.
void CompositeDataGetFilePath(uint32_t fileId, char16_t* path, unsigned pathLength);
// Whether the file slot (below COMPOSITE_FILE_SLOTS) holds a texture rather than a geometry.
bool CompositeDataFileIsTexture(unsigned slot);
