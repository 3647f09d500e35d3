#include "Tests/Support/TnStandInsData.h"

#include "Tests/Support/TnStandIns.h"
#include "Tests/Support/TnWorld.h"
#include "Tests/Support/TnWorldFiles.h"

#include <stdio.h>

static void AddWord(std::string* bytes, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back((char)(w >> (8 * i)));
}

std::vector<uint32_t> TnStandInsServeWorld(const std::filesystem::path& data, FileSrvStandIn* server,
                                           std::string* table) {
    std::vector<TnWorldFile> files;
    std::string error;
    if (!TnWorldFilesRead(data, &files, &error)) {
        fprintf(stderr, "TnStandIns: no generated world served (%s)\n", error.c_str());
        return {};
    }
    std::vector<uint32_t> baseIds;
    for (const TnWorldFile& file : files) {
        uint32_t served = file.baseId + TN_WORLD_SERVED_VERSION;
        AddWord(table, served);
        AddWord(table, file.baseId);
        for (uint32_t need : file.needs)
            AddWord(table, need);
        AddWord(table, 0);
        server->SetFile(served, file.bytes);
        baseIds.push_back(file.baseId);
    }
    return baseIds;
}

std::filesystem::path TnStandIns::WorldData() {
#ifdef MG_TN_WORLD_DATA
    return MG_TN_WORLD_DATA;
#else
    return {};
#endif
}

std::vector<uint32_t> TnStandIns::WorldFiles() {
    std::vector<TnWorldFile> files;
    std::string error;
    std::vector<uint32_t> baseIds;
    if (TnWorldFilesRead(WorldData(), &files, &error))
        for (const TnWorldFile& file : files)
            baseIds.push_back(file.baseId);
    return baseIds;
}
