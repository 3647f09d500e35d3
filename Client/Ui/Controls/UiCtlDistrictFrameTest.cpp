// The district control's window: its list, the choice told to the parent, and travelling
// after a confirmation.
#include "Client/Ui/Controls/UiCtlDistrict.h"

#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Net/Cli/GcApi.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<UiDistrict> s_travels;

void Travelled(void*, uint32_t, uintptr_t record, uintptr_t) {
    s_travels.push_back(*(const UiDistrict*)record);
}

class UiCtlDistrictFrameTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        UiDistrictCountsCreate();
        IGcApiSetHomeRegion(0);
        IMissionCliReset();
        s_travels.clear();
        FrameRegisterMessage(UI_MSG_TRAVEL_REQUEST, Travelled, nullptr);
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
                const FrameNotification& n = *(const FrameNotification*)wparam;
                if (n.code == FRAME_NOTIFY_EX && n.data)
                    m_chosen.push_back(*(const UiDistrict*)n.data);
            }
            return false;
        };
    }
    void TearDown() override {
        FrameUnregisterMessage(UI_MSG_TRAVEL_REQUEST, Travelled, nullptr);
        UiDistrictCountsDestroy();
        IMissionCliReset();
        UiDialogFixture::TearDown();
    }
    uint32_t Make(uint32_t style, UiDistrict current) {
        uint32_t ctl = FrameCreate(m_parent, style, 4, UiCtlDistrictProc, 0, nullptr);
        FrameSendMessage(ctl, UI_CTL_DISTRICT_MSG_SET_CURRENT, (uintptr_t)&current, 0);
        return ctl;
    }
    static uint32_t List(uint32_t ctl) { return FrameGetChild(ctl, UI_CTL_DISTRICT_CHILD_LIST); }
    static std::vector<uint32_t> Codes(uint32_t ctl) {
        std::vector<uint32_t> codes;
        for (uint32_t i = 0; i < CtlDropListGetCount(List(ctl)); ++i)
            codes.push_back((uint32_t)CtlDropListGetItemData(List(ctl), i));
        return codes;
    }
    static void Choose(uint32_t ctl, uint32_t index) {
        FrameSendMessage(List(ctl), CTL_DROP_LIST_MSG_SELECT, index, 0);
        FrameNotify(List(ctl), CTL_DROP_LIST_NOTIFY_SELECT, 0, 0);
    }
    std::vector<UiDistrict> m_chosen;
};

uint32_t Best(int32_t territory, int32_t language) {
    return UiCtlDistrictCode(territory, language, UI_DISTRICT_ENTRY_BEST, 0);
}
uint32_t Number(int32_t territory, int32_t language, int32_t n) {
    return UiCtlDistrictCode(territory, language, UI_DISTRICT_ENTRY_NUMBER, n);
}

TEST_F(UiCtlDistrictFrameTest, UnknownCountsOfferTheBestDistrictAndDistrictOne) {
    uint32_t ctl = Make(0, {100, 0, 0, 0});
    EXPECT_EQ(Codes(ctl),
              (std::vector<uint32_t>{Best(0, 0), Number(0, 0, 1), Best(-2, 0), UI_DISTRICT_ENTRY_DIALOG_CODE}));
    EXPECT_EQ(CtlDropListGetSelection(List(ctl)), 0);
    EXPECT_TRUE(FrameIsEnabled(List(ctl)));
    // The player's own larger number is listed and selected.
    uint32_t numbered = Make(0, {100, 0, 0, 4});
    EXPECT_EQ(Codes(numbered)[2], Number(0, 0, 4));
    EXPECT_EQ(CtlDropListGetSelection(List(numbered)), 2);
}

TEST_F(UiCtlDistrictFrameTest, AChoiceIsToldToTheParent) {
    uint32_t ctl = Make(0, {100, 0, 0, 0});
    Choose(ctl, 2);  // international
    ASSERT_EQ(m_chosen.size(), 1u);
    EXPECT_EQ(m_chosen[0], (UiDistrict{100, -2, 0, 0}));
    EXPECT_TRUE(s_travels.empty());
}

TEST_F(UiCtlDistrictFrameTest, TravelModeAsksFirstAndTravelsOnYes) {
    uint32_t ctl = Make(UI_CTL_DISTRICT_STYLE_TRAVEL, {100, 0, 0, 0});
    Choose(ctl, 1);
    uint32_t box = FrameGetChild(ctl, UI_CTL_DISTRICT_CHILD_CONFIRM);
    ASSERT_TRUE(box);
    EXPECT_FALSE(FrameIsEnabled(List(ctl)));
    FrameNotify(box, DLG_MSG_NOTIFY_BTN6, 0, 0);
    ASSERT_EQ(s_travels.size(), 1u);
    EXPECT_EQ(s_travels[0], (UiDistrict{100, 0, 0, 1}));
    EXPECT_TRUE(m_chosen.empty());
    EXPECT_FALSE(FrameIsEnabled(List(ctl)));  // until the party or the state answers
    FrameBroadcastMessage(UI_MSG_PARTY_STATE, 0, 0);
    EXPECT_TRUE(FrameIsEnabled(List(ctl)));
}

TEST_F(UiCtlDistrictFrameTest, TravelModeDeclinedShowsTheCurrentDistrictAgain) {
    uint32_t ctl = Make(UI_CTL_DISTRICT_STYLE_TRAVEL, {100, 0, 0, 0});
    Choose(ctl, 2);
    uint32_t box = FrameGetChild(ctl, UI_CTL_DISTRICT_CHILD_CONFIRM);
    ASSERT_TRUE(box);
    FrameNotify(box, DLG_MSG_NOTIFY_BTN4, 0, 0);
    EXPECT_TRUE(s_travels.empty());
    EXPECT_TRUE(FrameIsEnabled(List(ctl)));
    EXPECT_EQ(CtlDropListGetSelection(List(ctl)), 0);
}

TEST_F(UiCtlDistrictFrameTest, ChoosingTheDistrictThePlayerIsInDoesNothing) {
    MissionCliContext* here = IMissionCliGetContext();
    here->mapId = 100;
    here->districtLanguage = 0;
    here->districtNumber = 1;
    uint32_t ctl = Make(UI_CTL_DISTRICT_STYLE_TRAVEL, {100, 0, 0, 0});
    Choose(ctl, 1);  // district 1, where the player is
    EXPECT_FALSE(FrameGetChild(ctl, UI_CTL_DISTRICT_CHILD_CONFIRM));
    EXPECT_TRUE(s_travels.empty());
}

uint32_t DialogList(uint32_t ctl, uint32_t child) {
    return FrameGetChild(FrameGetChild(ctl, UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG), child);
}

std::vector<int32_t> ListData(uint32_t list) {
    std::vector<int32_t> data;
    for (uint32_t i = 0; i < CtlDropListGetCount(list); ++i)
        data.push_back(CtlDropListGetItemData(list, i));
    return data;
}

TEST_F(UiCtlDistrictFrameTest, TheLastEntryOpensTheSelectionDialogPresetToTheCurrentDistrict) {
    uint32_t ctl = Make(0, {100, 0, 0, 0});
    Choose(ctl, 3);
    uint32_t dialog = FrameGetChild(ctl, UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(FrameIsEnabled(List(ctl)));
    uint32_t regions = DialogList(ctl, UI_DISTRICT_DIALOG_CHILD_REGION);
    uint32_t languages = DialogList(ctl, UI_DISTRICT_DIALOG_CHILD_LANGUAGE);
    uint32_t numbers = DialogList(ctl, UI_DISTRICT_DIALOG_CHILD_NUMBER);
    EXPECT_EQ(ListData(regions), (std::vector<int32_t>{0, 4, 3, 5}));
    EXPECT_EQ(CtlDropListGetItemData(regions, (uint32_t)CtlDropListGetSelection(regions)), 0);
    EXPECT_EQ(ListData(languages), (std::vector<int32_t>{0}));
    EXPECT_FALSE(FrameIsEnabled(languages));  // a single entry offers no choice
    EXPECT_EQ(ListData(numbers), (std::vector<int32_t>{0, 1}));

    // Another region: its languages and a live change shown in the control's list.
    FrameSendMessage(regions, CTL_DROP_LIST_MSG_SELECT, 1, 0);
    FrameNotify(regions, CTL_DROP_LIST_NOTIFY_SELECT, 0, 0);
    EXPECT_EQ(ListData(languages), (std::vector<int32_t>{0, 2, 3, 4, 5, 9, 10}));
    EXPECT_TRUE(FrameIsEnabled(languages));
    FrameSendMessage(languages, CTL_DROP_LIST_MSG_SELECT, 2, 0);
    FrameNotify(languages, CTL_DROP_LIST_NOTIFY_SELECT, 0, 0);
    std::vector<uint32_t> codes = Codes(ctl);
    EXPECT_NE(std::find(codes.begin(), codes.end(), Best(2, 3)), codes.end());

    // OK tells the parent and closes the dialog.
    FrameNotify(FrameGetChild(dialog, UI_DISTRICT_DIALOG_CHILD_OK), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_FALSE(FrameIsValid(dialog));
    ASSERT_EQ(m_chosen.size(), 1u);
    EXPECT_EQ(m_chosen[0], (UiDistrict{100, 2, 3, 0}));
    EXPECT_TRUE(FrameIsEnabled(List(ctl)));
}

TEST_F(UiCtlDistrictFrameTest, AnInternationalDistrictHidesTheLanguageList) {
    uint32_t ctl = Make(0, {100, -2, 0, 0});
    std::vector<uint32_t> codes = Codes(ctl);
    Choose(ctl, (uint32_t)(codes.size() - 1));
    uint32_t dialog = FrameGetChild(ctl, UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(FrameIsShown(DialogList(ctl, UI_DISTRICT_DIALOG_CHILD_LANGUAGE)));
    // Cancel tells nothing and shows the current district again.
    FrameNotify(FrameGetChild(dialog, UI_DISTRICT_DIALOG_CHILD_CANCEL), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_FALSE(FrameIsValid(dialog));
    EXPECT_TRUE(m_chosen.empty());
    EXPECT_EQ(CtlDropListGetSelection(List(ctl)), 0);
}

TEST_F(UiCtlDistrictFrameTest, TheDialogsOkTravelsInTravelMode) {
    uint32_t ctl = Make(UI_CTL_DISTRICT_STYLE_TRAVEL, {100, 0, 0, 0});
    Choose(ctl, 3);
    uint32_t dialog = FrameGetChild(ctl, UI_CTL_DISTRICT_CHILD_SELECTION_DIALOG);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(FrameTestStyles(dialog, UI_DISTRICT_DIALOG_STYLE_TRAVEL));
    FrameNotify(FrameGetChild(dialog, UI_DISTRICT_DIALOG_CHILD_OK), FRAME_NOTIFY_EX, 0, 0);
    ASSERT_EQ(s_travels.size(), 1u);
    EXPECT_EQ(s_travels[0], (UiDistrict{100, 0, 0, 0}));
    EXPECT_TRUE(m_chosen.empty());
}

// A frame's rect in its parent's client coordinates.
FrameBox Placed(uint32_t frame) {
    Vec2 position, size;
    FrameGetScreenInfo(frame, &position, &size, nullptr, nullptr);
    return {position.x, position.y, position.x + size.x, position.y + size.y};
}

// The dialog's buttons along the bottom, OK right of Cancel; above them the number, language
// and region lists from the right. Its columns only grow: the dialog keeps its width when
// the language list hides.
TEST_F(UiCtlDistrictFrameTest, TheDialogStacksItsButtonsAndColumnsThatOnlyGrow) {
    uint32_t dialog = FrameCreate(m_parent, 0x10, 9, UiCtlDistrictDialogProc, 0, nullptr);
    const UiDistrict preset = {100, 0, 0, 0};
    FrameSendMessage(dialog, UI_DISTRICT_DIALOG_MSG_PRESET, (uintptr_t)&preset, 0);
    uint32_t regions = FrameGetChild(dialog, UI_DISTRICT_DIALOG_CHILD_REGION);
    uint32_t languages = FrameGetChild(dialog, UI_DISTRICT_DIALOG_CHILD_LANGUAGE);
    uint32_t numbers = FrameGetChild(dialog, UI_DISTRICT_DIALOG_CHILD_NUMBER);
    uint32_t ok = FrameGetChild(dialog, UI_DISTRICT_DIALOG_CHILD_OK);
    uint32_t cancel = FrameGetChild(dialog, UI_DISTRICT_DIALOG_CHILD_CANCEL);
    const Vec2 available = {800, 600};
    const Vec2 size = FrameMeasure(dialog, available);
    const Vec2 okSize = FrameMeasure(ok, available), cancelSize = FrameMeasure(cancel, available);
    Vec2 lists[3];
    float columns = 0, tallest = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        lists[i] = FrameMeasure(FrameGetChild(dialog, UI_DISTRICT_DIALOG_CHILD_NUMBER + i), available);
        columns += lists[i].x;
        tallest = std::max(tallest, lists[i].y);
    }
    const FrameBorders chrome = FrameGetBorders(dialog);
    EXPECT_FLOAT_EQ(size.x - chrome.left - chrome.right, std::max(okSize.x + cancelSize.x, columns));
    EXPECT_FLOAT_EQ(size.y - chrome.bottom - chrome.top, std::max(okSize.y, cancelSize.y) + tallest);

    IFrameSetScreenSize(640, 480);  // a pop-up stays within the screen
    FrameSetRect(dialog, {0, 0}, {400, 200});
    FrameLayoutPass();
    FrameLayoutPass();
    const FrameBox okRect = Placed(ok), cancelRect = Placed(cancel);
    const FrameBox numberRect = Placed(numbers), languageRect = Placed(languages), regionRect = Placed(regions);
    const FrameBox client = FrameGetClientRect(dialog);
    const float width = client.x1 - client.x0, height = client.y1 - client.y0;
    EXPECT_GT(width, 300);
    EXPECT_FLOAT_EQ(okRect.x1, width);
    EXPECT_FLOAT_EQ(okRect.y0, 0);
    EXPECT_FLOAT_EQ(cancelRect.x1, okRect.x0);
    EXPECT_FLOAT_EQ(numberRect.x1, width);
    EXPECT_FLOAT_EQ(numberRect.y1, height);
    EXPECT_GE(numberRect.y0, std::max(okRect.y1, cancelRect.y1));
    EXPECT_FLOAT_EQ(languageRect.x1, numberRect.x0);
    EXPECT_FLOAT_EQ(regionRect.x0, 0);
    EXPECT_FLOAT_EQ(regionRect.x1, languageRect.x0);

    FrameShow(languages, false);
    EXPECT_FLOAT_EQ(FrameMeasure(dialog, available).x, size.x);
    FrameInvalidateLayout(dialog);
    FrameLayoutPass();
    EXPECT_FLOAT_EQ(Placed(regions).x1, Placed(numbers).x0);
}

// The control measures as the offered width by its list's height; the list keeps its own
// width unless the fill style stretches it.
TEST_F(UiCtlDistrictFrameTest, TheControlIsAsWideAsOfferedAndAsTallAsItsList) {
    for (uint32_t style : {0u, UI_CTL_DISTRICT_STYLE_FILL}) {
        uint32_t ctl = Make(style, {100, 0, 0, 0});
        const Vec2 list = FrameMeasure(List(ctl), {300, 100});
        const Vec2 size = FrameMeasure(ctl, {300, 100});
        EXPECT_FLOAT_EQ(size.x, 300) << style;
        EXPECT_FLOAT_EQ(size.y, list.y) << style;
        FrameSetRect(ctl, {0, 0}, {300, 100});
        FrameLayoutPass();
        FrameLayoutPass();
        const FrameBox placed = Placed(List(ctl));
        const FrameBox client = FrameGetClientRect(ctl);
        EXPECT_FLOAT_EQ(placed.x0, 0) << style;
        EXPECT_FLOAT_EQ(placed.y1, client.y1 - client.y0) << style;
        EXPECT_FLOAT_EQ(placed.x1 - placed.x0, style ? 300 : std::min(300.0f, list.x)) << style;
    }
}

// After a travel request the list waits for the party, the interface state or a party battle
// that did not start (first word 0) before it takes choices again.
TEST_F(UiCtlDistrictFrameTest, TheTravelWaitEndsWithThePartyOrTheInterfaceState) {
    struct Case {
        uint32_t msg;
        uint32_t firstWord;
        bool ends;
    };
    const Case cases[] = {
        {UI_MSG_PARTY_STATE, 0, true},
        {UI_MSG_UI_STATE_CHANGED, 0, true},
        {UI_MSG_PARTY_BATTLE_START, 0, true},
        {UI_MSG_PARTY_BATTLE_START, 1, false},
    };
    for (const Case& c : cases) {
        uint32_t ctl = Make(UI_CTL_DISTRICT_STYLE_TRAVEL, {100, 0, 0, 0});
        Choose(ctl, 1);
        FrameNotify(FrameGetChild(ctl, UI_CTL_DISTRICT_CHILD_CONFIRM), DLG_MSG_NOTIFY_BTN6, 0, 0);
        ASSERT_FALSE(FrameIsEnabled(List(ctl))) << c.msg;
        FrameBroadcastMessage(c.msg, (uintptr_t)&c.firstWord, 0);
        EXPECT_EQ(FrameIsEnabled(List(ctl)), c.ends) << c.msg << " " << c.firstWord;
        // The list shows the district the player is in again.
        if (c.ends) {
            EXPECT_EQ(CtlDropListGetSelection(List(ctl)), 0) << c.msg;
        }
        FrameDestroy(ctl);
    }
}

// From an international district the list offers the last district outside it, as the
// preferences keep it; a stored district the home territory may not use gives way to the home
// territory in the text language.
TEST_F(UiCtlDistrictFrameTest, FromInternationalTheLastDistrictOutsideItIsOffered) {
    struct Case {
        uint32_t territory, language;
        uint32_t offered;
    };
    const Case cases[] = {
        {2, 3, Best(2, 3)},
        {9, 3, Best(0, 0)},   // no such territory
        {2, 40, Best(0, 0)},  // no such language
        {7, 18, Best(0, 0)},  // nothing stored
    };
    for (const Case& c : cases) {
        IPrefSetValue(PREF_VALUE_DISTRICT_LAST_NON_INTERNATIONAL_TERRITORY, c.territory);
        IPrefSetValue(PREF_VALUE_DISTRICT_LAST_NON_INTERNATIONAL_LANGUAGE, c.language);
        uint32_t ctl = Make(0, {100, -2, 0, 0});
        EXPECT_EQ(Codes(ctl), (std::vector<uint32_t>{Best(-2, 0), Number(-2, 0, 1), c.offered,
                                                     UI_DISTRICT_ENTRY_DIALOG_CODE}))
            << c.territory << " " << c.language;
        FrameDestroy(ctl);
    }
}

}  // namespace
