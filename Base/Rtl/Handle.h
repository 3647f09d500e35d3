#pragma once
// Typed handles to reference-counted objects. A handle is the address of a record in one
// process-wide table; the record's access key, checked at every use, tells the handle's
// kind, so a handle passed where another kind is expected stops the program.

#include "Base/Rtl/RefObject.h"

#include <stddef.h>
#include <stdint.h>

struct HandleRec;

typedef void (*HandleCloseProc)(HandleRec* rec);
typedef void (*HandleDuplicateProc)(HandleRec* oldRec, HandleRec* newRec);

// Up to four letters as one number, the first letter most significant:
// HandleKey("file") == 0x66696C65, HandleKey("cmd") == 0x00636D64.
template <size_t N>
constexpr uint32_t HandleKey(const char (&letters)[N]) {
    static_assert(N >= 2 && N <= 5, "an access key has one to four letters");
    uint32_t key = 0;
    for (size_t i = 0; i + 1 < N; ++i)
        key = (key << 8) | (uint8_t)letters[i];
    return key;
}

constexpr uint32_t HANDLE_KEY_ANY = 0;            // the record accepts every key
constexpr uint32_t HANDLE_KEY_FREE = 0xFFFFFFFF;  // the record is free

struct HandleRec {
    CRefObject* object;  // null while the record is free
    union {
        const char* typeName;  // for diagnostics, such as "HFile"
        HandleRec* nextFree;   // while on a free list
    };
    uint32_t accessKey;
    HandleCloseProc closeCallback;          // after the reference is dropped
    HandleDuplicateProc duplicateCallback;  // (old, new)
};

// Takes one reference to object for the new handle.
HandleRec* HandleCreate(CRefObject* object, const char* typeName, uint32_t accessKey,
                        HandleCloseProc closeCallback = nullptr, HandleDuplicateProc duplicateCallback = nullptr);
// Null for a null handle; stops when the handle is closed or of another kind.
CRefObject* HandleGetObject(HandleRec* handle, uint32_t accessKey);
// Another handle to the same object, holding its own reference.
HandleRec* HandleDuplicate(HandleRec* handle);
// Drops the handle's reference; the last one deletes the object.
void HandleClose(HandleRec* handle);
void HandleCloseOptional(HandleRec* handle);

// Live handles and table chunks, for diagnostics.
unsigned HandleGetLiveCount();
unsigned HandleGetChunkCount();
