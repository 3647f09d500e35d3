// The mission client's two records in the data archive, from any bytes: the reconnect record
// and the manifest record. Neither read goes past the bytes; what the reconnect check accepts
// encodes back to the same bytes, and an accepted manifest record writes back to one that
// reads to the same values.
//
// Input: one byte choosing the record (even: reconnect, odd: manifest), for the reconnect
// four bytes of build and four of the current minute, then the stored bytes.

#include "Client/Mission/Cli/MsCliGameReconnect.h"
#include "Client/Mission/Cli/MsCliManRecord.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static void Reconnect(const uint8_t* data, size_t size) {
    if (size < 8)
        return;
    uint32_t build, now;
    memcpy(&build, data, 4);
    memcpy(&now, data + 4, 4);
    const size_t bytes = size - 8;
    uint8_t* stored = (uint8_t*)malloc(bytes ? bytes : 1);
    memcpy(stored, data + 8, bytes);
    MissionReconnectRecord record;
    if (MissionReconnectDecode(stored, (uint32_t)bytes, build, now, &record)) {
        Check(bytes == MISSION_RECONNECT_BYTES && record.build == build);
        Check(record.minutes <= now && now - record.minutes <= MISSION_RECONNECT_MAX_MINUTES);
        uint8_t again[MISSION_RECONNECT_BYTES];
        MissionReconnectEncode(record, again);
        Check(memcmp(again, stored, MISSION_RECONNECT_BYTES) == 0);
    }
    free(stored);
}

static void Manifest(const uint8_t* data, size_t size) {
    uint8_t* stored = (uint8_t*)malloc(size ? size : 1);
    memcpy(stored, data, size);
    ManifestRecord* record = new ManifestRecord;
    const uint64_t now = 1ull << 40;
    bool read = MissionManifestRecordRead(stored, (uint32_t)size, now, record);
    Check(record->flags & MANIFEST_FLAG_LOADED);
    if (read) {
        TArray<uint8_t> bytes;
        MissionManifestRecordWrite(*record, &bytes);
        ManifestRecord* back = new ManifestRecord;
        Check(MissionManifestRecordRead(bytes.Ptr(), bytes.Count(), now, back));
        Check(memcmp(back->versions, record->versions, sizeof(back->versions)) == 0);
        Check(memcmp(back->mapMask, record->mapMask, sizeof(back->mapMask)) == 0);
        Check(back->savedAt == record->savedAt);
        delete back;
    }
    delete record;
    free(stored);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536)
        return 0;
    if (data[0] & 1)
        Manifest(data + 1, size - 1);
    else
        Reconnect(data + 1, size - 1);
    return 0;
}
