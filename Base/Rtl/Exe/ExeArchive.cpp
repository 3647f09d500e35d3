#include "Base/Rtl/Exe/ExeArchive.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/BTree.h"
#include "Base/Rtl/Crc.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

static constexpr uint8_t HEADER_SIGNATURE[4] = {0x33, 'M', 'G', 0x1A};
static constexpr uint32_t SIGNATURE = 0x1A74664D;
static constexpr uint32_t MAX_BLOCK_SIZE = 65536;
static constexpr uint32_t REPAIR_PIECE = 1 << 20;
static constexpr uint32_t PATH_ID_SPAN = 65280;

enum : unsigned {
    STATE_READY,
    STATE_FLUSH_MFT,
    STATE_FLUSH_HEADER,
    STATE_FAILED,
};

struct ArchiveEntry {
    uint64_t offset;
    uint32_t size;
    uint16_t extraBytes;
    uint8_t flags;
    uint8_t stream;
    uint32_t nextStream;
    uint32_t crc;
};
static_assert(sizeof(ArchiveEntry) == ARCHIVE_ENTRY_BYTES);

struct ArchiveDescriptor {
    uint32_t signature;
    uint32_t generation;
    uint32_t zero;
    uint32_t count;
    uint64_t zero2;
};
static_assert(sizeof(ArchiveDescriptor) == ARCHIVE_ENTRY_BYTES);

struct ArchiveHeader {
    uint8_t signature[4];
    uint32_t headerSize;
    uint32_t blockSize;
    uint32_t headerCrc;
    uint64_t mftOffset;
    uint32_t mftSize;
    uint32_t flags;
};
static_assert(sizeof(ArchiveHeader) == ARCHIVE_HEADER_BYTES);

struct DirRecord {
    uint32_t fileId;
    uint32_t index;
};

struct Extent {
    uint64_t offset;
    uint32_t size;
};

struct ExeArchive {
    ExeArchiveCallbacks cb;
    ExeArchiveProgressProc progress;
    bool writable;
    uint64_t fileSize;  // at open, for validation
    uint32_t blockSize;
    uint64_t fileEnd;
    BTree bySize;
    BTree byOffset;
    std::vector<Extent> pending;
    std::vector<Extent> committing;
    std::vector<ArchiveEntry> entries;
    std::vector<uint32_t> freeIndexes;
    std::vector<DirRecord> dir;
    std::vector<uint32_t> freeSlots;
    std::unordered_map<uint32_t, uint32_t> slotOfId;
    std::unordered_map<uint32_t, std::vector<uint32_t>> idsOfIndex;
    ArchiveHeader header;
    bool autoFlush;
    bool dirty;
    bool commitFailed;
    unsigned writeState;
};

void ArchivePathFromId(char16_t* out, uint32_t fileId, unsigned stream) {
    ASSERT(fileId);
    ASSERT(stream < 256);
    out[0] = (char16_t)((fileId - 1) % PATH_ID_SPAN + 256);
    out[1] = (char16_t)((fileId - 1) / PATH_ID_SPAN + 256);
    if (stream) {
        out[2] = (char16_t)(0x100 | stream);
        out[3] = 0;
    } else {
        out[2] = 0;
    }
}

uint32_t ArchivePathToId(const char16_t* path, unsigned* stream) {
    ASSERT(path);
    if (stream)
        *stream = 0;
    if (path[0] < 256 || path[1] < 256)
        return 0;
    if (path[2] && (path[2] < 256 || path[3]))
        return 0;
    uint32_t id = (uint32_t)path[0] + (uint32_t)path[1] * PATH_ID_SPAN - 0xFF00FF;
    if (stream && id)
        *stream = path[2] & 0xFF;
    return id;
}

static int CompareBySize(const void* a, const void* b, void*) {
    const Extent* x = (const Extent*)a;
    const Extent* y = (const Extent*)b;
    if (x->size != y->size)
        return x->size < y->size ? -1 : 1;
    return x->offset < y->offset ? -1 : x->offset > y->offset ? 1 : 0;
}

static int CompareByOffset(const void* a, const void* b, void*) {
    const Extent* x = (const Extent*)a;
    const Extent* y = (const Extent*)b;
    return x->offset < y->offset ? -1 : x->offset > y->offset ? 1 : 0;
}

// The first element not below key.
static Extent* LowerBound(const BTree* tree, const Extent* key) {
    Extent* best = nullptr;
    for (BTreeNode* node = tree->m_root; node;) {
        unsigned i = 0;
        while (i < node->keyCount && tree->m_compare(node->key[i], key, nullptr) < 0)
            ++i;
        if (i < node->keyCount)
            best = (Extent*)node->key[i];
        node = node->child[i];
    }
    return best;
}

// The last element below key.
static Extent* Predecessor(const BTree* tree, const Extent* key) {
    Extent* best = nullptr;
    for (BTreeNode* node = tree->m_root; node;) {
        unsigned i = 0;
        while (i < node->keyCount && tree->m_compare(node->key[i], key, nullptr) < 0)
            ++i;
        if (i)
            best = (Extent*)node->key[i - 1];
        node = node->child[i];
    }
    return best;
}

static uint64_t RoundUp(const ExeArchive* a, uint64_t bytes) {
    return (bytes + a->blockSize - 1) & ~(uint64_t)(a->blockSize - 1);
}

static void FreeInsert(ExeArchive* a, Extent e) {
    BTreeInsert(&a->bySize, &e);
    BTreeInsert(&a->byOffset, &e);
}

static void FreeRemove(ExeArchive* a, Extent e) {
    BTreeRemove(&a->bySize, &e);
    BTreeRemove(&a->byOffset, &e);
}

static uint64_t Allocate(ExeArchive* a, uint32_t size) {
    uint64_t rounded = RoundUp(a, size);
    Extent key = {0, (uint32_t)rounded};
    Extent* found = LowerBound(&a->bySize, &key);
    if (!found || rounded > UINT32_MAX) {
        uint64_t offset = a->fileEnd;
        a->fileEnd += rounded;
        return offset;
    }
    Extent e = *found;
    FreeRemove(a, e);
    if (e.size > rounded)
        FreeInsert(a, {e.offset + rounded, (uint32_t)(e.size - rounded)});
    return e.offset;
}

static void FreeExtent(ExeArchive* a, uint64_t offset, uint32_t size) {
    if (size)
        a->pending.push_back({offset, (uint32_t)RoundUp(a, size)});
}

static void Release(ExeArchive* a, Extent e) {
    if (e.offset + e.size < a->fileEnd) {
        Extent key = {e.offset, 0};
        Extent* before = Predecessor(&a->byOffset, &key);
        if (before && before->offset + before->size == e.offset) {
            Extent b = *before;
            FreeRemove(a, b);
            e.offset = b.offset;
            e.size += b.size;
        }
        Extent afterKey = {e.offset + e.size, 0};
        Extent* after = (Extent*)BTreeFind(&a->byOffset, &afterKey, CompareByOffset, nullptr);
        if (after) {
            Extent b = *after;
            FreeRemove(a, b);
            e.size += b.size;
        }
        FreeInsert(a, e);
        return;
    }
    a->fileEnd = e.offset;
    Extent key = {UINT64_MAX, 0};
    Extent* last = Predecessor(&a->byOffset, &key);
    if (last && last->offset + last->size == a->fileEnd) {
        Extent b = *last;
        FreeRemove(a, b);
        a->fileEnd = b.offset;
    }
}

static void ExeArchiveEntrySetAlloc(ExeArchive* a, uint32_t index, uint32_t size, uint32_t extraBytes, uint32_t crc) {
    ArchiveEntry& e = a->entries[index];
    FreeExtent(a, e.offset, e.size);
    e.offset = size ? Allocate(a, size) : 0;
    e.size = size;
    e.extraBytes = (uint16_t)extraBytes;
    e.crc = crc;
}

static bool IsFirstEntry(const ArchiveEntry& e) {
    return (e.flags & (FLAG_ENTRY_USED | FLAG_FIRST_STREAM)) == (FLAG_ENTRY_USED | FLAG_FIRST_STREAM);
}

static ArchiveDescriptor* Descriptor(ExeArchive* a) {
    return (ArchiveDescriptor*)&a->entries[INDEX_DESCRIPTOR];
}

static void WriteHeaderTail(ExeArchive* a) {
    if (a->cb.write)
        a->cb.write(a->cb.user, 16, &a->header.mftOffset, 16);
}

static bool CanChange(ExeArchive* a) {
    return a->cb.write && a->writeState != STATE_FAILED;
}

static void ExeArchiveMarkDirty(ExeArchive* a) {
    if (a->dirty)
        return;
    a->dirty = true;
    if (a->writeState == STATE_READY) {
        a->header.flags |= ARCHIVE_FLAG_MODIFYING;
        WriteHeaderTail(a);
    }
}

static uint32_t MftCrc(ExeArchive* a) {
    const uint8_t* bytes = (const uint8_t*)a->entries.data();
    size_t total = a->entries.size() * ARCHIVE_ENTRY_BYTES;
    uint32_t crc = CrcCompute(0, bytes, INDEX_MFT * ARCHIVE_ENTRY_BYTES);
    size_t rest = (INDEX_MFT + 1) * ARCHIVE_ENTRY_BYTES;
    return CrcCompute(crc, bytes + rest, total - rest);
}

static void ExeArchiveCommit(ExeArchive* a) {
    ASSERT(a->dirty);
    ASSERT(a->writeState == STATE_READY);
    ASSERT(a->header.flags & ARCHIVE_FLAG_MODIFYING);
    a->dirty = false;
    a->committing.insert(a->committing.end(), a->pending.begin(), a->pending.end());
    a->pending.clear();

    uint32_t dirBytes = (uint32_t)(a->dir.size() * sizeof(DirRecord));
    ExeArchiveEntrySetAlloc(a, INDEX_DIRECTORY, dirBytes, 0, dirBytes ? CrcCompute(0, a->dir.data(), dirBytes) : 0);
    if (dirBytes)
        a->cb.write(a->cb.user, a->entries[INDEX_DIRECTORY].offset, a->dir.data(), dirBytes);

    ArchiveDescriptor* d = Descriptor(a);
    d->generation = d->generation == UINT32_MAX ? 1 : d->generation + 1;
    d->count = (uint32_t)a->entries.size();
    uint32_t mftBytes = d->count * ARCHIVE_ENTRY_BYTES;
    // The MFT's own entry is left out of its CRC, so the CRC can be taken before allocating.
    uint32_t crc = MftCrc(a);
    ExeArchiveEntrySetAlloc(a, INDEX_MFT, mftBytes, 0, crc);
    a->cb.write(a->cb.user, a->entries[INDEX_MFT].offset, a->entries.data(), mftBytes);

    a->header.mftOffset = a->entries[INDEX_MFT].offset;
    a->header.mftSize = mftBytes;
    a->writeState = STATE_FLUSH_MFT;
    a->cb.flush(a->cb.user);
}

static void CommitIfAuto(ExeArchive* a) {
    if (a->autoFlush && a->writeState == STATE_READY && a->dirty)
        ExeArchiveCommit(a);
}

// Nothing reaches the header before every earlier write is on disk; a failure keeps the
// old metadata and their space, and stops all further changes.
static void FailCommit(ExeArchive* a) {
    if (a->writeState == STATE_FAILED)
        return;
    a->writeState = STATE_FAILED;
    a->commitFailed = true;
    LogWrite(LOG_TYPE_ERROR, "Archive commit failed: the archive is read-only until it is opened again");
}

void ExeArchiveNotify(ExeArchive* a, unsigned code, bool failed) {
    if (a->writeState == STATE_FAILED)
        return;
    if (code == 0 && a->writeState == STATE_FLUSH_MFT) {
        if (failed) {
            FailCommit(a);
            return;
        }
        WriteHeaderTail(a);
        a->writeState = STATE_FLUSH_HEADER;
        a->cb.flush(a->cb.user);
        a->cb.notify(a->cb.user);
        return;
    }
    if (code == 0 && a->writeState == STATE_FLUSH_HEADER) {
        if (failed)
            a->commitFailed = true;
        return;
    }
    if (code == 2 && a->writeState == STATE_FLUSH_HEADER) {
        if (failed || a->commitFailed) {
            FailCommit(a);
            return;
        }
        for (const Extent& e : a->committing)
            Release(a, e);
        a->committing.clear();
        a->writeState = STATE_READY;
        if (a->dirty) {
            if (a->autoFlush)
                ExeArchiveCommit(a);
        } else {
            a->header.flags &= ~ARCHIVE_FLAG_MODIFYING;
            WriteHeaderTail(a);
        }
    }
}

static uint32_t NewEntry(ExeArchive* a) {
    while (!a->freeIndexes.empty()) {
        uint32_t index = a->freeIndexes.back();
        a->freeIndexes.pop_back();
        if (index < a->entries.size())
            return index;
    }
    a->entries.push_back({});
    return (uint32_t)(a->entries.size() - 1);
}

static void FreeChain(ExeArchive* a, uint32_t index) {
    while (index) {
        ASSERT(index < a->entries.size());
        ArchiveEntry& e = a->entries[index];
        uint32_t next = e.nextStream;
        FreeExtent(a, e.offset, e.size);
        e = {};
        if (index == a->entries.size() - 1)
            a->entries.pop_back();
        else
            a->freeIndexes.push_back(index);
        index = next;
    }
}

// Removes the id; true when it was the file's last id (the caller frees the chain).
static bool RemoveId(ExeArchive* a, uint32_t fileId, uint32_t* index) {
    auto found = a->slotOfId.find(fileId);
    if (found == a->slotOfId.end())
        return false;
    uint32_t slot = found->second;
    a->slotOfId.erase(found);
    *index = a->dir[slot].index;
    a->dir[slot] = {0, 0};
    if (slot == a->dir.size() - 1)
        a->dir.pop_back();
    else
        a->freeSlots.push_back(slot);
    std::vector<uint32_t>& ids = a->idsOfIndex[*index];
    ids.erase(std::find(ids.begin(), ids.end(), fileId));
    if (!ids.empty())
        return false;
    a->idsOfIndex.erase(*index);
    return true;
}

static void RemoveIdAndMaybeChain(ExeArchive* a, uint32_t fileId) {
    uint32_t index;
    if (RemoveId(a, fileId, &index))
        FreeChain(a, index);
}

static void AddId(ExeArchive* a, uint32_t fileId, uint32_t index) {
    uint32_t slot;
    if (!a->freeSlots.empty() && a->freeSlots.back() < a->dir.size()) {
        slot = a->freeSlots.back();
        a->freeSlots.pop_back();
    } else {
        a->freeSlots.clear();
        for (uint32_t i = 0; i < a->dir.size(); ++i)
            if (!a->dir[i].fileId)
                a->freeSlots.push_back(i);
        if (!a->freeSlots.empty()) {
            slot = a->freeSlots.back();
            a->freeSlots.pop_back();
        } else {
            a->dir.push_back({});
            slot = (uint32_t)(a->dir.size() - 1);
        }
    }
    a->dir[slot] = {fileId, index};
    a->slotOfId[fileId] = slot;
    a->idsOfIndex[index].push_back(fileId);
}

static uint32_t FirstIndex(ExeArchive* a, uint32_t fileId) {
    auto found = a->slotOfId.find(fileId);
    return found == a->slotOfId.end() ? 0 : a->dir[found->second].index;
}

uint32_t ExeArchiveFindStream(ExeArchive* a, uint32_t fileId, unsigned stream) {
    ASSERT(fileId);
    for (uint32_t index = FirstIndex(a, fileId); index; index = a->entries[index].nextStream)
        if (a->entries[index].stream == stream)
            return index;
    return 0;
}

bool ExeArchiveOpenStream(ExeArchive* a, uint32_t fileId, unsigned stream, uint32_t* index, uint32_t* size,
                          uint32_t* extraBytes) {
    *index = ExeArchiveFindStream(a, fileId, stream);
    if (!*index) {
        *size = *extraBytes = 0;
        return false;
    }
    *size = a->entries[*index].size;
    *extraBytes = a->entries[*index].extraBytes;
    return true;
}

void ExeArchiveGetStreamPlace(ExeArchive* a, uint32_t index, uint64_t* offset, uint32_t* crc) {
    ASSERT(index >= INDEX_FIRST_FILE && index < a->entries.size());
    const ArchiveEntry& e = a->entries[index];
    ASSERT(e.flags & FLAG_ENTRY_USED);
    *offset = e.offset;
    *crc = e.crc;
}

void ExeArchiveReadStream(ExeArchive* a, uint32_t index, void* buffer, uint32_t* crc) {
    ASSERT(index >= INDEX_FIRST_FILE && index < a->entries.size());
    const ArchiveEntry& e = a->entries[index];
    ASSERT(e.flags & FLAG_ENTRY_USED);
    *crc = e.crc;
    if (e.size)
        a->cb.readActive(a->cb.user, e.offset, buffer, e.size);
}

uint32_t ExeArchiveWriteStream(ExeArchive* a, uint32_t fileId, unsigned stream, const void* data, uint32_t size,
                               uint32_t extraBytes) {
    ASSERT(fileId);
    ASSERT(stream < 256);
    ASSERT(extraBytes <= size);
    ASSERT(data || !size);
    if (!CanChange(a) || size > ARCHIVE_MAX_STREAM_BYTES)
        return 0;
    ExeArchiveMarkDirty(a);
    uint32_t first = FirstIndex(a, fileId);
    if (!first) {
        first = NewEntry(a);
        a->entries[first] = {};
        a->entries[first].flags = FLAG_ENTRY_USED | FLAG_FIRST_STREAM;
        a->entries[first].stream = (uint8_t)stream;
        AddId(a, fileId, first);
    }
    uint32_t index = ExeArchiveFindStream(a, fileId, stream);
    if (!index) {
        index = NewEntry(a);
        ArchiveEntry& e = a->entries[index];
        e = {};
        e.flags = FLAG_ENTRY_USED;
        e.stream = (uint8_t)stream;
        e.nextStream = a->entries[first].nextStream;
        a->entries[first].nextStream = index;
    }
    ExeArchiveEntrySetAlloc(a, index, size, extraBytes, size ? CrcCompute(0, data, size) : 0);
    if (size)
        a->cb.write(a->cb.user, a->entries[index].offset, data, size);
    CommitIfAuto(a);
    return index;
}

bool ExeArchiveLinkFile(ExeArchive* a, uint32_t linkId, uint32_t existingId) {
    ASSERT(linkId);
    ASSERT(existingId);
    uint32_t first = FirstIndex(a, existingId);
    if (!first)
        return false;
    if (linkId == existingId || !CanChange(a))
        return true;
    ExeArchiveMarkDirty(a);
    RemoveIdAndMaybeChain(a, linkId);
    AddId(a, linkId, first);
    CommitIfAuto(a);
    return true;
}

bool ExeArchiveDeleteFile(ExeArchive* a, uint32_t fileId) {
    ASSERT(fileId);
    if (!FirstIndex(a, fileId))
        return false;
    if (!CanChange(a))
        return true;
    ExeArchiveMarkDirty(a);
    RemoveIdAndMaybeChain(a, fileId);
    CommitIfAuto(a);
    return true;
}

bool ExeArchiveGetIdRange(ExeArchive* a, uint32_t fileId, uint32_t* lowest, uint32_t* highest) {
    *lowest = *highest = 0;
    uint32_t first = FirstIndex(a, fileId);
    if (!first)
        return false;
    const std::vector<uint32_t>& ids = a->idsOfIndex[first];
    *lowest = *std::min_element(ids.begin(), ids.end());
    *highest = *std::max_element(ids.begin(), ids.end());
    return true;
}

void ExeArchiveSetAutoFlush(ExeArchive* a, bool on) {
    a->autoFlush = on;
    if (a->dirty && a->writeState == STATE_READY)
        ExeArchiveCommit(a);
}

void ExeArchiveListFiles(ExeArchive* a, ExeArchiveListing** records, unsigned* count) {
    std::vector<ExeArchiveListing> out;
    for (const auto& [index, ids] : a->idsOfIndex) {
        uint32_t lowest = *std::min_element(ids.begin(), ids.end());
        uint32_t highest = *std::max_element(ids.begin(), ids.end());
        for (uint32_t i = index; i; i = a->entries[i].nextStream) {
            const ArchiveEntry& e = a->entries[i];
            out.push_back({e.offset, e.size + e.extraBytes, e.stream, 0, 0, lowest, highest});
        }
    }
    *count = (unsigned)out.size();
    *records = (ExeArchiveListing*)MEM_ALLOC(out.size() * sizeof(ExeArchiveListing) + 1, 0);
    if (!out.empty())
        MemCopy(*records, out.data(), out.size() * sizeof(ExeArchiveListing));
}

void ExeArchiveSetRepairFlag(ExeArchive* a) {
    a->header.flags |= ARCHIVE_FLAG_REPAIR;
    if (a->writeState == STATE_READY)
        WriteHeaderTail(a);
}

void ExeArchiveCommitPending(ExeArchive* a) {
    if (a->dirty && a->writeState == STATE_READY)
        ExeArchiveCommit(a);
}

bool ExeArchiveIsCommitted(ExeArchive* a) {
    return !a->dirty && a->writeState == STATE_READY;
}

bool ExeArchiveHasFailed(ExeArchive* a) {
    return a->writeState == STATE_FAILED;
}

bool ExeArchiveIsWritable(ExeArchive* a) {
    return CanChange(a);
}

unsigned ExeArchiveGetGeneration(ExeArchive* a) {
    return Descriptor(a)->generation;
}

unsigned ExeArchiveGetFileCount(ExeArchive* a) {
    return (unsigned)a->slotOfId.size();
}

static bool EndsWithin(uint64_t offset, uint64_t size, uint64_t fileSize) {
    return size <= fileSize && offset <= fileSize - size;
}

static void ResetState(ExeArchive* a) {
    BTreeClear(&a->bySize);
    BTreeClear(&a->byOffset);
    a->pending.clear();
    a->committing.clear();
    a->entries.clear();
    a->freeIndexes.clear();
    a->dir.clear();
    a->freeSlots.clear();
    a->slotOfId.clear();
    a->idsOfIndex.clear();
    a->fileEnd = 0;
}

static bool IsFixedEntry(const ArchiveEntry& e) {
    return !e.extraBytes && e.flags == (FLAG_ENTRY_USED | FLAG_FIRST_STREAM) && !e.stream && !e.nextStream;
}

// Loads the MFT at offset into the state; false on the first violation.
static bool LoadMft(ExeArchive* a, uint64_t offset, uint32_t size, uint32_t* generation) {
    ResetState(a);
    if (size % ARCHIVE_ENTRY_BYTES || size / ARCHIVE_ENTRY_BYTES < INDEX_FIRST_FILE ||
        !EndsWithin(offset, size, a->fileSize))
        return false;
    uint32_t count = size / ARCHIVE_ENTRY_BYTES;
    ArchiveEntry head[INDEX_FIRST_FILE];
    if (!a->cb.read(a->cb.user, offset, head, sizeof(head)))
        return false;
    const ArchiveDescriptor* d = (const ArchiveDescriptor*)&head[0];
    if (d->signature != SIGNATURE || d->zero || d->count != count)
        return false;
    *generation = d->generation;
    for (uint32_t i = INDEX_HEADER; i <= INDEX_MFT; ++i)
        if (!IsFixedEntry(head[i]))
            return false;
    if (head[INDEX_HEADER].offset || head[INDEX_HEADER].size != ARCHIVE_HEADER_BYTES)
        return false;
    if (head[INDEX_MFT].offset != offset || head[INDEX_MFT].size != size)
        return false;
    a->entries.resize(count);
    if (!a->cb.read(a->cb.user, offset, a->entries.data(), size))
        return false;
    if (MftCrc(a) != a->entries[INDEX_MFT].crc)
        return false;
    for (uint32_t i = INDEX_HEADER; i < count; ++i) {
        const ArchiveEntry& e = a->entries[i];
        if (e.extraBytes > e.size)
            return false;
        if (e.size ? (e.offset & (a->blockSize - 1)) || !EndsWithin(e.offset, e.size, a->fileSize) : e.offset != 0)
            return false;
    }
    // The rest of the module trusts what is checked here once: a free entry is all zero (so
    // its index is on the free list once, and no walk starts from it); a used one carries
    // only the two known flags and a size the file layer can hold, and belongs to exactly
    // one chain, met from its first entry, with no stream number twice.
    static const ArchiveEntry FREE_ENTRY = {};
    std::vector<uint8_t> reached(count, 0);
    for (uint32_t i = INDEX_FIRST_FILE; i < count; ++i) {
        const ArchiveEntry& e = a->entries[i];
        if (!(e.flags & FLAG_ENTRY_USED)) {
            if (MemCmp(&e, &FREE_ENTRY, sizeof(e)))
                return false;
            a->freeIndexes.push_back(i);
            continue;
        }
        if ((e.flags & ~(FLAG_ENTRY_USED | FLAG_FIRST_STREAM)) || e.size > ARCHIVE_MAX_STREAM_BYTES)
            return false;
        if (!(e.flags & FLAG_FIRST_STREAM))
            continue;
        uint8_t streams[32] = {};
        for (uint32_t index = i; index;) {
            if (index < INDEX_FIRST_FILE || index >= count || reached[index])
                return false;
            const ArchiveEntry& s = a->entries[index];
            if (!(s.flags & FLAG_ENTRY_USED) || ((s.flags & FLAG_FIRST_STREAM) && index != i))
                return false;
            if (streams[s.stream >> 3] & (1 << (s.stream & 7)))
                return false;
            streams[s.stream >> 3] |= (uint8_t)(1 << (s.stream & 7));
            reached[index] = 1;
            index = s.nextStream;
        }
    }
    for (uint32_t i = INDEX_FIRST_FILE; i < count; ++i)
        if ((a->entries[i].flags & FLAG_ENTRY_USED) && !reached[i])
            return false;
    std::reverse(a->freeIndexes.begin(), a->freeIndexes.end());

    std::vector<Extent> used;
    for (uint32_t i = 1; i < count; ++i)
        if (a->entries[i].size)
            used.push_back({a->entries[i].offset, a->entries[i].size});
    std::sort(used.begin(), used.end(), [](const Extent& x, const Extent& y) { return x.offset < y.offset; });
    uint64_t end = 0;
    for (const Extent& e : used) {
        if (e.offset < end)
            return false;
        if (e.offset > end)
            FreeInsert(a, {end, (uint32_t)std::min<uint64_t>(e.offset - end, UINT32_MAX & ~(uint64_t)(a->blockSize - 1))});
        end = RoundUp(a, e.offset + e.size);
    }
    a->fileEnd = end;
    return true;
}

static bool LoadDirectory(ExeArchive* a) {
    const ArchiveEntry e = a->entries[INDEX_DIRECTORY];
    if (e.size % sizeof(DirRecord))
        return false;
    a->dir.resize(e.size / sizeof(DirRecord));
    if (e.size && (!a->cb.read(a->cb.user, e.offset, a->dir.data(), e.size) ||
                   CrcCompute(0, a->dir.data(), e.size) != e.crc))
        return false;
    uint32_t count = (uint32_t)a->entries.size();
    for (uint32_t slot = 0; slot < a->dir.size(); ++slot) {
        DirRecord& r = a->dir[slot];
        if (!r.fileId || !r.index) {
            r = {0, 0};
            a->freeSlots.push_back(slot);
            continue;
        }
        if (!a->slotOfId.emplace(r.fileId, slot).second)
            return false;
        a->idsOfIndex[r.index].push_back(r.fileId);
    }
    std::reverse(a->freeSlots.begin(), a->freeSlots.end());
    std::vector<uint32_t> named;
    for (const auto& item : a->idsOfIndex)
        named.push_back(item.first);
    std::sort(named.begin(), named.end());
    for (uint32_t index : named) {
        bool first = index >= INDEX_FIRST_FILE && index < count && IsFirstEntry(a->entries[index]);
        if (first)
            continue;
        LogWriteW(LOG_TYPE_ERROR, u"Entry %u exists in directory but not mft", index);
        std::vector<uint32_t> ids = a->idsOfIndex[index];
        uint32_t ignored;
        for (uint32_t id : ids)
            RemoveId(a, id, &ignored);
        a->idsOfIndex.erase(index);
    }
    for (uint32_t index = INDEX_FIRST_FILE; index < a->entries.size(); ++index) {
        if (!IsFirstEntry(a->entries[index]) || a->idsOfIndex.count(index))
            continue;
        LogWriteW(LOG_TYPE_ERROR, u"Entry %u exists in mft but not directory", index);
        FreeChain(a, index);
    }
    return true;
}

static bool HasUsedFiles(ExeArchive* a) {
    for (uint32_t i = INDEX_FIRST_FILE; i < a->entries.size(); ++i)
        if (a->entries[i].flags & FLAG_ENTRY_USED)
            return true;
    return false;
}

static bool LoadAll(ExeArchive* a, uint64_t offset, uint32_t size, uint32_t* generation) {
    if (!LoadMft(a, offset, size, generation))
        return false;
    if (!HasUsedFiles(a))
        return true;
    const ArchiveEntry& d = a->entries[INDEX_DIRECTORY];
    return d.size > 0 && !d.extraBytes && LoadDirectory(a);
}

static void Progress(ExeArchive* a, unsigned numerator, unsigned denominator) {
    if (a->progress)
        a->progress(numerator, denominator);
}

// The newest MFT found at a block boundary that loads with its directory.
static bool ScanForMft(ExeArchive* a, uint8_t* piece, unsigned* done, unsigned denominator) {
    bool found = false;
    uint32_t bestGeneration = 0;
    uint64_t bestOffset = 0;
    uint32_t bestSize = 0;
    bool lastIsBest = false;
    for (uint64_t base = 0; base < a->fileSize; base += REPAIR_PIECE) {
        Progress(a, (*done)++, denominator);
        uint32_t bytes = (uint32_t)std::min<uint64_t>(REPAIR_PIECE, a->fileSize - base);
        if (!a->cb.read(a->cb.user, base, piece, bytes))
            continue;
        for (uint32_t at = 0; at + ARCHIVE_ENTRY_BYTES <= bytes; at += a->blockSize) {
            ArchiveDescriptor d;
            MemCopy(&d, piece + at, sizeof(d));
            if (d.signature != SIGNATURE || d.zero || d.count < INDEX_FIRST_FILE ||
                d.count > UINT32_MAX / ARCHIVE_ENTRY_BYTES)
                continue;
            uint32_t generation;
            bool loaded = LoadAll(a, base + at, d.count * ARCHIVE_ENTRY_BYTES, &generation);
            lastIsBest = false;
            if (!loaded)
                continue;
            if (!found || (int32_t)(generation - bestGeneration) > 0) {
                found = true;
                bestGeneration = generation;
                bestOffset = base + at;
                bestSize = d.count * ARCHIVE_ENTRY_BYTES;
                lastIsBest = true;
            }
        }
    }
    if (!found)
        return false;
    uint32_t generation;
    return lastIsBest || LoadAll(a, bestOffset, bestSize, &generation);
}

static void VerifyFiles(ExeArchive* a, uint8_t* piece, unsigned* done, unsigned steps, unsigned denominator) {
    uint32_t count = (uint32_t)a->entries.size();
    std::vector<uint32_t> headOf(count, 0);
    for (uint32_t i = INDEX_FIRST_FILE; i < count; ++i)
        if (IsFirstEntry(a->entries[i]))
            for (uint32_t s = i; s; s = a->entries[s].nextStream)
                headOf[s] = i;
    unsigned stepsDone = 0;
    for (uint32_t i = INDEX_FIRST_FILE; i < a->entries.size(); ++i) {
        while ((uint64_t)i * 65536 / count >= (uint64_t)stepsDone * 65536 / steps && stepsDone < steps) {
            Progress(a, (*done)++, denominator);
            ++stepsDone;
        }
        const ArchiveEntry e = a->entries[i];
        if (!(e.flags & FLAG_ENTRY_USED))
            continue;
        uint32_t crc = 0;
        bool readable = EndsWithin(e.offset, e.size, a->fileSize);
        for (uint32_t at = 0; readable && at < e.size;) {
            uint32_t bytes = std::min(REPAIR_PIECE, e.size - at);
            if (!a->cb.read(a->cb.user, e.offset + at, piece, bytes)) {
                readable = false;
                break;
            }
            crc = CrcCompute(crc, piece, bytes);
            at += bytes;
        }
        if (!readable)
            crc = 0;
        if (crc == e.crc)
            continue;
        uint32_t first = headOf[i];
        LogWrite(LOG_TYPE_ERROR, "Archive entry %u is corrupt", i);
        std::vector<uint32_t> ids = a->idsOfIndex[first];
        for (uint32_t id : ids)
            RemoveIdAndMaybeChain(a, id);
        if (ids.empty())
            FreeChain(a, first);
        a->idsOfIndex.erase(first);
    }
}

static ExeArchive* NewState(uint64_t fileSize, bool writable, const ExeArchiveCallbacks* callbacks,
                            ExeArchiveProgressProc progress) {
    ExeArchive* a = new ExeArchive();
    a->cb = *callbacks;
    a->progress = progress;
    a->writable = writable && callbacks->write;
    a->fileSize = fileSize;
    a->blockSize = ARCHIVE_BLOCK_SIZE;
    BTreeInit(&a->bySize, CompareBySize, sizeof(Extent));
    BTreeInit(&a->byOffset, CompareByOffset, sizeof(Extent));
    a->autoFlush = true;
    a->writeState = STATE_READY;
    return a;
}

static void MakeHeader(ArchiveHeader* h) {
    MemZero(h, sizeof(*h));
    MemCopy(h->signature, HEADER_SIGNATURE, 4);
    h->headerSize = ARCHIVE_HEADER_BYTES;
    h->blockSize = ARCHIVE_BLOCK_SIZE;
    h->headerCrc = CrcCompute(0, h, 12);
}

static void MakeFixed(ArchiveEntry* e) {
    *e = {};
    e->flags = FLAG_ENTRY_USED | FLAG_FIRST_STREAM;
}

static ExeArchive* ExeArchiveCreate(ExeArchive* a) {
    ResetState(a);
    a->blockSize = ARCHIVE_BLOCK_SIZE;
    a->entries.resize(INDEX_FIRST_FILE);
    ArchiveDescriptor* d = Descriptor(a);
    d->signature = SIGNATURE;
    d->count = INDEX_FIRST_FILE;
    MakeFixed(&a->entries[INDEX_HEADER]);
    MakeFixed(&a->entries[INDEX_DIRECTORY]);
    MakeFixed(&a->entries[INDEX_MFT]);
    MakeHeader(&a->header);
    a->header.flags = ARCHIVE_FLAG_MODIFYING;
    ExeArchiveEntrySetAlloc(a, INDEX_HEADER, ARCHIVE_HEADER_BYTES, 0, 0);
    if (!a->cb.writeSync(a->cb.user, 0, &a->header, sizeof(a->header))) {
        ExeArchiveClose(a);
        return nullptr;
    }
    a->dirty = true;
    ExeArchiveCommit(a);
    return a;
}

ExeArchive* ExeArchiveOpen(uint64_t fileSize, bool writable, const ExeArchiveCallbacks* callbacks,
                           ExeArchiveProgressProc progress, bool* mustRebuild) {
    ASSERT(callbacks);
    ASSERT(callbacks->read);
    if (mustRebuild)
        *mustRebuild = false;
    ExeArchive* a = NewState(fileSize, writable, callbacks, progress);
    writable = a->writable;
    if (!fileSize) {
        if (writable)
            return ExeArchiveCreate(a);
        ExeArchiveClose(a);
        return nullptr;
    }

    bool headerGood = false;
    if (fileSize >= ARCHIVE_HEADER_BYTES && a->cb.read(a->cb.user, 0, &a->header, sizeof(a->header))) {
        const ArchiveHeader& h = a->header;
        headerGood = !MemCmp(h.signature, HEADER_SIGNATURE, 4) && h.headerSize >= ARCHIVE_HEADER_BYTES &&
                     h.blockSize && !(h.blockSize & (h.blockSize - 1)) && h.blockSize <= MAX_BLOCK_SIZE &&
                     CrcCompute(0, &h, 12) == h.headerCrc;
    }
    bool verify = false;
    bool mftGood = false;
    if (headerGood) {
        a->blockSize = a->header.blockSize;
        const ArchiveHeader& h = a->header;
        verify = !EndsWithin(h.mftOffset, h.mftSize, fileSize) || (h.flags & ARCHIVE_FLAG_REPAIR);
        a->header.flags &= ~(ARCHIVE_FLAG_MODIFYING | ARCHIVE_FLAG_REPAIR);
        uint32_t generation;
        mftGood = h.mftSize && LoadAll(a, h.mftOffset, h.mftSize, &generation);
        if (mftGood && !verify)
            return a;
    } else if (!writable) {
        // A read-only open never guesses where an archive lies in a file of another kind.
        ExeArchiveClose(a);
        return nullptr;
    } else {
        a->blockSize = ARCHIVE_BLOCK_SIZE;
        MakeHeader(&a->header);
    }

    LogWrite(LOG_TYPE_PERF, "Repairing corrupt archive");
    uint8_t* piece = (uint8_t*)MEM_ALLOC(REPAIR_PIECE, 0);
    unsigned megabytes = (unsigned)((fileSize + REPAIR_PIECE - 1) / REPAIR_PIECE);
    unsigned steps = std::max(megabytes, 10u);
    unsigned denominator = mftGood ? steps : megabytes + steps;
    unsigned done = 0;
    if (!mftGood && !ScanForMft(a, piece, &done, denominator)) {
        MemFree(piece);
        ExeArchiveClose(a);
        if (writable && mustRebuild)
            *mustRebuild = true;
        return nullptr;
    }
    VerifyFiles(a, piece, &done, steps, denominator);
    MemFree(piece);
    Progress(a, denominator, denominator);
    if (writable) {
        if (!headerGood && !a->cb.writeSync(a->cb.user, 0, &a->header, sizeof(a->header))) {
            ExeArchiveClose(a);
            return nullptr;
        }
        ExeArchiveMarkDirty(a);
        ExeArchiveCommit(a);
    }
    return a;
}

uint64_t ExeArchiveClose(ExeArchive* a) {
    uint64_t end = a->fileEnd;
    delete a;
    return end;
}
