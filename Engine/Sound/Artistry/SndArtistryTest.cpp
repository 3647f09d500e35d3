// The plug-in through the named-library loader, against a scripted library.

#include "Engine/Sound/Artistry/SndArtistry.h"

#include "Engine/Sound/SndFormat.h"
#include "Tests/Support/TestArtistry.h"
#include "Tests/Support/TestSupport.h"

#include <memory>
#include <vector>

namespace {

class SndArtistryTest : public ::testing::Test {
protected:
    TestArtistryScript& Script() { return m_plugin->Script(); }
    std::unique_ptr<TestArtistryPlugin> m_plugin;
};

TEST_F(SndArtistryTest, WithoutTheLibraryThePluginIsAtMostInstalled) {
    m_plugin = std::make_unique<TestArtistryPlugin>("/music", false);
    EXPECT_FALSE(ArtistryLoad());
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_NONE);
    TestArtistrySetMusicPath(u"/music/");
    EXPECT_FALSE(ArtistryLoad());
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_INSTALLED);
    EXPECT_EQ(ArtistryStartStream(nullptr), 0u);
    ArtistryUnload();
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_INSTALLED);
}

TEST_F(SndArtistryTest, AScriptedLibraryStreamsThroughItsEntryPoints) {
    m_plugin = std::make_unique<TestArtistryPlugin>("/music");
    TestArtistryScript& script = Script();

    // An initialisation answering 0 frees the library and leaves it installed.
    script.initialize = 0;
    EXPECT_FALSE(ArtistryLoad());
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_INSTALLED);
    EXPECT_EQ(script.destroys, 1);

    script.initialize = 1;
    ASSERT_TRUE(ArtistryLoad());
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_READY);
    const int32_t state[6] = {1, 4, 9, 0, 0, 0};
    uint32_t stream = ArtistryStartStream(state);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_STREAMING);
    EXPECT_EQ(script.lastState, std::vector<int32_t>(state, state + 6));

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
    EXPECT_EQ(script.stops, 0);

    ArtistryStopStream(stream);
    EXPECT_EQ(script.stops, 1);
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_READY);
    EXPECT_EQ(ArtistryStartStream(state), stream + 1);
    script.start = 0;
    ArtistryStopStream(stream + 1);
    EXPECT_EQ(ArtistryStartStream(state), 0u);

    ArtistryUnload();
    EXPECT_EQ(script.destroys, 2);
    EXPECT_EQ(ArtistryGetState(), ARTISTRY_STATE_NONE);
}

}  // namespace
