// The stand-ins' interface files: they load without a complaint, the screens' children land
// where the road's pictures need them, and a run folder gets them beside the program.

#include "Tests/Support/TnWorldForms.h"

#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrRect.h"
#include "Tests/Support/TestLayout.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class TnWorldFormsTest : public LayoutFixture {
protected:
    void SetUp() override {
        LayoutFixture::SetUp();
        m_folder = TestMakeTempFolder("TnWorldForms");
    }
    void TearDown() override {
        LayoutFixture::TearDown();
        fs::remove_all(m_folder);
    }
    fs::path m_folder;
};

TEST_F(TnWorldFormsTest, TheFilesLoadCleanlyAndPlaceTheLogInScreen) {
    ASSERT_TRUE(TnWorldWriteForms(m_folder));
    std::string forms = (m_folder / "Forms" / "UiForms.ini").string();
    std::string bytes = TestReadFile(forms);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.size(), 2 + 2 * TnWorldFormsText().size());
    TestLogLines lines;
    FrameLoadForms(std::u16string(forms.begin(), forms.end()).c_str());
    EXPECT_TRUE(lines.Read().empty());

    // The log-in dialog keeps the middle of a window of another size; the bottom bar spans it.
    uint32_t login = MakeLaidOut(0, 0, 0, 800, 600);
    uint32_t dialog = Make(login, 0, 0, u"Login");
    uint32_t bar = Make(login, 0, 0, u"BottomBar");
    uint32_t options = Make(login, 0, 0, u"OptionsBtn");
    FrameSetForm(login, u"ActFrLogin");
    FrameLayoutPass();
    FrameBox d = LocalRect(dialog);
    EXPECT_EQ(d.x1 - d.x0, 420);
    EXPECT_EQ(d.y1 - d.y0, 250);
    EXPECT_EQ(d.x0, (800 - 420) / 2);
    // 40 above the middle.
    EXPECT_EQ(d.y1, 600 - (300 - 250 / 2 - 40));
    EXPECT_EQ(LocalRect(bar), (FrameBox{0, 0, 800, 40}));
    FrameBox o = LocalRect(options);
    EXPECT_EQ(o.x1, 800 - 20);
    EXPECT_EQ(o.y0, 768 - 718);
}

// The game view's chat keeps the bottom-left corner of a window of another size.
TEST_F(TnWorldFormsTest, TheChatSitsInTheGameViewsBottomLeftCorner) {
    ASSERT_TRUE(TnWorldWriteForms(m_folder));
    std::string forms = (m_folder / "Forms" / "UiForms.ini").string();
    TestLogLines lines;
    FrameLoadForms(std::u16string(forms.begin(), forms.end()).c_str());
    EXPECT_TRUE(lines.Read().empty());
    uint32_t view = MakeLaidOut(0, 0, 0, 800, 600);
    uint32_t chat = Make(view, 0, 0, u"Chat");
    FrameSetForm(view, u"GmView");
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(chat), (FrameBox{4, 4, 444, 204}));
}

TEST_F(TnWorldFormsTest, TheInputSettingsAndThePointerArtAreWritten) {
    ASSERT_TRUE(TnWorldWriteForms(m_folder));
    std::string input = TestReadFile((m_folder / "Forms" / "UiInput.ini").string());
    EXPECT_EQ(input.size(), 2 + 2 * TnWorldInputText().size());
    std::string art = TestReadFile((m_folder / "Art" / "UiGamepadCursor.tga").string());
    ASSERT_EQ(art.size(), 18u + 40 * 40 * 4);
    EXPECT_EQ(art[2], 2);
    // The ring is drawn, the middle is clear.
    size_t lit = 0;
    for (size_t i = 18 + 3; i < art.size(); i += 4)
        lit += art[i] != 0;
    EXPECT_GT(lit, 200u);
    EXPECT_EQ(art[18 + (20 * 40 + 20) * 4 + 3], 0);
    // Writing into a file where a folder must go fails.
    TestWriteFile(m_folder / "blocked", "x");
    EXPECT_FALSE(TnWorldWriteForms(m_folder / "blocked"));
}

}  // namespace
