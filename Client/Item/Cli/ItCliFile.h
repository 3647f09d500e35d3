#pragma once
// The model file table: the model files the item client has asked the download module for,
// and the items whose files are on their way while the windows want to hear of arrivals.

#include <stdint.h>
#include <unordered_map>
#include <vector>

struct ItemCliContext;

// The server names files freely: past this many the table records no more (logged once); the
// files are still asked for.
constexpr unsigned ITEM_FILE_TABLE_MAX = 65536;
// Download flags of the items' model files and of the files of composite parts.
constexpr uint32_t ITEM_FILE_DOWNLOAD_FLAGS = 0x14;
constexpr uint32_t ITEM_COMPOSITE_DOWNLOAD_FLAGS = 0x10;

namespace ItemClient {

struct CFileTable {
    struct FileDef {
        uint32_t fileId;
        uint32_t loaded;  // 0 until a completion came after the request
    };
    std::unordered_map<uint32_t, FileDef> files;
    std::vector<uint32_t> pendingItems;  // registered files since the last completion
    bool callback = false;  // the completion callback waits with the download module
    bool notify = false;  // set by ItemCliEnableFileNotify, cleared by reset
    bool full = false;  // the cap was met (logged once)
    std::vector<uint32_t> compositeScratch;
};

}  // namespace ItemClient

// Asks for the files when one of them is new; with notices on, the item waits for the
// completion.
void IItemCliRegisterFiles(ItemCliContext* context, uint32_t itemId, unsigned count, const uint32_t* fileIds);
// The files the composite part's record lists; they do not enter the table.
void IItemCliRequestCompositeFiles(ItemCliContext* context, uint32_t compositeId);
void IItemCliResetFiles(ItemCliContext* context);
// The download module's completion: the pending items are announced when notices are on.
void IItemCliFilesDone();
