// Interface customisation on a recording device: fixture elements in a host frame, answered
// to the page by the game view's side; handles and boxes by the elements' flags, a sizeless
// element's handle placed on its first frame with a size, the defaults and revert buttons,
// arrow nudges of one pixel at every interface size, the drag zones and the element's
// position during a drag, and the boxes against the shown bits.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Controls/UiCtlPlace.h"
#include "Client/Ui/Dialog/DlgCustomize.h"
#include "Client/Ui/Game/GmViewCustomize.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestGrDevice.h"

#include <vector>

namespace {

constexpr uint32_t FIRST_HANDLE = 100;
// Element codes and their window preferences.
enum : uint32_t { PLAIN = 1, FIXED = 2, ALWAYS = 3, SIZELESS = 4 };
const GmViewCustomizeElement ELEMENTS[] = {
    {PLAIN, 0, 10},
    {FIXED, UI_CUSTOMIZE_NO_MOVE, 11},
    {ALWAYS, UI_CUSTOMIZE_NO_HIDE, 12},
    {SIZELESS, 0, 13},
};

class DlgCustomizeTest : public UiDialogFixture, protected TestGrDevice {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        StartGrDevice();
        IFrameSetScreenSize(1024, 768);
        IFrameSetUnitsPerPixel(1);
        m_host = FrameCreate(0, 0, 3, nullptr, 0, u"Host");
        FrameSetRectEx(m_host, {0, 0}, {800, 600}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        Element(PLAIN, {20, 30}, {100, 50}, u"Plain");
        Element(FIXED, {300, 300}, {80, 40}, u"Fixed");
        Element(ALWAYS, {600, 500}, {120, 60}, u"Always");
        Element(SIZELESS, {400, 100}, {0, 0}, u"Sizeless");
        FrameLayoutPass();
        GmViewCustomizeSetElements(m_host, ELEMENTS, 4, FIRST_HANDLE);
    }
    void TearDown() override {
        GmViewCustomizeClear();
        IFrameSetUnitsPerPixel(1);
        IFrameDestroyRoot();
        StopGrDevice();
        UiDialogFixture::TearDown();
    }
    void Element(uint32_t code, const Vec2& position, const Vec2& size, const char16_t* title) {
        uint32_t frame = FrameCreate(m_host, 0, code, nullptr, 0, nullptr);
        FrameSetRectEx(frame, position, size, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        FrameSetTitle(frame, TextBuildCodedArgs(8, {{TEXT_PARAM_STR1, title}}));
    }
    uint32_t Open() {
        m_page = FrameCreate(m_parent, 0, 7, DlgCustomizeProc, 0, nullptr);
        FrameLayoutPass();
        return m_page;
    }
    // The handle laid over the element, 0 when none.
    uint32_t HandleOf(uint32_t code) const {
        for (uint32_t handle = FIRST_HANDLE; handle < FIRST_HANDLE + 4; ++handle)
            if (uint32_t frame = FrameGetChild(m_host, handle))
                if (m_handleElements.size() > handle - FIRST_HANDLE && m_handleElements[handle - FIRST_HANDLE] == code)
                    return frame;
        return 0;
    }
    uint32_t Box(uint32_t pref) const {
        return FrameGetChild(CtlViewGetPageId(FrameGetChild(m_page, DLG_CUSTOMIZE_CHILD_LIST)), pref);
    }
    bool Enabled(uint32_t child) const { return FrameIsEnabled(FrameGetChild(m_page, child)); }
    void Click(uint32_t child) { FrameNotify(FrameGetChild(m_page, child), CTL_BTN_NOTIFY_CLICKED, 0, 0); }
    static void Press(uint32_t frame, uint32_t key) {
        FrameKeyDownMsg msg = {key, 0, 0};
        IFrameSendMessage(IFrameGet(frame), FRAME_MSG_KEY_DOWN, (uintptr_t)&msg, 0);
    }
    static Vec2 Position(uint32_t frame) {
        Vec2 position;
        FrameGetScreenInfo(frame, &position, nullptr, nullptr, nullptr);
        return position;
    }

    uint32_t m_host = 0;
    uint32_t m_page = 0;
    // The handles' elements in the order the page makes them: the movable ones.
    std::vector<uint32_t> m_handleElements = {PLAIN, ALWAYS, SIZELESS};
};

TEST_F(DlgCustomizeTest, FlagsWithholdTheHandleAndTheBox) {
    Open();
    struct Case {
        uint32_t code;
        uint32_t pref;
        bool handle;
        bool box;
    };
    const Case cases[] = {{PLAIN, 10, true, true}, {FIXED, 11, false, true}, {ALWAYS, 12, true, false},
                          {SIZELESS, 13, true, true}};
    unsigned handles = 0;
    for (uint32_t code = FIRST_HANDLE; code < FIRST_HANDLE + 8; ++code)
        handles += FrameGetChild(m_host, code) != 0;
    EXPECT_EQ(handles, 3u);
    for (const Case& c : cases) {
        EXPECT_EQ(HandleOf(c.code) != 0, c.handle) << c.code;
        EXPECT_EQ(Box(c.pref) != 0, c.box) << c.code;
    }
    // The handles stay hidden until the mode is on.
    uint32_t handle = HandleOf(PLAIN);
    EXPECT_FALSE(FrameIsShown(handle));
    FrameBroadcastMessage(UI_MSG_CUSTOMIZE_MODE, 1, 0);
    EXPECT_TRUE(FrameIsShown(handle));
    // The page's end takes the handles with it.
    FrameDestroy(m_page);
    EXPECT_FALSE(FrameIsValid(handle));
}

TEST_F(DlgCustomizeTest, ASizelessElementsHandleIsPlacedOnTheFirstFrameItHasASize) {
    Open();
    FrameBroadcastMessage(UI_MSG_CUSTOMIZE_MODE, 1, 0);
    uint32_t handle = HandleOf(SIZELESS);
    ASSERT_TRUE(handle);
    EXPECT_TRUE(IUiCtlPlaceIsWaiting(handle));
    EXPECT_FALSE(IUiCtlPlaceIsWaiting(HandleOf(PLAIN)));
    // Frames go by without a size: still waiting.
    IFrameSendMessage(IFrameGet(handle), FRAME_MSG_FRAME_TIME, 0, 0);
    EXPECT_TRUE(IUiCtlPlaceIsWaiting(handle));
    uint32_t element = FrameGetChild(m_host, SIZELESS);
    FrameSetRectEx(element, {400, 100}, {60, 30}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    FrameLayoutPass();
    IFrameSendMessage(IFrameGet(handle), FRAME_MSG_FRAME_TIME, 0, 0);
    FrameLayoutPass();
    EXPECT_FALSE(IUiCtlPlaceIsWaiting(handle));
    Vec2 position, size;
    FrameGetScreenInfo(handle, &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.x, 400);
    EXPECT_FLOAT_EQ(position.y, 100);
    EXPECT_FLOAT_EQ(size.x, 60);
    EXPECT_FLOAT_EQ(size.y, 30);
}

TEST_F(DlgCustomizeTest, DefaultsAndRevertDisableThemselvesAndComeBackWhenUseful) {
    Open();
    EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_CHILD_DEFAULTS));
    EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_CHILD_REVERT));
    uint32_t handle = HandleOf(PLAIN);
    Press(handle, 30);
    EXPECT_TRUE(Enabled(DLG_CUSTOMIZE_CHILD_DEFAULTS));
    EXPECT_TRUE(Enabled(DLG_CUSTOMIZE_CHILD_REVERT));
    Click(DLG_CUSTOMIZE_CHILD_DEFAULTS);
    EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_CHILD_DEFAULTS));
    EXPECT_TRUE(PrefIsWindowDefault(10));
    Click(DLG_CUSTOMIZE_CHILD_REVERT);
    EXPECT_FALSE(Enabled(DLG_CUSTOMIZE_CHILD_REVERT));
    // The next change that makes them useful brings both back.
    FrameLayoutPass();
    Press(handle, 31);
    EXPECT_TRUE(Enabled(DLG_CUSTOMIZE_CHILD_DEFAULTS));
    EXPECT_TRUE(Enabled(DLG_CUSTOMIZE_CHILD_REVERT));
    // Reverting brings back the records the page opened with.
    PrefWindow opened;
    IPrefGetDefaultWindow(10, &opened);
    Click(DLG_CUSTOMIZE_CHILD_REVERT);
    EXPECT_TRUE(PrefWindowEqual(PrefGetWindow(10), &opened));
}

TEST_F(DlgCustomizeTest, AnArrowNudgesByOneScreenPixelAtEveryInterfaceSize) {
    Open();
    struct Case {
        uint32_t key;
        float dx, dy;
    };
    const Case keys[] = {{30, 1, 0}, {29, -1, 0}, {31, 0, 1}, {28, 0, -1}};
    for (float unitsPerPixel : {0.5f, 1.0f, 1.25f, 2.0f}) {
        IFrameSetUnitsPerPixel(unitsPerPixel);
        for (const Case& c : keys) {
            uint32_t element = FrameGetChild(m_host, PLAIN);
            FrameLayoutPass();
            Vec2 before = Position(element);
            Press(HandleOf(PLAIN), c.key);
            FrameLayoutPass();
            Vec2 after = Position(element);
            EXPECT_NEAR(after.x - before.x, c.dx * unitsPerPixel, 1e-4f) << unitsPerPixel << " " << c.key;
            EXPECT_NEAR(after.y - before.y, c.dy * unitsPerPixel, 1e-4f) << unitsPerPixel << " " << c.key;
            // Stored as it went.
            const PrefWindow* record = PrefGetWindow(10);
            EXPECT_NEAR(record->left, after.x, 1e-3f);
            EXPECT_NEAR(record->bottom, after.y, 1e-3f);
        }
    }
}

TEST_F(DlgCustomizeTest, DragZonesAndTheElementDuringADrag) {
    struct Zone {
        Vec2 point;
        uint32_t zone;
    };
    const Vec2 size = {100, 50};
    const Zone zones[] = {
        {{0, 50}, FRAME_HIT_TOPLEFT},    {{100, 50}, FRAME_HIT_TOPRIGHT}, {{100, 0}, FRAME_HIT_BOTTOMRIGHT},
        {{2, -3}, FRAME_HIT_BOTTOMLEFT}, {{50, 47}, FRAME_HIT_TOP},       {{96, 25}, FRAME_HIT_RIGHT},
        {{50, 4}, FRAME_HIT_BOTTOM},     {{-4, 25}, FRAME_HIT_LEFT},      {{50, 25}, FRAME_HIT_CAPTION},
        {{20, 10}, FRAME_HIT_CAPTION},   {{-5, 25}, FRAME_HIT_NONE},      {{150, 25}, FRAME_HIT_NONE},
    };
    for (const Zone& z : zones)
        EXPECT_EQ(UiCtlPlaceZone(z.point, size), z.zone) << z.point.x << "," << z.point.y;
    // A handle dragged to (10, 20) and grown to 140 x 90 over an element of 100 x 50: the
    // element keeps its size at the edges the zone leaves.
    struct Drag {
        uint32_t zone;
        Vec2 position;
    };
    const Drag drags[] = {
        {FRAME_HIT_CAPTION, {10, 60}},     {FRAME_HIT_TOPLEFT, {50, 20}}, {FRAME_HIT_TOPRIGHT, {10, 20}},
        {FRAME_HIT_BOTTOMRIGHT, {10, 60}}, {FRAME_HIT_BOTTOMLEFT, {50, 60}}, {FRAME_HIT_TOP, {10, 20}},
        {FRAME_HIT_LEFT, {50, 60}},        {FRAME_HIT_RIGHT, {10, 60}},   {FRAME_HIT_BOTTOM, {10, 60}},
    };
    for (const Drag& d : drags) {
        Vec2 at = UiCtlPlaceElementPosition(d.zone, {10, 20}, {140, 90}, {100, 50});
        EXPECT_FLOAT_EQ(at.x, d.position.x) << d.zone;
        EXPECT_FLOAT_EQ(at.y, d.position.y) << d.zone;
    }
}

TEST_F(DlgCustomizeTest, AMovedHandleTakesItsElementAlongAndStoresItWhenTheMoveEnds) {
    Open();
    FrameBroadcastMessage(UI_MSG_CUSTOMIZE_MODE, 1, 0);
    uint32_t handle = HandleOf(PLAIN);
    FrameNcStateMsg grab = {handle, FRAME_HIT_CAPTION, FRAME_HIT_CAPTION, 1u << FRAME_HIT_CAPTION};
    IFrameSendMessage(IFrameGet(handle), FRAME_MSG_NONCLIENT_STATE, (uintptr_t)&grab, 0);
    EXPECT_TRUE(FrameHasFocus(handle));
    FrameSetRectEx(handle, {200, 210}, {100, 50}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    FrameLayoutPass();
    FrameLayoutPass();
    Vec2 at = Position(FrameGetChild(m_host, PLAIN));
    EXPECT_FLOAT_EQ(at.x, 200);
    EXPECT_FLOAT_EQ(at.y, 210);
    EXPECT_TRUE(PrefIsWindowDefault(10));
    IFrameSendMessage(IFrameGet(handle), FRAME_MSG_MOVE_END, 0, 0);
    EXPECT_FALSE(PrefIsWindowDefault(10));
    // The record holds the element's placement (here centred vertically: extents from the middle).
    FramePlacement placement;
    FrameGetPlacement(FrameGetChild(m_host, PLAIN), &placement);
    FramePosition stored;
    PrefWindowToPosition(PrefGetWindow(10), &stored);
    EXPECT_EQ(stored.flags, placement.flags);
    EXPECT_FLOAT_EQ(stored.coords[0], placement.x1);
    EXPECT_FLOAT_EQ(stored.coords[1], placement.y1);
    EXPECT_FLOAT_EQ(stored.coords[2], placement.x2);
    EXPECT_FLOAT_EQ(stored.coords[3], placement.y2);
}

TEST_F(DlgCustomizeTest, BoxesShowAndSetTheShownBits) {
    Open();
    uint32_t box = Box(10);
    ASSERT_TRUE(box);
    EXPECT_EQ(CtlBtnIsChecked(box) != 0, PrefIsWindowOpen(10));
    FrameNotify(box, CTL_BTN_NOTIFY_UNCHECKED, 0, 0);
    EXPECT_FALSE(PrefIsWindowOpen(10));
    // The game view hides the element in answer.
    EXPECT_FALSE(FrameIsShown(FrameGetChild(m_host, PLAIN)));
    PrefSetWindowOpen(10, true);
    EXPECT_TRUE(CtlBtnIsChecked(box));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(m_host, PLAIN)));
}

}  // namespace
