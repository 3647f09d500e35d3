#include "Client/Composite/CpsEnum.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Composite/CpsData.h"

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
        for (uint32_t fileId : record->fileIds) {
            if (fileId)
                files->push_back(fileId);
        }
    }
}
