// The fixed sound effect and plain file plays through the sound front on the recording device:
// each play asks the cache for its file once, at the listener or at a position, and keeps no
// handle.

#include "Client/AgentView/AvSoundCalls.h"

#include "Base/Rtl/File.h"
#include "Engine/Sound/SndCache.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSndFrame.h"

namespace {

class AvSoundCallsTest : public TestSndFrame {
protected:
    AvSoundCallsTest() : TestSndFrame("AvSoundCallsTest") {}
};

TEST_F(AvSoundCallsTest, EffectZeroPlaysItsArchiveFile) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, 230194);
    const SndVector at = {10, 20, 0};
    struct Case {
        const char* name;
        const SndVector* position;
        bool priority;
    };
    const Case cases[] = {{"at the listener", nullptr, false}, {"at a point, raised", &at, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned before = SndCacheGetEntryCount();
        AvSoundPlayEffect(0, c.position, c.priority);
        // A positioned sound is of another flag group, with an entry of its own.
        EXPECT_EQ(SndCacheGetEntryCount(), before + 1);
        EXPECT_NE(ISndCacheFind(path, SND_FLAG_NO_HANDLE | 1), nullptr);
    }
}

// The server names effects too: one past the table is logged and plays nothing.
TEST_F(AvSoundCallsTest, AnEffectPastTheTableIsLoggedAndIgnored) {
    TestLogLines log;
    for (uint32_t effect : {1u, 22u}) {
        AvSoundPlayEffect(effect, nullptr, false);
        EXPECT_EQ(SndCacheGetEntryCount(), 0u) << effect;
    }
    EXPECT_EQ(log.ReadErrors().size(), 2u);
}

TEST_F(AvSoundCallsTest, FilePlaysKeepNoHandle) {
    std::u16string file = Wide(m_folder / "missing.mp3");
    EXPECT_EQ(AvSoundPlayFile(file.c_str(), nullptr, false), nullptr);
    EXPECT_EQ(SndCacheGetEntryCount(), 1u);
}

}  // namespace
