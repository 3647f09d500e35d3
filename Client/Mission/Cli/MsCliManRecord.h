#pragma once
// The manifest record's stored form: file 5 of the data archive, a chunk container of type 4
// with the time the mask was started, the map mask and every map's complete version.

#include "Base/Rtl/Array.h"
#include "Client/Mission/Cli/MsCliMan.h"

#include <stdint.h>

constexpr uint32_t MANIFEST_RECORD_FILE_ID = 5;
// A mask older than a day is asked about again (100-nanosecond units).
constexpr uint64_t MANIFEST_MASK_MAX_AGE = 864000000000ull;

// The stored bytes into out, which is marked loaded: a mask older than a day is cleared and
// started now (versions kept); bytes of any other shape give an empty record. Either way
// out is marked changed unless taken as stored. False when the bytes were not a record.
bool MissionManifestRecordRead(const void* data, uint32_t bytes, uint64_t now, ManifestRecord* out);
void MissionManifestRecordWrite(const ManifestRecord& record, TArray<uint8_t>* bytes);

// Reads file 5 when the record is not loaded yet.
void MissionCliManifestLoad();
// Writes file 5 when the record is loaded and changed.
void MissionCliManifestSave();
