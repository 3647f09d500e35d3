// The appearance step: the pick keys over a grid of choices, the cells' places, the filling of
// the active group one cell a tick, and which changes mark another group's cells stale.

#include "Client/Ui/Game/CharCreate/CrAppearance.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrTimer.h"

#include <gtest/gtest.h>

namespace {

const bool s_registered = (CharTestRegisterModule(), CharTestRegisterItemSlot(), true);

TEST(CrAppearancePick, KeysMoveAroundTheGrid) {
    struct Case {
        uint32_t action;
        int32_t from, count, to;
    };
    const Case cases[] = {
        // Six hair colours: two rows, the second with two cells.
        {CR_PICK_KEY_UP, 1, 6, 5},
        {CR_PICK_KEY_DOWN, 5, 6, 1},
        {CR_PICK_KEY_DOWN, 1, 6, 5},
        {CR_PICK_KEY_DOWN, 3, 6, 3},  // no cell below: back to the top row's column
        {CR_PICK_KEY_RIGHT, 5, 6, 0},
        {CR_PICK_KEY_RIGHT, 2, 6, 3},
        {CR_PICK_KEY_LEFT, 0, 6, 5},
        {CR_PICK_KEY_LEFT, 4, 6, 3},
        {CR_PICK_KEY_UP, 3, 6, 3},  // the bottom row has no fourth column: one row further up
        // Nine choices: up from 2 reaches 10, past the end, so one row less.
        {CR_PICK_KEY_UP, 2, 9, 6},
        {CR_PICK_KEY_UP, 0, 9, 8},
        {CR_PICK_KEY_UP, 6, 9, 2},
        {CR_PICK_KEY_DOWN, 8, 9, 0},
        // A full grid and a single choice.
        {CR_PICK_KEY_UP, 0, 16, 12},
        {CR_PICK_KEY_DOWN, 15, 16, 3},
        {CR_PICK_KEY_UP, 0, 1, 0},
        {CR_PICK_KEY_DOWN, 0, 1, 0},
        {CR_PICK_KEY_LEFT, 0, 1, 0},
        {CR_PICK_KEY_RIGHT, 0, 1, 0},
    };
    for (const Case& c : cases) {
        int32_t to = CrPickKeyIndex(c.action, c.from, c.count);
        EXPECT_EQ(to, c.to) << "action " << c.action << " from " << c.from << " of " << c.count;
        EXPECT_GE(to, 0);
        EXPECT_LT(to, c.count);
    }
    // Every key from every index of every count stays inside the grid.
    for (int32_t n = 1; n <= 16; ++n)
        for (int32_t c = 0; c < n; ++c)
            for (uint32_t a = CR_PICK_KEY_DOWN; a <= CR_PICK_KEY_UP; ++a) {
                int32_t to = CrPickKeyIndex(a, c, n);
                ASSERT_TRUE(to >= 0 && to < n) << a << " " << c << " " << n;
            }
}

TEST(CrAppearancePick, GridGeometry) {
    Vec2 first = CrPickCellPosition(0, 200), sixth = CrPickCellPosition(5, 200);
    EXPECT_FLOAT_EQ(first.x, 8);
    EXPECT_FLOAT_EQ(first.y, 200 - 73 - 23);
    EXPECT_FLOAT_EQ(sixth.x, 73 + 8);
    EXPECT_FLOAT_EQ(sixth.y, 200 - 2 * 73 - 23);
    const struct {
        uint32_t count;
        float height;
    } sizes[] = {{0, 27}, {1, 73 + 27}, {4, 73 + 27}, {6, 2 * 73 + 27}, {16, 4 * 73 + 27}};
    for (const auto& s : sizes) {
        EXPECT_FLOAT_EQ(CrPickGroupSize(s.count).x, 308) << s.count;
        EXPECT_FLOAT_EQ(CrPickGroupSize(s.count).y, s.height) << s.count;
    }
    EXPECT_EQ(CrPickGroupProperty(0), (uint32_t)CHAR_APPEARANCE_HAIR_STYLE);
    EXPECT_EQ(CrPickGroupProperty(3), (uint32_t)CHAR_APPEARANCE_SKIN_COLOR);
    EXPECT_EQ(CrPickGroupDollPart(2), 4u);
}

TEST(CrAppearancePick, CellWordReplacesTheChoiceAndMaximisesTheScale) {
    uint32_t word = CharCliAppearanceMake(CHAR_APPEARANCE_PROFESSION, 1) | CharCliAppearanceMake(CHAR_APPEARANCE_FACE, 2) |
                    CharCliAppearanceMake(CHAR_APPEARANCE_HAIR_STYLE, 3) | CharCliAppearanceMake(CHAR_APPEARANCE_SKIN_COLOR, 1) |
                    CharCliAppearanceMake(CHAR_APPEARANCE_BODY_SCALE, 2);
    uint32_t cell = CrPickCellAppearance(word, CHAR_APPEARANCE_HAIR_COLOR, 1);
    EXPECT_EQ(CharCliAppearanceGet(CHAR_APPEARANCE_HAIR_COLOR, cell), CrPropertyValue(CHAR_APPEARANCE_HAIR_COLOR, 0, 1, 0, 1));
    EXPECT_EQ(CharCliAppearanceGet(CHAR_APPEARANCE_BODY_SCALE, cell),
              CharCliAppearanceGet(CHAR_APPEARANCE_BODY_SCALE, CharCliAppearanceMake(CHAR_APPEARANCE_BODY_SCALE, -1)));
    for (uint32_t other : {(uint32_t)CHAR_APPEARANCE_FACE, (uint32_t)CHAR_APPEARANCE_HAIR_STYLE,
                           (uint32_t)CHAR_APPEARANCE_SKIN_COLOR, (uint32_t)CHAR_APPEARANCE_SEX,
                           (uint32_t)CHAR_APPEARANCE_PROFESSION})
        EXPECT_EQ(CharCliAppearanceGet(other, cell), CharCliAppearanceGet(other, word)) << other;
}

class CrAppearanceFrameTest : public UiDialogFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        UiDialogFixture::SetUp();
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        m_context.Init(0);
        m_context.SetRoleplay();
        m_context.SetState(CREATE_STATE_APPEARANCE);
        CrContext* context = &m_context;
        m_frame = FrameCreate(m_parent, 0, 0, CrAppearanceProc, (uintptr_t)context, u"Appearance");
        ASSERT_TRUE(m_frame);
    }
    uint32_t Group(uint32_t i) { return FrameGetChild(m_frame, i); }
    CrPickState State(uint32_t i) {
        CrPickState s = {};
        FrameSendMessage(Group(i), CR_PICK_MSG_GET_STATE, (uintptr_t)&s, 0);
        return s;
    }
    uint32_t Cell(uint32_t group, uint32_t i) { return FrameGetChild(Group(group), CR_PICK_CHILD_CELL0 + i); }
    uint32_t CellWord(uint32_t group, uint32_t i) {
        return FrameSendMessage(Cell(group, i), CR_PICK_CELL_MSG_GET_APPEARANCE, 0, 0);
    }
    void Press(uint32_t group, uint32_t key) {
        FrameKeyDownMsg msg = {key, 0, 0};
        IFrameSendMessage(IFrameGet(Group(group)), FRAME_MSG_KEY_DOWN, (uintptr_t)&msg, 0);
    }
    // The fill timer's ticks, one cell each.
    void Ticks(unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            IFrameTimerRun(CR_PICK_FILL_SECONDS + 0.001f);
    }

    CrContext m_context;
    uint32_t m_frame = 0;
};

TEST_F(CrAppearanceFrameTest, HairStyleStartsActiveAndFillsOneCellATick) {
    for (uint32_t i = 0; i < CR_PICK_GROUPS; ++i)
        ASSERT_TRUE(Group(i)) << i;
    CrPickState style = State(0);
    EXPECT_EQ(style.active, 1u);
    for (uint32_t i = 1; i < CR_PICK_GROUPS; ++i)
        EXPECT_EQ(State(i).active, 0u) << i;
    ASSERT_GT(style.count, 2u);
    EXPECT_EQ(style.cellsStale, 0u) << "the cells were made with the word";
    // Another hair colour re-fills the active group: the first cell at once, the rest one a tick.
    CrPickState hair = State(1);
    ASSERT_GT(hair.count, 1u);
    m_context.SetProperty(CHAR_APPEARANCE_HAIR_COLOR, (int32_t)((hair.selected + 1) % hair.count));
    EXPECT_EQ(State(0).filled, 1u);
    Ticks(1);
    EXPECT_EQ(State(0).filled, 2u);
    Ticks(style.count + 2);
    EXPECT_EQ(State(0).filled, style.count);
    EXPECT_EQ(State(0).cellsStale, 0u);
    for (uint32_t i = 0; i < CR_PICK_CELLS; ++i)
        EXPECT_EQ(FrameIsShown(Cell(0, i)), i < style.count) << "cell " << i;
    // Each filled cell shows the character with its own style.
    for (uint32_t i = 0; i < style.count; ++i)
        EXPECT_EQ(CellWord(0, i), CrPickCellAppearance(m_context.GetAppearance(), CHAR_APPEARANCE_HAIR_STYLE, i)) << i;
}

TEST_F(CrAppearanceFrameTest, KeysSetTheActiveGroupsProperty) {
    CrPickState style = State(0);
    ASSERT_GT(style.count, 1u);
    m_context.SetProperty(CHAR_APPEARANCE_HAIR_STYLE, 0);
    Press(0, CR_PICK_KEY_RIGHT);
    EXPECT_EQ(m_context.GetPropertyIndex(CHAR_APPEARANCE_HAIR_STYLE), 1u);
    EXPECT_EQ(State(0).selected, 1u);
    Press(0, CR_PICK_KEY_LEFT);
    Press(0, CR_PICK_KEY_LEFT);
    EXPECT_EQ(m_context.GetPropertyIndex(CHAR_APPEARANCE_HAIR_STYLE), style.count - 1) << "wraps to the last";
    Press(0, 200);  // not an arrow
    EXPECT_EQ(m_context.GetPropertyIndex(CHAR_APPEARANCE_HAIR_STYLE), style.count - 1);
    // The face group is not the active one: its arrows change nothing.
    uint32_t face = m_context.GetPropertyIndex(CHAR_APPEARANCE_FACE);
    Press(2, CR_PICK_KEY_RIGHT);
    EXPECT_EQ(m_context.GetPropertyIndex(CHAR_APPEARANCE_FACE), face);
}

TEST_F(CrAppearanceFrameTest, BodyScaleKeepsCellsHairColourMarksTheOthersStale) {
    for (uint32_t i = 0; i < CR_PICK_GROUPS; ++i)
        FrameSendMessage(Group(i), CR_PICK_MSG_ACTIVATE, 1, 0);
    Ticks(CR_PICK_CELLS + 2);
    for (uint32_t i = 0; i < CR_PICK_GROUPS; ++i)
        FrameSendMessage(Group(i), CR_PICK_MSG_ACTIVATE, 0, 0);
    for (uint32_t i = 0; i < CR_PICK_GROUPS; ++i)
        ASSERT_EQ(State(i).cellsStale, 0u) << i;

    m_context.SetProperty(CHAR_APPEARANCE_BODY_SCALE, m_context.GetBodyScale() == 3 ? 4 : 3);
    for (uint32_t i = 0; i < CR_PICK_GROUPS; ++i)
        EXPECT_EQ(State(i).cellsStale, 0u) << "body scale leaves group " << i;

    CrPickState hair = State(1);
    ASSERT_GT(hair.count, 1u);
    uint32_t next = (hair.selected + 1) % hair.count;
    m_context.SetProperty(CHAR_APPEARANCE_HAIR_COLOR, (int32_t)next);
    EXPECT_EQ(State(1).cellsStale, 0u) << "the hair colour group only moves its selection";
    EXPECT_EQ(State(1).selected, next);
    for (uint32_t i : {0u, 2u, 3u})
        EXPECT_EQ(State(i).cellsStale, 1u) << "group " << i;

    // A stale group re-fills when it next becomes active, from its first cell.
    uint32_t before = CellWord(2, 1);
    FrameSendMessage(Group(2), CR_PICK_MSG_ACTIVATE, 1, 0);
    EXPECT_EQ(State(2).filled, 1u);
    Ticks(CR_PICK_CELLS + 2);
    EXPECT_EQ(State(2).cellsStale, 0u);
    EXPECT_NE(CellWord(2, 1), before) << "the face cells show the new hair colour";
    EXPECT_EQ(CharCliAppearanceGet(CHAR_APPEARANCE_HAIR_COLOR, CellWord(2, 1)),
              m_context.GetProperty(CHAR_APPEARANCE_HAIR_COLOR));
}

TEST_F(CrAppearanceFrameTest, SexChangeRefreshesTheActiveGroupsCells) {
    Ticks(CR_PICK_CELLS + 2);
    m_context.SetSex(m_context.GetSex() ^ 1);
    CrPickState style = State(0);
    EXPECT_EQ(style.countStale, 0u) << "active: refreshed at once";
    EXPECT_EQ(style.filled, style.count);
    EXPECT_EQ(CharCliAppearanceGet(CHAR_APPEARANCE_SEX, CellWord(0, 0)), m_context.GetSex());
    EXPECT_EQ(State(3).countStale, 1u) << "inactive: refreshed when activated";
    for (uint32_t i = style.count; i < CR_PICK_CELLS; ++i)
        EXPECT_FALSE(FrameIsShown(Cell(0, i))) << i;
}

}  // namespace
