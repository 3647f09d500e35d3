// The pre-game frame without a screen: the scene each PregameScene value builds, opening
// character selection at once, the creation model's slot and removing the focused slot.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Composite/CpsData.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Char/UiChSelect.h"
#include "Client/Ui/Char/UiChSummary.h"
#include "Client/Ui/Pregame/PreEnvironment.h"
#include "Client/Ui/Pregame/UiPregame.h"
#include "Client/Ui/Pregame/UiPregameCam.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTimer.h"
#include "Net/Cli/GcCharList.h"
#include "Tests/Support/TestCharEntry.h"
#include "Tests/Support/TestCompositeData.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Client/Const/Tool/ConstManifest.h"
#include "Client/Download/DnApi.h"
#include "Client/Download/DnArchive.h"
#include "Client/Download/DnBloat.h"
#include "Net/FileCli/FcArchive.h"
#include "Tests/Support/FileSrvStandIn.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

namespace {

// The frame under a recorded "Game" in an interactive context: the scenes take the preview
// lights, which only such a context may make.
class UiPregameTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        // The preference setters stamp their changes with the context's clock.
        if (PropGetSlot(PROP_SLOT_TIME) && !((TimeContext*)PropGetSlot(PROP_SLOT_TIME))->realTime)
            TimeSetRealTime(1, TimeGetSystemMs());
        // One character, so that the selection frame stays up instead of opening creation; the
        // slots it added are forgotten, and each test adds its own.
        GcCharListClear();
        TestCharEntry zed;
        zed.name = u"Zed";
        TestCharEntryAdd(zed);
        m_frame = FrameCreate(m_parent, 0x80, 5, UiPregameFrameProc, 0, u"UiPregame");
        SelectNotify(UI_CH_SELECT_NOTIFY_CLEAR, 0);
    }
    void TearDown() override {
        GcCharListClear();
        FrameDestroy(m_frame);
        UiDialogFixture::TearDown();
    }
    static void Run(const std::function<void()>& work) { work(); }
    UiPregameView View() {
        UiPregameView view{};
        Run([&] { EXPECT_TRUE(UiPregameGetView(&view)); });
        return view;
    }
    uint32_t Select() {
        uint32_t id = 0;
        Run([&] { id = FrameGetChild(m_frame, UI_PREGAME_CHILD_CHAR_SELECT); });
        return id;
    }
    // A slot as the selection frame adds it: with a fresh model, or empty.
    void AddSlot(const char16_t* name, bool withModel) {
        Run([&] {
            UiChSummary summary;
            UiChModel* model = withModel ? UiChModel::Create() : nullptr;
            if (model)
                model->AddRef();
            UiChSelectAddSlot add{withModel ? &summary : nullptr, model, name, false};
            FrameNotify(FrameGetChild(m_frame, UI_PREGAME_CHILD_CHAR_SELECT), UI_CH_SELECT_NOTIFY_ADD_SLOT,
                        (uintptr_t)&add, 0);
            if (model)
                model->Release();  // the slot keeps its own reference
        });
    }
    void SelectNotify(uint32_t code, uintptr_t data) {
        Run([&] { FrameNotify(FrameGetChild(m_frame, UI_PREGAME_CHILD_CHAR_SELECT), code, data, 0); });
    }

    uint32_t m_frame = 0;
};

TEST_F(UiPregameTest, WithoutACreateParamCharacterSelectionOpensAtOnce) {
    EXPECT_NE(Select(), 0u);
    uint32_t state = 0;
    Run([&] { FrameSendMessage(m_frame, UI_PREGAME_CTL_GET_STATE, 0, (uintptr_t)&state); });
    EXPECT_EQ(state, (uint32_t)UI_PREGAME_STATE_CHAR_SELECT);
    UiPregameView view = View();
    EXPECT_EQ(view.camera->mode, 3u);
    EXPECT_NE(view.scene, nullptr);
}

// The scene behind the screens is drawn on the frame's 3-D render, which the frame system
// gives only to a frame that clips to its client area: without it nothing draws or clears
// behind log-in and character selection.
TEST_F(UiPregameTest, TheFrameTakesTheThreeDRenderItsSceneDrawsOn) {
    EXPECT_NE(FrameTestStyles(m_frame, FRAME_STYLE_CLIP), 0u);
    IFrameSetScreenSize(640, 480);
    FrameSetRect(m_parent, {0, 0}, {640, 480});
    FrameSetRect(m_frame, {0, 0}, {640, 480});
    FrameLayoutPass();
    const TArray<FrameCacheCommand>& commands = IFrameCacheGetCommands();
    const TArray<Frame*>& frames = IFrameCacheGetCommandFrames();
    unsigned renders = 0;
    for (unsigned i = 0; i < commands.Count(); ++i)
        renders += commands[i].kind == FRAME_CACHE_RENDER_3D && frames[commands[i].index] == IFrameGet(m_frame);
    EXPECT_EQ(renders, 1u);
}

TEST_F(UiPregameTest, SceneValuesBuildTheirChapterAndAnUnchangedValueKeepsTheScene) {
    const struct {
        uint32_t value;
        unsigned chapter;
    } cases[] = {{0, 1}, {3, 4}, {1, 2}, {7, 4}, {2, 3}, {255, 4}};
    for (const auto& c : cases) {
        Run([&] { PrefSetValue(PREF_VALUE_PREGAME_SCENE, c.value); });
        UiPregameView view = View();
        ASSERT_NE(view.scene, nullptr);
        EXPECT_EQ(view.scene->GetChapter(), c.chapter) << c.value;
        EXPECT_EQ(view.sceneNumber, c.value);
        EXPECT_TRUE(view.scene->IsLoaded());
        // The same value again changes nothing.
        Run([&] { FrameSendMessage(m_frame, UI_MSG_PREF_VALUE_CHANGED, PREF_VALUE_PREGAME_SCENE, c.value); });
        EXPECT_EQ(View().scene, view.scene) << c.value;
    }
}

TEST_F(UiPregameTest, CreationIgnoresSceneChangesAndTakesTheFirstEmptySlot) {
    AddSlot(u"Ada", true);
    AddSlot(nullptr, false);
    ASSERT_EQ(View().slotCount, 2u);
    SelectNotify(UI_CH_SELECT_NOTIFY_CREATE, 0);  // slot 0 already has a model
    uint32_t state = 0;
    Run([&] { state = UiPregameGetState(m_frame); });
    EXPECT_EQ(state, (uint32_t)UI_PREGAME_STATE_CREATE);
    EXPECT_EQ(View().camera->mode, 0u);

    PreEnvironment* scene = View().scene;
    Run([&] { PrefSetValue(PREF_VALUE_PREGAME_SCENE, 0); });
    EXPECT_EQ(View().scene, scene);  // ignored while the creation panel exists

    Run([&] { FrameSendMessage(m_frame, UI_PREGAME_CTL_MAKE_CREATION_MODEL, 0, 0); });
    UiPregameView view = View();
    EXPECT_EQ(view.createTargetSlot, 0);
    EXPECT_EQ(view.creationSlot, 1);
    UiChModel* model = nullptr;
    Run([&] { model = UiPregameGetSlotModel(1); });
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Sequence(1), std::vector<uint32_t>{UI_PREGAME_IDLE_SEQUENCE});
    // A second request keeps the one creation model.
    Run([&] { FrameSendMessage(m_frame, UI_PREGAME_CTL_MAKE_CREATION_MODEL, 0, 0); });
    EXPECT_EQ(View().creationSlot, 1);
    int32_t slot = -2;
    Run([&] { FrameSendMessage(m_frame, UI_PREGAME_CTL_GET_CREATION_SLOT, 0, (uintptr_t)&slot); });
    EXPECT_EQ(slot, 1);

    // Leaving the creation model with the panel up drops it and keeps the panel.
    Run([&] { FrameSendMessage(m_frame, UI_PREGAME_CTL_LEAVE_CREATION, 0, 0); });
    EXPECT_EQ(View().creationSlot, -1);
    Run([&] { EXPECT_EQ(UiPregameGetSlotModel(1), nullptr); });
}

TEST_F(UiPregameTest, RemovingTheFocusedSlotByNameClearsTheScenesFocus) {
    AddSlot(u"Ada", true);
    AddSlot(u"Bryn", true);
    SelectNotify(UI_CH_SELECT_NOTIFY_SELECT, (uintptr_t)u"Bryn");
    UiPregameView view = View();
    EXPECT_EQ(view.focusedSlot, 1);
    UiChModel* bryn = nullptr;
    Run([&] { bryn = UiPregameGetSlotModel(1); });
    EXPECT_EQ(view.scene->GetFocusModel(), bryn);

    SelectNotify(UI_CH_SELECT_NOTIFY_REMOVE, (uintptr_t)u"Nobody");  // unknown: nothing
    EXPECT_EQ(View().focusedSlot, 1);
    SelectNotify(UI_CH_SELECT_NOTIFY_REMOVE, (uintptr_t)u"Bryn");
    view = View();
    EXPECT_EQ(view.focusedSlot, -1);
    EXPECT_EQ(view.scene->GetFocusModel(), nullptr);
    Run([&] { EXPECT_EQ(UiPregameGetSlotModel(1), nullptr); });
    Run([&] { EXPECT_NE(UiPregameGetSlotModel(0), nullptr); });
}

TEST_F(UiPregameTest, RenameFindsTheSlotByItsOldName) {
    AddSlot(u"Ada", true);
    UiChSelectRename rename{u"Ada", u"Cora"};
    SelectNotify(UI_CH_SELECT_NOTIFY_RENAME, (uintptr_t)&rename);
    SelectNotify(UI_CH_SELECT_NOTIFY_SELECT, (uintptr_t)u"Cora");
    EXPECT_EQ(View().focusedSlot, 0);
    SelectNotify(UI_CH_SELECT_NOTIFY_SELECT, (uintptr_t)u"Ada");
    EXPECT_EQ(View().focusedSlot, -1);
}

}  // namespace

namespace {

// A scene that answers the cut query as told and counts the questions.
class CutScene : public PreEnvironment {
public:
    explicit CutScene(bool cuts) : PreEnvironment(4), m_cuts(cuts) {}
    int QueryCamera(float, Vec3*, Vec3*, float*) override {
        ++m_queries;
        return m_cuts;
    }
    int m_queries = 0;

protected:
    void Load() override {}
    void Unload() override {}
    void OnRender(float, const Vec3&, const Vec3&) override {}

private:
    bool m_cuts;
};

TEST_F(UiPregameTest, LeavingModeZeroCutsWhenTheSceneAnswersAndGlidesOtherwise) {
    const float heights[3] = {0, 0, 0};  // unmeasured: framed as 70
    struct Case {
        const char* name;
        unsigned from;
        bool sceneCuts;
        bool snaps;
        int queries;
    };
    const Case cases[] = {
        {"0 to 3 with a cut", 0, true, true, 1},
        {"0 to 3 without", 0, false, false, 1},
        {"2 to 3 glides", 2, true, false, 0},
    };
    for (const Case& c : cases) {
        CutScene* scene = new CutScene(c.sceneCuts);
        UiPregameCam cam;
        UiPregameCamInit(&cam);
        cam.mode = c.from;
        cam.pitch.current = cam.pitch.target = 0.5f;
        cam.distance.current = cam.distance.target = 200;
        cam.yaw.current = cam.yaw.target = 1.0f;
        UiPregameCamSetMode(&cam, 3, m_frame, scene, heights);
        EXPECT_EQ(cam.mode, 3u) << c.name;
        EXPECT_EQ(scene->m_queries, c.queries) << c.name;
        EXPECT_FLOAT_EQ(cam.fov.target, UI_PREGAME_CAM_FOV) << c.name;
        EXPECT_FLOAT_EQ(cam.offset.target[0], 0) << c.name;
        if (c.from == 0) {
            EXPECT_FLOAT_EQ(cam.pitch.target, UI_PREGAME_CAM_PITCH) << c.name;
            EXPECT_FLOAT_EQ(cam.distance.target, 100) << c.name;
            EXPECT_FLOAT_EQ(cam.yaw.target, 0) << c.name;
        } else {
            // From mode 2 the targets stay where they were.
            EXPECT_FLOAT_EQ(cam.pitch.target, 0.5f) << c.name;
            EXPECT_FLOAT_EQ(cam.distance.target, 200) << c.name;
            EXPECT_FLOAT_EQ(cam.yaw.target, 1.0f) << c.name;
        }
        if (c.snaps) {
            EXPECT_EQ(cam.pitch.current, cam.pitch.target) << c.name;
            EXPECT_EQ(cam.distance.current, cam.distance.target) << c.name;
            EXPECT_EQ(cam.yaw.current, cam.yaw.target) << c.name;
            EXPECT_EQ(cam.offset.current[1], cam.offset.target[1]) << c.name;
        } else {
            EXPECT_FLOAT_EQ(cam.pitch.current, 0.5f) << c.name;
            EXPECT_FLOAT_EQ(cam.distance.current, 200) << c.name;
        }
        scene->Destroy();
    }
}

}  // namespace

namespace {

constexpr uint32_t PART_FILE = 0x7701;

// A slot whose part's file is not in the archive yet: the placeholder look until the one-second
// poll finds the file.
class UiPregamePartsTest : public UiPregameTest {
protected:
    void SetUp() override {
        UiPregameTest::SetUp();
        TestCompositeData data;
        TestCompositeRecord part;
        part.type = COMPOSITE_TYPE_ITEM_FIRST;
        part.files = {{0, PART_FILE}};
        m_part = data.Add(part);
        TestCompositeRecord armour;
        armour.type = 17;  // the armour kind that shows only with the slot's armour flag
        armour.files = {{0, PART_FILE}};
        m_armour = data.Add(armour);
        ASSERT_TRUE(TestCompositeWriteArchive(COMPOSITE_DATA_FILE_ID, data.Bytes()));
        ASSERT_TRUE(CompositeDataLoad(COMPOSITE_DATA_FILE_ID));
    }
    void TearDown() override {
        UiPregameTest::TearDown();
        CompositeDataFree();
    }
    uint16_t m_part = 0;
    uint16_t m_armour = 0;
};

TEST_F(UiPregamePartsTest, MissingFilesShowThePlaceholderUntilThePollFindsThem) {
    UiChSummary summary;
    summary.chapter = 2;
        summary.components.push_back({m_part, 0x123, 1});
    UiChModel* model = UiChModel::Create();
    model->AddRef();
    UiChSelectAddSlot add{&summary, model, u"Ada", false};
    FrameNotify(Select(), UI_CH_SELECT_NOTIFY_ADD_SLOT, (uintptr_t)&add, 0);
    model->Release();
    UiChModel* slot = UiPregameGetSlotModel(0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(View().deferredCount, 1u);
    EXPECT_EQ(slot->PlaceholderChapter(), 2u);
    EXPECT_TRUE(slot->Parts().empty());

    // The poll comes back every second while the file is missing.
    IFrameTimerRun(0);
    IFrameTimerRun(1.01f);
    EXPECT_EQ(View().deferredCount, 1u);
    EXPECT_TRUE(slot->Parts().empty());

    ASSERT_TRUE(TestCompositeWriteArchive(PART_FILE, "part"));
    IFrameTimerRun(0.5f);
    EXPECT_EQ(View().deferredCount, 1u);  // not a second yet
    IFrameTimerRun(0.51f);
    EXPECT_EQ(View().deferredCount, 0u);
    ASSERT_EQ(slot->Parts().size(), 1u);
    EXPECT_EQ(slot->Parts()[0].compositeId, m_part);
    EXPECT_EQ(slot->Parts()[0].colour, 0x123u);
    EXPECT_EQ(slot->PlaceholderChapter(), 0u);
    EXPECT_EQ(IFrameTimerCount(m_frame), 1u);  // the music's poll alone: no slot waits any more
}

TEST_F(UiPregamePartsTest, APartWhoseFilesAreThereGoesOnAtOnce) {
    ASSERT_TRUE(TestCompositeWriteArchive(PART_FILE, "part"));
    UiChSummary summary;
        summary.components.push_back({m_part, 7, 1});
    UiChModel* model = UiChModel::Create();
    model->AddRef();
    UiChSelectAddSlot add{&summary, model, u"Ada", false};
    FrameNotify(Select(), UI_CH_SELECT_NOTIFY_ADD_SLOT, (uintptr_t)&add, 0);
    model->Release();
    EXPECT_EQ(View().deferredCount, 0u);
    ASSERT_EQ(UiPregameGetSlotModel(0)->Parts().size(), 1u);
}

TEST_F(UiPregamePartsTest, ArmourPartsShowOnlyWithTheSlotsFlag) {
    ASSERT_TRUE(TestCompositeWriteArchive(PART_FILE, "part"));
    for (bool allowArmour : {false, true}) {
        UiChSummary summary;
        summary.components = {{m_part, 7, 1}, {m_armour, 8, 1}};
        UiChModel* model = UiChModel::Create();
        model->AddRef();
        UiChSelectAddSlot add{&summary, model, u"Ada", allowArmour};
        FrameNotify(Select(), UI_CH_SELECT_NOTIFY_ADD_SLOT, (uintptr_t)&add, 0);
        model->Release();
        UiChModel* slot = UiPregameGetSlotModel(allowArmour ? 1 : 0);
        ASSERT_NE(slot, nullptr);
        std::vector<uint32_t> parts;
        for (const UiChModel::Part& part : slot->Parts())
            parts.push_back(part.compositeId);
        std::vector<uint32_t> expected = {m_part};
        if (allowArmour)
            expected.push_back(m_armour);
        EXPECT_EQ(parts, expected);
    }
}

// The download module's own archive, fed by the file-server stand-in on loopback: the slot's
// part file is not local, the frame asks for it, and once the stand-in has delivered it the
// one-second poll puts the part on.
class UiPregameDownloadTest : public UiPregameTest {
protected:
    static constexpr uint32_t DEP_TABLE_FILE_ID = 0x7F000001;
    // The stand-in serves versions under their base id moved up.
    static constexpr uint32_t VERSION_OFFSET = 0x01000000;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(UiPregameTest::SetUp());
        // The archives belong to no context.
        PropContext* context = PropContextGet();
        PropContextSet(nullptr);
        CloseArchive();
        m_folder = TestMakeTempFolder("UiPregameDownloadTest");
        const std::string name = m_folder.string();
        const std::u16string folder(name.begin(), name.end());
        IDnArchiveSetFolder(folder.c_str());
        const bool opened = DnArchiveOpen(true);
        PropContextSet(context);
        ASSERT_TRUE(opened);
        m_open = true;
        DnBloatInstall();
        DownloadSetMode(true);
        TestCompositeData data;
        TestCompositeRecord part;
        part.type = COMPOSITE_TYPE_ITEM_FIRST;
        part.files = {{0, PART_FILE}};
        m_part = data.Add(part);
        ASSERT_TRUE(TestCompositeWriteArchive(COMPOSITE_DATA_FILE_ID, data.Bytes()));
        ASSERT_TRUE(CompositeDataLoad(COMPOSITE_DATA_FILE_ID));
    }
    void TearDown() override {
        // The frame and its slots go before the download module (the base's destroy then
        // finds nothing).
        FrameDestroy(m_frame);
        CompositeDataFree();
        PropContext* context = PropContextGet();
        PropContextSet(nullptr);
        if (m_open)
            DownloadShutdown();
        PropContextSet(context);
        FcArchiveSetBloatProcs(nullptr);
        IDnArchiveSetFolder(nullptr);
        UiPregameTest::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    static void AddWord(std::string* bytes, uint32_t w) {
        for (int i = 0; i < 4; ++i)
            bytes->push_back((char)(w >> (8 * i)));
    }

    std::filesystem::path m_folder;
    bool m_open = false;
    uint16_t m_part = 0;
};

TEST_F(UiPregameDownloadTest, APartFetchedFromTheFileServerGoesOnAtThePoll) {
    FileSrvStandIn srv({2});
    srv.SetIds(ConstManifestGetProgramFileId(), DEP_TABLE_FILE_ID);
    std::string table;
    AddWord(&table, 0);
    AddWord(&table, PART_FILE + VERSION_OFFSET);
    AddWord(&table, PART_FILE);
    AddWord(&table, 0);
    srv.SetFile(PART_FILE + VERSION_OFFSET, "part");
    srv.SetFile(DEP_TABLE_FILE_ID, table);
    HFile settings = FileOpenId(1, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(settings);
    const std::string text = FileSrvStandIn::Settings(srv.Port(), srv.Port(), {{1, 2}});
    FileWrite(settings, text.data(), (uint32_t)text.size());
    HandleClose(settings);
    DownloadStartSelfUpdate(false, 0);

    UiChSummary summary;
    summary.chapter = 2;
    summary.components.push_back({m_part, 0x123, 1});
    UiChModel* model = UiChModel::Create();
    model->AddRef();
    UiChSelectAddSlot add{&summary, model, u"Ada", false};
    FrameNotify(Select(), UI_CH_SELECT_NOTIFY_ADD_SLOT, (uintptr_t)&add, 0);
    model->Release();
    UiChModel* slot = UiPregameGetSlotModel(0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(View().deferredCount, 1u);
    EXPECT_EQ(slot->PlaceholderChapter(), 2u) << "the chapter's stand-in look meanwhile";
    EXPECT_TRUE(slot->Parts().empty());

    char16_t path[FILE_ID_MAX_PATH];
    ArchivePathFromId(path, PART_FILE, 0);
    DownloadProgress progress;
    for (int i = 0; i < 3000 && !FileArchiveHasPath(path); ++i) {
        DownloadGetProgress(&progress);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(FileArchiveHasPath(path)) << "the stand-in never delivered the part";
    std::set<uint32_t> asked;
    for (const FileSrvStandInRequest& r : srv.Requests())
        asked.insert(r.fileId);
    EXPECT_TRUE(asked.count(PART_FILE + VERSION_OFFSET)) << "the frame asked for the part's file";

    IFrameTimerRun(0);
    IFrameTimerRun(1.01f);
    EXPECT_EQ(View().deferredCount, 0u);
    ASSERT_EQ(slot->Parts().size(), 1u);
    EXPECT_EQ(slot->Parts()[0].compositeId, m_part);
    EXPECT_EQ(slot->PlaceholderChapter(), 0u);
}

}  // namespace
