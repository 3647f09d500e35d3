// The game-styled message dialog restyles the engine box's buttons and text with the game's
// looks, in the boxes the interface opens.

#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Game/UiDlgMsg.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Client/Ui/UiError.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Text/Text.h"

namespace {

class UiDlgMsgTest : public UiDialogFixture {};

TEST_F(UiDlgMsgTest, TheBoxAnswersTheGameLooksAndItsChildrenWearThem) {
    uint32_t frame = UiErrorCreate(m_parent, 16, TextBuildCoded(1258), false, false);
    uint32_t box = FrameGetChild(frame, 0);
    ASSERT_NE(box, 0u);
    EXPECT_TRUE(FrameHasClass(box, UiDlgMsgProc));
    EXPECT_TRUE(FrameHasClass(box, DlgMsgProc));
    DlgMsgSkin skin = {};
    FrameSendMessage(box, DLG_MSG_MSG_GET_SKIN, 0, (uintptr_t)&skin);
    EXPECT_EQ(skin.btnProc, UiCtlBtnProc);
    EXPECT_EQ(skin.textProc, UiCtlViewProc);
    uint32_t button = FrameGetChild(box, DLG_MSG_CTL_BTN5);
    ASSERT_NE(button, 0u);
    EXPECT_TRUE(FrameHasClass(button, UiCtlBtnProc));
    uint32_t text = FrameGetChild(box, DLG_MSG_CTL_TEXT);
    ASSERT_NE(text, 0u);
    EXPECT_TRUE(FrameHasClass(text, UiCtlViewProc));
    FrameDestroy(frame);
}

}  // namespace
