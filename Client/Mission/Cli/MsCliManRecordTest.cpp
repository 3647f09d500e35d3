// The manifest record's stored form: its chunks, the day after which the mask is asked about
// again, damaged records starting anew, and the round trip through the data archive.

#include "Base/Rtl/Time.h"
#include "Base/Services/Riff.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/Cli/MsCliManRecord.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>
#include <string.h>
#include <vector>

namespace {

constexpr uint64_t HOUR = 36000000000ull;

ManifestRecord Sample(uint64_t savedAt) {
    ManifestRecord r;
    r.versions[0] = 7;
    r.versions[100] = 3;
    r.versions[879] = 0xdeadbeef;
    r.mapMask[0] = 0x01;
    r.mapMask[12] = 0x10;
    r.mapMask[111] = 0x80;
    r.savedAt = savedAt;
    return r;
}

std::vector<uint8_t> Bytes(const ManifestRecord& r) {
    TArray<uint8_t> bytes;
    MissionManifestRecordWrite(r, &bytes);
    return std::vector<uint8_t>(bytes.Ptr(), bytes.Ptr() + bytes.Count());
}

TEST(MissionManifestRecordTest, MaskKeptForADayVersionsAlways) {
    const uint64_t saved = 1000 * HOUR + 5;
    struct Case {
        const char* what;
        uint64_t now;
        bool maskKept;
    } cases[] = {
        {"read at once", saved, true},
        {"23 hours old", saved + 23 * HOUR, true},
        {"24 hours old", saved + 24 * HOUR, true},
        {"25 hours old", saved + 25 * HOUR, false},
        {"from the future", saved - 1, false},
    };
    ManifestRecord stored = Sample(saved);
    std::vector<uint8_t> bytes = Bytes(stored);
    EXPECT_EQ(RiffDataGetType((uint32_t)bytes.size(), bytes.data()), 4u);
    for (const Case& c : cases) {
        ManifestRecord r;
        ASSERT_TRUE(MissionManifestRecordRead(bytes.data(), (uint32_t)bytes.size(), c.now, &r)) << c.what;
        EXPECT_EQ(memcmp(r.versions, stored.versions, sizeof(r.versions)), 0) << c.what;
        EXPECT_TRUE(r.flags & MANIFEST_FLAG_LOADED) << c.what;
        if (c.maskKept) {
            EXPECT_EQ(memcmp(r.mapMask, stored.mapMask, MISSION_MASK_BYTES), 0) << c.what;
            EXPECT_EQ(r.savedAt, saved) << c.what;
            EXPECT_FALSE(r.flags & MANIFEST_FLAG_CHANGED) << c.what;
        } else {
            static const uint8_t empty[MISSION_MASK_BYTES] = {};
            EXPECT_EQ(memcmp(r.mapMask, empty, MISSION_MASK_BYTES), 0) << c.what;
            EXPECT_EQ(r.savedAt, c.now) << c.what;
            EXPECT_TRUE(r.flags & MANIFEST_FLAG_CHANGED) << c.what;
        }
    }
}

TEST(MissionManifestRecordTest, AnyOtherShapeStartsEmpty) {
    std::vector<uint8_t> good = Bytes(Sample(1));
    auto with = [&](auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    // The header chunk's third word is 880; the chunks follow in order 0, 1, 2.
    const size_t mapsWord = RIFF_HEADER_BYTES + RIFF_CHUNK_HEADER_BYTES + 8;
    const size_t maskLength = RIFF_HEADER_BYTES + RIFF_CHUNK_HEADER_BYTES + 12 + 4;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"not a container", {'x', 'y', 'z', 1, 2, 3}},
        {"another type", with([](std::vector<uint8_t>& b) { b[4] = 3; })},
        {"another map count", with([&](std::vector<uint8_t>& b) { b[mapsWord] = 0x71; })},
        {"a short mask", with([&](std::vector<uint8_t>& b) { b[maskLength] = 111; })},
        {"versions cut short", with([](std::vector<uint8_t>& b) { b.resize(b.size() - 4); })},
    };
    for (const Case& c : cases) {
        ManifestRecord r;
        EXPECT_FALSE(MissionManifestRecordRead(c.bytes.data(), (uint32_t)c.bytes.size(), 5, &r)) << c.what;
        EXPECT_EQ(r.versions[100], 0u) << c.what;
        EXPECT_EQ(r.mapMask[0], 0u) << c.what;
        EXPECT_EQ(r.savedAt, 0u) << c.what;
        EXPECT_EQ(r.flags, (uint32_t)(MANIFEST_FLAG_LOADED | MANIFEST_FLAG_CHANGED)) << c.what;
    }
}

TEST(MissionManifestRecordTest, SavedAndLoadedThroughTheArchive) {
    TestDataArchive data;
    ASSERT_TRUE(data.Create("ManifestRecord"));
    MissionCliContext* c = IMissionCliGetContext();
    c->manifest = Sample(TimeGet64());
    c->manifest.flags = MANIFEST_FLAG_LOADED | MANIFEST_FLAG_CHANGED;
    MissionCliManifestSave();
    EXPECT_FALSE(c->manifest.flags & MANIFEST_FLAG_CHANGED);
    EXPECT_FALSE(data.Read(MANIFEST_RECORD_FILE_ID).empty());

    // Leaving the game saves it and forgets it; the next use reads it again.
    c->manifest.versions[5] = 9;
    c->manifest.flags |= MANIFEST_FLAG_CHANGED;
    MissionCliManifestStop();
    EXPECT_EQ(c->manifest.versions[5], 0u);
    MissionCliManifestLoad();
    EXPECT_EQ(c->manifest.versions[5], 9u);
    EXPECT_EQ(c->manifest.versions[879], 0xdeadbeefu);
    EXPECT_EQ(c->manifest.mapMask[111], 0x80);

    // A damaged file is logged and starts anew.
    HFile file = FileOpenId(MANIFEST_RECORD_FILE_ID, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, "ffgm\x04", 5));
    HandleClose(file);
    c->manifest = ManifestRecord();
    TestLogLines log;
    MissionCliManifestLoad();
    bool logged = false;
    for (const std::string& line : log.ReadErrors())
        logged |= line.find("MissionCliManifestLoad") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(c->manifest.versions[879], 0u);
    EXPECT_TRUE(c->manifest.flags & MANIFEST_FLAG_LOADED);
    c->manifest = ManifestRecord();
    data.Close();
}

}  // namespace
