#include "Tests/Support/TestArtistry.h"

#include "Base/Os/Linux/Exe/OsReg.h"
#include "Engine/Sound/Artistry/SndArtistry.h"
#include "Engine/Sound/SndFormat.h"
#include "Platform/Loader/Loader.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <string>

namespace {

TestArtistryScript s_script;

int Initialize() { return s_script.initialize; }
void Destroy() { ++s_script.destroys; }
void SetLogging() {}
int Start(const int32_t* state) {
    ++s_script.starts;
    s_script.lastState.assign(state, state + 6);
    return s_script.start;
}
void Stop() { ++s_script.stops; }
int GetFormat(WaveFormat* format) {
    memset(format, 0, sizeof(*format));
    format->formatTag = WAVE_FORMAT_PCM;
    format->channels = 2;
    format->samplesPerSec = 44100;
    format->bitsPerSample = 16;
    format->blockAlign = 4;
    format->avgBytesPerSec = 44100 * 4;
    return 1;
}
uint32_t GetData(void* buffer, uint32_t bytes) {
    uint32_t n = bytes < 100 ? bytes : 100;
    n = n < s_script.available ? n : s_script.available;
    memset(buffer, s_script.fill, n);
    s_script.available -= n;
    return n;
}
int32_t GetVolume(uint32_t) { return s_script.volume; }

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

}  // namespace

void TestArtistrySetMusicPath(const char16_t* path) {
    OsRegKey* key = OsRegCreateKey(OS_REG_USER, u"Software\\AdaptiveMusic", OS_REG_ACCESS_WRITE);
    ASSERT_NE(key, nullptr);
    OsRegWriteString(key, u"MusicPath", path);
    OsRegClose(key);
}

TestArtistryPlugin::TestArtistryPlugin(const char* folder, bool registerLibrary)
    : m_dir(TestMakeTempFolder("TestArtistry")), m_library(std::string(folder) + "/ds_Tarnwold.dll") {
    setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (m_dir / "etc").c_str(), 1);
    s_script = TestArtistryScript();
    if (registerLibrary) {
        static const LoaderLibraryOps ops = {Open, Export, Close, nullptr};
        LoaderRegister(m_library.c_str(), &ops);
        std::u16string wide(folder, folder + strlen(folder));
        TestArtistrySetMusicPath(wide.c_str());
    }
}

TestArtistryPlugin::~TestArtistryPlugin() {
    ArtistryUnload();
    LoaderRegister(m_library.c_str(), nullptr);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_DIRS");
    std::filesystem::remove_all(m_dir);
}

TestArtistryScript& TestArtistryPlugin::Script() {
    return s_script;
}
