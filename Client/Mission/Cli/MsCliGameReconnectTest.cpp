// The reconnect record: its bytes and checks, when it is written and deleted on the road
// between maps, the reconnect it allows, and the connect and map-file cases that must not
// lose or erase data.

#include "Base/Rtl/Crc.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Time.h"
#include "Client/Mission/Cli/MsCliGameReconnect.h"
#include "Client/Mission/Cli/MsCliTestFixture.h"
#include "Net/Cli/GcApi.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"

#include <string.h>

namespace {

MissionReconnectRecord Sample(uint32_t minutes) {
    MissionReconnectRecord r = {};
    r.build = 4711;
    r.gameType = 6;
    r.mapId = 30;
    r.regionFlag = 1;
    r.address.family = 2;
    r.address.port = 0x7017;
    r.address.addr = 0x0100007f;
    r.replyValue = 99;
    r.entryValue = 1;
    for (unsigned i = 0; i < 16; ++i)
        r.gameKey[i] = (uint8_t)(0xa0 + i);
    r.minutes = minutes;
    return r;
}

TEST(MissionReconnectRecordTest, LayoutAndRoundTrip) {
    uint8_t bytes[MISSION_RECONNECT_BYTES];
    MissionReconnectRecord r = Sample(1000);
    MissionReconnectEncode(r, bytes);
    EXPECT_EQ(bytes[0], 1);
    uint32_t word;
    struct Field {
        unsigned offset;
        uint32_t value;
    } fields[] = {{1, 4711}, {5, 6}, {9, 30}, {13, 1}, {41, 99}, {45, 1}, {65, 1000}};
    for (const Field& f : fields) {
        memcpy(&word, bytes + f.offset, 4);
        EXPECT_EQ(word, f.value) << "offset " << f.offset;
    }
    EXPECT_EQ(memcmp(bytes + 17, &r.address, 24), 0);
    EXPECT_EQ(memcmp(bytes + 49, r.gameKey, 16), 0);
    memcpy(&word, bytes + 69, 4);
    EXPECT_EQ(word, CrcCompute(0, bytes, 69));

    MissionReconnectRecord back;
    ASSERT_TRUE(MissionReconnectDecode(bytes, sizeof(bytes), 4711, 1000, &back));
    EXPECT_EQ(memcmp(&back, &r, sizeof(r)), 0);
}

TEST(MissionReconnectRecordTest, OnlyAFreshRecordOfThisBuildIsValid) {
    uint8_t bytes[MISSION_RECONNECT_BYTES + 1];
    MissionReconnectEncode(Sample(1000), bytes);
    struct Case {
        const char* what;
        uint32_t bytes, build, now;
        bool valid;
    } cases[] = {
        {"written now", 73, 4711, 1000, true},
        {"ten minutes old", 73, 4711, 1010, true},
        {"eleven minutes old", 73, 4711, 1011, false},
        {"written in the future", 73, 4711, 999, false},
        {"another build", 73, 4712, 1000, false},
        {"cut short", 72, 4711, 1000, false},
        {"one byte more", 74, 4711, 1000, false},
        {"nothing", 0, 4711, 1000, false},
    };
    for (const Case& c : cases) {
        MissionReconnectRecord out = {};
        EXPECT_EQ(MissionReconnectDecode(bytes, c.bytes, c.build, c.now, &out), c.valid) << c.what;
        EXPECT_EQ(out.mapId, c.valid ? 30u : 0u) << c.what << ": a refused record leaves out alone";
    }
    // Any one byte changed, the check value's own included, is refused.
    for (unsigned i = 0; i < MISSION_RECONNECT_BYTES; ++i) {
        uint8_t changed[MISSION_RECONNECT_BYTES];
        memcpy(changed, bytes, sizeof(changed));
        changed[i] ^= 0x10;
        MissionReconnectRecord out;
        EXPECT_FALSE(MissionReconnectDecode(changed, sizeof(changed), 4711, 1000, &out)) << "byte " << i;
    }
    // Another version with a matching check value is still refused.
    uint8_t other[MISSION_RECONNECT_BYTES];
    memcpy(other, bytes, sizeof(other));
    other[0] = 2;
    uint32_t crc = CrcCompute(0, other, 69);
    memcpy(other + 69, &crc, 4);
    MissionReconnectRecord out;
    EXPECT_FALSE(MissionReconnectDecode(other, sizeof(other), 4711, 1000, &out));
}

class MissionCliReconnectTest : public MissionCliTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_data.Create("MissionReconnect"));
        MissionCliTest::SetUp();
    }
    void TearDown() override {
        Run([] { MissionCliStopReconnectSaving(); });
        MissionCliTest::TearDown();
        m_data.Close();
    }
    void Connected(uint32_t result = 0) {
        uint8_t record[48] = {};
        memcpy(record, &result, 4);
        record[12] = 2;
        Run([&] { MissionCliOnConnectResult(record, sizeof(record)); });
    }
    // A connection to map 30 whose region flag is given, with a known game key.
    void Join(uint32_t regionFlag) {
        Run([regionFlag] {
            MissionCliContext* c = IMissionCliGetContext();
            MissionReconnectRecord r = Sample(0);
            c->join = {r.gameType, r.mapId, regionFlag, r.address, r.replyValue, 0, r.entryValue};
            memcpy(c->gameKey, r.gameKey, 16);
        });
    }
    uint32_t State() { return Get<uint32_t>([] { return IMissionCliGetContext()->stateFlags; }); }
    bool Stored() { return !m_data.Read(MISSION_RECONNECT_FILE_ID).empty(); }
    void Store(uint32_t minutesAgo, uint32_t build) {
        MissionReconnectRecord r = Sample(TimeGetMinutes() - minutesAgo);
        r.build = build;
        uint8_t bytes[MISSION_RECONNECT_BYTES];
        MissionReconnectEncode(r, bytes);
        Run([&] {
            HFile file = FileOpenId(MISSION_RECONNECT_FILE_ID, FILE_OPEN_WRITE, nullptr);
            ASSERT_TRUE(file);
            ASSERT_TRUE(FileWrite(file, bytes, sizeof(bytes)));
            HandleClose(file);
        });
    }

    TestDataArchive m_data;
};

TEST_F(MissionCliReconnectTest, WrittenOnlyForRegionFlagOneAndNeverAfterTheAlternateEntry) {
    struct Case {
        const char* what;
        uint32_t regionFlag;
        bool altEntry;
        bool written;
    } cases[] = {
        {"region flag 1", 1, false, true},
        {"region flag 0", 0, false, false},
        {"after message 393", 1, true, false},
    };
    for (const Case& c : cases) {
        Store(0, RtlGetBuildId());  // an older record the case must replace or delete
        Join(c.regionFlag);
        Run([&] {
            if (c.altEntry)
                IMissionCliGetContext()->stateFlags |= MISSION_STATE_ALT_ENTRY;
            MsCliGameOnMapLoaded();
            EXPECT_TRUE(IMissionCliGetContext()->stateFlags & MISSION_STATE_RECONNECT_SAVING) << c.what;
            MissionReconnectRecord r;
            EXPECT_EQ(MissionCliLoadReconnect(&r), c.written) << c.what;
            MissionCliStopReconnectSaving();
            IMissionCliGetContext()->stateFlags = 0;
        });
        EXPECT_EQ(Stored(), c.written) << c.what;
    }
}

TEST_F(MissionCliReconnectTest, LinkEndKeepsTheRecordOnlyWhenLost) {
    struct Case {
        uint32_t reason;
        bool saving;
        bool kept;
    } cases[] = {{GC_ERROR_LINK_LOST, true, true}, {GC_ERROR_LINK_LOST, false, false}, {0, true, false}};
    for (const Case& c : cases) {
        Join(1);
        Connected();
        Run([&] {
            if (c.saving)
                MsCliGameOnMapLoaded();
            else
                MissionCliSaveReconnect();  // a record left from before
            MissionCliOnLinkClosed(c.reason);
            EXPECT_FALSE(IMissionCliGetContext()->stateFlags & MISSION_STATE_RECONNECT_SAVING);
            EXPECT_FALSE(MissionCliIsConnected());
        });
        EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_GAME_DISCONNECTED);
        EXPECT_EQ(Stored(), c.kept) << "reason " << c.reason << " saving " << c.saving;
    }
}

TEST_F(MissionCliReconnectTest, ReconnectTakesOnlyAValidRecord) {
    MissionReconnectRecord sample = Sample(0);
    struct Case {
        const char* what;
        uint32_t minutesAgo;
        uint32_t buildDelta;
        bool taken;
    } cases[] = {
        {"fresh", 0, 0, true},
        {"eleven minutes old", 11, 0, false},
        {"another build", 0, 1, false},
    };
    for (const Case& c : cases) {
        Run([] { IMissionCliReset(); });
        Store(c.minutesAgo, RtlGetBuildId() + c.buildDelta);
        size_t events = s_events.size();
        EXPECT_EQ(Get<int>([] { return MissionCliReconnect(); }), c.taken ? 1 : 0) << c.what;
        EXPECT_EQ(Get<bool>([&] { return MissionCliIsCurrentGameKey(sample.gameKey); }), c.taken) << c.what;
        NetAddr address;
        Run([&] { MissionCliGetReconnectAddress(&address); });
        NetAddr none = {};
        EXPECT_EQ(memcmp(&address, c.taken ? &sample.address : &none, 24), 0) << c.what;
        if (!c.taken) {
            EXPECT_EQ(s_events.size(), events) << c.what;
            continue;
        }
        ASSERT_EQ(s_events.size(), events + 1);
        EXPECT_EQ(s_events.back().id, (uint32_t)UI_MSG_GAME_LOADING_INFO);
        Run([&] {
            const MissionCliContext* ctx = IMissionCliGetContext();
            EXPECT_TRUE(ctx->stateFlags & MISSION_STATE_CONNECTING);
            EXPECT_EQ(ctx->join.gameType, sample.gameType);
            EXPECT_EQ(ctx->join.mapId, sample.mapId);
            EXPECT_EQ(ctx->join.regionFlag, sample.regionFlag);
            EXPECT_EQ(ctx->join.replyValue, sample.replyValue);
            EXPECT_EQ(ctx->join.entryValue, sample.entryValue);
            EXPECT_EQ(memcmp(&ctx->join.address, &sample.address, 24), 0);
        });
        uint8_t other[16] = {};
        EXPECT_FALSE(Get<bool>([&] { return MissionCliIsCurrentGameKey(other); }));
    }
}

TEST_F(MissionCliReconnectTest, SecondConnectSuccessEndsTheOldSessionFirst) {
    Enter(10, MISSION_MAP_OUTPOST);
    Connected();
    MsgStandInRecord ready;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_READY, &ready));
    EXPECT_EQ(MapId(), 10u);
    TestLogLines log;
    Connected();
    auto errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("connected twice"), std::string::npos);
    // The old session's map went with it; the new session is connected and waits for its entry.
    EXPECT_EQ(MapId(), MISSION_NO_MAP_ID);
    EXPECT_TRUE(Get<bool>([] { return MissionCliIsConnected(); }));
    EXPECT_EQ(State() & MISSION_STATE_MAP_ENTRY, 0u);
    EXPECT_TRUE(State() & MISSION_STATE_CONNECT_DONE);
}

TEST_F(MissionCliReconnectTest, UntakenMapFileIsNotDeleted) {
    // The file the server names, and the entries linked to it, stay in the archive.
    constexpr uint32_t fileId = 0x321;
    Run([] {
        HFile file = FileOpenId(fileId, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, "data", 4));
        HandleClose(file);
    });
    TestLogLines log;
    Run([] { MsCliGameAnnounceMapFile(fileId, 0, 0, 0, 0, true); });
    MsgStandInRecord record;
    ASSERT_TRUE(m_script->Expect(MISSION_CS_MAP_FILE_UNTAKEN, &record));
    EXPECT_EQ(m_data.Read(fileId), "data");
    auto errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("no window took map file 0x321"), std::string::npos);
}

}  // namespace
