// The edit looks without a screen: the input method's indicator images by language and mode,
// the candidate pop-up turned above its field, the edit box's borders and answers, and the
// input-method windows' looks.

#include "Client/Ui/Controls/UiCtlEditBox.h"

#include "Base/Os/Linux/Ime/Ime.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Controls/UiCtlTestBorders.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlEditAutoComplete.h"
#include "Engine/Controls/CtlIme.h"
#include "Engine/Controls/CtlTestControls.h"
#include "Engine/Frame/FrFrame.h"

#include <gtest/gtest.h>

namespace {

class UiEditLook : public ControlFixture {
protected:
    uint32_t Make(FrameProc proc, uint32_t parent = 0, float y = 10) {
        const uint32_t frame = FrameCreate(parent ? parent : m_parent, 0, 0, proc, 0, nullptr);
        FrameSetRect(frame, {10, y}, {200, 30});
        return frame;
    }
};

}  // namespace

TEST(UiEditBoxIme, IndicatorImagesByLanguageAndMode) {
    struct Case {
        uint32_t language, mode;
        bool focused, shown;
        uint32_t image;
    };
    const Case cases[] = {
        {IME_LANG_KOR, 1, true, true, IME_LANG_KOR},  // a low mode: the language's own image
        {IME_LANG_JPN, 7, true, true, IME_LANG_JPN},
        {IME_LANG_JPN, 0, true, true, 0},             // mode 0: the off image
        {IME_LANG_CHT, 0x20000, true, true, 6},       // high modes: the Chinese rows
        {IME_LANG_CHS, 0x30000, true, true, 18},
        {IME_LANG_CHT, 0x10000, true, true, 5},
        {IME_LANG_KOR, 1, false, false, 0},           // no focus, no indicator
        {IME_LANG_NONE, 1, true, false, 0},
        {5, 1, true, false, 0},
        // From the input method: a high mode of another language, or one beyond the images.
        {IME_LANG_KOR, 0x10000, true, false, 0},
        {IME_LANG_JPN, 0x50000, true, false, 0},
        {IME_LANG_CHS, 0x90000, true, false, 0},
        {IME_LANG_CHT, 0xFFFF0000, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << std::hex << c.mode << " " << c.focused);
        uint32_t image = 99;
        EXPECT_EQ(UiCtlEditBoxImeIndicator(c.language, c.mode, c.focused, &image), c.shown);
        if (c.shown)
            EXPECT_EQ(image, c.image);
        else
            EXPECT_EQ(image, 99u);
    }
}

TEST_F(UiEditLook, TheEditBoxBordersAndItsAnswers) {
    const uint32_t edit = Make(UiCtlEditProc);
    EXPECT_TRUE(FrameHasClass(edit, UiCtlEditBoxProc));
    ExpectBorders(LookBorders(edit), 6, 3, 6, 3);
    CtlEditCapsWarning warning = {};
    FrameSendMessage(edit, CTL_EDIT_MSG_GET_CAPS_WARNING, 0, (uintptr_t)&warning);
    ASSERT_NE(warning.codedText, nullptr);
    EXPECT_EQ(std::u16string(warning.codedText), std::u16string(TextBuildCoded(42)));
    EXPECT_EQ(warning.proc, UiCtlTipFrameProc);
    CtlEditChildProcs procs = {};
    FrameSendMessage(edit, CTL_EDIT_MSG_GET_CHILD_PROCS, 0, (uintptr_t)&procs);
    EXPECT_EQ(procs.candidateProc, UiCtlImeCandidateProc);
    EXPECT_EQ(procs.readingProc, UiCtlImeReadingProc);
    EXPECT_EQ(procs.scrollProc, UiCtlScrollProc);
    // The auto-complete edit pushes the same box and frames its list in the game's looks.
    const uint32_t automatic = Make(UiCtlEditAutoCompleteProc, 0, 60);
    EXPECT_TRUE(FrameHasClass(automatic, UiCtlEditBoxProc));
    CtlEditAutoMetrics metrics = {};
    FrameSendMessage(automatic, CTL_EDIT_AUTO_MSG_GET_METRICS, 0, (uintptr_t)&metrics);
    EXPECT_EQ(metrics.itemProc, UiCtlTextSelProc);
    EXPECT_EQ(metrics.listProc, UiCtlCandidatePopupProc);
    EXPECT_FLOAT_EQ(metrics.xOffset, 1);
    EXPECT_FLOAT_EQ(metrics.extraWidth, -1);
    EXPECT_FLOAT_EQ(metrics.maxHeight, 100);
}

TEST_F(UiEditLook, TheCandidatePopupIsTurnedAboveItsFieldWithItsYBordersSwapped) {
    EXPECT_TRUE(UiCtlCandidatePopupIsTurned(120, 100));
    EXPECT_FALSE(UiCtlCandidatePopupIsTurned(80, 100));
    EXPECT_FALSE(UiCtlCandidatePopupIsTurned(100, 100));
    const uint32_t field = FrameCreate(m_parent, 0, 0, nullptr, 0, nullptr);
    FrameSetRect(field, {10, 200}, {200, 30});
    const uint32_t above = FrameCreate(field, 0, 0, UiCtlCandidatePopupProc, 0, nullptr);
    FrameSetRect(above, {0, 40}, {200, 80});
    const uint32_t below = FrameCreate(field, 0, 1, UiCtlCandidatePopupProc, 0, nullptr);
    FrameSetRect(below, {0, -90}, {200, 80});
    FrameLayoutPass();
    ExpectBorders(LookBorders(above), 4, 2, 4, 4);
    ExpectBorders(LookBorders(below), 4, 4, 4, 2);
}

TEST_F(UiEditLook, InputMethodWindowsInThePanelLook) {
    const uint32_t candidates = Make(UiCtlImeCandidateProc);
    EXPECT_TRUE(FrameHasClass(candidates, UiCtlPanelProc));
    CtlImeCandMetrics metrics = {};
    FrameSendMessage(candidates, CTL_IME_CAND_MSG_GET_METRICS, 0, (uintptr_t)&metrics);
    EXPECT_EQ(metrics.nextPageProc, UiCtlImeNextPageProc);
    EXPECT_EQ(metrics.prevPageProc, UiCtlImePrevPageProc);
    EXPECT_EQ(metrics.itemProc, UiCtlImeEntryProc);
    EXPECT_EQ(metrics.scrollProc, UiCtlScrollProc);
    EXPECT_EQ(metrics.labelProc, UiCtlImeTextProc);
    EXPECT_FLOAT_EQ(metrics.prevPageGap, 2);
    EXPECT_FLOAT_EQ(metrics.numberWidthVertical, 24);
    EXPECT_TRUE(FrameHasClass(Make(UiCtlImeReadingProc), UiCtlPanelProc));
    // The page buttons: push buttons with small borders that shift when pushed.
    const uint32_t next = Make(UiCtlImeNextPageProc);
    EXPECT_TRUE(FrameHasClass(next, UiCtlBtnPushProc));
    ExpectBorders(LookBorders(next), 4, 4, 4, 4);
    Mouse(next, FRAME_MSG_MOUSE_DOWN, true, true);
    ExpectBorders(LookBorders(next), 6, 2, 2, 6);
}
