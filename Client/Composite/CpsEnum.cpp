#include "Client/Composite/CpsEnum.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/Log.h"

// The file ids come from the data file: one with the reserved bit names no archive file.
static void Append(uint32_t fileId, std::vector<uint32_t>* files) {
    if (!fileId)
        return;
    if (fileId & FILE_ID_RESERVED_BIT) {
        LogWrite(LOG_TYPE_ERROR, "Composite file id %#x is not an archive file: left out", fileId);
        return;
    }
    files->push_back(fileId);
}

void CompositeEnumFiles(unsigned count, const uint32_t* compositeIds, std::vector<uint32_t>* files) {
    ASSERT_MSG(files, "files");
    ASSERT_MSG(!count || compositeIds, "ids");
    unsigned records = 0;
    CompositeDataGetRecords(&records);
    for (unsigned i = 0; i < count; ++i) {
        uint32_t id = compositeIds[i];
        if (!id || id >= records) {
            LogWrite(LOG_TYPE_ERROR, "Unknown composite %u requested for manifest", id);
            continue;
        }
        const CompositeRecord* record = CompositeDataGetRecord(id);
        if (CompositeRecordGetType(*record) < COMPOSITE_TYPE_ITEM_FIRST)
            LogWrite(LOG_TYPE_PERF, "Non-item composite %u requested for manifest", id);
        if (record->header & COMPOSITE_FLAG_DEV)
            continue;
        for (uint32_t fileId : record->fileIds)
            Append(fileId, files);
    }
}

void CompositeEnumAllFiles(std::vector<uint32_t>* files) {
    ASSERT_MSG(files, "files");
    unsigned records = 0;
    const CompositeRecord* first = CompositeDataGetRecords(&records);
    for (unsigned id = 1; id < records; ++id) {
        const CompositeRecord& record = first[id];
        if (record.header & COMPOSITE_FLAG_DEV)
            continue;
        for (unsigned slot = 0; slot < COMPOSITE_FILE_SLOTS; ++slot) {
            uint32_t fileId = record.fileIds[slot];
            // Textures are fetched as their low-resolution variant first.
            if (fileId && !(fileId & FILE_ID_RESERVED_BIT) && CompositeDataFileIsTexture(slot))
                ++fileId;
            Append(fileId, files);
        }
    }
}
