// The model doll on a whole screen (TestScreen, llvmpipe) against committed pictures
// (MG_UPDATE_PICTURES=1 writes them): a figure of three boxes before the backdrop cylinder,
// the same doll without its backdrop, and an agent doll showing a pet the character client
// knows, before its backdrop.

#include "Client/Ui/Game/GmDoll.h"

#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/ChCliHero.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PtyCliApi.h"
#include "Client/Ui/Game/GmAgentDoll.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsMonster.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

using namespace uictltest;

// The clients' slots the agent doll asks, registered before the first property context.
const bool s_registered = (MissionCliRegisterSlot(), CharCliRegisterSlot(), PartyCliRegisterSlot(), true);

constexpr uint32_t FIGURE_FILE = 0x6601;
constexpr uint32_t BACKDROP_FILES[2] = {122669, 122670};
constexpr uint32_t FRAME_STYLE_3D = 0x80;

std::string DollReference(const char* name) {
    return std::string(MG_UI_GAME_TEST_DATA) + "/" + name + ".png";
}

void TextureReady(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    HGrTexture texture = GrTextureCreateFromFile(path, 0);
    ASSERT_NE(texture, nullptr) << fileId;
    IGrTexturePrepare(IGrTextureGet(texture));
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(texture))) << fileId;
    HandleClose(texture);
}

// The figure's model and the backdrop's two pictures (a band pattern and a soft cloud) in an
// archive of the test's own.
struct DollArchive {
    DollArchive() {
        data.MakeFolder("GmDollScreen");
        EXPECT_TRUE(data.Open());
        // Legs, torso and head, a figure's height from the ground (z runs down).
        TestModelGeometry boxes;
        boxes.layered = {TestModelPlainMaterial()};
        const float parts[3][6] = {{-4, -3, -28, 4, 3, 0}, {-7, -4, -50, 7, 4, -28}, {-4, -4, -60, 4, 4, -50}};
        for (const auto& p : parts)
            boxes.geosets.push_back(TestModelBox(p, p + 3, 0));
        TestModelSkeleton skeleton;
        skeleton.actionPoints = {{0x9a20, {0, 0, -50}, 0, 0}, {0x8ebf, {0, 0, -30}, 0, 0}};
        EXPECT_TRUE(TestModelWriteArchive(FIGURE_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
        WriteArt(data.Get(), BACKDROP_FILES[0], Art({64, 64}, 0xFF2040A0, 0xFF8090B0), {64, 64});
        WriteArt(data.Get(), BACKDROP_FILES[1], Art({64, 64}, 0xFF303030, 0xFF101010), {64, 64});
        FileArchiveWaitCommitted(data.Get());
    }
    TestDataArchive data;
};

// The colour of a pixel counted from the top-left.
uint32_t Pixel(const TestScreen& screen, int x, int y) {
    const std::vector<uint32_t> picture = screen.Picture();
    return picture[(size_t)y * screen.Width() + (size_t)x] & 0xFFFFFF;
}

class DollScene {
public:
    explicit DollScene(uint32_t style) {
        // The doll fills its parent, as in the windows that hold one.
        const uint32_t root = IFrameGetId(IFrameGetRoot());
        m_window = FrameCreate(root, 0, 0, CtlInstanceProc<CCtlInstance>, 0, nullptr);
        FrameSetRect(m_window, {100, 60}, {440, 360});
        m_doll = FrameCreate(m_window, FRAME_STYLE_3D | style, 1, GmDollProc, 0, nullptr);
        m_composite = CompositeCreateMonster(FIGURE_FILE, 0, Vec3{0, 0, 0}, nullptr, nullptr);
        FrameSendMessage(m_doll, DOLL_MSG_SET_COMPOSITE, (uintptr_t)&m_composite, 0);
    }
    ~DollScene() {
        FrameDestroy(m_window);
        if (m_composite)
            HandleClose(m_composite);
    }
    uint32_t m_window = 0, m_doll = 0;
    HComposite m_composite = nullptr;
};

TEST_SCREEN(GmDollScreenTest, AFigureBeforeItsTintedBackdrop) {
    DollArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    for (uint32_t file : BACKDROP_FILES)
        ASSERT_NO_FATAL_FAILURE(TextureReady(file));
    {
        DollScene scene(DOLL_STYLE_BACKGROUND);
        GmDollBackgroundColor colour = {{200, 150, 110, 255}, 1};
        FrameSendMessage(scene.m_doll, DOLL_MSG_SET_BACKGROUND_COLOR, (uintptr_t)&colour, 0);
        screen.Advance(1.0f);
        GmDollView view{};
        ASSERT_TRUE(GmDollGetView(scene.m_doll, &view));
        EXPECT_TRUE(view.ready);
        screen.ExpectPicture(DollReference("doll-backdrop"), 3, 64);
        // Beside the figure, inside the doll: the cylinder, not the cleared black.
        EXPECT_NE(Pixel(screen, 120, 300), 0u);
    }
    screen.Quit();
}

TEST_SCREEN(GmDollScreenTest, AFigureWithoutABackdrop) {
    DollArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    {
        DollScene scene(0);
        screen.Advance(1.0f);
        screen.ExpectPicture(DollReference("doll-plain"), 3, 64);
        EXPECT_EQ(Pixel(screen, 120, 300), 0u);
    }
    screen.Quit();
}

TEST_SCREEN(GmDollScreenTest, AnAgentDollShowsAPetBeforeItsBackdrop) {
    ASSERT_TRUE(s_registered);
    DollArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    for (uint32_t file : BACKDROP_FILES)
        ASSERT_NO_FATAL_FAILURE(TextureReady(file));
    constexpr uint32_t PET = 50;
    PetAdd(PET, 0, u"Pet", FIGURE_FILE, 0, 0);
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    const uint32_t window = FrameCreate(root, 0, 0, CtlInstanceProc<CCtlInstance>, 0, nullptr);
    FrameSetRect(window, {200, 100}, {300, 400});
    const uint32_t agentDoll =
        FrameCreate(window, FRAME_STYLE_3D | AGENT_DOLL_STYLE_ENABLE_BACKGROUND, 0, GmAgentDollProc, 0, nullptr);
    FrameSendMessage(agentDoll, AGENT_DOLL_MSG_SET_AGENT, PET, 0);
    const uint32_t doll = FrameGetChild(agentDoll, AGENT_DOLL_CHILD_DOLL);
    ASSERT_NE(doll, 0u);
    screen.Advance(1.0f);
    GmDollView view{};
    ASSERT_TRUE(GmDollGetView(doll, &view));
    EXPECT_TRUE(view.hasModel) << "the pet's monster composite";
    EXPECT_TRUE(view.ready);
    screen.ExpectPicture(DollReference("agent-doll-pet"), 3, 64);
    FrameDestroy(window);
    PetRemove(PET);
    screen.Quit();
}

}  // namespace
