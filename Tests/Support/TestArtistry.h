#pragma once
// A scripted music plug-in: registered with the named-library loader under the folder the
// registry value "MusicPath" names (in a private configuration folder), with the eight
// entry points answering as the test sets them and counting their calls.

#include <stdint.h>

#include <filesystem>
#include <vector>

struct TestArtistryScript {
    int initialize = 1;                 // ArtistryInitialize's answer
    int start = 1;                      // ArtistryStart's answer
    uint32_t available = 250;           // bytes it has, handed out at most 100 at a time
    uint8_t fill = 0x5A;                // the bytes' value
    int32_t volume = -300;              // ArtistryGetVolume's answer
    int destroys = 0;
    int stops = 0;
    int starts = 0;
    std::vector<int32_t> lastState;     // the music state of the last start
};

class TestArtistryPlugin {
public:
    // folder: the registry's "MusicPath"; the library is registered at folder/ds_Tarnwold.dll
    // unless registerLibrary is false.
    explicit TestArtistryPlugin(const char* folder = "/music", bool registerLibrary = true);
    ~TestArtistryPlugin();
    TestArtistryScript& Script();

private:
    std::filesystem::path m_dir;
    std::string m_library;
};

// Writes the registry value, under the plug-in's configuration folder.
void TestArtistrySetMusicPath(const char16_t* path);
