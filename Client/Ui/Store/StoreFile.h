#pragma once
// The store's pictures as data files: a process-wide cache that asks the download module for
// each file id once, opens it, and broadcasts STORE_MSG_FILE_READY to the store's frames when
// its read has completed. The pages then make their textures from the same ids. There is no
// timer: the store frame's prefetch on every prepare tick is what polls the open files.

#include "Client/Const/Tool/ConstStore.h"

#include <stdint.h>

// True when the file is read now. fileId 0 is never a file. With closeWhenReady the file
// handle goes once the read is done (the form every page uses).
bool StoreFileRequest(uint32_t fileId, bool closeWhenReady);
inline bool StoreFileIsReady(uint32_t fileId) {
    return StoreFileRequest(fileId, true);
}
// Every file of the rows in a category's range (slots of the sorted list, both inclusive)
// offered in the store locale now, kept open until read.
void StoreFilePrefetch(const ConstStoreCategory& rows);
// Closes and forgets every file: the next store visit asks the download module again.
void StoreFileFreeAll();

// For tests: the cached files, and whether one is held open.
unsigned IStoreFileCount();
bool IStoreFileIsCached(uint32_t fileId);
bool IStoreFileIsOpen(uint32_t fileId);
