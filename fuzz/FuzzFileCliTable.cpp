// The file client above the packet receiver, with the harness as the server: the ids a
// server names, a dependency table of any bytes, and the files it delivers, through task
// expansion, the archive side's checks, links and commits, into a fresh archive each time.
// Whatever the server sends, the client's own files (the servers' settings, file 1, and
// the preferences, file 3) stay as they were; a task that reports done has every file of
// the table present under its base id with the bytes delivered; and every task ends.
//
// Input: a flags byte (bit 0 the task asks for every file of the table, else for the base
// ids of its entries; bit 1 without their dependencies; bit 2 the program file too; bit 3
// the files whose id leaves the next byte's remainder by 7 arrive damaged), that byte, u32
// program file id, u32 table file id, then the table.

#include "Base/Compress/CmpApi.h"
#include "Base/Rtl/Crc.h"
#include "Base/Rtl/Exe/ExeFile.h"
#include "Base/Rtl/Mem.h"
#include "Net/FileCli/FcApi.h"
#include "Net/FileCli/FcDep.h"
#include "Net/FileCli/FcSrv.h"
#include "fuzz/FuzzArchive.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static unsigned s_runs;

static std::string Wide(const std::string& text) {
    std::string wide = "\xFF\xFE";
    for (char c : text) {
        wide.push_back(c);
        wide.push_back('\0');
    }
    return wide;
}

// No host name resolves: no connection is ever made, the harness is the only server.
static const std::string s_settings =
    Wide("[File]\r\nClientPort=6112\r\nConnectFailMs=3600000\r\n[Hosts]\r\nnowhere.example=0.0.0.0\r\n");
static const std::string s_prefs = Wide("[Prefs]\r\nUiScale=1\r\n");

static void Write(uint32_t id, const std::string& bytes) {
    FuzzArchiveWrite(id, bytes.data(), bytes.size());
}

static std::string Content(uint32_t fileId) {
    char text[32];
    snprintf(text, sizeof(text), "file %08x", fileId);
    return text;
}

// As the receiver hands a file over: a compressed block with the CRC over the data and the id.
static void Deliver(uint32_t fileId, const std::string& data, bool damaged) {
    size_t bytes = data.size();
    void* block = MEM_ALLOC(bytes, 0);
    CmpCompress(block, &bytes, data.data(), data.size(), nullptr, 0, 0);
    uint8_t id[4];
    MemStore32(id, fileId);
    uint32_t crc = CrcCompute(CrcCompute(0, data.data(), data.size()), id, 4) ^ (damaged ? 1u : 0u);
    IFileCliServerClient()->fileArrived(fileId, crc, (uint32_t)data.size(), (uint32_t)bytes, block);
}

static bool Ended(uint32_t sequence) {
    EFileCliState state = FileCliGetTaskState(sequence);
    return state == FILECLI_STATE_DONE || state == FILECLI_STATE_CONNECT_FAILURE;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10 || size > 65536)
        return 0;
    const uint8_t flags = data[0], damageKey = data[1] % 7;
    uint32_t programId = MemLoad32(data + 2), tableId = MemLoad32(data + 6);
    if (!programId)
        programId = 0x9001;  // 0 reports no server
    const uint8_t* table = data + 10;
    const uint32_t tableBytes = (uint32_t)(size - 10);
    const std::string tableData((const char*)table, tableBytes);
    TArray<FcPair> pairs;
    FcDepParsePairs(tableBytes, table, &pairs);
    if (pairs.Count() > 256)
        return 0;

    std::string name = "Tn" + std::to_string(s_runs++) + ".dat";
    HArchive archive = FuzzArchiveOpen(name.c_str());
    Write(1, s_settings);
    Write(3, s_prefs);

    FileCliStart(FileGetObject(archive), nullptr, 0);
    IFileCliServerClient()->setServer(programId, tableId, 0);
    std::vector<uint32_t> tasks;
    const bool allFiles = flags & 1;
    unsigned taskFlags = 1 | (flags & 2 ? FILECLI_TASK_NO_DEPENDENCIES : 0u);
    if (allFiles) {
        tasks.push_back(FileCliAddTask(&tableId, 0, taskFlags | FILECLI_TASK_ALL_FILES));
    } else {
        std::vector<uint32_t> bases;
        for (unsigned i = 0; i < pairs.Count(); ++i)
            if (pairs[i].baseId)
                bases.push_back(pairs[i].baseId);
        if (!bases.empty())
            tasks.push_back(FileCliAddTask(bases.data(), (unsigned)bases.size(), taskFlags));
    }
    if (flags & 4)
        tasks.push_back(FileCliCheckProgramFile());

    std::set<uint32_t> files;
    for (unsigned i = 0; i < pairs.Count(); ++i)
        if (pairs[i].fileId)
            files.insert(pairs[i].fileId);
    files.insert(programId);
    auto allEnded = [&] {
        for (uint32_t task : tasks)
            if (!Ended(task))
                return false;
        return true;
    };
    // Each round delivers every file again: what the client still waits for takes it. The
    // bound only ends a wait that would never finish; libFuzzer's own time-out is longer.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!allEnded() && std::chrono::steady_clock::now() < deadline) {
        Deliver(tableId, tableData.empty() ? std::string(1, '\0') : tableData, false);
        for (uint32_t id : files)
            Deliver(id, Content(id), (flags & 8) && id % 7 == damageKey);
        for (int wait = 0; wait < 50 && !allEnded(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Check(allEnded());
    // A table that names one file for two base ids would leave one of them never stored.
    if (allFiles && tasks.size() && FileCliGetTaskState(tasks[0]) == FILECLI_STATE_DONE) {
        TArray<FcPair> loaded;
        FcDepListAll(&loaded);
        for (unsigned i = 0; i < loaded.Count(); ++i) {
            uint32_t lowest = 0, highest = 0;
            Check(ExeFileArchiveGetIdRange(FileGetObject(archive), loaded[i].fileId, &lowest, &highest));
            Check(lowest == loaded[i].baseId && highest == loaded[i].fileId);
            Check(FuzzArchiveRead(archive, loaded[i].baseId) == Content(loaded[i].fileId));
        }
    }
    for (uint32_t task : tasks)
        FileCliCancel(task);
    FileCliStop();
    Check(FuzzArchiveRead(archive, 1) == s_settings);
    Check(FuzzArchiveRead(archive, 3) == s_prefs);
    FuzzArchiveClose(archive);
    std::error_code ignored;
    std::filesystem::remove(FuzzArchiveFolder() + "/" + name, ignored);
    return 0;
}
