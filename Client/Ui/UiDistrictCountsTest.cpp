// District counts against the authentication stand-in on loopback: one query per map and
// kind while an answer is fresh (31 s) or a query is out, stale after, and the answers
// older than 300,999 ms dropped when the game link closes.

#include "Client/Ui/UiServices.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Time.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Net/Cli/GcAuthCmd.h"
#include "Net/Cli/GcClientFixture.h"

#include <vector>

namespace {

const uint8_t USER_ID[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const uint8_t TOKEN[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};
const uint8_t SESSION_KEY[16] = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x5b, 0x5c, 0x5d, 0x5e, 0x5f, 0x50};
const uint8_t CHARACTER_ID[16] = {0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xcb, 0xcc, 0xcd, 0xce, 0xcf, 0xc0};
constexpr uint32_t MAP = 248;
constexpr uint32_t KIND = 2;

std::vector<UiDistrictCountsMsg> s_told;

void Told(void*, uint32_t, uintptr_t record, uintptr_t) {
    s_told.push_back(*(const UiDistrictCountsMsg*)record);
}

class UiDistrictCountsTest : public GcClientFixture {
protected:
    void SetUp() override {
        GcClientFixture::SetUp();
        s_told.clear();
        FrameRegisterMessage(UI_MSG_DISTRICT_COUNTS, Told, nullptr);
        NetGameClientOptions options;
        ASSERT_TRUE(StartClient(m_auth, options));
        ASSERT_TRUE(m_auth.Greet(0, 0x1234, 5));
        GcTestEvent ready;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_AUTH_READY, &ready));
        LogIn();
        m_app->Run([] { UiDistrictCountsCreate(); });
    }
    void TearDown() override {
        m_app->Run([] { UiDistrictCountsDestroy(); });
        FrameUnregisterMessage(UI_MSG_DISTRICT_COUNTS, Told, nullptr);
        ExeTimeTestSetMs(TimeGetSystemMs());
        GcClientFixture::TearDown();
    }

    // A log-in with a character, as the game's is by the time districts are asked for.
    void LogIn() {
        m_app->Run([&] { NetGameClientLoginWithToken(USER_ID, TOKEN, u"tester", u"Portal", u"First One"); });
        MsgStandInRecord request;
        ASSERT_TRUE(m_auth.Expect(0, GC_AUTH_CS_LOGIN, &request));
        uint32_t trans = GcTestRecordU32(request, 4);
        uint64_t maskA = 0, maskB = 0;
        uint8_t features[2] = {0, 0};
        m_auth.SendFields(0, {GC_AUTH_SC_ACCOUNT_DATA, trans, 4, 0, (MsgWord)&maskA, (MsgWord)&maskB,
                              (MsgWord)SESSION_KEY, (MsgWord)CHARACTER_ID, 6, 0, (MsgWord)features, 1, 2});
        uint8_t summary[3] = {1, 2, 3};
        m_auth.SendFields(0, {GC_AUTH_SC_CHARACTER, trans, (MsgWord)CHARACTER_ID, 77, (MsgWord)u"First One", 3,
                              (MsgWord)summary});
        m_auth.SendFields(0, {GC_AUTH_SC_ACCOUNT_STATE, trans, 1});
        m_auth.SendFields(0, {GC_AUTH_SC_RESULT_WORDS, trans, 11, 22, 0});
        GcTestEvent login;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_LOGIN, &login));
    }

    // The next query: its transaction, with the request's words checked.
    uint32_t ExpectQuery() {
        MsgStandInRecord request;
        EXPECT_TRUE(m_auth.Expect(0, GC_AUTH_CS_DISTRICT_COUNTS, &request));
        EXPECT_EQ(GcTestRecordU32(request, 12), KIND);  // the server reads the kind before the map
        EXPECT_EQ(GcTestRecordU32(request, 16), MAP);
        return GcTestRecordU32(request, 4);
    }

    // The stand-in answers counts for languages 0 and 3; the result reaches the services as
    // the root frame hands it on.
    void Answer(uint32_t trans) {
        m_auth.SendFields(0, {GC_AUTH_SC_DISTRICT_COUNTS, trans, 2, 0, 40, 3, 7});
        GcTestEvent result;
        ASSERT_TRUE(m_app->WaitEvent(GC_EVENT_DISTRICT_COUNTS, &result));
        m_app->Run([&] {
            UiDistrictCountsOnPosted(result.id, result.bytes.data(), (uint32_t)result.bytes.size());
        });
    }

    // Whether a district query reaches the stand-in within ms (keep-alives aside).
    bool QueryArrives(int ms) {
        uint32_t end = TimeGetSystemMs() + (uint32_t)ms;
        while ((int32_t)(TimeGetSystemMs() - end) < 0) {
            m_app->PumpFor(5);
            MsgStandInRecord record;
            while (m_auth.Server().WaitRecord(0, &record, 0))
                if (record.id == GC_AUTH_CS_DISTRICT_COUNTS)
                    return true;
        }
        return false;
    }

    // Moves the clock by ms and runs fn on the context.
    void After(uint32_t ms, const std::function<void()>& fn) {
        ExeTimeTestSetMs(TimeGetSystemMs() + ms);
        m_app->PumpFor(2);
        m_app->Run(fn);
    }

    GcAuthStandIn m_auth;
};

TEST_F(UiDistrictCountsTest, OneQueryWhileFreshThenStaleAndDroppedWhenOld) {
    m_app->Run([] {
        EXPECT_EQ(UiDistrictCountsGetStatus(MAP, KIND), (uint32_t)UI_DISTRICT_STATUS_NONE);
        UiDistrictCountsRequest(MAP, KIND);
        UiDistrictCountsRequest(MAP, KIND);  // pending: not asked again
        EXPECT_EQ(UiDistrictCountsGetStatus(MAP, KIND), (uint32_t)UI_DISTRICT_STATUS_FRESH);
    });
    uint32_t trans = ExpectQuery();
    Answer(trans);
    ASSERT_EQ(s_told.size(), 1u);
    EXPECT_EQ(s_told[0].map, MAP);
    EXPECT_EQ(s_told[0].kind, KIND);
    m_app->Run([] {
        EXPECT_EQ(UiDistrictCountsGet(MAP, KIND, 0), 40u);
        EXPECT_EQ(UiDistrictCountsGet(MAP, KIND, 3), 7u);
        EXPECT_EQ(UiDistrictCountsGet(MAP, KIND, 1), 0u);
        UiDistrictCountsRequest(MAP, KIND);  // answered just now: not asked again
    });
    // Within 31 s nothing is asked; the stand-in must see no second query.
    After(30000, [] {
        EXPECT_EQ(UiDistrictCountsGetStatus(MAP, KIND), (uint32_t)UI_DISTRICT_STATUS_FRESH);
        UiDistrictCountsRequest(MAP, KIND);
    });
    EXPECT_FALSE(QueryArrives(300));
    // After 31 s the answer is stale and a request asks again.
    After(1500, [] {
        EXPECT_EQ(UiDistrictCountsGetStatus(MAP, KIND), (uint32_t)UI_DISTRICT_STATUS_STALE);
        UiDistrictCountsRequest(MAP, KIND);
    });
    Answer(ExpectQuery());
    // An answer younger than 300,999 ms survives the expiry; an older one goes.
    After(300000, [] {
        UiDistrictCountsExpire();
        EXPECT_EQ(UiDistrictCountsGetStatus(MAP, KIND), (uint32_t)UI_DISTRICT_STATUS_STALE);
    });
    After(1500, [] {
        UiDistrictCountsExpire();
        EXPECT_EQ(UiDistrictCountsGetStatus(MAP, KIND), (uint32_t)UI_DISTRICT_STATUS_NONE);
    });
}

TEST_F(UiDistrictCountsTest, AShortOrUnknownAnswerIsDropped) {
    m_app->Run([] {
        uint8_t shortAnswer[8] = {};
        UiDistrictCountsOnPosted(GC_EVENT_DISTRICT_COUNTS, shortAnswer, sizeof(shortAnswer));
        uint32_t other[16] = {0, 0, 999, 1};  // a map nobody asked about
        UiDistrictCountsOnPosted(GC_EVENT_DISTRICT_COUNTS, other, sizeof(other));
        EXPECT_EQ(UiDistrictCountsGetStatus(999, 1), (uint32_t)UI_DISTRICT_STATUS_NONE);
    });
    EXPECT_TRUE(s_told.empty());
    EXPECT_DEATH(UiDistrictCountsGet(MAP, 9, 0), "queryRecord");
}

}  // namespace
