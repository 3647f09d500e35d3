// The matrix-card challenge: where the challenge cells land on the grid, the keypad's digits
// in the masked edit and its limit, the submitted code, a challenge off the card, and the
// keypad's placement drawn anew on every layout.

#include "Client/Ui/Account/ActDlgMatrixCard.h"

#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include <set>
#include <string>
#include <vector>

namespace {

struct Heard {
    uint32_t code;
    std::u16string text;
};
std::vector<Heard> s_heard;

uint32_t ParentProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code == ACT_DLG_MATRIX_NOTIFY_SUBMIT)
            s_heard.push_back({n.code, (const char16_t*)n.data});
        else if (n.code == ACT_DLG_MATRIX_NOTIFY_CANCEL)
            s_heard.push_back({n.code, u""});
    }
    return FrameDefProc(hdr, wparam, lparam);
}

class ActDlgMatrixCardTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        s_heard.clear();
        m_screen = FrameCreate(m_parent, 0, 0, ParentProc, 0, nullptr);
    }
    void Open(ActMatrixChallenge challenge) {
        m_challenge = challenge;
        m_dlg = FrameCreate(m_screen, 0, 3, ActDlgMatrixCardProc, (uintptr_t)&m_challenge, u"Matrix");
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_dlg, code); }
    uint32_t Key(uint32_t code) { return FrameGetChild(Child(ACT_DLG_MATRIX_CHILD_KEYPAD), code); }
    void Press(uint32_t button) {
        ASSERT_TRUE(FrameIsEnabledInTree(button));
        FrameNotify(button, CTL_BTN_NOTIFY_CLICKED, 0, 0);
    }
    std::u16string Edit() {
        char16_t text[64] = {};
        CtlEditGetText(Child(ACT_DLG_MATRIX_CHILD_EDIT), 64, text);
        return text;
    }
    bool OkEnabled() { return FrameIsEnabled(Child(ACT_DLG_MATRIX_CHILD_OK)); }
    uint32_t CellType(uint32_t code) {
        return FrameSendMessage(FrameGetChild(Child(ACT_DLG_MATRIX_CHILD_GRID), code), ACT_MATRIX_CELL_MSG_GET_TYPE, 0, 0);
    }

    ActMatrixChallenge m_challenge = {};
    uint32_t m_screen = 0;
    uint32_t m_dlg = 0;
};

TEST(ActMatrixCardRules, CardCellsMapPastTheLabelRowAndColumn) {
    struct Case {
        uint32_t cell, code;
    } cases[] = {{0, 11}, {8, 19}, {9, 21}, {40, 55}, {80, 99}};
    for (const Case& c : cases) {
        uint32_t code = 0;
        ASSERT_TRUE(ActMatrixCardCellCode(c.cell, &code)) << c.cell;
        EXPECT_EQ(code, c.code) << c.cell;
    }
    uint32_t code = 7;
    EXPECT_FALSE(ActMatrixCardCellCode(81, &code));
    EXPECT_FALSE(ActMatrixCardCellCode(UINT32_MAX, &code));
    EXPECT_EQ(code, 7u);
}

// The keys once never reached position 9: every layout must place the ten digits on distinct
// places, and over many layouts every key reaches every place.
TEST(ActMatrixCardRules, EveryShufflePlacesTheDigitsOnDistinctPlacesAndEveryPlaceIsReached) {
    bool reached[ACT_MATRIX_KEY_DIGITS][ACT_MATRIX_KEY_DIGITS] = {};
    for (int round = 0; round < 2000; ++round) {
        uint8_t positions[ACT_MATRIX_KEY_DIGITS];
        ASSERT_TRUE(ActMatrixCardShuffle(positions));
        std::set<uint8_t> seen(positions, positions + ACT_MATRIX_KEY_DIGITS);
        ASSERT_EQ(seen.size(), (size_t)ACT_MATRIX_KEY_DIGITS);
        for (uint32_t key = 0; key < ACT_MATRIX_KEY_DIGITS; ++key) {
            ASSERT_LT(positions[key], ACT_MATRIX_KEY_DIGITS);
            reached[key][positions[key]] = true;
        }
    }
    for (uint32_t key = 0; key < ACT_MATRIX_KEY_DIGITS; ++key)
        for (uint32_t place = 0; place < ACT_MATRIX_KEY_DIGITS; ++place)
            EXPECT_TRUE(reached[key][place]) << key << " at " << place;
}

TEST_F(ActDlgMatrixCardTest, TheChallengeCellsAreMarkedAndTheLabelsFillRowAndColumnZero) {
    Open({{0, 8, 80}});
    EXPECT_TRUE(s_heard.empty());
    for (uint32_t code : {11u, 19u, 99u})
        EXPECT_EQ(CellType(code), (uint32_t)ACT_MATRIX_CELL_CHALLENGE) << code;
    for (uint32_t i = 1; i <= 9; ++i) {
        EXPECT_EQ(CellType(i), (uint32_t)ACT_MATRIX_CELL_LABEL) << i;
        EXPECT_EQ(CellType(i * 10), (uint32_t)ACT_MATRIX_CELL_LABEL) << i * 10;
    }
    EXPECT_EQ(CellType(0), (uint32_t)ACT_MATRIX_CELL_PLAIN);
    EXPECT_EQ(CellType(12), (uint32_t)ACT_MATRIX_CELL_PLAIN);
    EXPECT_EQ(CellType(98), (uint32_t)ACT_MATRIX_CELL_PLAIN);
}

TEST_F(ActDlgMatrixCardTest, AChallengeOffTheCardIsRefusedWithACancel) {
    Open({{3, 81, 5}});
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].code, (uint32_t)ACT_DLG_MATRIX_NOTIFY_CANCEL);
    // Nothing of the refused challenge is marked.
    for (uint32_t code = 0; code < 100; ++code)
        EXPECT_NE(CellType(code), (uint32_t)ACT_MATRIX_CELL_CHALLENGE) << code;
}

TEST_F(ActDlgMatrixCardTest, TheKeypadAppendsUpToThirtyOneDigitsAndClears) {
    Open({{1, 2, 3}});
    EXPECT_FALSE(OkEnabled());
    Press(Key(4));
    Press(Key(0));
    EXPECT_EQ(Edit(), u"40");
    EXPECT_TRUE(OkEnabled());
    Press(Key(ACT_MATRIX_KEY_CLEAR));
    EXPECT_EQ(Edit(), u"");
    EXPECT_FALSE(OkEnabled());
    for (int i = 0; i < 31; ++i)
        Press(Key(i % 10));
    EXPECT_EQ(Edit().size(), 31u);
    Press(Key(9));  // the 32nd is refused
    EXPECT_EQ(Edit().size(), 31u);
    EXPECT_EQ(Edit().back(), u'0');
}

TEST_F(ActDlgMatrixCardTest, OkHandsOnTheCodeOnceAndClearsTheEditCancelNotifiesSeven) {
    Open({{1, 2, 3}});
    for (uint32_t digit : {7u, 3u, 9u})
        Press(Key(digit));
    Press(Child(ACT_DLG_MATRIX_CHILD_OK));
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].code, (uint32_t)ACT_DLG_MATRIX_NOTIFY_SUBMIT);
    EXPECT_EQ(s_heard[0].text, u"739");
    EXPECT_EQ(Edit(), u"");
    EXPECT_FALSE(OkEnabled());
    // A typed code (the edit's own change) enables OK as well.
    CtlEditSetText(Child(ACT_DLG_MATRIX_CHILD_EDIT), u"12");
    FrameNotify(Child(ACT_DLG_MATRIX_CHILD_EDIT), CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    EXPECT_TRUE(OkEnabled());
    Press(Child(ACT_DLG_MATRIX_CHILD_CANCEL));
    ASSERT_EQ(s_heard.size(), 2u);
    EXPECT_EQ(s_heard[1].code, (uint32_t)ACT_DLG_MATRIX_NOTIFY_CANCEL);
}

// Each layout (a resize, say) places the digit keys anew, on distinct places of the pad.
TEST_F(ActDlgMatrixCardTest, EveryLayoutPlacesTheKeysAnew) {
    Open({{1, 2, 3}});
    std::set<std::vector<float>> layouts;
    for (int round = 0; round < 4; ++round) {
        FrameSetRect(m_dlg, {0, 0}, {700.0f + round, 520});
        FrameLayoutPass();
        std::vector<float> places;
        std::set<std::pair<float, float>> distinct;
        for (uint32_t key = 0; key < ACT_MATRIX_KEY_DIGITS; ++key) {
            FrameBox box = FrameGetFrameRect(Key(key));
            places.push_back(box.x0);
            places.push_back(box.y0);
            distinct.insert({box.x0, box.y0});
        }
        EXPECT_EQ(distinct.size(), (size_t)ACT_MATRIX_KEY_DIGITS);
        layouts.insert(places);
    }
    // Four equal draws of ten keys are beyond chance.
    EXPECT_GT(layouts.size(), 1u);
}

}  // namespace
