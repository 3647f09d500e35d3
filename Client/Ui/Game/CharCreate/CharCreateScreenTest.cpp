// Character creation's self-drawn controls on a whole screen (TestScreen, llvmpipe) against
// committed pictures (MG_UPDATE_PICTURES=1 writes them): the dye pickers of the item colours
// (eight dyes in two rows, one picked), and the step indicator in the appearance step (two
// steps completed, the current one with its label on its bar).

#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstChapter.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/Game/CharCreate/CrItemColor.h"
#include "Client/Ui/Game/CharCreate/CrModes.h"
#include "Client/Ui/Game/CharCreate/CrSteps.h"
#include "Client/Ui/Char/UiChTestCharacter.h"
#include "Client/Composite/CpsApi.h"
#include "Engine/Model/ModelApi.h"
#include "Client/Ui/UiTestHome.h"
#include "Client/Ui/Game/CharCreate/CrState.h"
#include "Client/Ui/Game/Controls/GmCtlColorPick.h"

#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

constexpr uint32_t STRINGS = 131072;

std::string Reference(const char* name) { return std::string(MG_UI_GAME_TEST_DATA) + "/" + name + ".png"; }

struct CreationTexts {
    CTestTextFileLoader loader;
    std::u16string path = TestArchivePath(1000);
    std::vector<std::u16string> strings = std::vector<std::u16string>(STRINGS);

    void Load() {
        const char16_t* labels[] = {u"Chapter", u"Profession", u"Sex", u"Appearance", u"Body", u"Name",
                                    u"Hard mode", u"Self found", u"First chapter only"};
        const uint32_t ids[] = {348, 349, 351, 346, 347, 350, 79790, 79878, 79792};
        for (unsigned i = 0; i < 9; ++i)
            strings[ids[i]] = labels[i];
        std::vector<const char16_t*> pointers;
        for (const std::u16string& s : strings)
            pointers.push_back(s.c_str());
        CtlTestLoadStrings(&loader, path, pointers.data(), STRINGS, STRINGS);
    }
};

void RegisterFonts() {
    const std::string name = std::string(MG_FONT_FIXTURES) + "/Latin16x14_0021.fnt";
    const std::u16string wide(name.begin(), name.end());
    const char16_t* names[] = {wide.c_str()};
    const FrameFontRange ranges[] = {{0x21, 0xA1}};
    FrameFontRegister(0, 0, 0, 0, {16, 14}, 1, names, ranges, 0);
    FrameRegisterTextStyle(7, 0, 0, 0xFFF0E0A0, nullptr);
    FrameRegisterTextStyle(8, 0, 0, 0xFFD0D0D0, nullptr);
}

TEST_SCREEN(CharCreateScreenTest, DyePickers) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t dyes[CR_ITEM_COLOR_DYES_MAX];
    uint32_t count = CrDyeList(dyes);
    ASSERT_EQ(count, 8u);
    // Two rows of four, as the item colours show them, then one row of eight; each with a pick.
    const struct {
        uint32_t rows;
        int32_t picked;
        Vec2 at, size;
    } pickers[] = {{2, 0, {40, 300}, {200, 100}}, {2, 5, {300, 300}, {200, 100}}, {1, 7, {40, 150}, {460, 50}}};
    uint32_t code = 1;
    for (const auto& p : pickers) {
        GmCtlColorPickParam param = {dyes, 0, 0, count, p.rows, p.picked};
        uint32_t pick = FrameCreate(root, 0, code++, GmCtlColorPickProc, (uintptr_t)&param, nullptr);
        FrameSetRect(pick, p.at, p.size);
    }
    screen.Advance(0.5f);
    screen.ExpectPicture(Reference("creation-dye-pickers"), 3, 64);
    screen.Quit();
}

TEST_SCREEN(CharCreateScreenTest, StepIndicatorInTheAppearanceStep) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    CreationTexts texts;
    texts.Load();
    RegisterFonts();
    CrContext context;
    context.Init(0);
    context.SetState(CREATE_STATE_APPEARANCE);
    uint32_t root = IFrameGetId(IFrameGetRoot());
    CrContext* param = &context;
    uint32_t indicator = FrameCreate(root, 0, 10, CrStateProc, (uintptr_t)param, u"State");
    Vec2 size = FrameGetRootSize();
    FrameSetRect(indicator, {0, size.y - 80}, {size.x, 60});
    screen.Advance(1.0f);
    screen.ExpectPicture(Reference("creation-step-indicator"), 3, 64);
    screen.Quit();
}

// The creation modes of the name step in the first chapter: three check toggles with their mode
// icons, the first one on. The check box arts are framed fixtures; the game's forms place the
// toggles, here one under another.
TEST_SCREEN(CharCreateScreenTest, TheModeTogglesOfTheFirstChapter) {
    UiTestHome home("CharCreateScreen");
    TestDataArchive archive;
    archive.MakeFolder("CharCreateScreen");
    ASSERT_TRUE(archive.Open());
    HArchive a = archive.Get();
    uictltest::WriteArt(a, UI_CTL_BTN_ART_CHECK_IMAGES, uictltest::Art({128, 32}, 0xFFE0E0E0, 0xFF203040, 6),
                        {128, 32});
    FileArchiveWaitCommitted(a);
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    CreationTexts texts;
    texts.Load();
    RegisterFonts();
    CrContext context;
    context.Init(0);
    context.SetChapter(1);
    context.SetFlags(CREATE_FLAG_MODE_A);
    uint32_t root = IFrameGetId(IFrameGetRoot());
    CrContext* param = &context;
    uint32_t modes = FrameCreate(root, 0, 12, CrModesProc, (uintptr_t)param, u"Modes");
    FrameSetRect(modes, {100, 100}, {400, 200});
    float y = 240;
    for (uint32_t code = 0; code < CR_MODES_TOGGLES; ++code) {
        uint32_t toggle = FrameGetChild(modes, code);
        if (!toggle)
            continue;
        FrameSetRect(toggle, {20, y - 100}, {300, 32});
        // The mode icon at the toggle's left (its first child); its art is the game's, so it
        // shows as a plain square.
        if (uint32_t icon = FrameGetChild(toggle, 1))
            FrameSetRect(icon, {-28, 4}, {24, 24});
        y -= 48;
    }
    ASSERT_NE(FrameGetChild(modes, CR_MODES_CHILD_MODE_A), 0u);
    ASSERT_NE(FrameGetChild(modes, CR_MODES_CHILD_CHAPTER1), 0u);
    for (int i = 0; i < 20; ++i)
        screen.Advance(0.05f);
    screen.ExpectPicture(Reference("creation-mode-toggles"), 3, 64);
    screen.Quit();
}

// The sex step's cards show live previews: each sex of the character drawn every frame into a
// render target of its own (llvmpipe has them), here the box character of the preview tests.
TEST_SCREEN(CharCreateScreenTest, TheSexCardsShowLivePreviews) {
    TestDataArchive archive;
    archive.MakeFolder("CharCreateSexCards");
    ASSERT_TRUE(archive.Open());
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_TRUE(uichtest::WriteCharacter());
    // The previews look at the character's anchor point (key 36543), at its feet.
    TestModelSkeleton skeleton;
    skeleton.cylinders = {{0, 20, 72, 0}};
    skeleton.actionPoints = {{36543, {0, 0, 0}, 0, 0}, {UI_CH_PORTRAIT_HEAD_KEY, {0, 0, uichtest::HEAD_POINT_Z}, 0, 0}};
    skeleton.sectionFlags = MODEL_SKEL_SECTION_COMPOSITED;
    skeleton.sequences = {ModelFileSequence{0, uichtest::IDLE_ID, 0, 200000, 0, 0, 0, 0}};
    ASSERT_TRUE(TestModelWriteArchive(uichtest::BODY_FILE, 2, TestModelExpanded(nullptr, &skeleton)));
    ASSERT_TRUE(uichtest::ParseComposites());
    FileArchiveWaitCommitted(archive.Get());
    CreationTexts texts;
    texts.Load();
    RegisterFonts();
    CrContext context;
    context.Init(0);
    context.SetRoleplay();
    uint32_t root = IFrameGetId(IFrameGetRoot());
    CrContext* param = &context;
    uint32_t sex = FrameCreate(root, 0, 13, CrSexProc, (uintptr_t)param, u"Sex");
    Vec2 size = FrameGetRootSize();
    FrameSetRect(sex, {0, 0}, size);
    for (int i = 0; i < 60; ++i) {
        CompositeUpdate();
        screen.Tick();
    }
    screen.ExpectPicture(Reference("creation-sex-cards"), 3, 200);
    FrameDestroy(sex);
    CompositeShutdown();
    CompositeDataFree();
    ModelShutdown();
    screen.Quit();
}

// The profession step of the first chapter: a card for each profession offered there, captioned
// with its name, the first one selected. The card pictures are the game's art, so each card
// shows a plain face.
TEST_SCREEN(CharCreateScreenTest, TheProfessionCardsOfTheFirstChapter) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    CreationTexts texts;
    for (unsigned profession = 1; profession < CHAR_PROFESSIONS; ++profession) {
        static const char16_t* const names[] = {u"Fighter", u"Archer", u"Healer", u"Summoner", u"Trickster",
                                                u"Caster", u"Blade", u"Spirit", u"Herald", u"Reaper"};
        texts.strings[ConstCharGetProfessionTextId(profession)] = names[profession - 1];
    }
    texts.Load();
    RegisterFonts();
    FrameRegisterTextStyle(9, 0, 0, 0xFFFFFFFF, nullptr);
    CrContext context;
    context.Init(0);
    context.SetRoleplay();
    context.SetChapter(1);
    uint32_t root = IFrameGetId(IFrameGetRoot());
    CrContext* param = &context;
    uint32_t step = FrameCreate(root, 0, 14, CrProfessionProc, (uintptr_t)param, u"Profession");
    Vec2 size = FrameGetRootSize();
    FrameSetRect(step, {0, 0}, size);
    uint32_t offered[CHAR_PROFESSIONS] = {};
    uint32_t count = 0;
    FrameSendMessage(step, CR_PROFESSION_MSG_GET_OFFERED, (uintptr_t)offered, (uintptr_t)&count);
    EXPECT_EQ(count, 6u) << "the first chapter's six professions";
    EXPECT_EQ(offered[0], 1u);
    for (int i = 0; i < 30; ++i)
        screen.Advance(0.05f);
    screen.ExpectPicture(Reference("creation-profession-cards"), 3, 64);
    FrameDestroy(step);
    screen.Quit();
}

// The chapter step: the three chapters' cards captioned with their names, the last one selected
// (and so the context's chapter). Plain faces stand for the chapters' art.
TEST_SCREEN(CharCreateScreenTest, TheChapterCards) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    CreationTexts texts;
    static const char16_t* const names[] = {u"First", u"Second", u"Third"};
    for (unsigned chapter = 1; chapter <= 3; ++chapter)
        texts.strings[ConstChapterGetValue1(chapter)] = names[chapter - 1];
    texts.Load();
    RegisterFonts();
    FrameRegisterTextStyle(9, 0, 0, 0xFFFFFFFF, nullptr);
    CrContext context;
    context.Init(0);
    context.SetRoleplay();
    uint32_t root = IFrameGetId(IFrameGetRoot());
    CrContext* param = &context;
    uint32_t step = FrameCreate(root, 0, 15, CrChapterProc, (uintptr_t)param, u"Chapter");
    FrameSetRect(step, {0, 0}, FrameGetRootSize());
    EXPECT_EQ(context.GetChapter(), 3u);
    for (int i = 0; i < 30; ++i)
        screen.Advance(0.05f);
    screen.ExpectPicture(Reference("creation-chapter-cards"), 3, 64);
    FrameDestroy(step);
    screen.Quit();
}

}  // namespace
