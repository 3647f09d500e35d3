#include "Client/Ui/Store/StoreFile.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/HashDword.h"
#include "Client/Download/DnApi.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Client/Ui/Store/StoreShopCart.h"
#include "Engine/Frame/FrApi.h"

namespace {

constexpr uint32_t FILE_DOWNLOAD_FLAGS = DOWNLOAD_FLAG_HIGH_PRIORITY;

struct StoreFileKey {
    uint32_t fileId;
    unsigned GetHash() const { return HashComputeDword(fileId); }
    bool operator==(const StoreFileKey& other) const { return fileId == other.fileId; }
};

struct StoreFileNode : StoreFileKey {
    HFile file = nullptr;
    uint32_t ready = 0;
    THashLink link;
};

THash<StoreFileNode, StoreFileKey> s_files(&StoreFileNode::link);

// The file's slots of a row: its picture and its three preview files.
void RowFileIds(const ConstStoreItem& item, uint32_t out[4]) {
    out[0] = item.picture;
    out[1] = item.previewFiles[0];
    out[2] = item.previewFiles[1];
    out[3] = item.previewFiles[2];
}

}  // namespace

bool StoreFileRequest(uint32_t fileId, bool closeWhenReady) {
    if (!fileId)
        return false;
    StoreFileNode* node = s_files.Find({fileId});
    if (!node) {
        DownloadRequest(1, &fileId, FILE_DOWNLOAD_FLAGS);
        node = new StoreFileNode;
        node->fileId = fileId;
        s_files.Add(node);
    }
    if (node->ready) {
        // Read for a prefetch that kept it open: a page's request closes it now.
        if (closeWhenReady && node->file) {
            HandleClose(node->file);
            node->file = nullptr;
        }
        return true;
    }
    if (!node->file) {
        node->file = FileOpenId(fileId, FILE_OPEN_READ, nullptr);
        if (!node->file)
            return false;  // not there yet: the next request tries again
    }
    if (!FileIsReadDone(node->file))
        return false;
    node->ready = 1;
    FrameBroadcastMessage(STORE_MSG_FILE_READY, fileId, 0);
    // A receiver may have emptied the cache while it heard of the file.
    node = s_files.Find({fileId});
    if (node && closeWhenReady && node->file) {
        HandleClose(node->file);
        node->file = nullptr;
    }
    return true;
}

void StoreFilePrefetch(const ConstStoreCategory& rows) {
    uint32_t locale = StoreGetLocale();
    for (uint32_t slot = rows.first; slot <= rows.last; ++slot) {
        const ConstStoreItem* item = ConstStoreGetSortedItem(slot);
        if (!item)
            break;
        if (item->locale != 0 && item->locale != locale)
            continue;
        uint32_t ids[4];
        RowFileIds(*item, ids);
        for (uint32_t id : ids)
            if (id)
                StoreFileRequest(id, false);
        if (slot == UINT32_MAX)
            break;
    }
}

void StoreFileFreeAll() {
    while (StoreFileNode* node = s_files.Head()) {
        if (node->file)
            HandleClose(node->file);
        s_files.Unlink(node);
        delete node;
    }
}

unsigned IStoreFileCount() {
    unsigned count = 0;
    for (StoreFileNode* node = s_files.Head(); node; node = s_files.Next(node))
        ++count;
    return count;
}

bool IStoreFileIsCached(uint32_t fileId) {
    return s_files.Find({fileId}) != nullptr;
}

bool IStoreFileIsOpen(uint32_t fileId) {
    const StoreFileNode* node = s_files.Find({fileId});
    return node && node->file;
}
