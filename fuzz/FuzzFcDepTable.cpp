// Dependency tables from a file server: any bytes load whole or not at all, with the parse
// of the pairs agreeing (less the entries that name the client's own files, which never
// load); a table that loads sorts every file once, after every file it needs, and names
// each file id for one base id; and a table that loads can never load a second time on top
// of itself.
//
// Input: the table.

#include "Base/Rtl/Mem.h"
#include "Net/FileCli/FcDep.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <map>
#include <vector>

static void Check(bool condition) {
    if (!condition)
        abort();
}

// The dependencies of each base id, read the plain way; only for tables that loaded.
static std::map<uint32_t, std::vector<uint32_t>> Dependencies(const uint8_t* data, size_t size) {
    std::map<uint32_t, std::vector<uint32_t>> deps;
    size_t words = size / 4;
    for (size_t at = 1; at + 2 <= words;) {
        uint32_t fileId = MemLoad32(data + 4 * at), baseId = MemLoad32(data + 4 * at + 4);
        at += 2;
        // An entry naming the client's own files never loads.
        std::vector<uint32_t> ignored;
        std::vector<uint32_t>& list = FcIsLocalId(fileId) || FcIsLocalId(baseId) ? ignored : deps[baseId];
        while (at < words) {
            uint32_t dep = MemLoad32(data + 4 * at++);
            if (!dep)
                break;
            if (!FcIsLocalId(dep))
                list.push_back(dep);
        }
    }
    return deps;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    FcDepClear();
    TArray<FcPair> parsed;
    uint32_t parseError = FcDepParsePairs((uint32_t)size, data, &parsed);
    uint32_t loadError = FcDepLoad((uint32_t)size, data);
    if (parseError)
        Check(loadError == parseError);
    if (loadError) {
        Check(loadError <= FCDEP_ERROR_SHARED_FILE);
        Check(FcDepCount() == 0);
        return 0;
    }
    Check(!parseError);
    std::vector<FcPair> kept;
    for (unsigned i = 0; i < parsed.Count(); ++i)
        if (!FcIsLocalId(parsed[i].fileId) && !FcIsLocalId(parsed[i].baseId))
            kept.push_back(parsed[i]);
    TArray<FcPair> listed;
    FcDepListAll(&listed);
    Check(listed.Count() == kept.size() && FcDepCount() == kept.size());
    std::map<uint32_t, uint32_t> owners;  // file id -> base id
    for (unsigned i = 0; i < listed.Count(); ++i) {
        Check(listed[i].fileId == kept[i].fileId && listed[i].baseId == kept[i].baseId);
        Check(owners.emplace(listed[i].fileId, listed[i].baseId).second);
    }
    for (unsigned i = 0; i < listed.Count(); ++i) {
        auto owner = owners.find(listed[i].baseId);
        Check(owner == owners.end() || owner->second == listed[i].baseId);
    }

    std::map<uint32_t, std::vector<uint32_t>> deps = Dependencies(data, size);
    TArray<FcPair> sorted;
    for (unsigned i = 0; i < listed.Count(); ++i)
        sorted.Add(FcPair{0, listed[i].baseId});
    FcDepScratch* scratch = nullptr;
    FcDepSort(&sorted, &scratch, false);
    Check(sorted.Count() == listed.Count());
    std::map<uint32_t, unsigned> position;
    for (unsigned i = 0; i < sorted.Count(); ++i)
        Check(position.emplace(sorted[i].baseId, i).second);
    for (unsigned i = 0; i < sorted.Count(); ++i)
        for (uint32_t dep : deps.at(sorted[i].baseId))
            Check(position.at(dep) < i);
    // Roots only: the listed files alone, in their order.
    TArray<FcPair> roots;
    if (listed.Count())
        roots.Add(FcPair{0, listed[listed.Count() - 1].baseId});
    FcDepSort(&roots, &scratch, true);
    Check(roots.Count() == (listed.Count() ? 1u : 0u));
    FcDepFreeScratch(scratch);

    if (listed.Count())
        Check(FcDepLoad((uint32_t)size, data) == FCDEP_ERROR_DUPLICATE);
    FcDepClear();
    return 0;
}
