// The creation screen frame: which children each step shows, the buttons, and its answers to
// the server's refusal and to a creation answer it cannot hold.

#include "Client/Ui/Game/CharCreate/CharCreate.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliAttrib.h"
#include "Client/Friend/Cli/FriendFeature.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/Game/CharCreate/CrAppearanceDoll.h"
#include "Client/Ui/Game/CharCreate/CrBodyScale.h"
#include "Client/Ui/Game/CharCreate/CrCameraHelp.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTimer.h"
#include <string.h>
#include "Client/Ui/Game/CharCreate/CrModes.h"
#include "Engine/Controls/CtlSlider.h"
#include "Client/Ui/Game/CharCreate/CrName.h"
#include "Client/Ui/Game/CharCreate/CrState.h"
#include "Client/Ui/Game/CharCreate/CrSteps.h"
#include "Client/Ui/Pregame/UiPregame.h"
#include "Client/Ui/UiCardSelect.h"
#include "Client/Ui/UiNameCreator.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Engine/Frame/FrApi.h"
#include "Net/Cli/GcApi.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiError.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrProp.h"
#include "Tests/Support/TestLogLines.h"
#include "Engine/Frame/FrMsg.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// The character, mission and item clients' state slots, for the answers the screen reads.
const bool s_registered = (CharTestRegisterModule(), CharTestRegisterItemSlot(), true);

using Codes = std::vector<uint32_t>;

Codes Wanted(uint32_t state, bool handheld) {
    Codes codes;
    for (uint32_t code = 0; code < CHAR_CREATE_CHILDREN; ++code)
        if (CharCreateChildWanted(code, state, handheld))
            codes.push_back(code);
    return codes;
}

TEST(CharCreateSteps, ChildrenShownPerStep) {
    struct Case {
        uint32_t state;
        bool handheld;
        Codes want;
    };
    const Case cases[] = {
        {CREATE_STATE_CHAPTER_SELECTION, false, {3, 10, 11, 13, 15}},
        {CREATE_STATE_PROFESSION, false, {8, 10, 13, 14, 15}},
        {CREATE_STATE_SEX, false, {9, 10, 13, 14, 15}},
        {CREATE_STATE_APPEARANCE, false, {0, 4, 10, 13, 14, 15}},
        {CREATE_STATE_BODY, false, {1, 4, 5, 10, 13, 14, 15}},
        {CREATE_STATE_NAME, false, {2, 4, 6, 7, 10, 12, 14, 15}},
        {CREATE_STATE_NAME, true, {4, 6, 7, 10, 12, 14, 15}},
        {CREATE_STATES, false, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wanted(c.state, c.handheld), c.want) << "step " << c.state << (c.handheld ? " handheld" : "");
    EXPECT_EQ(CharCreateTitleText(CREATE_STATE_NAME), 365u);
    EXPECT_EQ(std::u16string(CharCreateStateForm(CREATE_STATE_BODY)), u"CharCreate-StateBody");
}

class CharCreateFrameTest : public UiDialogFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        UiDialogFixture::SetUp();
        // The context keeps its throttles on the clock.
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        m_param = {0, 0};
        m_screen = FrameCreate(m_parent, 0, 3, CharCreateFrameProc, (uintptr_t)&m_param, u"CharCreate");
        ASSERT_TRUE(m_screen);
        s_testFrameCalls.clear();
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_screen, code); }
    bool Shown(uint32_t code) { return Child(code) && Seen(Child(code)); }
    void Click(uint32_t code) { FrameNotify(Child(code), FRAME_NOTIFY_EX, 0, 0); }
    uint32_t Query(uint32_t msg) {
        uint32_t out = 7;
        FrameBroadcastMessage(msg, 0, (uintptr_t)&out);
        return out;
    }

    CharCreateParam m_param;
    uint32_t m_screen = 0;
};

// Next walks the steps, Previous walks back; hidden buttons are kept, not destroyed; Create
// stays disabled without a usable name.
TEST_F(CharCreateFrameTest, NextAndPreviousWalkTheSteps) {
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_NEXT));
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_CANCEL));
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_TITLE));
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_PREV));
    EXPECT_FALSE(Child(CHAR_CREATE_CHILD_CREATE));
    EXPECT_TRUE(Child(CHAR_CREATE_CHILD_DOLL)) << "made with the screen";
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_DOLL));
    for (int i = 0; i < 5; ++i)
        Click(CHAR_CREATE_CHILD_NEXT);
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_CREATE));
    EXPECT_FALSE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_CREATE))) << "no name";
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_PREV));
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_NEXT));
    EXPECT_TRUE(Child(CHAR_CREATE_CHILD_CANCEL)) << "hidden, kept";
    for (int i = 0; i < 6; ++i)
        Click(CHAR_CREATE_CHILD_PREV);
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_NEXT));
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_CREATE));
    EXPECT_TRUE(Child(CHAR_CREATE_CHILD_CREATE)) << "hidden, kept";
    EXPECT_TRUE(ParentNotifies().empty());
}

// A valid name in the name step enables Create (no request outstanding); an invalid one
// disables it again; going back to the first step hides the entry and keeps its text.
TEST_F(CharCreateFrameTest, NameEnablesCreateAndIsKeptGoingBack) {
    IGcApiSetHomeRegion(0);
    for (int i = 0; i < 5; ++i)
        Click(CHAR_CREATE_CHILD_NEXT);
    uint32_t name = Child(CHAR_CREATE_CHILD_NAME);
    ASSERT_TRUE(name);
    uint32_t creator = FrameGetChild(name, CR_NAME_CHILD_CONTROL);
    uint32_t edit = FrameGetChild(creator, UI_NAME_CREATOR_CHILD_EDIT);
    auto type = [&](const char16_t* text) {
        FrameSendMessage(edit, CTL_EDIT_MSG_SET_TEXT, (uintptr_t)text, 0);
        FrameNotify(edit, FRAME_NOTIFY_EX, 0, 0);
    };
    type(u"Ann Lee");
    EXPECT_FALSE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_CREATE))) << "the chapter's profession request is outstanding";
    // The server's answer for the controlled character (none in this world: agent 0).
    CharCliUiProfessions answer = {0, 1, 0};
    FrameBroadcastMessage(UI_MSG_PROFESSIONS_CHANGED, (uintptr_t)&answer, 0);
    EXPECT_TRUE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_CREATE)));
    type(u"A");
    EXPECT_FALSE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_CREATE)));
    type(u"Ann Lee");
    for (int i = 0; i < 5; ++i)
        Click(CHAR_CREATE_CHILD_PREV);
    EXPECT_EQ(Child(CHAR_CREATE_CHILD_NAME), name) << "hidden, never destroyed";
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_NAME));
    char16_t text[GC_CHAR_NAME_CHARS + 1] = {};
    FrameSendMessage(name, CR_NAME_MSG_GET, (uintptr_t)text, GC_CHAR_NAME_CHARS);
    EXPECT_EQ(std::u16string(text), u"Ann Lee");
}

TEST_F(CharCreateFrameTest, CancelTellsTheParentAndAnswersTheQuery) {
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY), 0u);
    Click(CHAR_CREATE_CHILD_CANCEL);
    EXPECT_EQ(ParentNotifies(), (Codes{CHAR_CREATE_NOTIFY_CANCELLED}));
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY), 1u);
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_DOLL), 0u);
}

// A refusal opens the creation error box; a second refusal replaces it.
TEST_F(CharCreateFrameTest, RefusalOpensTheCreationErrorBox) {
    for (uint32_t code : {25u, 104u}) {
        uint32_t payload[1] = {code};
        FrameBroadcastMessage(UI_MSG_CHAR_CREATE_RESULT, (uintptr_t)payload, 0);
        EXPECT_TRUE(Child(CHAR_CREATE_CHILD_CREATE_ERROR)) << code;
        EXPECT_TRUE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_NEXT))) << code;
    }
    EXPECT_FALSE(Child(CHAR_CREATE_CHILD_NET_WAIT));
}

// Code 104's box re-sends the request on its first choice: the screen disabled again and the
// slot order, with no characters on the account, just the new character's byte.
TEST_F(CharCreateFrameTest, RefusalBoxSendsAgainOnItsFirstChoice) {
    uint32_t payload[1] = {104};
    FrameBroadcastMessage(UI_MSG_CHAR_CREATE_RESULT, (uintptr_t)payload, 0);
    uint32_t box = Child(CHAR_CREATE_CHILD_CREATE_ERROR);
    ASSERT_TRUE(box);
    FrameNotify(box, 8, 0, 0);
    EXPECT_FALSE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_NEXT)));
    EXPECT_EQ(std::u16string(PrefGetString(PREF_STRING_SLOT_ORDER)), std::u16string(u"\x0001"));
}

// The indicator marks the current step and the completed ones; a click on any step, also a
// later one, goes there.
TEST_F(CharCreateFrameTest, IndicatorShowsTheStepsAndTakesClicks) {
    uint32_t indicator = Child(CHAR_CREATE_CHILD_STATE);
    ASSERT_TRUE(indicator);
    auto looks = [&] {
        Codes out;
        for (uint32_t step = 0; step < CREATE_STATES; ++step)
            out.push_back(FrameSendMessage(FrameGetChild(indicator, step), CR_STATE_STEP_MSG_GET_LOOK, 0, 0));
        return out;
    };
    auto labels = [&] {
        Codes out;
        for (uint32_t step = 0; step < CREATE_STATES; ++step)
            if (FrameIsShown(FrameGetChild(FrameGetChild(indicator, step), CR_STATE_STEP_CHILD_LABEL)))
                out.push_back(step);
        return out;
    };
    EXPECT_EQ(looks(), (Codes{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(labels(), (Codes{0}));
    Click(CHAR_CREATE_CHILD_NEXT);
    Click(CHAR_CREATE_CHILD_NEXT);
    EXPECT_EQ(looks(), (Codes{2, 2, 1, 0, 0, 0}));
    EXPECT_EQ(labels(), (Codes{2}));
    FrameMouseMsg mouse = {};
    IFrameNotify(IFrameGet(FrameGetChild(indicator, 4)), FRAME_NOTIFY_MOUSE_DOWN, (uintptr_t)&mouse, 0);
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_BODY_SCALE)) << "a later step by a click";
    EXPECT_EQ(looks(), (Codes{2, 2, 2, 2, 1, 0}));
    mouse.button = 1;  // another button does nothing
    IFrameNotify(IFrameGet(FrameGetChild(indicator, 0)), FRAME_NOTIFY_MOUSE_DOWN, (uintptr_t)&mouse, 0);
    EXPECT_EQ(looks(), (Codes{2, 2, 2, 2, 1, 0}));
    EXPECT_EQ(CrStateLabelText(CREATE_STATE_SEX), 351u);
    // The name step brings the camera help.
    Click(CHAR_CREATE_CHILD_NEXT);
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_CAMERA_HELP));
    EXPECT_TRUE(FrameGetChild(Child(CHAR_CREATE_CHILD_CAMERA_HELP), CR_CAMERA_HELP_CHILD_TEXT));
}

bool s_updateStarts = false;
unsigned s_updateAsked = 0, s_quits = 0;
bool StartUpdate() {
    ++s_updateAsked;
    return s_updateStarts;
}
void Quit() {
    ++s_quits;
}

// Code 58's box offers the program's update: dismissed it gives the screen back; the update
// chosen ends the program once it starts, and gives the screen back when it cannot start.
TEST_F(CharCreateFrameTest, RefusalFiftyEightOffersTheUpdate) {
    IUiErrorSetUpdateHooks(StartUpdate, Quit);
    struct Case {
        uint32_t button;
        bool starts;
        unsigned asked, quits;
        bool boxGone;
    };
    const Case cases[] = {
        {DLG_MSG_NOTIFY_BTN2, true, 0, 0, true},
        {DLG_MSG_NOTIFY_BTN5, false, 1, 0, true},
        {DLG_MSG_NOTIFY_BTN5, true, 1, 1, false},
    };
    for (const Case& c : cases) {
        s_updateStarts = c.starts;
        s_updateAsked = s_quits = 0;
        if (uint32_t old = Child(CHAR_CREATE_CHILD_CREATE_ERROR))
            FrameDestroy(old);
        uint32_t payload[1] = {58};
        FrameBroadcastMessage(UI_MSG_CHAR_CREATE_RESULT, (uintptr_t)payload, 0);
        uint32_t dialog = Child(CHAR_CREATE_CHILD_CREATE_ERROR);
        ASSERT_TRUE(dialog);
        TestLogLines log;
        FrameNotify(FrameGetChild(dialog, 0), c.button, 0, 0);
        EXPECT_EQ(s_updateAsked, c.asked) << c.button;
        EXPECT_EQ(s_quits, c.quits) << c.button;
        EXPECT_EQ(Child(CHAR_CREATE_CHILD_CREATE_ERROR) == 0 || FrameIsDestroying(Child(CHAR_CREATE_CHILD_CREATE_ERROR)),
                  c.boxGone)
            << c.button;
        EXPECT_EQ(log.ReadErrors().size(), c.asked && !c.starts ? 1u : 0u) << "an update that fails is logged";
        EXPECT_TRUE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_NEXT)));
    }
    IUiErrorSetUpdateHooks(nullptr, nullptr);
}

// An answer whose summary exceeds its 64 bytes is refused: no wait dialog and no play
// request, the screen enabled again with the error box of a bad reply.
TEST_F(CharCreateFrameTest, OverlongCreationAnswerIsRefused) {
    uint8_t summary[NET_CHARACTER_SUMMARY_MAX + 1] = {};
    CrCreateInfo info = {{1, 2, 3, 4}, u"Newcomer", 0, sizeof(summary), summary};
    FrameBroadcastMessage(UI_MSG_CHAR_CREATE_INFO, (uintptr_t)&info, 0);
    EXPECT_FALSE(Child(CHAR_CREATE_CHILD_NET_WAIT));
    EXPECT_TRUE(Child(CHAR_CREATE_CHILD_CREATE_ERROR));
    EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_DOLL), 0u) << "no play request";
    EXPECT_TRUE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_NEXT)));
    EXPECT_TRUE(ParentNotifies().empty());
}

// The chapter cards start on chapter 3; a single selection only sets the chapter, a double
// one also moves to the profession step, whose cards follow the chapter with profession 1
// selected.
// New chapter data for the account makes the chapter cards again, back on the last chapter.
TEST_F(CharCreateFrameTest, AccountChaptersRebuildTheChapterCards) {
    uint32_t chapter = Child(CHAR_CREATE_CHILD_CHAPTER);
    ASSERT_TRUE(chapter);
    uint32_t cards = FrameGetChild(chapter, CR_STEP_CHILD_CARDS);
    UiCardSelectNotifyData first = {0, 0};
    FrameNotify(cards, UI_CARD_SELECT_NOTIFY_SELECT, (uintptr_t)&first, 0);
    FrameBroadcastMessage(UI_MSG_ACCOUNT_CHAPTERS_UPDATE, 0, 0);
    uint32_t rebuilt = FrameGetChild(chapter, CR_STEP_CHILD_CARDS);
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt, cards) << "a new card select";
    int32_t selected = -1;
    FrameSendMessage(rebuilt, UI_CARD_SELECT_MSG_GET_SELECTED, (uintptr_t)&selected, 0);
    EXPECT_EQ(selected, 2);
}

TEST_F(CharCreateFrameTest, ChapterAndProfessionCards) {
    uint32_t chapter = Child(CHAR_CREATE_CHILD_CHAPTER);
    ASSERT_TRUE(chapter);
    uint32_t cards = FrameGetChild(chapter, CR_STEP_CHILD_CARDS);
    int32_t selected = -1;
    FrameSendMessage(cards, UI_CARD_SELECT_MSG_GET_SELECTED, (uintptr_t)&selected, 0);
    EXPECT_EQ(selected, 2);
    auto choose = [](uint32_t cards, uint32_t index, bool activated) {
        UiCardSelectNotifyData data = {activated ? 1u : 0u, index};
        FrameNotify(cards, UI_CARD_SELECT_NOTIFY_SELECT, (uintptr_t)&data, 0);
    };
    choose(cards, 0, false);
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_CHAPTER)) << "a single selection stays";
    choose(cards, 0, true);
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_CHAPTER));
    uint32_t profession = Child(CHAR_CREATE_CHILD_PROFESSION);
    ASSERT_TRUE(profession);
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_PROFESSION));
    auto offered = [&] {
        uint32_t list[CHAR_PROFESSIONS] = {}, count = 0;
        FrameSendMessage(profession, CR_PROFESSION_MSG_GET_OFFERED, (uintptr_t)list, (uintptr_t)&count);
        return Codes(list, list + count);
    };
    struct Case {
        uint32_t chapter;
        Codes want;
    };
    const Case cases[] = {{1, {1, 2, 3, 4, 5, 6}}, {2, {1, 2, 3, 4, 5, 6, 7, 8}}, {3, {1, 2, 3, 4, 5, 6, 9, 10}}};
    for (const Case& c : cases) {
        Click(CHAR_CREATE_CHILD_PREV);
        choose(FrameGetChild(Child(CHAR_CREATE_CHILD_CHAPTER), CR_STEP_CHILD_CARDS), c.chapter - 1, true);
        EXPECT_EQ(offered(), c.want) << "chapter " << c.chapter;
        int32_t card = -1;
        FrameSendMessage(FrameGetChild(profession, CR_STEP_CHILD_CARDS), UI_CARD_SELECT_MSG_GET_SELECTED,
                         (uintptr_t)&card, 0);
        EXPECT_EQ(card, 0) << "profession 1 selected";
    }
    // The sex cards: a double selection on the other sex sets it and moves on.
    Click(CHAR_CREATE_CHILD_NEXT);
    uint32_t sex = Child(CHAR_CREATE_CHILD_SEX);
    ASSERT_TRUE(sex);
    uint32_t sexCards = FrameGetChild(sex, CR_STEP_CHILD_CARDS);
    int32_t current = -1;
    FrameSendMessage(sexCards, UI_CARD_SELECT_MSG_GET_SELECTED, (uintptr_t)&current, 0);
    ASSERT_TRUE(current == 0 || current == 1);
    choose(sexCards, 1 - current, true);
    EXPECT_FALSE(Shown(CHAR_CREATE_CHILD_SEX));
    EXPECT_TRUE(Shown(CHAR_CREATE_CHILD_PREV));
    EXPECT_TRUE(CrProfessionNameShown(1));
    EXPECT_FALSE(CrProfessionNameShown(2));
}

// A creation answer keeps the record, asks to play the character and waits; the play answer
// then hands the record up (code 0), leaves (code 1) or opens the play error box.
TEST_F(CharCreateFrameTest, CreationAnswerWaitsForThePlayAnswer) {
    struct Case {
        uint32_t code;
        Codes told;
        bool errorBox;
    };
    const Case cases[] = {
        {0, {CHAR_CREATE_NOTIFY_CREATED}, false}, {1, {CHAR_CREATE_NOTIFY_LEAVE}, false}, {5, {}, true}};
    for (const Case& c : cases) {
        FrameDestroy(m_screen);
        m_screen = FrameCreate(m_parent, 0, 3, CharCreateFrameProc, (uintptr_t)&m_param, u"CharCreate");
        uint8_t summary[3] = {7, 8, 9};
        CrCreateInfo info = {{1, 2, 3, 4}, u"Newcomer", 6, sizeof(summary), summary};
        FrameBroadcastMessage(UI_MSG_CHAR_CREATE_INFO, (uintptr_t)&info, 0);
        EXPECT_TRUE(Child(CHAR_CREATE_CHILD_NET_WAIT));
        EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_DOLL), 1u);
        EXPECT_FALSE(FrameIsEnabled(Child(CHAR_CREATE_CHILD_NEXT)));
        EXPECT_EQ(std::u16string(PrefGetString(PREF_STRING_SECURITY_CHARACTER_NAME)), u"Newcomer");
        const CrCreated* handed = nullptr;
        s_testFrameCalls.clear();
        s_testFrameClasses[0].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY &&
                ((const FrameNotification*)wparam)->code == CHAR_CREATE_NOTIFY_CREATED)
                handed = (const CrCreated*)((const FrameNotification*)wparam)->data;
            return false;
        };
        uint32_t result[2] = {c.code, 0};
        FramePostedMsg posted = {GC_EVENT_CHARACTER_SELECT, 0, sizeof(result), result};
        IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&posted, 0);  // as the event layer delivers it
        EXPECT_EQ(ParentNotifies(), c.told) << "code " << c.code;
        EXPECT_FALSE(Child(CHAR_CREATE_CHILD_NET_WAIT));
        EXPECT_EQ(Query(UI_MSG_CHAR_CREATE_QUERY_DOLL), 0u);
        EXPECT_EQ(Child(CHAR_CREATE_CHILD_PLAY_ERROR) != 0, c.errorBox) << "code " << c.code;
        if (c.code == 0) {
            ASSERT_TRUE(handed);
            EXPECT_EQ(std::u16string(handed->name), u"Newcomer");
            EXPECT_EQ(handed->summaryBytes, 3u);
            EXPECT_EQ(handed->summary[2], 9u);
            EXPECT_EQ(handed->words[3], 4u);
        }
        s_testFrameClasses[0].handler = nullptr;
    }
}

// The pre-game frame frames the preview per step: closer in the appearance steps, and the first
// steps keep the full framing once those were reached.
TEST_F(CharCreateFrameTest, StepsSetThePreviewFraming) {
    bool reached = false;
    const uint32_t walk[] = {0, 1, 2, 3, 4, 5, 2, 0};
    const uint32_t want[] = {0, 0, 0, 2, 1, 3, 3, 3};
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(CrStateFraming(walk[i], &reached), want[i]) << "step " << walk[i] << " at " << i;

    FrameDestroy(m_screen);
    uint32_t pregame = FrameCreate(m_parent, 0, 5, TestFrameProc<1>, 0, u"Pregame");
    m_param = {0, pregame};
    m_screen = FrameCreate(m_parent, 0, 3, CharCreateFrameProc, (uintptr_t)&m_param, u"CharCreate");
    s_testFrameCalls.clear();
    for (int i = 0; i < 3; ++i)
        Click(CHAR_CREATE_CHILD_NEXT);
    Click(CHAR_CREATE_CHILD_PREV);
    Codes sent;
    for (const TestFrameCall& call : s_testFrameCalls)
        if (call.proc == 1 && call.msgId == UI_PREGAME_CTL_SET_CAMERA_MODE)
            sent.push_back((uint32_t)call.wparam);
    EXPECT_EQ(sent, (Codes{0, 0, 2, 3})) << "back from the appearance step keeps the full framing";
}

class CrStepFrameTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        m_context.Init(0);
    }
    void Open(bool pvp) {
        if (pvp)
            m_context.SetPvp();
        else
            m_context.SetRoleplay();
        CrContext* context = &m_context;
        m_modes = FrameCreate(m_parent, 0, 6, CrModesProc, (uintptr_t)context, u"Modes");
    }
    // The toggles there, and which of them are checked.
    Codes Toggles() {
        Codes codes;
        for (uint32_t code = 0; code < CR_MODES_TOGGLES; ++code)
            if (FrameGetChild(m_modes, code))
                codes.push_back(code);
        return codes;
    }
    bool Checked(uint32_t code) { return CtlBtnIsChecked(FrameGetChild(m_modes, code)) != 0; }
    Codes Offered(Codes always) {
        if (FeatureIsEnabled(CR_FEATURE_SELF_FOUND))
            always.insert(always.begin() + 1, CR_MODES_CHILD_SELF_FOUND);
        return always;
    }

    CrContext m_context;
    uint32_t m_modes = 0;
};

TEST_F(CrStepFrameTest, PvpCharacterHasNoToggles) {
    Open(true);
    EXPECT_TRUE(Toggles().empty());
    m_context.SetChapter(1);
    EXPECT_TRUE(Toggles().empty());
}

// The chapter-1 toggle only for chapter 1; another chapter also clears its flag.
TEST_F(CrStepFrameTest, ChapterOneToggleFollowsTheChapter) {
    Open(false);
    EXPECT_EQ(Toggles(), Offered({CR_MODES_CHILD_MODE_A}));
    m_context.SetChapter(1);
    m_context.OnProfessionConfirmed(1);
    EXPECT_EQ(Toggles(), Offered({CR_MODES_CHILD_MODE_A, CR_MODES_CHILD_CHAPTER1}));
    FrameNotify(FrameGetChild(m_modes, CR_MODES_CHILD_CHAPTER1), CTL_BTN_NOTIFY_CHECKED, 0, 0);
    EXPECT_TRUE(m_context.TestFlags(CREATE_FLAG_MODE_CHAPTER1));
    m_context.SetChapter(2);
    EXPECT_EQ(Toggles(), Offered({CR_MODES_CHILD_MODE_A}));
    EXPECT_FALSE(m_context.TestFlags(CREATE_FLAG_MODE_CHAPTER1));
}

// Rebuilt toggles show the context's flags, also one set or cleared by another frame.
TEST_F(CrStepFrameTest, RebuiltTogglesShowTheContextsFlags) {
    Open(false);
    m_context.SetChapter(1);
    m_context.OnProfessionConfirmed(1);
    EXPECT_FALSE(Checked(CR_MODES_CHILD_MODE_A));
    m_context.SetFlags(CREATE_FLAG_MODE_A | CREATE_FLAG_MODE_CHAPTER1);
    EXPECT_TRUE(Checked(CR_MODES_CHILD_MODE_A));
    EXPECT_TRUE(Checked(CR_MODES_CHILD_CHAPTER1));
    FrameNotify(FrameGetChild(m_modes, CR_MODES_CHILD_MODE_A), CTL_BTN_NOTIFY_UNCHECKED, 0, 0);
    EXPECT_FALSE(m_context.TestFlags(CREATE_FLAG_MODE_A));
    m_context.SetChapter(1);  // a rebuild
    EXPECT_FALSE(Checked(CR_MODES_CHILD_MODE_A));
    EXPECT_TRUE(Checked(CR_MODES_CHILD_CHAPTER1));
}

// The body-scale slider starts at the appearance's scale, sets it when moved and follows a
// change made elsewhere; changing it re-fills nothing else of the word.
TEST_F(CrStepFrameTest, BodyScaleSliderFollowsTheAppearance) {
    m_context.SetRoleplay();
    CrContext* context = &m_context;
    uint32_t body = FrameCreate(m_parent, 0, 1, CrBodyScaleProc, (uintptr_t)context, u"BodyScale");
    uint32_t slider = FrameGetChild(body, CR_BODY_SCALE_CHILD_SLIDER);
    auto value = [&] {
        int32_t v = 99;
        FrameSendMessage(slider, CTL_SLIDER_MSG_GET_VALUE, 0, (uintptr_t)&v);
        return v;
    };
    EXPECT_EQ(value(), m_context.GetBodyScale());
    int32_t moved = m_context.GetBodyScale() == -5 ? 6 : -5;
    uint32_t before = m_context.GetAppearance();
    FrameNotify(slider, CTL_SLIDER_NOTIFY_CHANGED, (uintptr_t)moved, 0);
    EXPECT_EQ(m_context.GetBodyScale(), moved);
    uint32_t scaleMask = CharCliAppearanceMake(CHAR_APPEARANCE_BODY_SCALE, -1);
    EXPECT_EQ(m_context.GetAppearance() & ~scaleMask, before & ~scaleMask) << "only the scale changed";
    m_context.SetProperty(CHAR_APPEARANCE_BODY_SCALE, -8);
    EXPECT_EQ(value(), -8);
}

// Weapons show only in the body step, the head piece only there and while shown.
TEST(CrBodyScaleExtent, OnlyAnExtentOnTheScreenPlacesTheSlider) {
    struct Case {
        float low, high;
        bool valid;
    } cases[] = {{0, 0, false}, {-0.5f, 0.5f, true}, {-1, 1, true}, {-0.5f, 1.01f, false}, {-1.01f, 0.5f, false},
                 {0, 0.3f, true}};
    for (const Case& c : cases)
        EXPECT_EQ(CrBodyScaleExtentValid(c.low, c.high), c.valid) << c.low << " " << c.high;
    float rect[4];
    CrBodyScaleSliderRect(-0.5f, 0.5f, 800, rect);
    EXPECT_FLOAT_EQ(rect[1], 200);
    EXPECT_FLOAT_EQ(rect[3], 600);
    EXPECT_FLOAT_EQ(rect[2] - rect[0], CR_BODY_SCALE_SLIDER_WIDTH);
}

float s_extent[2];
uint32_t ExtentPregameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == UI_PREGAME_CTL_EXTENT && lparam) {
        memcpy((float*)lparam, s_extent, sizeof(s_extent));
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// The slider spans the creation model's reported extent; with none it fades out.
TEST_F(CrStepFrameTest, BodyScaleSliderStandsBesideTheModel) {
    uint32_t pregame = FrameCreate(m_parent, 0, 5, ExtentPregameProc, 0, u"Pregame");
    m_context.Init(pregame);
    CrContext* context = &m_context;
    uint32_t body = FrameCreate(m_parent, 0, 1, CrBodyScaleProc, (uintptr_t)context, u"BodyScale");
    uint32_t slider = FrameGetChild(body, CR_BODY_SCALE_CHILD_SLIDER);
    auto prepare = [&] {
        float seconds = 0.02f;
        IFrameSendMessage(IFrameGet(body), FRAME_MSG_PREPARE, (uintptr_t)&seconds, 0);
        FrameLayoutPass();
    };
    FrameSetRect(m_parent, Vec2{0, 0}, Vec2{1000, 800});
    FrameLayoutPass();
    FrameBox parent = FrameGetClientRect(m_parent);
    float height = parent.y1 - parent.y0;
    ASSERT_GT(height, 0);
    s_extent[0] = -0.5f;
    s_extent[1] = 0.5f;
    prepare();
    FrameBox box = FrameGetFrameRect(slider);
    EXPECT_NEAR(box.y0, height * 0.25f, 0.5f);
    EXPECT_NEAR(box.y1, height * 0.75f, 0.5f);
    // A small change keeps the place; a large one moves the slider.
    s_extent[1] = 0.52f;
    prepare();
    EXPECT_NEAR(FrameGetFrameRect(slider).y1, height * 0.75f, 0.5f);
    s_extent[1] = 0.8f;
    prepare();
    EXPECT_NEAR(FrameGetFrameRect(slider).y1, height * 0.9f, 0.5f);
    // No model: the slider fades out; the next usable report places it again, even one
    // close to the last.
    s_extent[0] = s_extent[1] = 0;
    prepare();
    s_extent[0] = -0.5f;
    s_extent[1] = 0.82f;
    prepare();
    EXPECT_NEAR(FrameGetFrameRect(slider).y1, height * 0.91f, 0.5f);
}

TEST(CharCreateDoll, WeaponsAndHeadWithheldOutsideTheBodyStep) {
    struct Case {
        uint32_t equipSlot, state;
        bool showHead;
        uint32_t want;
    };
    const Case cases[] = {
        {0, CREATE_STATE_APPEARANCE, true, 0}, {1, CREATE_STATE_NAME, true, 0},  {0, CREATE_STATE_BODY, false, 9},
        {4, CREATE_STATE_BODY, false, 0},      {4, CREATE_STATE_BODY, true, 9},  {4, CREATE_STATE_NAME, true, 0},
        {2, CREATE_STATE_APPEARANCE, false, 9}, {6, CREATE_STATE_NAME, false, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CrDollShownItem(c.equipSlot, 9, c.state, c.showHead), c.want)
            << "equipment slot " << c.equipSlot << " step " << c.state;
}

// The doll shows the appearance on the pre-game frame's creation model and dresses its seven
// equipment slots; a property change sends the appearance again.
TEST_F(CrStepFrameTest, DollSendsTheAppearanceToThePregame) {
    uint32_t pregame = FrameCreate(m_parent, 0, 5, TestFrameProc<1>, 0, u"Pregame");
    m_context.Init(pregame);
    m_context.SetRoleplay();
    s_testFrameCalls.clear();
    CrContext* context = &m_context;
    FrameCreate(m_parent, 0, 4, CrAppearanceDollProc, (uintptr_t)context, u"Doll");
    auto sent = [](uint32_t msg) {
        std::vector<uintptr_t> words;
        for (const TestFrameCall& call : s_testFrameCalls)
            if (call.proc == 1 && call.msgId == msg)
                words.push_back(call.wparam);
        return words;
    };
    EXPECT_EQ(sent(UI_PREGAME_CTL_SET_COMPOSITE), (std::vector<uintptr_t>{m_context.GetAppearance()}));
    EXPECT_EQ(sent(UI_PREGAME_CTL_EQUIP).size(), 7u) << "one per equipment slot";
    s_testFrameCalls.clear();
    unsigned count = m_context.GetValueCount(CHAR_APPEARANCE_SKIN_COLOR);
    ASSERT_GT(count, 1u);
    unsigned next = (m_context.GetPropertyIndex(CHAR_APPEARANCE_SKIN_COLOR) + 1) % count;
    m_context.SetProperty(CHAR_APPEARANCE_SKIN_COLOR, (int32_t)next);
    EXPECT_EQ(sent(UI_PREGAME_CTL_SET_COMPOSITE).size(), 1u);
    EXPECT_EQ(sent(UI_PREGAME_CTL_SET_COMPOSITE).back(), m_context.GetAppearance());
    // A sex change dresses from nothing: all nine slots emptied, then the seven refreshed.
    s_testFrameCalls.clear();
    m_context.SetSex(1 - m_context.GetSex());
    EXPECT_EQ(sent(UI_PREGAME_CTL_EQUIP).size(), 16u);
}

}  // namespace
