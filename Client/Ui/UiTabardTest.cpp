// Guild tabard images: records shared by key, the overlay look's own record, the player's
// guild drawn once its record is complete, and the picture's place in its control.

#include "Client/Ui/UiTabard.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/HashTable.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Composite/CpsCache.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Guild/Cli/GuCliContext.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Gr/GrMaterial.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

namespace {

const bool s_guildSlot = (GuildCliRegisterSlot(), true);

const uint32_t DESIGN[UI_TABARD_DESCRIPTION_WORDS] = {1, 2, 3, 1, 1, 2, 0};

class UiTabardTest : public UiDialogFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        StartGrDevice();
    }
    void TearDown() override {
        FrameDestroyChildren(m_parent);
        EXPECT_EQ(UiTabardGetRecordCount(), 0u);
        // The composite textures the tabards were painted from stay cached until the program's
        // shutdown clears them: the test ends the same way.
        CompositeCacheClear();
        StopGrDevice();
        UiDialogFixture::TearDown();
    }
    uint32_t Control(uint32_t code, uint32_t style, const uint32_t* design) {
        UiTabardSource source{0, design};
        const UiTabardSource* param = &source;
        return FrameCreate(m_parent, style, code, UiTabardProc, (uintptr_t)param, nullptr);
    }
    static GrMaterial* MaterialOf(uint32_t id) {
        HGrMaterial handle = UiTabardGetMaterial(id);
        GrMaterial* material = IGrMaterialGet(handle);
        HandleClose(handle);
        return material;
    }
};

TEST_F(UiTabardTest, ControlsOfOneTabardShareARecordAndItsMaterial) {
    uint32_t a = Control(1, 0, DESIGN), b = Control(2, 0, DESIGN);
    uint32_t id = UiTabardGetControlId(a);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(UiTabardGetControlId(b), id);
    EXPECT_EQ(UiTabardGetRefCount(id), 2u);
    EXPECT_EQ(UiTabardGetRecordCount(), 1u);
    GrMaterial* material = MaterialOf(id);
    ASSERT_NE(material, nullptr);
    FrameDestroy(a);
    EXPECT_EQ(UiTabardGetRefCount(id), 1u);
    EXPECT_EQ(MaterialOf(id), material);  // kept for the other control

    // The overlay look is a record of its own for the same design; no design is the default.
    uint32_t overlay = Control(3, UI_TABARD_STYLE_OVERLAY, DESIGN);
    uint32_t plain = Control(4, 0, nullptr);
    EXPECT_NE(UiTabardGetControlId(overlay), id);
    EXPECT_NE(UiTabardGetControlId(plain), id);
    EXPECT_EQ(UiTabardGetRecordCount(), 3u);
    EXPECT_NE(MaterialOf(UiTabardGetControlId(overlay)), nullptr);
    EXPECT_TRUE(UiTabardHasOverlay(UiTabardGetControlId(overlay)));
    EXPECT_NE(MaterialOf(UiTabardGetControlId(plain)), nullptr);
    EXPECT_FALSE(UiTabardHasOverlay(UiTabardGetControlId(plain)));
}

TEST_F(UiTabardTest, ReleasedIdsAreReusedAndAShowMovesTheReference) {
    uint32_t a = Control(1, 0, DESIGN);
    uint32_t first = UiTabardGetControlId(a);
    UiTabardSource none{0, nullptr};
    FrameSendMessage(a, UI_TABARD_MSG_SHOW, (uintptr_t)&none, 0);
    uint32_t second = UiTabardGetControlId(a);
    EXPECT_NE(second, first);
    EXPECT_EQ(UiTabardGetRecordCount(), 1u);  // the old record went with its last reference
    uint32_t b = Control(2, 0, DESIGN);
    EXPECT_EQ(UiTabardGetControlId(b), first);  // the freed id comes back
    UiTabardKey key{};
    key.flags = UI_TABARD_KEY_DEFAULT;
    EXPECT_EQ(UiTabardAcquire(key), second);
    UiTabardRelease(second);
    EXPECT_ASSERT(UiTabardRelease(999), "m_idMgr.Validate(tabardId)");
}

TEST_F(UiTabardTest, AnIncompleteGuildShowsOnceItsTabardChanges) {
    GuildCliContext* context = IGuildCliGetContext();
    GuildCliGuild* guild = new GuildCliGuild;
    guild->index = 1;
    memcpy(guild->cape, DESIGN, sizeof(DESIGN));
    context->guilds = {nullptr, guild};
    context->ownGuildIndex = 1;
    uint32_t control = FrameCreate(m_parent, UI_TABARD_STYLE_OWN_GUILD, 1, UiTabardProc, 0, nullptr);
    EXPECT_EQ(UiTabardGetControlId(control), 0u);  // not complete yet
    guild->status = GUILD_STATUS_CAPE;
    FrameBroadcastMessage(UI_MSG_GUILD_TABARD_CHANGED, 0, 0);
    uint32_t id = UiTabardGetControlId(control);
    ASSERT_NE(id, 0u);
    // The same guild through a source record with team colour 0 is the same record.
    uint32_t other = Control(2, 0, DESIGN);
    EXPECT_EQ(UiTabardGetControlId(other), id);
    FrameDestroyChildren(m_parent);
    context->guilds.clear();
    context->ownGuildIndex = 0;
    delete guild;
}

TEST(UiTabardGeometry, ThePictureKeepsItsProportions) {
    struct Case {
        float w, h;
        float rect[4];
    };
    const Case cases[] = {
        {400, 100, {175, 0, 225, 100}},  // four times as wide: H / 2 wide, centred
        {50, 100, {0, 0, 50, 100}},      // exactly 1:2
        {50, 400, {0, 150, 50, 250}},    // narrow: W wide and 2W high, centred
    };
    for (const Case& c : cases) {
        float rect[4];
        UiTabardPictureRect(c.w, c.h, rect);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(rect[i], c.rect[i]) << c.w << "x" << c.h << " " << i;
    }
    const struct {
        float aw, ah, w, h;
    } sizes[] = {{200, 300, 64, 128}, {40, 300, 40, 80}, {200, 100, 50, 100}};
    for (const auto& s : sizes) {
        float w, h;
        UiTabardDesiredSize(s.aw, s.ah, &w, &h);
        EXPECT_FLOAT_EQ(w, s.w) << s.aw << "x" << s.ah;
        EXPECT_FLOAT_EQ(h, s.h) << s.aw << "x" << s.ah;
    }
}

TEST(UiTabardKeyHash, RunsTheByteHashFromItsSeed) {
    UiTabardKey key{};
    uint32_t h = 0x325D1EAE;
    for (unsigned i = 0; i < sizeof(key); ++i)
        h = HashTableStep(h, 0);
    EXPECT_EQ(UiTabardKeyHash(key), h);
    key.description[6] = 1;
    EXPECT_NE(UiTabardKeyHash(key), h);
}

}  // namespace
