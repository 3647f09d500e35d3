#include "Tests/Support/TnStandInsData.h"

#include "Tests/Support/TnStandIns.h"
#include "Tests/Support/TnWorld.h"
#include "Tests/Support/TnWorldFiles.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/StrConv.h"
#include "Client/Const/Const.h"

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
        if (ConstFileIdIsPlaceholder(file.baseId))
            continue;  // installed instead: TnStandInsInstallWorld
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

bool TnStandInsInstallWorld(const std::filesystem::path& data, const std::filesystem::path& folder) {
    std::vector<TnWorldFile> files;
    std::string error;
    if (!TnWorldFilesRead(data, &files, &error))
        return true;
    IoInit();
    char16_t path[1024];
    StrUtf8ToUtf16(path, 1024, (folder / "Tn.dat").c_str());
    HArchive archive = FileOpenArchive(path, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (!archive) {
        fprintf(stderr, "TnStandIns: the data archive in %s cannot be opened\n", folder.c_str());
        return false;
    }
    bool ok = true;
    for (const TnWorldFile& file : files) {
        if (!ConstFileIdIsPlaceholder(file.baseId))
            continue;
        HFile out = FileOpenArchiveId(archive, file.baseId, 0, FILE_OPEN_WRITE, nullptr);
        ok = out && FileWrite(out, file.bytes.data(), (uint32_t)file.bytes.size()) && ok;
        if (out)
            HandleClose(out);
    }
    ok = FileArchiveWaitCommitted(archive) && ok;
    HandleClose(archive);
    if (!ok)
        fprintf(stderr, "TnStandIns: the world's installed files cannot be written to %s\n", folder.c_str());
    return ok;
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
            if (!ConstFileIdIsPlaceholder(file.baseId))
                baseIds.push_back(file.baseId);
    return baseIds;
}
