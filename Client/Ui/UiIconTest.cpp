// The icon caches: least recently used eviction, the PvP pair keys, out-of-table ids from the
// servers answered with the fallback, and the freed-icon broadcast.

#include "Client/Ui/UiIcon.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiMsg.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The item client's state slot, which the item pictures consult, before any context exists.
const bool s_itemSlot = (ItemCliRegisterSlot(), true);

std::vector<uint32_t> s_freed;

uint32_t FreedRecorder(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == UI_MSG_ICON_FREED) {
        s_freed.push_back((uint32_t)wparam);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

class UiIconTest : public UiDialogFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        // The log lines and the texture files stamp themselves with the context's clock.
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        StartGrDevice();
        s_freed.clear();
    }
    void TearDown() override {
        UiIconShutdown();
        StopGrDevice();
        UiDialogFixture::TearDown();
    }
    // The caller's reference goes at once: the cache keeps its own.
    static void Ask(uint32_t itemId) { HandleClose(UiIconGetItem(itemId)); }
};

TEST_F(UiIconTest, TheNinetiethItemIconFreesTheLeastRecentlyUsed) {
    TestLogLines log;  // the items are unknown to the item client: each logs once
    ASSERT_EQ(UiIconCacheMax(UI_ICON_CACHE_ITEM), 89u);
    for (uint32_t id = 1; id <= 89; ++id)
        Ask(id);
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_ITEM), 89u);
    Ask(1);  // now the most recent: item 2 is the oldest
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_ITEM), 89u);
    Ask(90);
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_ITEM), 89u);
    EXPECT_TRUE(UiIconCacheHas(UI_ICON_CACHE_ITEM, 1));
    EXPECT_FALSE(UiIconCacheHas(UI_ICON_CACHE_ITEM, 2));
    EXPECT_TRUE(UiIconCacheHas(UI_ICON_CACHE_ITEM, 3));
    EXPECT_TRUE(UiIconCacheHas(UI_ICON_CACHE_ITEM, 90));
    Ask(91);
    EXPECT_FALSE(UiIconCacheHas(UI_ICON_CACHE_ITEM, 3));

    // A handle the caller keeps outlives the entry that made it.
    HGrTexture kept = UiIconGetItem(4);
    UiIconRelease(4);
    EXPECT_FALSE(UiIconCacheHas(UI_ICON_CACHE_ITEM, 4));
    EXPECT_NE(IGrTextureGet(kept), nullptr);
    HandleClose(kept);
}

TEST_F(UiIconTest, EachPvpItemAndDyePairHasItsOwnIcon) {
    struct Case {
        uint32_t index, dye;
    };
    // 1 x 340 + 345 and 2 x 340 + 5 are both 685: the pair keeps them apart.
    const Case pairs[] = {{5, 1}, {5, 2}, {1, 345}, {2, 5}};
    for (const Case& c : pairs)
        HandleClose(UiIconGetPvpItem(c.index, c.dye));
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_PVP_ITEM), 4u);
    for (const Case& c : pairs)
        EXPECT_TRUE(UiIconCacheHas(UI_ICON_CACHE_PVP_ITEM, c.index, c.dye)) << c.index << " " << c.dye;
    HandleClose(UiIconGetPvpItem(5, 1));
    EXPECT_EQ(UiIconCacheCount(UI_ICON_CACHE_PVP_ITEM), 4u);
}

TEST_F(UiIconTest, IdsOutsideTheirTablesGetTheFallbackAndALogLine) {
    TestLogLines log;
    struct Case {
        const char* name;
        HGrTexture (*get)(uint32_t);
        uint32_t id;
        UiIconCacheKind cache;
    };
    const Case cases[] = {
        {"PvP item 0", [](uint32_t id) { return UiIconGetPvpItem(id, 0); }, 0, UI_ICON_CACHE_PVP_ITEM},
        {"PvP item 340", [](uint32_t id) { return UiIconGetPvpItem(id, 0); }, 340, UI_ICON_CACHE_PVP_ITEM},
        {"unlock 0", UiIconGetUnlock, 0, UI_ICON_CACHE_UNLOCK},
        {"unlock 390", UiIconGetUnlock, 390, UI_ICON_CACHE_UNLOCK},
        {"skill 3436", UiIconGetSkill, 3436, UI_ICON_CACHE_SKILL},
        {"skill 0xFFFFFFFF", UiIconGetSkill, 0xFFFFFFFF, UI_ICON_CACHE_SKILL},
    };
    for (const Case& c : cases) {
        log.Read();
        HGrTexture texture = c.get(c.id);
        EXPECT_TRUE(texture) << c.name;
        HandleClose(texture);
        EXPECT_EQ(UiIconCacheCount(c.cache), 0u) << c.name;
        EXPECT_EQ(log.ReadErrors().size(), 1u) << c.name;
    }
}

TEST_F(UiIconTest, ReleasingAnUncachedIconStillBroadcasts) {
    uint32_t listener = FrameCreate(m_parent, 0, 9, FreedRecorder, 0, nullptr);
    FrameRegisterMessage(listener, UI_MSG_ICON_FREED);
    TestLogLines log;
    Ask(7);
    UiIconReleaseNotify(8);  // never cached
    UiIconReleaseNotify(7);
    UiIconRelease(7);        // the plain form is silent
    EXPECT_EQ(s_freed, (std::vector<uint32_t>{8, 7}));
    EXPECT_FALSE(UiIconCacheHas(UI_ICON_CACHE_ITEM, 7));
    FrameDestroy(listener);
}

}  // namespace
