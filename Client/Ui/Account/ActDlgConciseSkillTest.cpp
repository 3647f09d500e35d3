// The concise skill text offer: either choice stores the form, withdraws the offer, tells the
// parent and closes; the dialog keeps a readable width in a narrow window.

#include "Client/Ui/Account/ActDlgConciseSkill.h"

#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Base/Rtl/Time.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRelation.h"

#include <vector>

namespace {

std::vector<uint32_t> s_codes;

uint32_t ParentProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code >= FRAME_NOTIFY_EX && n.childCode == 7)
            s_codes.push_back(n.code);
    }
    return FrameDefProc(hdr, wparam, lparam);
}

class ActDlgConciseSkillTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        TimeSetRealTime(1, 0);  // preference changes are stamped with the context's clock
        s_codes.clear();
        m_game = FrameCreate(m_parent, 0, 0, ParentProc, 0, nullptr);
    }
    uint32_t m_game = 0;
};

TEST_F(ActDlgConciseSkillTest, EitherChoiceStoresTheFormWithdrawsTheOfferAndCloses) {
    struct Case {
        uint32_t button;
        bool concise;
        uint32_t code;
    } cases[] = {
        {ACT_DLG_CONCISE_CHILD_FIRST, true, ACT_DLG_CONCISE_NOTIFY_FIRST},
        {ACT_DLG_CONCISE_CHILD_SECOND, false, ACT_DLG_CONCISE_NOTIFY_SECOND},
    };
    for (const Case& c : cases) {
        s_codes.clear();
        PrefSetFlag(PREF_FLAG_OFFER_CONCISE_SKILL_TEXT, true);
        PrefSetFlag(PREF_FLAG_CONCISE_SKILL_TEXT, !c.concise);
        uint32_t dlg = ActDlgConciseSkillCreate(m_game, 7);
        ASSERT_TRUE(dlg);
        FrameNotify(FrameGetChild(dlg, c.button), CTL_BTN_NOTIFY_CLICKED, 0, 0);
        EXPECT_EQ(PrefGetFlag(PREF_FLAG_CONCISE_SKILL_TEXT), c.concise) << c.button;
        EXPECT_FALSE(PrefGetFlag(PREF_FLAG_OFFER_CONCISE_SKILL_TEXT)) << c.button;
        EXPECT_EQ(s_codes, std::vector<uint32_t>{c.code});
        EXPECT_TRUE(!FrameIsValid(dlg) || FrameIsDestroying(dlg)) << c.button;
        FrameLayoutPass();
    }
}

TEST_F(ActDlgConciseSkillTest, ANarrowWindowStillGetsFourHundredUnitsOfWidth) {
    uint32_t dlg = ActDlgConciseSkillCreate(m_game, 7);
    Vec2 size = FrameMeasure(dlg, {120, 600});
    EXPECT_GE(size.x, ACT_DLG_CONCISE_MIN_WIDTH);
    EXPECT_GT(size.y, 0);
}

}  // namespace
