// A preview character in the shared preview lights on a whole screen (TestScreen, llvmpipe)
// against a committed picture (MG_UPDATE_PICTURES=1 writes it): the box character of the
// character screens' tests drawn by a frame as the pre-game scene draws its previews, on the
// left in the preview lights, on the right the same character in no light zone, which stays
// dark.

#include "Client/Ui/UiCharModel.h"

#include "Base/Rtl/File.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsData.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Char/UiChTestCharacter.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelLod.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

using namespace uichtest;

// A frame drawing the two previews, from in front and a little above.
class CPreview : public CCtlInstance {
public:
    static UiChModel* s_models[2];
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId != FRAME_MSG_RENDER_3D || !s_models[0])
            return false;
        m_models.clear();
        s_models[0]->Update(0, &m_models);
        const size_t lit = m_models.size();
        s_models[1]->Update(0, &m_models);
        if (!lit || m_models.size() == lit)
            return false;
        UiCharModelLightsApply((uint32_t)lit, m_models.data());
        GrModelSetLightZone((uint32_t)(m_models.size() - lit), m_models.data() + lit, nullptr);
        FrameSetProjection(ThisFrame(), 0.9f, 1000, 0);
        GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
        const Vec3 eye = {0, 120, -50}, target = {0, 0, -36};
        GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, {0, 0, -1});
        ModelViewSet(eye, {0, -0.99f, 0.11f});
        GrModelSetFrustums((uint32_t)m_models.size(), m_models.data());
        GrDeviceRenderModels(nullptr, (uint32_t)m_models.size(), m_models.data(), 0);
        return false;
    }
    std::vector<HGrModel> m_models;
};
UiChModel* CPreview::s_models[2] = {};

TEST_SCREEN(UiCharModelScreenTest, APreviewInThePreviewLights) {
    TestDataArchive archive;
    archive.MakeFolder("UiCharModelScreen");
    ASSERT_TRUE(archive.Open());
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    TestLogLines log;
    ASSERT_TRUE(WriteCharacter());
    ASSERT_TRUE(ParseComposites());
    FileArchiveWaitCommitted(archive.Get());

    UiCharModelLightsAddRef();
    for (unsigned i = 0; i < 2; ++i) {
        UiChModel* model = UiChModel::Create();
        model->AddRef();
        model->SetComposite(Look());
        model->SetPosition({i ? -28.0f : 28.0f, 0, 0}, 0.5f);
        CPreview::s_models[i] = model;
    }
    const uint32_t frame = FrameCreate(0, FRAME_STYLE_CLIP, 0, CtlInstanceProc<CPreview>, 0, nullptr);
    FrameSetRect(frame, {120, 40}, {400, 400});
    for (unsigned tick = 0; tick < 60; ++tick) {
        CompositeUpdate();
        screen.Tick();
    }
    for (UiChModel* model : CPreview::s_models)
        EXPECT_TRUE(ModelIsBuilt(model->Model()));
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    screen.ExpectPicture(std::string(MG_UI_TEST_DATA) + "/preview-in-lights.png", 3, 200);
    const std::vector<uint32_t> picture = screen.Picture();
    auto at = [&](int x, int y) { return picture[(size_t)y * screen.Width() + (size_t)x] & 0xFFFFFF; };
    EXPECT_GT(at(150, 250) & 0xFF, 0x40u) << std::hex << at(150, 250) << ": the lit torso";
    EXPECT_EQ(at(490, 250), 0u) << std::hex << at(490, 250) << ": the other, outside the zone";

    FrameDestroy(frame);
    for (UiChModel*& model : CPreview::s_models) {
        model->Release();
        model = nullptr;
    }
    UiCharModelLightsRelease();
    CompositeShutdown();
    CompositeDataFree();
    ModelShutdown();
    screen.Quit();
}

}  // namespace
