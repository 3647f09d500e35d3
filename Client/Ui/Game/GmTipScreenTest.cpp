// The tip frames drawn on a whole screen (TestScreen, llvmpipe) against a committed picture
// (MG_UPDATE_PICTURES=1 writes it): an element tip, a stack tip and a skill tip with its hint,
// with what their sizes must hold once real fonts measure them.

#include "Client/Ui/Game/GmTipItem.h"
#include "Client/Ui/Game/GmTipSkill.h"

#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Const/Tool/ConstItem.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Pref/PrApi.h"
#include "Engine/Controls/CtlTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/TextCoded.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestItemTexts.h"
#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

const bool s_registered =
    (ItemCliRegisterSlot(), ItemCliRegisterMessages(), CharCliRegisterSlot(), MissionCliRegisterSlot(), true);

constexpr uint32_t STRINGS = 131072;
constexpr unsigned ELEMENT = 3;

std::string Reference(const char* name) { return std::string(MG_UI_GAME_TEST_DATA) + "/" + name + ".png"; }

struct TipTexts {
    CTestTextFileLoader loader;
    std::u16string path = TestArchivePath(1000);
    std::vector<std::u16string> strings = std::vector<std::u16string>(STRINGS);

    void Load(const std::u16string& longName) {
        strings[1] = u"";
        strings[7] = u" ";
        strings[ITEM_TEST_LITERAL] = u"%str1%";
        strings[ConstItemGetElement(ELEMENT)->name] = u"Iron Ingot";
        strings[2457] = u"A crafting material.";
        strings[2458] = u"A rare crafting material.";
        strings[1060] = u"%str1%: %num1% stacks of %num2%";
        strings[1061] = u"%str1%: less than a stack of %num1%";
        strings[ConstSkillGetData(1)->name] = u"Healing Breeze";
        strings[56680] = u"Press %str1% to let your hero use it.";
        strings[50000] = longName;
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
    FrameRegisterTextStyle(0, 0, 0, 0xFFF0F0F0, nullptr);
    FrameRegisterTextStyle(7, 0, 0, 0xFFFFEAB8, nullptr);
}

void Item(uint32_t itemId, uint32_t quantity, const char16_t* name) {
    ItemCliGeneral g = {itemId, 0x1234, 0, 0, 0, 0, 0, 0, 0};
    bool existed;
    ItemClient::CItem* item = IItemCliSetGeneral(IItemCliGetContext(), g, &existed);
    IItemCliSetDetails(IItemCliGetContext(), item, 0, quantity, ItemTestCodedName(name).c_str(), 0, nullptr);
}

uint32_t Place(uint32_t tip, float x, float top) {
    const Vec2 size = FrameMeasure(tip, {1000, 1000});
    FrameSetRect(tip, {x, top - size.y}, size);
    return tip;
}

TEST_SCREEN(GmTipScreenTest, AnItemElementAStackAndASkillTip) {
    ASSERT_TRUE(s_registered);
    TestDataArchive data;
    data.MakeFolder("GmTipScreen");
    ASSERT_TRUE(data.Open());
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    PrefInit();  // the skill tip reads the concise-text preference
    TipTexts texts;
    std::u16string longName;
    for (int i = 0; i < 12; ++i)
        longName += u"Everlasting ";
    texts.Load(longName);
    RegisterFonts();
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    const Vec2 size = FrameGetRootSize();

    Item(70, 25, u"Arrow");
    const GmTipItemStackParam stack = {70, 10, 0};
    const TipSkillMsgCreate skill = {1, TipSkillMsgCreate::FLAG_SHOW_ENABLE_AI_HINT, TipSkillMsgCreate::POWER_PLAIN, 0, 0};
    auto create = [&](uint32_t* element, uint32_t* stackTip, uint32_t* skillTip) {
        *element = FrameCreate(root, 0, 30, GmTipItemElementProc, ELEMENT, nullptr);
        *stackTip = FrameCreate(root, 0, 31, GmTipItemStackProc, (uintptr_t)&stack, nullptr);
        *skillTip = FrameCreate(root, 0, 32, GmTipSkillProc, (uintptr_t)&skill, nullptr);
    };
    // A first set, off the screen, decodes the texts; the pictured set is placed before it is
    // ever drawn.
    uint32_t element, stackTip, skillTip;
    create(&element, &stackTip, &skillTip);
    for (uint32_t tip : {element, stackTip, skillTip})
        FrameSetRect(tip, {-2000, -2000}, {400, 100});
    screen.Tick(4);
    for (uint32_t tip : {element, stackTip, skillTip})
        FrameDestroy(tip);
    create(&element, &stackTip, &skillTip);

    // A title over a body is 5 apart; the stack line one font height below the pair.
    const Vec2 elementSize = FrameMeasure(element, {1000, 1000});
    const Vec2 title = FrameMeasure(FrameGetChild(element, GM_TIP_CHILD_TITLE), {400, 1000});
    const Vec2 body = FrameMeasure(FrameGetChild(element, GM_TIP_CHILD_BODY), {400, 1000});
    ASSERT_GT(title.y, 0);
    ASSERT_GT(body.y, 0);
    const FrameBorders borders = FrameGetBorders(element);  // the tip look's
    EXPECT_FLOAT_EQ(elementSize.y, borders.bottom + title.y + GM_TIP_TITLE_GAP + body.y + borders.top);
    // A skill tip narrower than 200 widens to it.
    EXPECT_GE(FrameMeasure(skillTip, {1000, 1000}).x, GM_TIP_SKILL_MIN_WIDTH);

    Place(element, 20, size.y - 20);
    Place(stackTip, 20, size.y - 120);
    Place(skillTip, size.x / 2, size.y - 20);
    screen.Tick(4);
    screen.ExpectPicture(Reference("tips"), 3, 64);

    // However wide the room, a tip wraps at 400.
    Item(71, 1, longName.c_str());
    const GmTipItemParam wide = {71, 0};
    const uint32_t wideTip = FrameCreate(root, 0, 33, GmTipItemProc, (uintptr_t)&wide, nullptr);
    screen.Tick(4);
    const Vec2 wideSize = FrameMeasure(wideTip, {2000, 2000});
    EXPECT_GT(wideSize.x, 200);
    const FrameBorders wideBorders = FrameGetBorders(wideTip);
    EXPECT_LE(wideSize.x, wideBorders.left + GM_TIP_MAX_WIDTH + wideBorders.right);
    PrefShutdown();
    screen.Quit();
}

}  // namespace
