#include "Base/Rtl/Handle.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/StrFormat.h"

#include <mutex>

#define marrsize(type, member) (sizeof(((type*)nullptr)->member) / sizeof(((type*)nullptr)->member[0]))

constexpr unsigned HANDLE_CHUNK_RECORDS = 256;

struct HandleChunk {
    HandleRec rec[HANDLE_CHUNK_RECORDS];
    TLink link;
};

// The wrong-key text with a 64-bit object address and its terminator.
constexpr unsigned HANDLE_KEY_TEXT_CHARS = 96;

static std::mutex s_lock;
static TList<HandleChunk> s_chunkList(&HandleChunk::link);
// Closes feed s_freeList[s_freeIndex] while creates drain the other list, so a closed
// record waits as long as possible before it is handed out again.
static HandleRec* s_freeList[2];
static unsigned s_freeIndex;
static unsigned s_allocCount;
static unsigned s_chunkCount;

static void PushFree(unsigned list, HandleRec* rec) {
    rec->nextFree = s_freeList[list];
    s_freeList[list] = rec;
}

static HandleRec* PopFree(unsigned list) {
    HandleRec* rec = s_freeList[list];
    if (rec)
        s_freeList[list] = rec->nextFree;
    return rec;
}

static HandleRec* AllocRecord() {
    std::lock_guard<std::mutex> guard(s_lock);
    HandleRec* rec = PopFree((s_freeIndex - 1) & 1);
    if (!rec) {
        s_freeIndex = (s_freeIndex - 1) & 1;
        rec = PopFree((s_freeIndex - 1) & 1);
    }
    if (!rec) {
        ASSERT(s_allocCount == s_chunkCount * marrsize(HandleChunk, rec));
        ++s_chunkCount;
        HandleChunk* chunk = s_chunkList.New();
        unsigned list = (s_freeIndex - 1) & 1;
        for (unsigned i = 1; i < HANDLE_CHUNK_RECORDS; ++i) {
            chunk->rec[i].object = nullptr;
            chunk->rec[i].accessKey = HANDLE_KEY_FREE;
            PushFree(list, &chunk->rec[i]);
        }
        rec = &chunk->rec[0];
    }
    ++s_allocCount;
    ASSERT(s_allocCount);
    return rec;
}

static void FreeRecord(HandleRec* rec) {
    std::lock_guard<std::mutex> guard(s_lock);
    PushFree(s_freeIndex, rec);
    ASSERT(s_allocCount);
    if (--s_allocCount)
        return;
    // No handle is left: the table gives all its memory back.
    s_chunkCount = 0;
    s_chunkList.DeleteAll();
    s_freeList[0] = nullptr;
    s_freeList[1] = nullptr;
}

HandleRec* HandleCreate(CRefObject* object, const char* typeName, uint32_t accessKey,
                        HandleCloseProc closeCallback, HandleDuplicateProc duplicateCallback) {
    ASSERT(object);
    object->IncRef();
    HandleRec* rec = AllocRecord();
    rec->object = object;
    rec->typeName = typeName;
    rec->accessKey = accessKey;
    rec->closeCallback = closeCallback;
    rec->duplicateCallback = duplicateCallback;
    return rec;
}

CRefObject* HandleGetObject(HandleRec* handle, uint32_t accessKey) {
    if (!handle)
        return nullptr;
    HandleRec* rec = handle;
    ASSERT(rec->object);
    if (rec->accessKey != HANDLE_KEY_ANY && rec->accessKey != accessKey) {
        char text[HANDLE_KEY_TEXT_CHARS];
        StrPrintfA(text, HANDLE_KEY_TEXT_CHARS, "accessKey (0x%x) != rec->accessKey (0x%x),  recObject (0x%llx)",
                   accessKey, rec->accessKey, (unsigned long long)(uintptr_t)rec->object);
        AssertFail(text, ASSERT_FILE, __LINE__);
    }
    return rec->object;
}

HandleRec* HandleDuplicate(HandleRec* handle) {
    ASSERT(handle);
    HandleRec* rec = handle;
    ASSERT(rec->object);
    HandleRec* dup = HandleCreate(rec->object, rec->typeName, rec->accessKey, rec->closeCallback, rec->duplicateCallback);
    if (rec->duplicateCallback)
        rec->duplicateCallback(rec, dup);
    return dup;
}

void HandleClose(HandleRec* handle) {
    ASSERT(handle);
    HandleRec* rec = handle;
    ASSERT(rec->object);
    // The object may go here, before its record can be handed out again.
    rec->object->DecRef();
    rec->object = nullptr;
    rec->accessKey = HANDLE_KEY_FREE;
    if (rec->closeCallback)
        rec->closeCallback(rec);
    FreeRecord(rec);
}

void HandleCloseOptional(HandleRec* handle) {
    if (handle)
        HandleClose(handle);
}

unsigned HandleGetLiveCount() {
    std::lock_guard<std::mutex> guard(s_lock);
    return s_allocCount;
}

unsigned HandleGetChunkCount() {
    std::lock_guard<std::mutex> guard(s_lock);
    return s_chunkCount;
}
