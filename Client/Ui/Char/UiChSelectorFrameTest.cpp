// The cards frame over the real carousel: cards added in slot order (empty slots too), chosen
// by name, a deleted character's card emptied at its index, a renamed one found by its new
// name, the carousel's picks told with the card's name, and the previews' references; then on
// a device that takes every request, the portraits drawn each frame, and one that refuses its
// render targets.

#include "Client/Ui/Char/UiChSelector.h"

#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Char/UiChSelect.h"
#include "Client/Ui/UiCardSelect.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"

#include <string>

namespace {

class UiChSelectorFrameTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        m_selector = FrameCreate(m_parent, 0, 21, UiChSelectorProc, 0, u"Selector");
    }
    void Add(const char16_t* name, UiChModel* model = nullptr) {
        UiChEntry entry;
        UiChNameCopy(entry.name, name);
        UiChSelectorAdd add = {name ? &entry : nullptr, model};
        FrameSendMessage(m_selector, UI_CH_SELECTOR_MSG_ADD, (uintptr_t)&add, 0);
    }
    int32_t Selected() const {
        int32_t selected = -2;
        FrameSendMessage(m_selector, UI_CH_SELECTOR_MSG_GET_SELECTED, 0, (uintptr_t)&selected);
        return selected;
    }
    void Select(const char16_t* name) { FrameSendMessage(m_selector, UI_CH_SELECTOR_MSG_SELECT, (uintptr_t)name, 0); }
    uint32_t Cards() const { return FrameGetChild(m_selector, UI_CH_SELECTOR_CHILD_CARDS); }

    uint32_t m_selector = 0;
};

TEST_F(UiChSelectorFrameTest, CardsAreFoundByNameInSlotOrder) {
    Add(u"Abel");
    Add(nullptr);
    Add(u"Cora");
    Select(u"Cora");
    EXPECT_EQ(Selected(), 2);
    Select(u"Nobody");
    EXPECT_EQ(Selected(), 2) << "an unknown name changes nothing";
    Select(nullptr);
    EXPECT_EQ(Selected(), -1);

    // Deleted: the card is empty at the same index, and its name finds nothing.
    FrameSendMessage(m_selector, UI_CH_SELECTOR_MSG_DELETED, (uintptr_t)u"Abel", 0);
    Select(u"Cora");
    Select(u"Abel");
    EXPECT_EQ(Selected(), 2);

    UiChSelectRename rename = {};
    UiChNameCopy(rename.oldName, u"Cora");
    UiChNameCopy(rename.newName, u"Dara");
    FrameSendMessage(m_selector, UI_CH_SELECTOR_MSG_RENAMED, (uintptr_t)&rename, 0);
    Select(nullptr);
    Select(u"Dara");
    EXPECT_EQ(Selected(), 2) << "the renamed card keeps its index";
    Select(u"Cora");
    EXPECT_EQ(Selected(), 2);
}

TEST_F(UiChSelectorFrameTest, TheCarouselsPickIsToldWithTheCardsName) {
    Add(u"Abel");
    Add(nullptr);
    std::vector<std::pair<std::u16string, uint32_t>> told;
    s_testFrameClasses[0].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        const FrameNotification* n = (const FrameNotification*)wparam;
        if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY && n->code == UI_CH_SELECTOR_NOTIFY_SELECT) {
            const UiChSelectorNotify* data = (const UiChSelectorNotify*)n->data;
            told.push_back({data->name ? data->name : u"(empty)", data->activate * 10 + data->index});
        }
        return false;
    };
    UiCardSelectNotifyData pick = {1, 0};
    FrameNotify(Cards(), UI_CARD_SELECT_NOTIFY_SELECT, (uintptr_t)&pick, 0);
    pick = {0, 1};
    FrameNotify(Cards(), UI_CARD_SELECT_NOTIFY_SELECT, (uintptr_t)&pick, 0);
    EXPECT_EQ(told, (std::vector<std::pair<std::u16string, uint32_t>>{{u"Abel", 10}, {u"(empty)", 1}}));
}

TEST_F(UiChSelectorFrameTest, CardsHoldTheirPreviewsUntilTheyGo) {
    UiChModel* model = UiChModel::Create();
    model->AddRef();
    Add(u"Abel", model);
    Add(u"Bryn", model);
    EXPECT_EQ(model->RefCount(), 3u);
    FrameSendMessage(m_selector, UI_CH_SELECTOR_MSG_DELETED, (uintptr_t)u"Abel", 0);
    EXPECT_EQ(model->RefCount(), 2u);
    FrameSendMessage(m_selector, UI_CH_SELECTOR_MSG_CLEAR, 0, 0);
    EXPECT_EQ(model->RefCount(), 1u);
    Add(u"Cora", model);
    FrameDestroy(m_selector);
    EXPECT_EQ(model->RefCount(), 1u) << "the frame's end lets go too";
    model->Release();
}

// Without a device that draws into render targets the cards keep the empty picture: the
// selector makes no targets and draws no portrait, whatever the frames ask.
TEST_F(UiChSelectorFrameTest, WithoutRenderTargetsNoPortraitIsDrawn) {
    UiChModel* model = UiChModel::Create();
    model->AddRef();
    Add(u"Abel", model);
    Add(nullptr);
    const float seconds = 0.016f;
    for (int i = 0; i < 3; ++i)
        IFrameBroadcast(FRAME_MSG_PREPARE, (uintptr_t)&seconds, 0);
    UiChSelectorStats stats = {true, 99, 0};
    ASSERT_TRUE(UiChSelectorGetStats(m_selector, &stats));
    EXPECT_FALSE(stats.portraitsUsable);
    EXPECT_EQ(stats.portraitsDrawn, 0u);
    EXPECT_EQ(stats.lastTarget, UI_CH_PORTRAIT_NONE);
    EXPECT_FALSE(UiChSelectorGetStats(0xFFFFFF, &stats)) << "no such frame";
    model->Release();
}

// A device that takes every request until told to refuse them, with render targets.
uint32_t s_driverResult = DDI_RESULT_OK;
uint32_t ScriptedDriver(uint32_t, uint32_t, const void*) {
    return s_driverResult;
}

class UiChSelectorDeviceTest : public UiChSelectorFrameTest {
protected:
    void SetUp() override {
        s_driverResult = DDI_RESULT_OK;
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, ScriptedDriver);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_TRUE(m_device);
        IGrDeviceSetMode(IGrDeviceGet(m_device)->m_id, GR_MODE_WINDOWED, false);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_CAPS, 0x100000);
        UiChSelectorFrameTest::SetUp();
        // The frame's end reads the context's clock.
        UseRealClock();
    }
    void TearDown() override {
        UiChSelectorFrameTest::TearDown();
        s_driverResult = DDI_RESULT_OK;
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrDeviceForgetChoice();
    }
    UiChSelectorStats Stats() const {
        UiChSelectorStats stats = {};
        EXPECT_TRUE(UiChSelectorGetStats(m_selector, &stats));
        return stats;
    }
    void Prepare() {
        const float seconds = 0.016f;
        IFrameBroadcast(FRAME_MSG_PREPARE, (uintptr_t)&seconds, 0);
        GrDeviceEndFrame(nullptr);
    }

    DdiEntry m_previous = nullptr;
    HGrDevice m_device = nullptr;
};

// Every card in view gets a portrait each frame, each frame using the targets in turn; empty
// slots and hidden selectors draw none.
TEST_F(UiChSelectorDeviceTest, CardsInViewArePortrayedEachFrame) {
    UiChModel* model = UiChModel::Create();
    model->AddRef();
    Add(u"Abel", model);
    Add(nullptr);
    Add(u"Cora", model);
    ASSERT_TRUE(Stats().portraitsUsable) << "the eight targets were made";
    Prepare();
    UiChSelectorStats stats = Stats();
    EXPECT_EQ(stats.portraitsDrawn, 2u) << "two characters, one empty slot";
    EXPECT_EQ(stats.lastTarget, 1u) << "targets 0 and 1";
    Prepare();
    stats = Stats();
    EXPECT_EQ(stats.portraitsDrawn, 4u);
    EXPECT_EQ(stats.lastTarget, 3u) << "the turn goes on from the last frame";
    FrameShow(m_selector, false);
    Prepare();
    EXPECT_EQ(Stats().portraitsDrawn, 4u) << "a hidden selector draws nothing";
    FrameDestroy(m_selector);
    model->Release();
}

// A device on which a render target cannot be drawn: every target and material is let go and
// the cards keep the empty picture.
TEST_F(UiChSelectorDeviceTest, ARefusedTargetLeavesTheEmptyPicture) {
    FrameDestroy(m_selector);
    s_driverResult = DDI_RESULT_FAILED;
    m_selector = FrameCreate(m_parent, 0, 21, UiChSelectorProc, 0, u"Selector");
    s_driverResult = DDI_RESULT_OK;
    UiChModel* model = UiChModel::Create();
    model->AddRef();
    Add(u"Abel", model);
    Prepare();
    const UiChSelectorStats stats = Stats();
    EXPECT_FALSE(stats.portraitsUsable);
    EXPECT_EQ(stats.portraitsDrawn, 0u);
    FrameDestroy(m_selector);
    model->Release();
}

}  // namespace
