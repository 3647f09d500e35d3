// The name creator drawn on a whole screen (TestScreen, llvmpipe) against a committed picture
// (MG_UPDATE_PICTURES=1 writes it): the mode list with its label, a typed name with its
// offending characters marked, the summary, the hint and the rule rows with their marks.

#include "Client/Ui/UiNameCreator.h"

#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTestFonts.h"
#include "Net/Cli/GcApi.h"
#include "Net/GameLib/GmName.h"
#include "Engine/Text/Text.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

using namespace uictltest;

constexpr uint32_t RULE_ART = 157942;

std::string Reference(const char* name) {
    return std::string(MG_UI_TEST_DATA) + "/" + name + ".png";
}

// The creator's texts by id; the others empty.
std::vector<const char16_t*> Strings() {
    std::vector<const char16_t*> strings(1210, u"");
    strings[3] = u"...";
    strings[1165] = u"Name type:";
    strings[1166] = u"Chinese (simplified)";
    strings[1167] = u"Chinese (traditional)";
    strings[1168] = u"English";
    strings[1169] = u"Japanese";
    strings[1170] = u"Korean";
    strings[1171] = u"Vacant: %num1%";
    strings[1172] = u"Type a name";
    strings[1173] = u"Too long";
    strings[1176] = u"Latin letters, two words";
    strings[1178] = u"Hangul letters only";
    strings[1179] = u"Over %num1% letters";
    strings[1180] = u"At most %num1% letters";
    strings[1181] = u"Under %num1% letters";
    strings[1182] = u"At least %num1% letters";
    for (uint32_t id = 1185; id <= 1206; ++id)
        strings[id] = id % 2 ? u"Rule broken" : u"Rule kept";
    return strings;
}

struct CreatorArchive {
    CreatorArchive() {
        data.MakeFolder("UiNameCreatorScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, UI_CTL_DROP_LIST_ART_OPEN, Art({128, 32}, 0xFFE0C080, 0xFF504030), {128, 32});
        WriteArt(a, UI_CTL_DROP_LIST_ART_ENABLED, Art({128, 32}, 0xFFA0A0A0, 0xFF303040), {128, 32});
        WriteArt(a, UI_CTL_DROP_LIST_ART_DISABLED, Art({128, 32}, 0xFF505050, 0xFF202020), {128, 32});
        WriteArt(a, UI_CTL_EDIT_ART_FIELD, Art({32, 16}, 0xFF707070, 0xFF101010), {32, 16});
        WriteArt(a, UI_CTL_EDIT_ART_FIELD_FOCUS, Art({32, 16}, 0xFF80C0FF, 0xFF101828), {32, 16});
        // Four marks in a square: the passed one green, the failed one red.
        std::vector<uint32_t> marks(64 * 64);
        const uint32_t colours[4] = {0xFF808080, 0xFF30C040, 0xFF808080, 0xFFD03030};
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) {
                uint32_t cell = (x / 32) + (y / 32) * 2;
                bool inside = x % 32 > 6 && x % 32 < 26 && y % 32 > 6 && y % 32 < 26;
                marks[y * 64 + x] = inside ? colours[cell] : 0x00000000;
            }
        WriteArt(a, RULE_ART, marks, {64, 64});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

TEST_SCREEN(UiNameCreatorScreenTest, MarksSummaryHintAndRuleRows) {
    CreatorArchive archive;
    FrameTestRegisterFontLevel(0, "Latin16x14", {16, 14});
    FrameTestRegisterTextStyle();
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    CTestTextFileLoader loader;
    const std::u16string path = TestArchivePath(1000);
    const std::vector<const char16_t*> strings = Strings();
    CtlTestLoadStrings(&loader, path, strings.data(), (uint32_t)strings.size(), 2048);
    IGcApiSetHomeRegion(1);  // two modes: the list and its label are shown
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    // The very first text request of the process waits on the string file and is never
    // answered within the test: a hidden label takes it.
    FrameShow(FrameCreate(root, 0, 1, CtlTextProc, (uintptr_t)TextBuildCoded(3), nullptr), false);
    const uint32_t creator = FrameCreate(root, 0, 0, UiNameCreatorProc, NAME_CREATOR_TYPE_CHARACTER, nullptr);
    const Vec2 size = FrameMeasure(creator, {600, 460});
    EXPECT_GT(size.x, 0);
    EXPECT_GT(size.y, 0);
    FrameSetRectEx(creator, {20, 460 - size.y}, {600, size.y}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    uint32_t edit = FrameGetChild(creator, UI_NAME_CREATOR_CHILD_EDIT);
    CtlEditSetText(edit, u"Ab9 cd");
    FrameNotify(edit, FRAME_NOTIFY_EX, 0, 0);
    // The texts asked for again, as a language switch does.
    IFrameBroadcast(FRAME_MSG_LANGUAGE, 0, 0);
    screen.Tick(3);
    ASSERT_NO_FATAL_FAILURE(ArtReady(UI_CTL_EDIT_ART_FIELD));
    FrameInvalidateLayout(creator);
    screen.Tick(3);
    // Stacked from the top: the list's row above the edit, the edit above the summary, and
    // the rows in their order beneath.
    const FrameBox list = FrameGetFrameRect(FrameGetChild(creator, UI_NAME_CREATOR_CHILD_MODES));
    const FrameBox field = FrameGetFrameRect(edit);
    const FrameBox label = FrameGetFrameRect(FrameGetChild(creator, UI_NAME_CREATOR_CHILD_LABEL));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(creator, UI_NAME_CREATOR_CHILD_LABEL)));
    EXPECT_GT(label.x1, label.x0);
    EXPECT_LE(label.x1, list.x0);
    const FrameBox summary = FrameGetFrameRect(FrameGetChild(creator, UI_NAME_CREATOR_CHILD_SUMMARY));
    EXPECT_GE(list.y0, field.y1);
    EXPECT_GE(field.y0, summary.y1);
    EXPECT_LE(field.x1 - field.x0, 250);
    // The list sorted by its texts: English first, and selected.
    const uint32_t modes = FrameGetChild(creator, UI_NAME_CREATOR_CHILD_MODES);
    EXPECT_EQ(CtlDropListGetItemData(modes, 0), (int32_t)NAME_MODE_ENGLISH);
    EXPECT_EQ(CtlDropListGetSelection(modes), 0);
    float above = summary.y0;
    uint32_t rows = 0;
    for (uint32_t child = FrameGetRelative(creator, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(creator, FRAME_RELATION_NEXT_SIBLING, child)) {
        if (FrameGetChildCode(child) < UI_NAME_CREATOR_CHILD_RULES || !FrameIsShown(child))
            continue;
        const FrameBox row = FrameGetFrameRect(child);
        EXPECT_LE(row.y1, above) << FrameGetChildCode(child);
        EXPECT_GT(row.y1, row.y0);
        above = row.y0;
        ++rows;
    }
    EXPECT_EQ(rows, 4u);
    screen.ExpectPicture(Reference("name-creator"), 3, 64);
    IGcApiSetHomeRegion(0);
    screen.Quit();
}

}  // namespace
