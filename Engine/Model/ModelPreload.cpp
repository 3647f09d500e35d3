#include "Engine/Model/ModelPreload.h"

#include "Base/Rtl/File.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelLoad.h"

#include <list>
#include <unordered_map>

namespace {

constexpr unsigned STREAM_EXPANDED = 2;

struct PreloadRecord {
    uint32_t fileId = 0;
    HFile file = nullptr;  // open while the read is under way
    HModel model = nullptr;
    std::list<PreloadRecord*>::iterator lru;
    std::list<PreloadRecord*>::iterator pending;
    bool isPending = false;
};

std::unordered_map<uint32_t, PreloadRecord*> s_records;
std::list<PreloadRecord*> s_lru;  // oldest request first
std::list<PreloadRecord*> s_pending;

// A finished read makes the hidden instance; one the file layer ended with an error loads the
// ordinary way, as any creation of the file would.
void Step(PreloadRecord* r) {
    if (r->model || !r->file || !FileIsReadDone(r->file))
        return;
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, r->fileId);
    r->model = ModelCreateFromFile(path, {0, 0, 0});
    s_pending.erase(r->pending);
    r->isPending = false;
    HandleClose(r->file);
    r->file = nullptr;
}

void Destroy(PreloadRecord* r) {
    if (r->file)
        HandleClose(r->file);
    if (r->model)
        HandleClose(r->model);
    if (r->isPending)
        s_pending.erase(r->pending);
    s_lru.erase(r->lru);
    s_records.erase(r->fileId);
    delete r;
}

}  // namespace

int ModelPreload(const char16_t* fileName) {
    const uint32_t fileId = ExtractArchiveFileId(fileName, nullptr);
    if (!fileId)
        return 1;
    auto found = s_records.find(fileId);
    if (found != s_records.end()) {
        PreloadRecord* r = found->second;
        Step(r);
        s_lru.splice(s_lru.end(), s_lru, r->lru);
        return r->model ? 1 : 0;
    }
    if (ModelFileIsLoaded(MODEL_FILE_KIND_GEOMETRY, fileName))
        return 1;
    if (!FileArchiveHasFile(nullptr, fileId, STREAM_EXPANDED))
        return 1;
    HFile file = FileOpenArchiveId(nullptr, fileId, STREAM_EXPANDED, FILE_OPEN_READ, nullptr);
    // A file the archive lists but cannot open is left to the ordinary load.
    if (!file)
        return 1;
    PreloadRecord* r = new PreloadRecord;
    r->fileId = fileId;
    r->file = file;
    s_records[fileId] = r;
    r->lru = s_lru.insert(s_lru.end(), r);
    r->pending = s_pending.insert(s_pending.end(), r);
    r->isPending = true;
    Step(r);
    return r->model ? 1 : 0;
}

void IModelPreloadUpdate() {
    for (auto it = s_pending.begin(); it != s_pending.end();) {
        PreloadRecord* r = *it++;
        Step(r);
    }
    for (auto it = s_lru.begin(); s_records.size() > MODEL_PRELOAD_KEEP && it != s_lru.end();) {
        PreloadRecord* r = *it++;
        if (!r->isPending)
            Destroy(r);
    }
}

void IModelPreloadShutdown() {
    while (!s_lru.empty())
        Destroy(s_lru.front());
}

uint32_t IModelPreloadGetCount() {
    return (uint32_t)s_records.size();
}

bool IModelPreloadHas(uint32_t fileId) {
    return s_records.count(fileId) != 0;
}
