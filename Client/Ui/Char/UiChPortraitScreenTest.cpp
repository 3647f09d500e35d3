// The character cards with live portraits on a whole screen (TestScreen, llvmpipe) against a
// committed picture (MG_UPDATE_PICTURES=1 writes it): three characters of a composite made of
// boxes, each drawn every frame into one of the eight 128 x 128 targets over the background of
// the region it was last in (the middle one's map is unknown), a fourth slot empty, the shelf along the foot.

#include "Client/Ui/Char/UiChSelector.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Composite/CpsData.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Char/UiChSelect.h"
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

// The clients' slots, registered before the first property context.
const bool s_slots = (CharTestRegisterModule(), ItemCliRegisterSlot(), true);

constexpr uint32_t BODY_FILE = 0x7110;
constexpr uint32_t HEAD_FILE = 0x7111;
constexpr uint32_t TORSO_FILE = 0x7112;
constexpr uint32_t LEGS_FILE = 0x7113;
constexpr uint32_t HAIR_FILE = 0x7114;
constexpr uint32_t IDLE_ID = 0x8985FC38;

std::string Reference(const char* name) {
    return std::string(MG_UI_CHAR_TEST_DATA) + "/" + name + ".png";
}

// A one-level DDS file shading from one colour at the top to another at the foot, so a picture
// turned over shows.
std::string Shaded(Coord2u dims, uint32_t top, uint32_t foot) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (uint32_t y = 0; y < dims.y; ++y)
        for (uint32_t x = 0; x < dims.x; ++x) {
            uint32_t c = 0xFF000000;
            for (unsigned shift = 0; shift < 24; shift += 8) {
                uint32_t a = (top >> shift) & 0xFF, b = (foot >> shift) & 0xFF;
                c |= ((a * (dims.y - 1 - y) + b * y) / (dims.y - 1)) << shift;
            }
            ((uint32_t*)slots[0])[y * dims.x + x] = c;
        }
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSaveToMemory(&file, u"image.dds", slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1));
    GrImageFree(slots);
    return std::string((const char*)file.Ptr(), file.Count());
}

// The character: a skeleton with a head point and boxes for legs, torso, head and hair, each
// above the last (z runs down).
bool WriteCharacter() {
    TestModelSkeleton skeleton;
    skeleton.cylinders = {{0, 20, 72, 0}};
    skeleton.actionPoints = {{UI_CH_PORTRAIT_HEAD_KEY, {0, 0, -62}, 0, 0}};
    skeleton.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
    skeleton.sequences = {ModelFileSequence{0, IDLE_ID, 0, 200000, 0, 0, 0, 0}};
    auto part = [](const float low[3], const float high[3]) {
        TestModelGeometry g;
        g.layered = {TestModelPlainMaterial()};
        g.geosets = {TestModelBoxOnBone(low, high, 0, 0)};
        return g;
    };
    const float legsLow[3] = {-7, -4, -28}, legsHigh[3] = {7, 4, 0};
    const float torsoLow[3] = {-10, -5, -54}, torsoHigh[3] = {10, 5, -28};
    const float headLow[3] = {-3, -3, -66}, headHigh[3] = {3, 3, -57};
    const float hairLow[3] = {-3.5f, -4, -68}, hairHigh[3] = {3.5f, 1, -64};
    const TestModelGeometry legs = part(legsLow, legsHigh), torso = part(torsoLow, torsoHigh),
                            head = part(headLow, headHigh), hair = part(hairLow, hairHigh);
    return TestModelWriteArchive(BODY_FILE, 2, TestModelExpanded(nullptr, &skeleton)) &&
           TestModelWriteArchive(LEGS_FILE, 2, TestModelExpanded(&legs, nullptr)) &&
           TestModelWriteArchive(TORSO_FILE, 2, TestModelExpanded(&torso, nullptr)) &&
           TestModelWriteArchive(HEAD_FILE, 2, TestModelExpanded(&head, nullptr)) &&
           TestModelWriteArchive(HAIR_FILE, 2, TestModelExpanded(&hair, nullptr));
}

bool ParseComposites() {
    TestCompositeData data;
    const uint16_t body = data.Add({1, 0, 0, {{0, BODY_FILE}, {5, BODY_FILE}}});
    data.lists[{0, 1, 1}] = {body};
    // The four body parts (types 3 to 6), the face (11) and the hair (13).
    const std::pair<unsigned, uint32_t> parts[] = {{3, TORSO_FILE}, {4, LEGS_FILE}, {5, LEGS_FILE},
                                                   {6, TORSO_FILE}, {11, HEAD_FILE}, {13, HAIR_FILE}};
    for (const auto& p : parts)
        data.lists[{0, 1, p.first}] = {data.Add({p.first, 1, 0, {{0, p.second}, {5, p.second}}})};
    const std::string bytes = data.Bytes();
    return CompositeDataParse((uint32_t)bytes.size(), bytes.data());
}

UiChEntry Entry(const char16_t* name, uint32_t mapId) {
    UiChEntry entry;
    UiChNameCopy(entry.name, name);
    const std::string s = TestCharSummary(CharDataAppearanceMake(3, 1), 1, false, 20, mapId);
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
        models[i]->SetComposite(CharDataAppearanceMake(3, 1));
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
    for (const std::string& line : log.Read())
        ADD_FAILURE() << line;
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
