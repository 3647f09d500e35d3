#include "Client/Ui/UiRoot.h"

#include "Client/Pref/PrTestContext.h"

namespace {

using prtest::PrefFixture;

// The pacing with no graphics device (a 60 Hz display assumed): the preference caps the
// request, a request of 0 means the most, and the bounds hold.
TEST_F(PrefFixture, UiFrameRateFollowsTheRequestAndTheLimitPreference) {
    struct Case {
        int32_t fpsLimit;
        unsigned requested;
        unsigned rate;
    };
    const Case cases[] = {
        {0, 0, 400}, {0, 60, 60}, {0, 10, 15}, {0, 1000, 400}, {1, 0, 30}, {1, 20, 20},
        {2, 0, 60},  {2, 100, 60}, {3, 0, 60}, {3, 50, 50},
    };
    for (const Case& c : cases) {
        unsigned rate = 0;
        Run([&] {
            PrefSetEnum(PREF_ENUM_FPS_LIMIT, c.fpsLimit);
            rate = IUiComputeFrameRate(c.requested);
        });
        EXPECT_EQ(rate, c.rate) << c.fpsLimit << ", " << c.requested;
    }
}

TEST(UiRootTest, TheFpsSwitchReplacesTheRateUnchecked) {
    ParamReset();
    TestArgs args("Tn", {"-fps", "1000"});
    ParamParse();
    EXPECT_EQ(IUiComputeFrameRate(0), 1000u);
    EXPECT_EQ(IUiComputeFrameRate(30), 1000u);
    ParamReset();
    // Without the preferences no limit is asked for.
    EXPECT_EQ(IUiComputeFrameRate(0), 400u);
}

TEST(UiRootTest, TheLogInRecordIsKeptAndANewSessionRestartsTheClock) {
    MainCliRecord record = {};
    record.soundEax = 1;
    record.email[0] = u'a';
    record.values[8] = 3;
    ASSERT_TRUE(UiInit(record));
    record.soundEax = 0;
    EXPECT_EQ(UiLoginRecordGet()->soundEax, 1u);
    EXPECT_EQ(UiLoginRecordGet()->email[0], u'a');
    EXPECT_EQ(UiLoginRecordGet()->values[8], 3u);
    UiContext* context = UiContextGet();
    ASSERT_NE(context, nullptr);
    const uint32_t key[4] = {1, 2, 3, 4};
    UiContextSetSession(key);
    EXPECT_EQ(context->sessionKey[3], 4u);
    context->startMinute = 0;
    UiContextSetSession(key);  // the same key changes nothing
    EXPECT_EQ(context->startMinute, 0u);
    const uint32_t other[4] = {1, 2, 3, 5};
    UiContextSetSession(other);
    EXPECT_NE(context->startMinute, 0u);
    UiShutdown();
    EXPECT_EQ(UiContextGet(), nullptr);
}

}  // namespace
