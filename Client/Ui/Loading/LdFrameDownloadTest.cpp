// The loading screen over a real download: the download module fetching from the file-server
// stand-in on loopback, the screen's per-frame tick reading its figures; the progress and
// files texts follow the download, and nothing reaches them after the fade.

#include "Client/Ui/Loading/LdFrame.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnBloat.h"
#include "Client/Download/DnTrack.h"
#include "Client/Ui/Loading/LdTestTexts.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrRelation.h"
#include "Net/FileCli/FcArchive.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

namespace {

constexpr uint32_t DEP_TABLE_FILE_ID = 0x7F000001;
constexpr uint32_t VERSION_OFFSET = 0x01000000;
constexpr uint32_t FIRST_FILE = 0x2001;
constexpr unsigned FILES = 40;

void AddWord(std::string* bytes, uint32_t w) {
    for (int i = 0; i < 4; ++i)
        bytes->push_back((char)(w >> (8 * i)));
}

// The text id a coded text begins with.
uint32_t TextIdOf(uint32_t frame) {
    TArray<char16_t> coded;
    CtlTextGetCodedText(frame, &coded);
    if (!coded.Count())
        return UINT32_MAX;
    for (uint32_t id : {1u, 680u, 681u, 682u, 683u, 684u, 685u, 686u}) {
        TArray<char16_t> probe;
        TextEncodeString(&probe, id);
        if (probe.Count() && coded[0] == probe[0])
            return id;
    }
    return UINT32_MAX - 1;
}

class LdFrameDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        IoInit();
        m_folder = TestMakeTempFolder("LdFrameDownloadTest");
        std::string name = m_folder.string();
        std::u16string folder(name.begin(), name.end());
        IDnArchiveSetFolder(folder.c_str());
        ASSERT_TRUE(DnArchiveOpen(true));
        m_open = true;
        DnBloatInstall();
        DownloadSetMode(true);
    }
    // The frames and texts in a context of their own; the archive and the download's set-up
    // belong to the default one.
    void EnterFrames() {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        Clock();
        m_texts.Load();
        IFrameCreateRoot();
    }
    // The frames' context has no event context's clock record: the screen's refresh times
    // are the system's milliseconds.
    static void Clock() { TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM); }
    void TearDown() override {
        if (m_context) {
            IFrameDestroyRoot();
            IFrameReleaseIds();
            PropContextSet(nullptr);
            PropContextDestroy(m_context);
        }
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

    PropContext* m_context = nullptr;
    std::filesystem::path m_folder;
    bool m_open = false;
    LdTestTexts m_texts;
};

TEST_F(LdFrameDownloadTest, ShowsProgressAndFilesOfALoopbackDownloadThenFades) {
    FileSrvStandIn srv({2});
    srv.SetIds(ConstManifestGetProgramFileId(), DEP_TABLE_FILE_ID);
    std::string table;
    AddWord(&table, 0);
    uint32_t random = 777;
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < FILES; ++i) {
        uint32_t id = FIRST_FILE + i;
        ids.push_back(id);
        AddWord(&table, id + VERSION_OFFSET);
        AddWord(&table, id);
        AddWord(&table, 0);
        std::string data(60000, '\0');
        for (char& c : data)
            c = (char)((random = random * 1103515245 + 12345) >> 23);
        srv.SetFile(id + VERSION_OFFSET, data);
    }
    srv.SetFile(DEP_TABLE_FILE_ID, table);
    srv.SetChunk(1024);
    WriteSettings(FileSrvStandIn::Settings(srv.Port(), srv.Port(), {{1, 2}}));
    DownloadStartSelfUpdate(false, 0);
    EnterFrames();

    LdFrameInfo info = {0, 0, 0};
    uint32_t frame = FrameCreate(0, FRAME_STYLE_FILL, 0, LdFrameProc, (uintptr_t)&info, nullptr);
    ASSERT_TRUE(frame);
    uint32_t text = FrameGetChild(frame, LD_FRAME_CHILD_PROGRESS_TEXT);
    uint32_t files = FrameGetChild(frame, LD_FRAME_CHILD_FILES_TEXT);
    DownloadRequest((unsigned)ids.size(), ids.data(), 0);

    std::set<uint32_t> progressTexts, filesTexts;
    for (int i = 0; i < 3000; ++i) {
        Clock();
        IFrameBroadcast(FRAME_MSG_FRAME_TIME, 0, 0);
        progressTexts.insert(TextIdOf(text));
        filesTexts.insert(TextIdOf(files));
        bool done = true;
        for (uint32_t id : ids)
            done = done && FileArchiveHasFile(nullptr, id + VERSION_OFFSET, 0);
        if (done && progressTexts.count(681) + progressTexts.count(682) && filesTexts.count(686))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(progressTexts.count(681) || progressTexts.count(682)) << "the amount received was shown";
    EXPECT_TRUE(filesTexts.count(686)) << "a count of files was shown";

    // Faded: the texts keep what they showed, whatever the download does.
    FrameSendMessage(frame, LD_FRAME_MSG_FADE_OUT, 0, 0);
    TArray<char16_t> before, after;
    CtlTextGetCodedText(text, &before);
    for (int i = 0; i < 30; ++i) {
        Clock();
        IFrameBroadcast(FRAME_MSG_FRAME_TIME, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CtlTextGetCodedText(text, &after);
    ASSERT_EQ(before.Count(), after.Count());
    EXPECT_TRUE(std::equal(before.Ptr(), before.Ptr() + before.Count(), after.Ptr()));
    EXPECT_TRUE(FrameIsValid(frame));
    FrameDestroy(frame);
}

}  // namespace
