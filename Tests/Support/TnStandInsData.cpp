// The file stand-in's share of the generated world (Tests/Support/TnWorld.h): the files the
// build's generator wrote, served one version each and listed in the dependency table.

#include "Tests/Support/TnStandIns.h"
#include "Tests/Support/TnWorld.h"
#include "Tests/Support/TnWorldFiles.h"

#include <stdio.h>

static void AddWord(std::string* bytes, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back((char)(w >> (8 * i)));
}

std::vector<uint32_t> TnStandIns::ServeWorld(const std::filesystem::path& data, std::string* table) {
    std::vector<TnWorldFile> files;
    std::string error;
    if (!TnWorldFilesRead(data, &files, &error)) {
        // The program still starts: it logs the files it misses.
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
        m_fileSrv->SetFile(served, file.bytes);
        baseIds.push_back(file.baseId);
    }
    return baseIds;
}

#ifdef MG_TN_WORLD_DATA
std::filesystem::path TnStandIns::WorldData() {
    return MG_TN_WORLD_DATA;
}
#else
std::filesystem::path TnStandIns::WorldData() {
    return {};
}
#endif
