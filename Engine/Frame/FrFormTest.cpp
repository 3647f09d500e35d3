#include "Engine/Frame/FrForm.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Str.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestLayout.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>
#include <string>

namespace {

constexpr uint32_t LB = FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM;

// Two control names that differ in more than case yet have the same StrHashI.
const char16_t COLLIDING_A[] = u"CtlQB";
const char16_t COLLIDING_B[] = u"CtlAR";

std::string Utf16File(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back((char)(c & 0xFF));
        bytes.push_back((char)(c >> 8));
    }
    return bytes;
}

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class FrameForms : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        m_folder = TestMakeTempFolder("FrFormTest");
    }
    void TearDown() override {
        LayoutFixture::TearDown();
        std::filesystem::remove_all(m_folder);
    }

    // Writes the text as a form file and loads it; returns what loading logged.
    std::vector<std::string> Load(const std::u16string& text) {
        std::filesystem::path path = m_folder / ("forms" + std::to_string(m_files++) + ".txt");
        TestWriteFile(path, Utf16File(text));
        TestLogLines lines;
        FrameLoadForms(Wide(path.string()).c_str());
        return lines.Read();
    }

    // A window frame at a rect of the root with named children, the form applied.
    uint32_t Window(const char16_t* form, float x, float y, float w, float h, std::vector<const char16_t*> names,
                    std::vector<uint32_t>* children) {
        uint32_t window = MakeLaidOut(0, x, y, w, h);
        for (const char16_t* name : names)
            children->push_back(Make(window, 0, 0, name));
        FrameSetForm(window, form);
        FrameLayoutPass();
        return window;
    }

    std::filesystem::path m_folder;
    unsigned m_files = 0;
};

const char16_t EXAMPLE[] =
    u"[DlgExample]\r\n"
    u"DefSize=300,200\r\n"
    u"BtnClose=272,8,20,20,TR\r\n"
    u"List=8,36,284,156,LRTB,0,40\r\n";

TEST_F(FrameForms, TheExampleFormPlacesItsControlsAndFollowsTheWindow) {
    EXPECT_TRUE(Load(EXAMPLE).empty());
    std::vector<uint32_t> c;
    uint32_t window = Window(u"dlgexample", 100, 50, 300, 200, {u"BtnClose", u"list"}, &c);
    EXPECT_EQ(LocalRect(c[0]), (FrameBox{272, 172, 292, 192}));
    EXPECT_EQ(LocalRect(c[1]), (FrameBox{8, 8, 292, 164}));
    EXPECT_EQ(FrameGetMinSize(c[1]), (Vec2{0, 40}));
    FrameSetSize(window, {400, 300});
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(c[0]), (FrameBox{372, 272, 392, 292}));
    EXPECT_EQ(LocalRect(c[1]), (FrameBox{8, 8, 392, 264}));
    // A placement of its own takes a child off its form position.
    FrameSetRect(c[0], {1, 2}, {3, 4});
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(c[0]), (FrameBox{1, 2, 4, 6}));
}

TEST_F(FrameForms, AFormIsReadFromTheDataArchiveToo) {
    TestDataArchive data;
    ASSERT_TRUE(data.Create("FrFormTest"));
    HFile file = FileOpenArchiveId(data.Get(), 0x4321, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    std::string bytes = Utf16File(EXAMPLE);
    FileWrite(file, bytes.data(), (uint32_t)bytes.size());
    HandleClose(file);
    FileArchiveWaitCommitted(data.Get());

    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, 0x4321);
    TestLogLines lines;
    FrameLoadForms(path);
    MakeArchiveFilePath(path, 0x4322);
    FrameLoadForms(path);
    EXPECT_EQ(lines.Read(), (std::vector<std::string>{"2:Frame: Failed to load form file 0x004322"}));
    std::vector<uint32_t> c;
    Window(u"DlgExample", 0, 0, 300, 200, {u"BtnClose"}, &c);
    EXPECT_EQ(LocalRect(c[0]), (FrameBox{272, 172, 292, 192}));
}

TEST_F(FrameForms, AMissingFileIsLoggedAndItsControlsSitAtTheLowCorner) {
    std::string missing = (m_folder / "none.txt").string();
    TestLogLines lines;
    FrameLoadForms(Wide(missing).c_str());
    EXPECT_EQ(lines.Read(), (std::vector<std::string>{"2:Frame: Failed to load form file " + missing}));
    std::vector<uint32_t> c;
    Window(u"DlgExample", 0, 0, 300, 200, {u"BtnClose"}, &c);
    s_testMeasure[c[0]] = {12, 14};
    FrameLayoutPass();
    EXPECT_EQ(IFrameGet(c[0])->form.m_ctlSpec, -1);
    EXPECT_EQ(LocalRect(c[0]), (FrameBox{0, 0, 0, 0}));
    FrameInvalidateLayout(c[0]);
    FrameSetSize(c[0], {0, 0});
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(c[0]), (FrameBox{0, 0, 12, 14}));
}

struct ScaleCase {
    const char* name;
    const char16_t* scaleMode;
    FrameBox rect;
};

TEST_F(FrameForms, AContainFormScalesUniformlyToFitItsWindow) {
    // A 600 x 400 window, a 300 x 100 form: the scale is 2, the smaller of 2 and 4.
    const ScaleCase cases[] = {
        {"contain", u"contain", {20, 240, 60, 280}},
        {"capitals", u"CONTAIN", {20, 240, 60, 280}},
        {"another word", u"stretch", {160, 220, 180, 240}},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        IFrameFormShutdown();
        std::u16string text = std::u16string(u"[Scaled]\r\nDefSize=300,100\r\nScaleMode=") + c.scaleMode +
                              u"\r\nCtl=10,10,20,20\r\n";
        EXPECT_TRUE(Load(text).empty());
        std::vector<uint32_t> children;
        uint32_t window = Window(u"Scaled", 0, 0, 600, 400, {u"Ctl"}, &children);
        EXPECT_EQ(LocalRect(children[0]), c.rect);
        if (c.rect.x0 == 20) {
            // Right and down from the window's top-left corner: offsets (600 - 600) / 2 and (400 - 200) / 2.
            const Frame* ctl = IFrameGet(children[0]);
            EXPECT_EQ(IFrameFormGetSize(ctl, {600, 400}), (Vec2{40, 40}));
            EXPECT_EQ(IFrameFormGetPosition(ctl, {600, 400}, {40, 40}, {0, 200}), (Vec2{20, 120}));
        }
        FrameDestroy(window);
    }
}

TEST_F(FrameForms, AStretchedControlFollowsTheWindowDownToOneUnit) {
    EXPECT_TRUE(Load(u"[Wide]\r\nDefSize=300,100\r\nBar=0,0,100,10,LRT\r\nThin=0,20,1,10,LRT\r\n").empty());
    std::vector<uint32_t> c;
    uint32_t window = Window(u"Wide", 0, 0, 500, 100, {u"Bar", u"Thin"}, &c);
    EXPECT_EQ(LocalRect(c[0]).x1 - LocalRect(c[0]).x0, 300);
    FrameSetSize(window, {150, 100});
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(c[1]).x1 - LocalRect(c[1]).x0, 1);
}

TEST_F(FrameForms, ARightAnchoredControlKeepsItsRightEdgeWhateverItsMeasuredWidth) {
    EXPECT_TRUE(Load(u"[Right]\r\nDefSize=300,100\r\nLabel=200,10,0,20,RT\r\n").empty());
    for (float width : {30.0f, 55.0f}) {
        SCOPED_TRACE(width);
        std::vector<uint32_t> c;
        uint32_t window = MakeLaidOut(0, 0, 0, 400, 100);
        c.push_back(Make(window, 0, 0, u"Label"));
        s_testMeasure[c[0]] = {width, 0};
        FrameSetForm(window, u"Right");
        FrameLayoutPass();
        // 100 units wider than designed: the design's right edge x 200 moves to 300.
        EXPECT_EQ(LocalRect(c[0]), (FrameBox{300 - width, 70, 300, 90}));
        FrameDestroy(window);
    }
}

TEST_F(FrameForms, ScreenAnchoredControlsKeepTheirPlaceOnTheScreen) {
    EXPECT_TRUE(Load(u"[Hud]\r\nDefSize=300,200\r\nMark=100,50,20,20,SLT\r\n").empty());
    std::vector<uint32_t> c;
    uint32_t window = Window(u"Hud", 200, 100, 300, 200, {u"Mark"}, &c);
    // 100 from the screen's left, 50 below its top.
    EXPECT_EQ(RectOf(c[0]), (FrameBox{100, 530, 120, 550}));
    FrameSetOrigin(window, {50, 20});
    FrameLayoutPass();
    EXPECT_EQ(RectOf(c[0]), (FrameBox{100, 530, 120, 550}));
}

TEST_F(FrameForms, CentredAndUnanchoredControlsKeepTheirOffsetsFromTheCentre) {
    EXPECT_TRUE(Load(u"[Mid]\r\nDefSize=200,100\r\nFree=20,10,40,20\r\nCentred=5,0,40,20,HV\r\n").empty());
    std::vector<uint32_t> c;
    Window(u"Mid", 0, 0, 400, 300, {u"Free", u"Centred"}, &c);
    // Free: x = 20 + 20 - 100 + 200 - 20; y = 10 + 10 - 50 + 150 - 10 from the top.
    EXPECT_EQ(LocalRect(c[0]), (FrameBox{120, 170, 160, 190}));
    // Centred plus (5, 0): x = 200 - 20 + 5, y = 150 - 10.
    EXPECT_EQ(LocalRect(c[1]), (FrameBox{185, 140, 225, 160}));
}

TEST_F(FrameForms, CollidingNamesAreLoggedAndTheLaterOneIsDropped) {
    ASSERT_EQ(StrHashI(COLLIDING_A), StrHashI(COLLIDING_B));
    std::u16string text = std::u16string(u"[") + COLLIDING_A + u"]\r\nDefSize=10,10\r\n" + COLLIDING_A +
                          u"=1,2,3,4,LT\r\n" + COLLIDING_B + u"=5,6,7,8,LT\r\n[" + COLLIDING_B +
                          u"]\r\nDefSize=20,20\r\n";
    EXPECT_EQ(Load(text), (std::vector<std::string>{
                              "2:Frame: Control key 'CtlAR' in form 'CtlQB' hashes to the same value as another "
                              "key in the same section.",
                              "2:Frame: Form 'CtlAR' hashes to same value as an existing form.",
                          }));
    // Names differing only in case are one name to the profile and reach the loader once.
    EXPECT_TRUE(Load(u"[Same]\r\nDefSize=9,9\r\n[SAME]\r\nCtl=1,1,1,1,LT\r\n").empty());
    std::vector<uint32_t> c;
    Window(COLLIDING_B, 0, 0, 100, 100, {COLLIDING_A, COLLIDING_B}, &c);
    EXPECT_EQ(LocalRect(c[0]), (FrameBox{1, 94, 4, 98}));
    EXPECT_EQ(IFrameGet(c[1])->form.m_ctlSpec, -1);
    EXPECT_EQ(IFrameFormGetDefaultSize(IFrameGet(FrameGetParent(c[0]))), (Vec2{10, 10}));
}

// A section's keys are checked against the ones before them by hash: loading 40,000 controls
// compares a few keys for each, not each with every earlier one, and still finds a colliding
// name among them.
TEST_F(FrameForms, ManyControlsLoadWithALinearCountOfComparisons) {
    constexpr unsigned CONTROLS = 40000;
    std::u16string text = u"[Big]\r\nDefSize=100,100\r\n";
    for (unsigned i = 0; i < CONTROLS; ++i)
        text += Wide("Ctl" + std::to_string(i) + "=1,2,3,4,LT\r\n");
    text += std::u16string(COLLIDING_A) + u"=1,2,3,4,LT\r\n" + COLLIDING_B + u"=5,6,7,8,LT\r\n";
    uint64_t before = IFrameFormKeyComparisons();
    std::vector<std::string> logged = Load(text);
    uint64_t comparisons = IFrameFormKeyComparisons() - before;
    EXPECT_LE(comparisons, 4u * CONTROLS);
    EXPECT_EQ(logged, (std::vector<std::string>{"2:Frame: Control key 'CtlAR' in form 'Big' hashes to the same value "
                                                "as another key in the same section."}));
    std::vector<uint32_t> c;
    Window(u"Big", 0, 0, 100, 100, {u"Ctl39999"}, &c);
    EXPECT_EQ(LocalRect(c[0]), (FrameBox{1, 94, 4, 98}));
}

TEST_F(FrameForms, ValuesBeyondSixteenBitsAreClampedWithALogLine) {
    std::vector<std::string> logged = Load(u"[Big]\r\nDefSize=70000,100\r\nCtl=40000,-40000,70000,5,LT,-1\r\n");
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "2:Frame: Value 70000 of 'DefSize' in form 'Big' is out of range; 65535 is used.",
                          "2:Frame: Value 40000 of 'Ctl' in form 'Big' is out of range; 32767 is used.",
                          "2:Frame: Value -40000 of 'Ctl' in form 'Big' is out of range; -32768 is used.",
                          "2:Frame: Value 70000 of 'Ctl' in form 'Big' is out of range; 65535 is used.",
                          "2:Frame: Value 4294967295 of 'Ctl' in form 'Big' is out of range; 65535 is used.",
                      }));
    std::vector<uint32_t> c;
    Window(u"Big", 0, 0, 100, 100, {u"Ctl"}, &c);
    EXPECT_EQ(FrameGetMinSize(c[0]), (Vec2{65535, 0}));
    EXPECT_EQ(LocalRect(c[0]).x0, 32767);
}

TEST_F(FrameForms, MissingDesignSizesAreLoggedAndAScalingFormWithoutOneStaysUnscaled) {
    std::vector<std::string> logged = Load(
        u"[NoSize]\r\nScaleMode=contain\r\nFixed=10,10,20,20,LT\r\nRight=10,10,20,20,RB\r\nFar=1,1,1,1,S\r\n");
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "2:Frame: Form 'NoSize' scales to fit but has no non-zero 'DefSize'; it is not scaled.",
                          "2:Control 'Right' in form 'NoSize' requires a non-zero 'DefSize' width value",
                          "2:Control 'Right' in form 'NoSize' requires a non-zero 'DefSize' height value",
                      }));
    std::vector<uint32_t> c;
    Window(u"NoSize", 0, 0, 200, 100, {u"Fixed"}, &c);
    EXPECT_EQ(LocalRect(c[0]), (FrameBox{10, 70, 30, 90}));
}

TEST_F(FrameForms, FormsFromCodeBindChildrenByCodeAndUnknownNamesChangeNothing) {
    uint32_t window = MakeLaidOut(0, 0, 0, 200, 100);
    uint32_t child = Make(window, 0, 42);
    const FrameFormControl controls[] = {{42, 10, 20, 30, 40, (int32_t)(FRAME_FORM_ANCHOR_LEFT | FRAME_FORM_ANCHOR_TOP),
                                          5, 6}};
    FrameRegisterForm(window, u"Coded", 200, 100, 1, controls);
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(child), (FrameBox{10, 40, 40, 80}));
    EXPECT_EQ(FrameGetMinSize(child), (Vec2{5, 6}));
    FrameSetForm(window, u"NoSuchForm");
    EXPECT_FALSE(IFrameLayoutIsQueued(IFrameGet(child)));
    EXPECT_EQ(IFrameFormGetDefaultSize(IFrameGet(window)), (Vec2{200, 100}));
    EXPECT_ASSERT(FrameSetForm(window, nullptr), "formName");
    EXPECT_ASSERT(FrameRegisterForm(window, u"X", 1, 1, 0, controls), "formControlCount");
    EXPECT_ASSERT(FrameLoadForms(nullptr), "filename");
}

}  // namespace
