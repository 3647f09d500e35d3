// The credits window and its categories in a frame world: the names of decoded lists in
// their columns, a language change rebuilding them, chapters without rows and the roll
// going once it has passed.

#include "Client/Ui/Game/Credits/CreditsWindow.h"

#include "Client/Ui/Game/Credits/Credits.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Text/TextCache.h"
#include "Tests/Support/TestTextFiles.h"

#include "Engine/Frame/FrText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class CreditsWindowTest : public UiDialogFixture {
protected:
    // The string file: a title, a subtitle and the two lists.
    void SetUp() override {
        UiDialogFixture::SetUp();
        const std::vector<std::u16string> strings = {u"Team", u"Art", u"Ann;Bo;Cy", u"Dee;Eve;Fay"};
        CTestTextFileWriter writer;
        for (uint32_t id = 0; id < STRINGS_PER_FILE; ++id)
            writer.AddUtf16(id < strings.size() ? strings[id] : u"-");
        CTestTextFileLoader::File* file = m_loader.FindFile(m_path);
        ASSERT_NE(file, nullptr);
        file->bytes = writer.Bytes();
        file->present = true;
    }
    static void Settle() {
        for (unsigned i = 0; i < 4; ++i)
            TextCacheTick(200);
        FrameLayoutPass();
    }
    static std::u16string Name(uint32_t category, uint32_t code) {
        TArray<char16_t> text;
        CtlTextGetDecodedText(FrameGetChild(category, code), &text);
        return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
    }
};

TEST_F(CreditsWindowTest, ACategoryPlacesItsNamesAndRebuildsThemForANewLanguage) {
    const ConstCreditsRow row = {2, {0, 1, 2, 3}};
    uint32_t category = FrameCreate(m_parent, 0, 1, CreditsCategoryProc, (uintptr_t)&row, nullptr);
    FrameSetRect(category, {0, 0}, {400, 600});
    Settle();
    for (const std::u16string& line : LogLines())
        ADD_FAILURE() << std::string(line.begin(), line.end());
    ASSERT_NE(FrameGetChild(category, CREDITS_CHILD_SINGLE_FIRST + 2), 0u);
    EXPECT_EQ(Name(category, CREDITS_CHILD_SINGLE_FIRST + 2), u"Cy");
    EXPECT_EQ(Name(category, CREDITS_CHILD_DOUBLE_FIRST + 2), u"Fay");
    // An odd list: the last name in the left column, below the first.
    FrameBox first = FrameGetFrameRect(FrameGetChild(category, CREDITS_CHILD_DOUBLE_FIRST));
    FrameBox second = FrameGetFrameRect(FrameGetChild(category, CREDITS_CHILD_DOUBLE_FIRST + 1));
    FrameBox third = FrameGetFrameRect(FrameGetChild(category, CREDITS_CHILD_DOUBLE_FIRST + 2));
    // The left column's names lie against the middle, the right column's start there, each
    // 4 units off it.
    EXPECT_NEAR(first.x1, 196.0f, 0.01f);
    EXPECT_NEAR(second.x0, 204.0f, 0.01f);
    EXPECT_NEAR(third.x1, 196.0f, 0.01f);
    EXPECT_LT(third.y1, first.y0 + 0.01f);

    // A new language decodes both lists again and refills their names.
    CtlTextSetText(FrameGetChild(category, CREDITS_CHILD_SINGLE_FIRST + 1), u"stale");
    CtlTextSetText(FrameGetChild(category, CREDITS_CHILD_DOUBLE_FIRST), u"stale");
    FrameSetLanguage(0, 1);
    Settle();
    EXPECT_EQ(Name(category, CREDITS_CHILD_SINGLE_FIRST + 1), u"Bo");
    EXPECT_EQ(Name(category, CREDITS_CHILD_DOUBLE_FIRST), u"Dee");
}

TEST_F(CreditsWindowTest, ChaptersWithoutCreditsEmptyTheList) {
    uint32_t window = FrameCreate(m_parent, CREDITS_STYLE_DIALOG, 2, CreditsWindowProc, 0, nullptr);
    uint32_t list = FrameGetChild(window, CREDITS_CHILD_LIST);
    FrameSendMessage(window, CREDITS_MSG_SET_CHAPTER, 2, 0);
    EXPECT_FALSE(CtlFrameListIsEmpty(list));
    EXPECT_NE(CtlFrameListGetItemFrameId(list, 1), 0u);  // item codes are the row index + 1
    for (uint32_t chapter : {1u, 5u}) {
        FrameSendMessage(window, CREDITS_MSG_SET_CHAPTER, chapter, 0);
        EXPECT_TRUE(CtlFrameListIsEmpty(list)) << chapter;
    }
}

}  // namespace
