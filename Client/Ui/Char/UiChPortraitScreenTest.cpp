// The character cards with live portraits on a whole screen (TestScreen, llvmpipe) against a
// committed picture (MG_UPDATE_PICTURES=1 writes it): three characters of a composite made of
// boxes, each drawn every frame into one of the eight 128 x 128 targets over the background of
// the region it was last in (the middle one's map is unknown), a fourth slot empty, the shelf along the foot.

#include "Client/Ui/Char/UiChSelector.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Client/Char/CharData.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsData.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Char/UiChSelect.h"
#include "Client/Ui/Char/UiChTestCharacter.h"
#include "Client/Ui/UiCardSelect.h"
#include "Client/Ui/UiCharModel.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/TestCharEntry.h"
#include "Tests/Support/TestCompositeData.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestScreen.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

using namespace uichtest;

std::string Reference(const char* name) {
    return std::string(MG_UI_CHAR_TEST_DATA) + "/" + name + ".png";
}

UiChEntry Entry(const char16_t* name, uint32_t mapId) {
    UiChEntry entry;
    UiChNameCopy(entry.name, name);
    const std::string s = TestCharSummary(Look(), 1, false, 20, mapId);
    entry.summaryBytes = (uint32_t)s.size();
    memcpy(entry.summary, s.data(), s.size());
    return entry;
}

TEST_SCREEN(UiChPortraitScreenTest, ThreeCardsWithLivePortraits) {
    TestDataArchive archive;
    archive.MakeFolder("UiChPortraitScreen");
    ASSERT_TRUE(archive.Open());
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    TestLogLines log;
    ASSERT_TRUE(WriteCharacter());
    ASSERT_TRUE(ParseComposites());
    // Two were last in a known map, the middle one in a map past the table: the unknown
    // background.
    const uint32_t maps[3] = {248, 900, 248};
    const uint32_t known = UiChSelectorRegionBackground(ConstMissionGetClientData(248)->region);
    ASSERT_NE(known, UI_CH_CARD_BACKGROUND_UNKNOWN);
    ASSERT_TRUE(TestModelWriteArchive(known, 0, Shaded({32, 32}, 0xFF2050C0, 0xFF102040)));
    ASSERT_TRUE(TestModelWriteArchive(UI_CH_CARD_BACKGROUND_UNKNOWN, 0, Shaded({32, 32}, 0xFFC06020, 0xFF402010)));
    ASSERT_TRUE(TestModelWriteArchive(UI_CH_CARD_EMPTY_FILE, 0, Shaded({32, 32}, 0xFF606060, 0xFF303030)));
    ASSERT_TRUE(TestModelWriteArchive(UI_CH_SHELF_FILE, 0, Shaded({64, 64}, 0xFF806040, 0xFF403020)));
    FileArchiveWaitCommitted(archive.Get());

    UiCharModelLightsAddRef();
    const char16_t* const names[3] = {u"Abel Bryn", u"Cora Dane", u"Edda Fell"};
    UiChModel* models[3] = {};
    for (unsigned i = 0; i < 3; ++i) {
        models[i] = UiChModel::Create();
        models[i]->AddRef();
        models[i]->SetComposite(Look());
        models[i]->SetPosition({0, 0, 0}, 0.4f * (float)i - 0.4f);
    }

    const uint32_t root = IFrameGetId(IFrameGetRoot());
    screen.Tick();  // the root takes the screen's size
    const FrameBox box = FrameGetFrameRect(root);
    const uint32_t selector = FrameCreate(root, 0, 21, UiChSelectorProc, 0, u"Selector");
    ASSERT_TRUE(selector);
    FrameSetRect(selector, {0, 0}, {box.x1 - box.x0, box.y1 - box.y0});
    UiChSelectorStats stats;
    ASSERT_TRUE(UiChSelectorGetStats(selector, &stats));
    EXPECT_TRUE(stats.portraitsUsable) << "the device draws into render targets";
    for (unsigned i = 0; i < 3; ++i) {
        const UiChEntry entry = Entry(names[i], maps[i]);
        UiChSelectorAdd add = {&entry, models[i]};
        FrameSendMessage(selector, UI_CH_SELECTOR_MSG_ADD, (uintptr_t)&add, 0);
    }
    UiChSelectorAdd empty = {nullptr, nullptr};
    FrameSendMessage(selector, UI_CH_SELECTOR_MSG_ADD, (uintptr_t)&empty, 0);
    FrameSendMessage(selector, UI_CH_SELECTOR_MSG_SELECT, (uintptr_t)names[1], 0);

    screen.Tick();
    {
        // The shelf's texture is read as the device asks for it: here at once.
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, UI_CH_SHELF_FILE);
        HGrTexture texture = GrTextureCreateFromFile(path, 0x30);
        IGrTexturePrepare(IGrTextureGet(texture));
        EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(texture)));
        HandleClose(texture);
    }
    // The parts load over a few frames; each frame lights the previews as the pre-game does.
    for (unsigned tick = 0; tick < 90; ++tick) {
        CompositeUpdate();
        std::vector<HGrModel> drawn;
        for (UiChModel* model : models)
            model->Update(0, &drawn);
        if (!drawn.empty())
            UiCharModelLightsApply((uint32_t)drawn.size(), drawn.data());
        screen.Tick();
    }
    for (UiChModel* model : models)
        EXPECT_TRUE(ModelIsBuilt(model->Model()));
    EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{});
    ASSERT_TRUE(UiChSelectorGetStats(selector, &stats));
    EXPECT_GE(stats.portraitsDrawn, 3u * 60);
    screen.ExpectPicture(Reference("char-portraits"), 3, 400);

    FrameDestroy(selector);
    for (UiChModel* model : models)
        model->Release();
    UiCharModelLightsRelease();
    CompositeShutdown();
    CompositeDataFree();
    ModelShutdown();
    screen.Quit();
}

}  // namespace
