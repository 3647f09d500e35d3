#include "Client/Mission/Cli/MsCliManRecord.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Base/Services/Riff.h"
#include "Client/Mission/Cli/MsCliContext.h"

#include <string.h>

constexpr unsigned RECORD_RIFF_TYPE = 4;
constexpr uint32_t RECORD_MAPS = 880;
enum : uint32_t {
    CHUNK_HEADER = 0,
    CHUNK_MASK = 1,
    CHUNK_VERSIONS = 2,
};
static_assert(sizeof(ManifestRecord::versions) == RECORD_MAPS * 4);

static bool ReadStored(HRiff riff, ManifestRecord* out) {
    if (RiffGetType(riff) != RECORD_RIFF_TYPE)
        return false;
    uint32_t lengths[3];
    const void* chunks[3];
    for (uint32_t id = 0; id < 3; ++id)
        chunks[id] = RiffReadChunk(riff, id, &lengths[id]);
    bool ok = lengths[CHUNK_HEADER] == 12 && lengths[CHUNK_MASK] == MISSION_MASK_BYTES &&
              lengths[CHUNK_VERSIONS] == sizeof(out->versions);
    if (ok) {
        uint32_t header[3];
        memcpy(header, chunks[CHUNK_HEADER], 12);
        ok = header[2] == RECORD_MAPS;
        if (ok) {
            out->savedAt = (uint64_t)header[1] << 32 | header[0];
            memcpy(out->mapMask, chunks[CHUNK_MASK], MISSION_MASK_BYTES);
            memcpy(out->versions, chunks[CHUNK_VERSIONS], sizeof(out->versions));
        }
    }
    for (uint32_t id = 0; id < 3; ++id)
        if (chunks[id])
            RiffReleaseChunk(riff, id);
    return ok;
}

bool MissionManifestRecordRead(const void* data, uint32_t bytes, uint64_t now, ManifestRecord* out) {
    *out = ManifestRecord();
    HRiff riff = data && bytes ? RiffOpen(0, bytes, data) : nullptr;
    bool ok = riff && ReadStored(riff, out);
    if (riff)
        HandleClose(riff);
    if (!ok) {
        *out = ManifestRecord();
        out->flags = MANIFEST_FLAG_LOADED | MANIFEST_FLAG_CHANGED;
        return false;
    }
    out->flags = MANIFEST_FLAG_LOADED;
    if (now - out->savedAt > MANIFEST_MASK_MAX_AGE) {
        memset(out->mapMask, 0, sizeof(out->mapMask));
        out->savedAt = now;
        out->flags |= MANIFEST_FLAG_CHANGED;
    }
    return true;
}

static void WriteChunk(HRiff riff, uint32_t id, const void* data, unsigned bytes) {
    TArray<uint8_t>* chunk = RiffWriteChunkBegin(riff, id);
    chunk->SetCount(bytes);
    memcpy(chunk->Ptr(), data, bytes);
    RiffWriteChunkEnd(riff, id);
}

void MissionManifestRecordWrite(const ManifestRecord& record, TArray<uint8_t>* bytes) {
    HRiff riff = RiffCreate(RECORD_RIFF_TYPE);
    uint32_t header[3] = {(uint32_t)record.savedAt, (uint32_t)(record.savedAt >> 32), RECORD_MAPS};
    WriteChunk(riff, CHUNK_HEADER, header, sizeof(header));
    WriteChunk(riff, CHUNK_MASK, record.mapMask, MISSION_MASK_BYTES);
    WriteChunk(riff, CHUNK_VERSIONS, record.versions, sizeof(record.versions));
    RiffSave(riff, bytes);
    HandleClose(riff);
}

void MissionCliManifestLoad() {
    ManifestRecord& record = IMissionCliGetContext()->manifest;
    if (record.flags & MANIFEST_FLAG_LOADED)
        return;
    void* data = nullptr;
    uint32_t bytes = 0;
    HFile file = FileOpenId(MANIFEST_RECORD_FILE_ID, FILE_OPEN_READ, nullptr);
    if (file)
        data = FileReadAll(file, &bytes);
    if (!MissionManifestRecordRead(data, bytes, TimeGet64(), &record) && file)
        LogWrite(LOG_TYPE_ERROR, "MissionCliManifestLoad: the stored manifest record (%u bytes) is damaged; it starts anew",
                 bytes);
    if (data)
        FileReleaseData(file, data);
    if (file)
        HandleClose(file);
}

void MissionCliManifestSave() {
    ManifestRecord& record = IMissionCliGetContext()->manifest;
    if (!(record.flags & MANIFEST_FLAG_LOADED) || !(record.flags & MANIFEST_FLAG_CHANGED))
        return;
    record.flags &= ~MANIFEST_FLAG_CHANGED;
    TArray<uint8_t> bytes;
    MissionManifestRecordWrite(record, &bytes);
    HFile file = FileOpenId(MANIFEST_RECORD_FILE_ID, FILE_OPEN_WRITE, nullptr);
    if (!file) {
        LogWrite(LOG_TYPE_DEBUG, "MissionCliManifestSave: no data archive takes the manifest record");
        return;
    }
    if (!FileWrite(file, bytes.Ptr(), bytes.Count()))
        LogWrite(LOG_TYPE_ERROR, "MissionCliManifestSave: the manifest record could not be written");
    HandleClose(file);
}
