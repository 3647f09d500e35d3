#include "Client/Download/DnApi.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnBloat.h"
#include "Net/FileCli/FcArchive.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t DEP_TABLE_FILE_ID = 0x7F000001;
// Versions are served under their base id moved up, so that a request names which it is.
constexpr uint32_t VERSION_OFFSET = 0x01000000;

void AddWord(std::string* bytes, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back((char)(w >> (8 * i)));
}

std::vector<uint32_t> KnownManifestIds(unsigned manifest = 0) {
    unsigned count = 0;
    const uint32_t* ids = ConstManifestGet(manifest, &count);
    std::vector<uint32_t> known;
    for (unsigned i = 0; i < count; ++i)
        if (!ConstFileIdIsPlaceholder(ids[i]))
            known.push_back(ids[i]);
    return known;
}

uint32_t FirstPlaceholder() {
    unsigned count = 0;
    const uint32_t* ids = ConstManifestGet(0, &count);
    for (unsigned i = 0; i < count; ++i)
        if (ConstFileIdIsPlaceholder(ids[i]))
            return ids[i];
    ADD_FAILURE() << "the manifest has no placeholder";
    return 0;
}

// A fresh archive in a folder of its own, opened as the program's, with the file client's
// settings for a stand-in on 127.0.0.2 written into it.
class DnHeadless : public ::testing::Test {
protected:
    void SetUp() override {
        IoInit();
        m_folder = TestMakeTempFolder("DnApiTest");
        std::string name = m_folder.string();
        std::u16string folder(name.begin(), name.end());
        IDnArchiveSetFolder(folder.c_str());
        ASSERT_TRUE(DnArchiveOpen(true));
        m_open = true;
        DnBloatInstall();
        DownloadSetMode(true);
    }
    void TearDown() override {
        if (m_open)
            DownloadShutdown();
        FcArchiveSetBloatProcs(nullptr);
        IDnArchiveSetFolder(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    void WriteSettings(const std::string& settings) {
        HFile file = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        FileWrite(file, settings.data(), (uint32_t)settings.size());
        HandleClose(file);
    }
    // Polls as start-up does, every 10 ms, until the flow ends; percents seen in *percents.
    unsigned Poll(std::vector<unsigned>* percents, int ms = 60000) {
        unsigned state = DownloadPollHeadless();
        for (int i = 0; i < ms / 10 && state != DOWNLOAD_HEADLESS_COMPLETE && state != DOWNLOAD_HEADLESS_FAILED &&
                        state != DOWNLOAD_HEADLESS_PROGRAM_WRITTEN;
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (percents)
                percents->push_back(DownloadGetPercent());
            state = DownloadPollHeadless();
        }
        if (percents)
            percents->push_back(DownloadGetPercent());
        return state;
    }

    std::filesystem::path m_folder;
    bool m_open = false;
};

TEST_F(DnHeadless, TheStartupManifestCompletesWithRisingProgressAndNoPlaceholderIsAskedFor) {
    std::vector<uint32_t> known = KnownManifestIds();
    ASSERT_FALSE(known.empty());
    FileSrvStandIn srv({2});
    srv.SetIds(ConstManifestGetProgramFileId(), DEP_TABLE_FILE_ID);
    // The manifest names few files; each pulls in dependencies of its own, so that progress
    // has many files to move over.
    std::string table;
    AddWord(&table, 0);
    uint32_t random = 12345;
    auto serve = [&](uint32_t base, size_t bytes) {
        std::string data(bytes, '\0');
        for (char& c : data)
            c = (char)((random = random * 1103515245 + 12345) >> 23);
        srv.SetFile(base + VERSION_OFFSET, data);
    };
    for (uint32_t id : known)
        serve(id, 20000);
    std::vector<uint32_t> deps;
    for (uint32_t d = 0; d < 48; ++d) {
        deps.push_back(0x30000 + d);
        AddWord(&table, deps.back() + VERSION_OFFSET);
        AddWord(&table, deps.back());
        AddWord(&table, 0);
        serve(deps.back(), 20000 + d * 500);
    }
    for (size_t i = 0; i < known.size(); ++i) {
        AddWord(&table, known[i] + VERSION_OFFSET);
        AddWord(&table, known[i]);
        for (size_t d = i; d < deps.size(); d += known.size())
            AddWord(&table, deps[d]);
        AddWord(&table, 0);
    }
    known.insert(known.end(), deps.begin(), deps.end());
    // A server that lists a placeholder would serve it: the client must not ask.
    uint32_t placeholder = FirstPlaceholder();
    const uint32_t placeholderVersion = 0x7E000000;
    AddWord(&table, placeholderVersion);
    AddWord(&table, placeholder);
    AddWord(&table, 0);
    srv.SetFile(placeholderVersion, "placeholder");
    srv.SetFile(DEP_TABLE_FILE_ID, table);
    srv.SetChunk(1024);
    WriteSettings(FileSrvStandIn::Settings(srv.Port(), srv.Port(), {{1, 2}}));
    DownloadStartSelfUpdate(false, 0);
    DownloadTrackBegin(false, false);

    std::vector<unsigned> percents;
    ASSERT_EQ(Poll(&percents), DOWNLOAD_HEADLESS_COMPLETE);
    DownloadTrackEnd();
    std::set<unsigned> seen(percents.begin(), percents.end());
    for (size_t i = 1; i < percents.size(); ++i)
        ASSERT_LE(percents[i - 1], percents[i]) << "at poll " << i;
    EXPECT_EQ(percents.back(), 100u);
    EXPECT_GE(seen.size(), 3u) << "progress moved in steps, not at once";

    EXPECT_FALSE(FileArchiveHasFile(nullptr, placeholderVersion, 0));
    std::set<uint32_t> asked;
    for (const FileSrvStandInRequest& r : srv.Requests()) {
        EXPECT_NE(r.fileId, placeholderVersion);
        asked.insert(r.fileId);
    }
    for (uint32_t id : known) {
        EXPECT_TRUE(asked.count(id + VERSION_OFFSET)) << id;
        EXPECT_TRUE(FileArchiveHasFile(nullptr, id + VERSION_OFFSET, 0)) << id;
    }
}

// No public key is set in the tests' registry: the downloaded image is refused, this program
// goes on, and the start-up manifest is fetched as if the program were current.
TEST_F(DnHeadless, ARefusedProgramImageLeavesTheProgramAndTheManifestIsFetched) {
    const uint32_t programFileId = ConstManifestGetProgramFileId() + 1;
    FileSrvStandIn srv({2});
    srv.SetIds(programFileId, DEP_TABLE_FILE_ID);
    std::string table;
    AddWord(&table, 0);
    for (uint32_t id : KnownManifestIds()) {
        AddWord(&table, id + VERSION_OFFSET);
        AddWord(&table, id);
        AddWord(&table, 0);
        srv.SetFile(id + VERSION_OFFSET, "data " + std::to_string(id));
    }
    srv.SetFile(DEP_TABLE_FILE_ID, table);
    srv.SetFile(programFileId, "an image no key signed");
    WriteSettings(FileSrvStandIn::Settings(srv.Port(), srv.Port(), {{1, 2}}));
    DownloadStartSelfUpdate(false, 0);
    EXPECT_EQ(Poll(nullptr), DOWNLOAD_HEADLESS_COMPLETE);
    std::vector<uint32_t> asked;
    for (const FileSrvStandInRequest& r : srv.Requests())
        asked.push_back(r.fileId);
    EXPECT_NE(std::find(asked.begin(), asked.end(), programFileId), asked.end());
    for (uint32_t id : KnownManifestIds())
        EXPECT_TRUE(FileArchiveHasFile(nullptr, id + VERSION_OFFSET, 0)) << id;
}

// The archive keeps the file layer's own permissions: nobody else may write the data.
TEST_F(DnHeadless, TheArchiveIsNotWritableByOthers) {
    auto perms = std::filesystem::status(m_folder / "Tn.dat").permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::others_write | std::filesystem::perms::group_write),
              std::filesystem::perms::none);
    EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

// Task sequences count the file client's tasks, so they show how requests were submitted.
TEST_F(DnHeadless, RequestsBatchWhileTheUiAsksAndPausedCancelableOnesWait) {
    WriteSettings(FileSrvStandIn::Settings(1, 1, {}, 300));
    DownloadStartSelfUpdate(false, 0);
    const uint32_t ids[] = {0x2001, 0x2002, 0x2003};
    uint32_t first = DownloadRequest(1, ids, 0);
    ASSERT_NE(first, 0u);
    DownloadSetUiMode(2);
    for (const uint32_t& id : ids)
        EXPECT_EQ(DownloadRequest(1, &id, 0), 0u) << "batched";
    // A request with other flags submits the open batch first, then opens its own.
    EXPECT_EQ(DownloadRequest(1, ids, DOWNLOAD_FLAG_HIGH_PRIORITY), 0u);
    DownloadPump();
    DownloadSetUiMode(0);
    EXPECT_EQ(DownloadRequest(1, ids, 0), first + 3) << "two batches, one task each";

    DownloadSetPaused(true);
    const uint32_t flags = DOWNLOAD_FLAG_CANCELABLE | DOWNLOAD_FLAG_LOW_PRIORITY;
    EXPECT_EQ(DownloadRequest(1, ids, flags), UINT32_MAX);
    EXPECT_EQ(DownloadRequest(1, ids, 0), first + 4) << "only cancelable requests wait";
    DownloadSetPaused(false);
    // The refused request was kept and went out on resume.
    EXPECT_EQ(DownloadRequest(1, ids, 0), first + 6);
    DownloadDiscardRequests();
}

// The manifests for play replace the extra requests each time; while paused they wait and go
// out again on resume. Task sequences show what was submitted.
TEST_F(DnHeadless, TheManifestsForPlayAreTheExtraRequestsAndReplaceThem) {
    WriteSettings(FileSrvStandIn::Settings(1, 1, {}, 300));
    DownloadStartSelfUpdate(false, 0);
    const uint32_t one = KnownManifestIds(1).empty() ? 0 : 1, two = KnownManifestIds(2).empty() ? 0 : 1;
    const uint32_t id = 0x2001;
    uint32_t next = DownloadRequest(1, &id, 0) + 1;
    DownloadRequestManifests();
    next += one + two;
    EXPECT_EQ(DownloadRequest(1, &id, 0), next++);
    DownloadRequestManifest();
    next += one;
    EXPECT_EQ(DownloadRequest(1, &id, 0), next++);
    DownloadSetPaused(true);
    DownloadRequestManifests();
    EXPECT_EQ(DownloadRequest(1, &id, 0), next++) << "the extra requests wait";
    DownloadSetPaused(false);
    next += one + two;
    EXPECT_EQ(DownloadRequest(1, &id, 0), next++) << "and went out on resume";
    DownloadDiscardRequests();
}

int s_downloaded, s_finished, s_removed;
void Downloaded() {
    ++s_downloaded;
}
void Finished() {
    ++s_finished;
}
void Removed() {
    ++s_removed;
}

// With nothing requested a callback runs at once; else once the files are in (added twice,
// it runs once), and the one for the end once the file client has finished everything.
TEST_F(DnHeadless, CallbacksWaitForTheRequestedFiles) {
    FileSrvStandIn srv({2});
    srv.SetIds(ConstManifestGetProgramFileId(), DEP_TABLE_FILE_ID);
    std::string table;
    AddWord(&table, 0);
    AddWord(&table, 0x2001 + VERSION_OFFSET);
    AddWord(&table, 0x2001);
    AddWord(&table, 0);
    srv.SetFile(DEP_TABLE_FILE_ID, table);
    srv.SetFile(0x2001 + VERSION_OFFSET, "requested");
    srv.Hold(true);
    WriteSettings(FileSrvStandIn::Settings(srv.Port(), srv.Port(), {{1, 2}}));
    DownloadStartSelfUpdate(false, 0);
    s_downloaded = s_finished = s_removed = 0;
    DownloadCallWhenDone(Downloaded, false);
    EXPECT_EQ(s_downloaded, 1);
    const uint32_t id = 0x2001;
    DownloadRequest(1, &id, 0);
    EXPECT_TRUE(DownloadIsActive());
    DownloadCallWhenDone(Downloaded, false);
    DownloadAddCallback(Downloaded, DOWNLOAD_CALLBACK_DOWNLOADED);  // the same list by number
    DownloadCallWhenDone(Finished, true);
    DownloadCallWhenDone(Removed, false);
    DownloadRemoveCallback(Removed);
    DownloadProgress progress;
    for (int i = 0; i < 20; ++i) {
        DownloadGetProgress(&progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(s_downloaded, 1) << "held by the server";
    srv.Hold(false);
    for (int i = 0; i < 3000 && (s_downloaded < 2 || !s_finished); ++i) {
        DownloadGetProgress(&progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(s_downloaded, 2);
    EXPECT_EQ(s_finished, 1);
    EXPECT_EQ(s_removed, 0);
    EXPECT_FALSE(DownloadIsActive());
    EXPECT_TRUE(FileArchiveHasFile(nullptr, 0x2001 + VERSION_OFFSET, 0));
}

TEST_F(DnHeadless, HostNamesThatResolveToNothingFailTheUpdate) {
    // A profile with a hosts section that lists none of the file servers' names.
    WriteSettings(FileSrvStandIn::Settings(1, 1, {}, 300));
    DownloadStartSelfUpdate(false, 0);
    EXPECT_EQ(Poll(nullptr, 30000), DOWNLOAD_HEADLESS_FAILED);
}

}  // namespace
