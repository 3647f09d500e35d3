// The item model file table.

#include "Client/Item/Cli/ItCliFile.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/Composite/CpsEnum.h"
#include "Client/Download/DnApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

using namespace ItemClient;

void IItemCliRegisterFiles(ItemCliContext* context, uint32_t itemId, unsigned count, const uint32_t* fileIds) {
    CFileTable& table = context->fileTable;
    bool fresh = false;
    for (unsigned i = 0; i < count; ++i) {
        if (table.files.count(fileIds[i]))
            continue;
        fresh = true;
        if (table.files.size() >= ITEM_FILE_TABLE_MAX) {
            if (!table.full)
                LogWrite(LOG_TYPE_ERROR, "Item model files beyond %u are not recorded", ITEM_FILE_TABLE_MAX);
            table.full = true;
            continue;
        }
        table.files.emplace(fileIds[i], CFileTable::FileDef{fileIds[i], 0});
    }
    if (!fresh)
        return;
    DownloadRequest(count, fileIds, ITEM_FILE_DOWNLOAD_FLAGS);
    if (!table.notify)
        return;
    // The item joins the list before the callback is asked for: with no download running the
    // callback comes at once and announces it.
    table.pendingItems.push_back(itemId);
    if (!table.callback) {
        table.callback = true;
        DownloadAddCallback(IItemCliFilesDone, DOWNLOAD_CALLBACK_DOWNLOADED);
    }
}

void IItemCliFilesDone() {
    // The download module calls on its own context; the item slot of the current one may be
    // gone by then.
    ItemCliContext* context = (ItemCliContext*)PropGetSlot(PROP_SLOT_ITEM);
    if (!context)
        return;
    CFileTable& table = context->fileTable;
    std::vector<uint32_t> pending;
    pending.swap(table.pendingItems);
    table.callback = false;
    for (auto& entry : table.files)
        entry.second.loaded = 1;
    if (!table.notify)
        return;
    for (uint32_t itemId : pending) {
        uint32_t payload[1] = {itemId};
        FrameBroadcastMessage(UI_MSG_ITEM_FILES_READY, (uintptr_t)payload, 0);
    }
}

void IItemCliRequestCompositeFiles(ItemCliContext* context, uint32_t compositeId) {
    std::vector<uint32_t>& files = context->fileTable.compositeScratch;
    files.clear();
    CompositeEnumFiles(1, &compositeId, &files);
    if (!files.empty())
        DownloadRequest((unsigned)files.size(), files.data(), ITEM_COMPOSITE_DOWNLOAD_FLAGS);
}

void IItemCliResetFiles(ItemCliContext* context) {
    CFileTable& table = context->fileTable;
    table.files.clear();
    table.pendingItems.clear();
    table.pendingItems.shrink_to_fit();
    table.notify = false;
    table.full = false;
    if (table.callback) {
        DownloadRemoveCallback(IItemCliFilesDone);
        table.callback = false;
    }
}

bool ItemCliIsFileRequested(uint32_t fileId) {
    const CFileTable& table = IItemCliGetContext()->fileTable;
    return fileId && table.files.count(fileId) != 0;
}

void ItemCliEnableFileNotify() {
    IItemCliGetContext()->fileTable.notify = true;
}
