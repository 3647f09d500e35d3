// The name creator's window: the mode list, the rule rows each mode shows, and the check.
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiNameCreator.h"

#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Net/Cli/GcApi.h"
#include "Net/GameLib/GmName.h"

#include <vector>

namespace {

class UiNameCreatorFrameTest : public UiDialogFixture {
protected:
    void TearDown() override {
        IGcApiSetHomeRegion(0);
        UiDialogFixture::TearDown();
    }
    uint32_t Make(uint32_t creatorType, uint32_t homeTerritory) {
        IGcApiSetHomeRegion(homeTerritory);
        return FrameCreate(m_parent, 0, 3, UiNameCreatorProc, creatorType, nullptr);
    }
    // The shown rule rows' checks, in child order.
    static std::vector<uint32_t> Rows(uint32_t creator) {
        std::vector<uint32_t> rows;
        for (uint32_t child = FrameGetRelative(creator, FRAME_RELATION_FIRST_CHILD, 0); child;
             child = FrameGetRelative(creator, FRAME_RELATION_NEXT_SIBLING, child)) {
            uint32_t code = FrameGetChildCode(child);
            if (code >= UI_NAME_CREATOR_CHILD_RULES && FrameIsShown(child))
                rows.push_back(code - UI_NAME_CREATOR_CHILD_RULES);
        }
        return rows;
    }
    static std::vector<uint32_t> Passed(uint32_t creator) {
        std::vector<uint32_t> passed;
        for (uint32_t check : Rows(creator)) {
            uint32_t value = 2;
            FrameSendMessage(FrameGetChild(creator, UI_NAME_CREATOR_CHILD_RULES + check), UI_NAME_RULE_MSG_GET_PASSED,
                             0, (uintptr_t)&value);
            passed.push_back(value);
        }
        return passed;
    }
    static void Type(uint32_t creator, const char16_t* text) {
        uint32_t edit = FrameGetChild(creator, UI_NAME_CREATOR_CHILD_EDIT);
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_TEXT, (uintptr_t)text, 0);
        FrameNotify(edit, FRAME_NOTIFY_EX, 0, 0);
    }
    static bool Valid(uint32_t creator) {
        uint32_t valid = 2;
        FrameSendMessage(creator, UI_NAME_CREATOR_MSG_GET_VALID, 0, (uintptr_t)&valid);
        return valid == 1;
    }
};

TEST_F(UiNameCreatorFrameTest, OneModeHidesTheListAndItsLabel) {
    uint32_t creator = Make(NAME_CREATOR_TYPE_CHARACTER, 0);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(creator, UI_NAME_CREATOR_CHILD_MODES)));
    EXPECT_FALSE(FrameIsShown(FrameGetChild(creator, UI_NAME_CREATOR_CHILD_LABEL)));
    EXPECT_EQ(Rows(creator), (std::vector<uint32_t>{0, 1, 4, 2}));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(creator, UI_NAME_CREATOR_CHILD_HINT)));  // English has a hint

    uint32_t korean = Make(NAME_CREATOR_TYPE_CHARACTER, 1);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(korean, UI_NAME_CREATOR_CHILD_MODES)));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(korean, UI_NAME_CREATOR_CHILD_LABEL)));
}

TEST_F(UiNameCreatorFrameTest, ChangingTheModeShowsItsRows) {
    uint32_t creator = Make(NAME_CREATOR_TYPE_CHARACTER, 1);
    uint32_t modes = FrameGetChild(creator, UI_NAME_CREATOR_CHILD_MODES);
    ASSERT_EQ(CtlDropListGetCount(modes), 2u);
    EXPECT_EQ(CtlDropListGetItemData(modes, 0), (int32_t)NAME_MODE_KOR);
    EXPECT_EQ(Rows(creator), (std::vector<uint32_t>{0, 1, 3, 2}));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(creator, UI_NAME_CREATOR_CHILD_HINT)));
    FrameSendMessage(modes, CTL_DROP_LIST_MSG_SELECT, 1, 0);
    FrameNotify(modes, FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(Rows(creator), (std::vector<uint32_t>{0, 1, 4, 2}));
    FrameSendMessage(modes, CTL_DROP_LIST_MSG_SELECT, 0, 0);
    FrameNotify(modes, FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(Rows(creator), (std::vector<uint32_t>{0, 1, 3, 2}));  // the rows made before move back in order
}

TEST_F(UiNameCreatorFrameTest, TypingChecksTheNameAndTellsTheParent) {
    uint32_t creator = Make(NAME_CREATOR_TYPE_CHARACTER, 0);
    EXPECT_FALSE(Valid(creator));  // empty
    s_testFrameCalls.clear();
    Type(creator, u"Ann Lee");
    EXPECT_TRUE(Valid(creator));
    EXPECT_EQ(Passed(creator), (std::vector<uint32_t>{1, 1, 1, 1}));
    EXPECT_EQ(ParentNotifies(), (std::vector<uint32_t>{7}));
    Type(creator, u"Ann");
    EXPECT_FALSE(Valid(creator));
    EXPECT_EQ(Passed(creator), (std::vector<uint32_t>{1, 1, 0, 1}));  // the two-word rule fails
    uint32_t length = 0;
    FrameSendMessage(creator, UI_NAME_CREATOR_MSG_GET_TEXT_LENGTH, 0, (uintptr_t)&length);
    EXPECT_EQ(length, 3u);
}

TEST_F(UiNameCreatorFrameTest, AGuildTagHasNoHint) {
    uint32_t creator = Make(NAME_CREATOR_TYPE_TAG, 1);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(creator, UI_NAME_CREATOR_CHILD_HINT)));
    EXPECT_EQ(Rows(creator), (std::vector<uint32_t>{0, 1, 5, 2}));
}

}  // namespace
