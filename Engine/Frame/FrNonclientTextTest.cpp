// Window texts across a language change: every title and hotkey text is decoded anew.

#include "Engine/Frame/FrNonclient.h"

#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrTestTexts.h"
#include "Tests/Support/TestFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class FrameNonclientTexts : public FrameFixture, protected TestFrameTexts {
protected:
    void SetUp() override {
        OpenContext();
        FrameFixture::SetUp();
        LoadTexts();
    }
    void TearDown() override {
        FrameFixture::TearDown();
        CloseContext();
    }
    // A second language whose strings are the first's in capitals, arriving when let.
    void AddCapitalLanguage() {
        m_capitalPath = TestArchivePath(1001);
        const char16_t* paths[] = {m_capitalPath.c_str()};
        TextSetLanguageFiles(1, 1, paths);
        CTestTextFileWriter writer;
        for (uint32_t id = 0; id < STRINGS_PER_FILE; ++id)
            writer.AddUtf16(u"TEXT " + std::u16string(1, (char16_t)(u'A' + id)));
        m_loader.AddFile(m_capitalPath, writer.Bytes()).present = false;
    }
    void ArriveCapitals() {
        m_loader.FindFile(m_capitalPath)->present = true;
        for (unsigned i = 0; i < 4; ++i)
            TextCacheTick(200);
    }
    uint32_t Make() { return FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr); }

    std::u16string m_capitalPath;
};

TEST_F(FrameNonclientTexts, ALanguageChangeDecodesEveryWindowTextAnew) {
    const uint32_t a = Make(), b = Make(), plain = Make();
    FrameSetTitle(a, TextBuildCoded(1));
    FrameSetHotkeyText(a, TextBuildCoded(2));
    FrameSetTitle(b, TextBuildCoded(3));
    Arrive();
    ASSERT_EQ(std::u16string(FrameGetTitle(a)), u"text B");

    AddCapitalLanguage();
    TextSetLanguage(1);
    FrameNcRedecodeTitles();
    // Until the new language arrives the old texts are gone.
    EXPECT_EQ(std::u16string(FrameGetTitle(a)), u"");
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(a)), u"");
    ArriveCapitals();
    EXPECT_EQ(std::u16string(FrameGetTitle(a)), u"TEXT B");
    EXPECT_EQ(std::u16string(FrameGetHotkeyText(a)), u"TEXT C");
    EXPECT_EQ(std::u16string(FrameGetTitle(b)), u"TEXT D");
    EXPECT_EQ(std::u16string(FrameGetTitle(plain)), u"");
    EXPECT_TRUE(LogLines().empty());
}

}  // namespace
