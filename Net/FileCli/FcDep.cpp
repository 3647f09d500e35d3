#include "Net/FileCli/FcDep.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct LookupFileDepend {
    uint32_t baseId;
    uint32_t fileId;
    uint32_t count;
    uint32_t first;  // into s_depIds
};

struct FcDepScratch {
    // Bit 0 of an entry tags a record whose dependencies are already out.
    std::vector<uintptr_t> stack;
    std::unordered_set<uint32_t> emitted;
    std::vector<FcPair> out;
};

static std::mutex& s_lock = *new std::mutex;
static std::unordered_map<uint32_t, LookupFileDepend>& s_fileDeps = *new std::unordered_map<uint32_t, LookupFileDepend>;
static std::vector<uint32_t>& s_depIds = *new std::vector<uint32_t>;
static std::vector<uint32_t>& s_loadOrder = *new std::vector<uint32_t>;
static std::vector<FcPair>& s_fixedFiles = *new std::vector<FcPair>;

constexpr uintptr_t PTRFLAGBIT = 1;
// The emitted set is sized once per scratch so that sorting the whole table stays linear.
constexpr size_t SORT_EMITTED_SLOTS = 65536;

// Walks a table, calling entry (file id, base id, dependency ids, count) per entry.
template <class F>
static uint32_t ParseTable(uint32_t bytes, const void* data, F entry) {
    if (bytes < 4)
        return FCDEP_ERROR_SHORT;
    const uint8_t* p = (const uint8_t*)data;
    if (MemLoad32(p))
        return FCDEP_ERROR_VERSION;
    uint32_t words = bytes / 4;
    uint32_t at = 1;
    std::vector<uint32_t> deps;
    while (at < words) {
        if (words - at < 2)
            return FCDEP_ERROR_SHORT;
        uint32_t fileId = MemLoad32(p + 4 * at);
        uint32_t baseId = MemLoad32(p + 4 * at + 4);
        if (!fileId)
            return FCDEP_ERROR_FILE_ID;
        if (!baseId)
            return FCDEP_ERROR_BASE_ID;
        at += 2;
        deps.clear();
        for (;;) {
            if (at >= words)
                return FCDEP_ERROR_UNTERMINATED;
            uint32_t dep = MemLoad32(p + 4 * at++);
            if (!dep)
                break;
            deps.push_back(dep);
        }
        entry(fileId, baseId, deps.data(), (uint32_t)deps.size());
    }
    // Trailing bytes that make no whole word cannot hold an entry.
    if (bytes % 4)
        return FCDEP_ERROR_SHORT;
    return FCDEP_OK;
}

// Depth-first with colours: 1 on the path, 2 finished. No recursion: tables are deep.
static bool HasCycle(const std::unordered_map<uint32_t, LookupFileDepend>& table, const std::vector<uint32_t>& ids) {
    std::unordered_map<uint32_t, uint8_t> colour;
    colour.reserve(table.size());
    std::vector<std::pair<uint32_t, uint32_t>> path;  // base id, next dependency index
    for (const auto& [root, rootRec] : table) {
        (void)rootRec;
        if (colour[root])
            continue;
        colour[root] = 1;
        path.push_back({root, 0});
        while (!path.empty()) {
            auto& [baseId, next] = path.back();
            const LookupFileDepend& rec = table.at(baseId);
            if (next == rec.count) {
                colour[baseId] = 2;
                path.pop_back();
                continue;
            }
            uint32_t dep = ids[rec.first + next++];
            uint8_t& c = colour[dep];
            if (c == 1)
                return true;
            if (!c && table.count(dep)) {
                c = 1;
                path.push_back({dep, 0});
            }
        }
    }
    return false;
}

// The archive stores a version under its file id and links its base id to it: one file id
// can hold one base id, and an id that is a base id cannot also be another entry's version.
// Either would leave one of the two base ids never stored while its task reports done. The
// fixed files the server names besides the table (the table's own, the program) count too.
static bool SharesAFile(const std::unordered_map<uint32_t, LookupFileDepend>& staged) {
    std::vector<FcPair> entries(s_fixedFiles.begin(), s_fixedFiles.end());
    entries.reserve(entries.size() + s_fileDeps.size() + staged.size());
    const std::unordered_map<uint32_t, LookupFileDepend>* tables[] = {&s_fileDeps, &staged};
    for (const auto* table : tables)
        for (const auto& [baseId, rec] : *table)
            entries.push_back(FcPair{rec.fileId, baseId});
    std::unordered_map<uint32_t, uint32_t> owner;  // file id -> base id
    owner.reserve(entries.size());
    for (const FcPair& entry : entries) {
        auto [at, added] = owner.emplace(entry.fileId, entry.baseId);
        if (!added && at->second != entry.baseId) {
            LogWrite(LOG_TYPE_ERROR, "Dependency table: file %#x is named for base ids %#x and %#x", entry.fileId,
                     at->second, entry.baseId);
            return true;
        }
    }
    for (const FcPair& entry : entries) {
        auto found = owner.find(entry.baseId);
        if (found != owner.end() && found->second != entry.baseId) {
            LogWrite(LOG_TYPE_ERROR, "Dependency table: %#x is the base id of one entry and the file of %#x",
                     entry.baseId, found->second);
            return true;
        }
    }
    return false;
}

void FcDepSetFixedFiles(const FcPair* pairs, unsigned count) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_fixedFiles.assign(pairs, pairs + count);
}

uint32_t FcDepLoad(uint32_t bytes, const void* data) {
    ASSERT(data || !bytes);
    std::lock_guard<std::mutex> guard(s_lock);
    // Staged first: a table that fails a check leaves the loaded one as it was.
    std::unordered_map<uint32_t, LookupFileDepend> staged;
    std::vector<uint32_t> stagedIds;
    std::vector<uint32_t> order;
    bool duplicate = false;
    uint32_t error = ParseTable(bytes, data, [&](uint32_t fileId, uint32_t baseId, const uint32_t* deps, uint32_t n) {
        if (FcIsLocalId(fileId) || FcIsLocalId(baseId)) {
            LogWrite(LOG_TYPE_ERROR, "Dependency table: the entry %#x:%#x names a file the client keeps for itself; "
                     "left out", fileId, baseId);
            return;
        }
        LookupFileDepend rec{baseId, fileId, 0, (uint32_t)stagedIds.size()};
        for (uint32_t d = 0; d < n; ++d) {
            if (FcIsLocalId(deps[d])) {
                LogWrite(LOG_TYPE_ERROR, "Dependency table: the entry %#x:%#x needs %#x, a file the client keeps for "
                         "itself; that need is dropped", fileId, baseId, deps[d]);
                continue;
            }
            stagedIds.push_back(deps[d]);
            ++rec.count;
        }
        if (s_fileDeps.count(baseId) || !staged.emplace(baseId, rec).second) {
            duplicate = true;
            return;
        }
        order.push_back(baseId);
    });
    if (error)
        return error;
    if (duplicate)
        return FCDEP_ERROR_DUPLICATE;
    for (uint32_t dep : stagedIds)
        if (!staged.count(dep) && !s_fileDeps.count(dep))
            return FCDEP_ERROR_UNKNOWN;
    if (HasCycle(staged, stagedIds))
        return FCDEP_ERROR_CYCLE;
    if (SharesAFile(staged))
        return FCDEP_ERROR_SHARED_FILE;

    uint32_t base = (uint32_t)s_depIds.size();
    s_depIds.insert(s_depIds.end(), stagedIds.begin(), stagedIds.end());
    s_depIds.shrink_to_fit();
    for (uint32_t baseId : order) {
        LookupFileDepend rec = staged[baseId];
        rec.first += base;
        ASSERT(!s_fileDeps.count(baseId));
        s_fileDeps.emplace(baseId, rec);
        s_loadOrder.push_back(baseId);
    }
    return FCDEP_OK;
}

static uintptr_t Tag(const LookupFileDepend* rec, bool tagged) {
    static_assert(alignof(LookupFileDepend) >= 2);
    return (uintptr_t)rec | (tagged ? PTRFLAGBIT : 0);
}

void FcDepSort(TArray<FcPair>* pairs, FcDepScratch** scratch, bool rootsOnly) {
    ASSERT(pairs);
    ASSERT(scratch);
    if (!*scratch) {
        *scratch = new FcDepScratch;
        (*scratch)->emitted.reserve(SORT_EMITTED_SLOTS);
    }
    FcDepScratch* s = *scratch;
    s->stack.clear();
    s->emitted.clear();
    s->out.clear();
    {
        std::lock_guard<std::mutex> guard(s_lock);
        for (unsigned i = pairs->Count(); i--;) {
            auto found = s_fileDeps.find((*pairs)[i].baseId);
            if (found != s_fileDeps.end())
                s->stack.push_back(Tag(&found->second, rootsOnly));
        }
        while (!s->stack.empty()) {
            uintptr_t top = s->stack.back();
            s->stack.pop_back();
            const LookupFileDepend* rec = (const LookupFileDepend*)(top & ~PTRFLAGBIT);
            // A file already out has its dependencies out too: walking it again could only
            // multiply the work on tables with shared dependencies.
            if (s->emitted.count(rec->baseId))
                continue;
            if (!(top & PTRFLAGBIT) && rec->count) {
                s->stack.push_back(Tag(rec, true));
                for (uint32_t d = 0; d < rec->count; ++d) {
                    auto dep = s_fileDeps.find(s_depIds[rec->first + d]);
                    // A loaded table names only base ids it holds.
                    ASSERT(dep != s_fileDeps.end());
                    s->stack.push_back(Tag(&dep->second, false));
                }
                continue;
            }
            s->emitted.insert(rec->baseId);
            s->out.push_back({rec->fileId, rec->baseId});
        }
    }
    pairs->SetCount(0);
    if (!s->out.empty())
        pairs->Add(s->out.data(), (unsigned)s->out.size());
}

void FcDepListAll(TArray<FcPair>* pairs) {
    std::lock_guard<std::mutex> guard(s_lock);
    for (uint32_t baseId : s_loadOrder) {
        const LookupFileDepend& rec = s_fileDeps.at(baseId);
        pairs->Add(FcPair{rec.fileId, rec.baseId});
    }
}

uint32_t FcDepParsePairs(uint32_t bytes, const void* data, TArray<FcPair>* pairs) {
    ASSERT(pairs);
    return ParseTable(bytes, data, [&](uint32_t fileId, uint32_t baseId, const uint32_t*, uint32_t) {
        pairs->Add(FcPair{fileId, baseId});
    });
}

void FcDepFreeScratch(FcDepScratch* scratch) {
    delete scratch;
}

unsigned FcDepCount() {
    std::lock_guard<std::mutex> guard(s_lock);
    return (unsigned)s_fileDeps.size();
}

void FcDepClear() {
    std::lock_guard<std::mutex> guard(s_lock);
    s_fileDeps.clear();
    s_depIds.clear();
    s_loadOrder.clear();
    s_fixedFiles.clear();
}
