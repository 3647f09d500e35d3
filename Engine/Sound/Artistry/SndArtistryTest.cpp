// The plug-in through the named-library loader, against a scripted library.

#include "Engine/Sound/Artistry/SndArtistry.h"

#include "Base/Os/Linux/Exe/OsReg.h"
#include "Engine/Sound/SndFormat.h"
#include "Platform/Loader/Loader.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The scripted library's behaviour and what it saw.
struct Script {
    int initialize = 1;
    int start = 1;
    uint32_t available = 250;  // bytes it has, handed out at most 100 at a time
    int destroys = 0;
    int stops = 0;
    std::vector<int32_t> lastState;
} s_script;

int Initialize() { return s_script.initialize; }
void Destroy() { ++s_script.destroys; }
void SetLogging() {}
int Start(const int32_t* state) {
    s_script.lastState.assign(state, state + 6);
    return s_script.start;
}
void Stop() { ++s_script.stops; }
int GetFormat(WaveFormat* format) {
    memset(format, 0, sizeof(*format));
    format->channels = 2;
    format->samplesPerSec = 44100;
    return 1;
}
uint32_t GetData(void* buffer, uint32_t bytes) {
    uint32_t n = bytes < 100 ? bytes : 100;
    n = n < s_script.available ? n : s_script.available;
    memset(buffer, 0x5A, n);
    s_script.available -= n;
    return n;
}
int32_t GetVolume(uint32_t) { return -300; }

void* Export(void*, const char* name) {
    struct Entry {
        const char* name;
        void* fn;
    };
    static const Entry entries[] = {
        {"ArtistryInitialize", (void*)Initialize}, {"ArtistryDestroy", (void*)Destroy},
        {"ArtistrySetLogging", (void*)SetLogging}, {"ArtistryStart", (void*)Start},
        {"ArtistryStop", (void*)Stop},             {"ArtistryGetFormat", (void*)GetFormat},
        {"ArtistryGetData", (void*)GetData},       {"ArtistryGetVolume", (void*)GetVolume},
    };
    for (const Entry& e : entries)
        if (!strcmp(e.name, name))
            return e.fn;
    return nullptr;
}

bool Open(void*) { return true; }
void Close(void*) {}

class SndArtistryTest : public ::testing::Test {
protected:
    SndArtistryTest() : m_dir(TestMakeTempFolder("SndArtistryTest")) {
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (m_dir / "etc").c_str(), 1);
        s_script = Script();
    }
    ~SndArtistryTest() override {
        ArtistryUnload();
        LoaderRegister("/music/ds_Tarnwold.dll", nullptr);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CONFIG_DIRS");
        fs::remove_all(m_dir);
    }
    void SetMusicPath(const char16_t* path) {
        OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\AdaptiveMusic", OS_REG_ACCESS_WRITE);
        ASSERT_NE(key, nullptr);
        OsRegWriteString(key, u"MusicPath", path);
        OsRegClose(key);
    }
    fs::path m_dir;
};

TEST_F(SndArtistryTest, WithoutTheLibraryThePluginIsAtMostInstalled) {
    EXPECT_FALSE(ArtistryLoad());
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_NONE);
    SetMusicPath(u"/music/");
    EXPECT_FALSE(ArtistryLoad());
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_INSTALLED);
    EXPECT_EQ(ArtistryStartStream(nullptr), 0u);
    ArtistryUnload();
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_INSTALLED);
}

TEST_F(SndArtistryTest, AScriptedLibraryStreamsThroughItsEntryPoints) {
    LoaderLibraryOps ops = {Open, Export, Close, nullptr};
    LoaderRegister("/music/ds_Tarnwold.dll", &ops);
    SetMusicPath(u"/music");

    // An initialisation answering 0 frees the library and leaves it installed.
    s_script.initialize = 0;
    EXPECT_FALSE(ArtistryLoad());
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_INSTALLED);
    EXPECT_EQ(s_script.destroys, 1);

    s_script.initialize = 1;
    ASSERT_TRUE(ArtistryLoad());
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_READY);
    const int32_t state[6] = {1, 4, 9, 0, 0, 0};
    uint32_t stream = ArtistryStartStream(state);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_STREAMING);
    EXPECT_EQ(s_script.lastState, std::vector<int32_t>(state, state + 6));

    WaveFormat format;
    EXPECT_TRUE(ArtistryGetStreamFormat(stream, &format));
    EXPECT_EQ(format.samplesPerSec, 44100u);
    EXPECT_EQ(ArtistryGetStreamVolume(stream), -300);
    // A read gathers pieces until its span is full or the plug-in has nothing now.
    uint8_t buffer[400];
    EXPECT_EQ(ArtistryRead(stream, buffer, 180), 180u);
    EXPECT_EQ(ArtistryRead(stream, buffer, 400), 70u);
    // Another stream's calls do nothing.
    EXPECT_EQ(ArtistryRead(stream + 1, buffer, 10), 0u);
    EXPECT_FALSE(ArtistryGetStreamFormat(stream + 1, &format));
    ArtistryStopStream(stream + 1);
    EXPECT_EQ(s_script.stops, 0);

    ArtistryStopStream(stream);
    EXPECT_EQ(s_script.stops, 1);
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_READY);
    EXPECT_EQ(ArtistryStartStream(state), stream + 1);
    s_script.start = 0;
    ArtistryStopStream(stream + 1);
    EXPECT_EQ(ArtistryStartStream(state), 0u);

    ArtistryUnload();
    EXPECT_EQ(s_script.destroys, 2);
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_NONE);
}

}  // namespace
