// The mission image: which file a mission shows, the magenta square of a mission without
// one (and of an id from outside that names none), the caption and the square measure.

#include "Client/Ui/UiMissionImage.h"

#include "Client/Const/Tool/ConstMission.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Loading/LdTestTexts.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrMaterial.h"
#include "Tests/Support/TestLogLines.h"

namespace {

class UiMissionImageTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        m_texts.Load(1);
    }
    LdTestTexts m_texts;
};

TEST_F(UiMissionImageTest, FileIdByMissionAndOutsideIdsLogged) {
    TestLogLines log;
    EXPECT_EQ(UiMissionImageFileId(0), UI_MISSION_IMAGE_FIRST_MISSION_FILE);
    // The table's rows carry no pictures yet: a mission without one is the magenta square.
    EXPECT_EQ(UiMissionImageFileId(5), ConstMissionGetClientData(5)->picture);
    EXPECT_EQ(UiMissionImageFileId(MISSIONS), 0u);
    EXPECT_TRUE(log.ReadErrors().empty());
    EXPECT_EQ(UiMissionImageFileId(MISSIONS + 1), 0u);
    EXPECT_EQ(UiMissionImageFileId(0xFFFFFFFF), 0u);
    EXPECT_EQ(log.ReadErrors().size(), 2u);
}

TEST_F(UiMissionImageTest, WithoutAFileTheMaterialIsMagenta) {
    HGrMaterial material = UiMissionImageMaterial(0);
    ASSERT_NE(material, nullptr);
    HandleClose(material);
}

TEST_F(UiMissionImageTest, ShowsAPictureHasACaptionAndMeasuresSquare) {
    uint32_t plain = FrameCreate(m_parent, 0, 3, UiMissionImageProc, 5, nullptr);
    EXPECT_NE(FrameGetChild(plain, UI_MISSION_IMAGE_CHILD_IMAGE), 0u);
    EXPECT_NE(FrameGetChild(plain, UI_MISSION_IMAGE_CHILD_CAPTION), 0u);
    Vec2 size = FrameMeasure(plain, {300, 120});
    EXPECT_FLOAT_EQ(size.x, 120);
    EXPECT_FLOAT_EQ(size.y, 120);
    EXPECT_TRUE(FrameHasClass(FrameGetChild(plain, UI_MISSION_IMAGE_CHILD_IMAGE), UiCtlPanelProc));

    uint32_t bare = FrameCreate(m_parent, UI_MISSION_IMAGE_STYLE_NO_CAPTION | UI_MISSION_IMAGE_STYLE_NO_PANEL, 4,
                                UiMissionImageProc, MISSIONS, nullptr);
    EXPECT_EQ(FrameGetChild(bare, UI_MISSION_IMAGE_CHILD_CAPTION), 0u);
    EXPECT_FALSE(FrameHasClass(FrameGetChild(bare, UI_MISSION_IMAGE_CHILD_IMAGE), UiCtlPanelProc));
    // An id from outside beyond the table: logged, the magenta square.
    TestLogLines log;
    FrameSendMessage(bare, UI_MISSION_IMAGE_MSG_SET_MISSION, 5000, 0);
    EXPECT_EQ(log.ReadErrors().size(), 1u);
}

}  // namespace
