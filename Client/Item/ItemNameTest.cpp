// The item name composer: names, runs of the item code, colours and the modifier lines, read
// as the user would, through the text system and a string file whose templates show their
// arguments ("Damage +5", "<c2364>...</c>" for a colour). Then the item accessors over the
// item client's cached texts.

#include "Client/Item/ItemName.h"

#include "Base/Rtl/Prop.h"
#include "Client/Const/Const.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstAttrib.h"
#include "Client/Const/Tool/ConstItem.h"
#include "Client/Const/Tool/ConstItemPvp.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliInv.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Item/Cli/ItCliPvp.h"
#include "Client/Item/ItemCode.h"
#include "Tests/Support/TestItemTexts.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const bool s_registered = (ItemCliRegisterSlot(), true);

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? (char)c : '?');
    return out;
}

constexpr uint32_t END = 0x80000;  // closes the word's line

uint32_t W(uint32_t modifier, uint32_t arg1, uint32_t arg2 = 0) {
    return modifier << 20 | arg1 << 8 | arg2;
}
uint32_t V(uint32_t modifier, uint32_t value) {
    return modifier << 20 | value;
}
// A prefix (0), suffix (1) or special name (0x20000) word naming item attribute index.
uint32_t Affix(uint32_t index, uint32_t kind) {
    return 7u << 20 | index << 1 | kind;
}
constexpr uint32_t PREFIX = 0, SUFFIX = 1, SPECIAL = 0x20000;

std::string T(uint32_t textId) {
    return "t" + std::to_string(textId);
}

struct Composed {
    std::string name, singular, description;
    uint32_t flags;
};

class ItemNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s_registered);
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        m_skill = ConstSkillGetData(SKILL);
        m_texts.Load();
        m_composer = ItemNameCreate();
        m_base = ItemTestCodedName(u"Sword");
    }
    void TearDown() override {
        ItemNameDestroy(m_composer);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    struct In {
        std::vector<uint32_t> code;
        uint32_t quantity = 1;
        uint32_t type = 0;
        uint32_t mask = 0;
        uint32_t itemFlags = 0;
        uint32_t level = 0;
        uint32_t unitValue = 0;
        uint32_t nameValue = 0;
    };
    Composed Compose(const In& in) {
        ItemNameInput input = {m_base.c_str(), in.quantity, in.type, in.level, in.mask, in.itemFlags, in.unitValue,
                               in.nameValue, (unsigned)in.code.size(), in.code.data(), 7};
        ItemNameTexts texts;
        ItemNameComposeTexts(m_composer, input, &texts);
        // Decoding reuses nothing of the composer: every text is copied by the decoder first.
        return {Utf8(ItemTestTexts::Decode(texts.name)), Utf8(ItemTestTexts::Decode(texts.singularName)),
                Utf8(ItemTestTexts::Decode(texts.description)), ItemNameGetFlags(m_composer)};
    }

    static constexpr uint32_t SKILL = 1;
    PropContext* m_context = nullptr;
    ItemTestTexts m_texts;
    CItemName* m_composer = nullptr;
    std::u16string m_base;
    const ConstSkillData* m_skill = nullptr;
};

// An item attribute whose text is not known yet leaves its prefix or suffix to the next word:
// the damage type's prefix (587) or the attribute's text (577).
TEST_F(ItemNameTest, NameForms) {
    const uint32_t prefixWord = Affix(0, PREFIX), suffixWord = Affix(0, SUFFIX);
    const std::string p = T(ConstCharGetDamagePrefixTextId(3)), s = T(ConstAttribGetTextId(0));
    struct Case {
        const char* what;
        In in;
        std::string name, singular;
    };
    const Case cases[] = {
        {"one, bare", {{}, 1}, "Sword", "Sword"},
        {"one in the quantity form", {{}, 1, 0, ITEM_NAME_MASK_ALWAYS_QUANTITY}, "1 Sword", "1 Sword"},
        {"a stack", {{}, 5}, "5 Sword", "Sword"},
        {"prefix", {{prefixWord, W(587, 3)}}, p + " Sword", p + " Sword"},
        {"suffix", {{suffixWord, W(577, 0, 4)}}, "Sword " + s, "Sword " + s},
        {"both, a stack", {{prefixWord, W(587, 3), suffixWord, W(577, 0, 4)}, 2}, "2 " + p + " Sword " + s,
         p + " Sword " + s},
        {"the word must follow its affix", {{prefixWord, W(528, 0, 1), W(587, 3)}}, "Sword", "Sword"},
        {"the second prefix is not taken", {{prefixWord, W(587, 3), prefixWord, W(587, 5)}}, p + " Sword", p + " Sword"},
        {"a unique item keeps its name bare", {{prefixWord, W(587, 3)}, 1, 0, 0, 0x10}, "Sword", "Sword"},
        {"a unique PvP item takes it", {{prefixWord, W(587, 3)}, 1, 0, 0, 0x10000010}, p + " Sword", p + " Sword"},
        {"affixes ignored with the word after them", {{prefixWord, W(587, 3)}, 1, 0, ITEM_NAME_MASK_NO_AFFIX}, "Sword",
         "Sword"},
        {"a special name without a text", {{Affix(0, SPECIAL)}, 3, ITEM_TYPE_COMPONENT}, "3 Sword", "Sword"},
        {"a skill's rank in the suffix", {{V(600, SKILL), suffixWord, V(601, 2)}}, "Sword " + T(100298) + " " + T(2396),
         "Sword " + T(100298) + " " + T(2396)},
        {"the unit value counts type 20", {{}, 1, ITEM_TYPE_UNIT_VALUE, 0, 0, 0, 7}, "7 Sword", "Sword"},
        {"name value", {{}, 1, 0, ITEM_NAME_MASK_NAME_VALUE, 0, 0, 0, 1500}, "Sword" + T(71729), "Sword" + T(71729)},
        {"coloured, no stat line", {{}, 1, 0, ITEM_NAME_MASK_COLOR}, "<c2365>Sword</c>", "<c2365>Sword</c>"},
        {"coloured after a stat line", {{W(527, 5)}, 1, 0, ITEM_NAME_MASK_COLOR}, "<c2367>Sword</c>",
         "<c2367>Sword</c>"},
        {"coloured unique", {{W(527, 5)}, 1, 0, ITEM_NAME_MASK_COLOR, 0x10}, "<c2371>Sword</c>", "<c2371>Sword</c>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Composed out = Compose(c.in);
        EXPECT_EQ(out.name, c.name);
        EXPECT_EQ(out.singular, c.singular);
    }
}

// Header, runs and footer: which lines a description gets and where they stand.
TEST_F(ItemNameTest, LinesAndSections) {
    const uint32_t headerFooter = ITEM_NAME_MASK_HEADER | ITEM_NAME_MASK_FOOTER;
    struct Case {
        const char* what;
        In in;
        std::string description;
        uint32_t flags;  // composer flags that must be set
    };
    const Case cases[] = {
        {"no code, no lines", {}, "(none)", 0},
        {"type 17: header and footer only", {{W(527, 5), W(528, 0, 3)}, 1, 17, headerFooter}, T(2461) + " | " + T(2462),
         ITEM_NAME_FLAG_NO_CODE},
        {"one run, one line", {{W(527, 5), W(528, 0, 3)}}, "Damage +5Damage +3", ITEM_NAME_FLAG_STAT_LINE},
        {"two runs, two lines", {{W(527, 5) | END, W(528, 0, 3)}}, "Damage +5 | Damage +3", 0},
        {"a line-end word closes its line", {{W(527, 5), W(528, 0, 3) | END, W(541, 9)}},
         "Damage +5Damage +3 | t2374 +9%", 0},
        {"a hidden word adds nothing", {{W(527, 5) | 0x40000 | END, W(528, 0, 3)}}, "Damage +3", 0},
        {"sections 0, 1 and 2 in order", {{V(632, 0) | END, W(528, 0, 3) | END, W(580, 4)}},
         T(2464) + " | Damage +3 | " + T(ConstItemGetDescriptionTextId(0)), 0},
        {"the conditions follow their line", {{W(530, 0, 2), W(9, 0)}}, "Damage +2 (" + T(2477) + ", " + T(2484) + ")",
         0},
        {"a condition alone waits for a line", {{W(9, 0) | END, W(528, 0, 2)}}, "Damage +2 (" + T(2484) + ")", 0},
        {"stat colour", {{W(528, 0, 2)}, 1, 0, ITEM_NAME_MASK_COLOR}, "<c2364>Damage +2</c>",
         ITEM_NAME_FLAG_STAT_LINE | ITEM_NAME_FLAG_COLOR},
        {"stat colour of a unique PvP item", {{W(528, 0, 2)}, 1, 0, ITEM_NAME_MASK_COLOR, 0x10000010},
         "<c65820>Damage +2</c>", 0},
        {"coloured condition", {{W(528, 0, 2), W(1, 0, 9)}, 1, 0, ITEM_NAME_MASK_COLOR | ITEM_NAME_MASK_CONDITION_COLOR},
         "<c2364>Damage +2</c><c2369> (" + T(ConstAttribGetTextId(0)) + " 9)</c>", 0},
        {"header flags", {{}, 1, 0, 0, 0x800000}, T(2453), ITEM_NAME_FLAG_STAT_LINE},
        {"value line", {{}, 3, 0, ITEM_NAME_MASK_VALUE, 1, 0, 500}, T(2393) + " 1k500g", 0},
        {"no value line without flag 0x1", {{}, 3, 0, ITEM_NAME_MASK_VALUE, 0, 0, 500}, "(none)", 0},
        {"name value line", {{}, 1, 0, ITEM_NAME_MASK_NAME_VALUE, 0, 0, 0, 2000}, T(71728) + " 2k", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Composed out = Compose(c.in);
        EXPECT_EQ(out.description, c.description);
        EXPECT_EQ(out.flags & c.flags, c.flags);
    }
}

// Modifier lines: the words with a rule of their own, and a few of the table's rows.
TEST_F(ItemNameTest, ModifierLines) {
    const uint32_t dye = ConstItemGetColor(1);
    struct Case {
        const char* what;
        In in;
        std::string description;
        std::string name = "Sword";
    };
    const Case cases[] = {
        {"556 twice: the last", {{W(556, 3), W(556, 7)}}, "Armor +7"},
        {"572 twice: the last", {{W(572, 3), W(572, 7)}}, "Damage: 7"},
        {"573 at level 10", {{W(573, 20, 10)}, 1, 0, 0, 0, 10}, "Damage: 15 (" + T(51163) + ")"},
        {"573 at level 0: the range", {{W(573, 20, 10)}}, "Damage: 10-20 (" + T(51163) + ")"},
        {"589 colour 0", {{W(589, 0)}}, "(none)"},
        {"589 colour 1", {{W(589, 1)}}, T(2378) + " " + T(dye), "Sword " + T(dye) + " (dyed)"},
        {"527 negative", {{W(527, 1023)}}, "Damage -1"},
        {"527 positive", {{W(527, 511)}}, "Damage +511"},
        {"548 negative, the wide template", {{W(548, 1020)}}, T(2382) + " -4%"},
        {"649 an 18-bit signed value", {{V(649, 0x3FFFE)}}, "Health -2"},
        {"515 a hundred less", {{W(515, 80)}}, T(2374) + " -20%"},
        {"600 then 601: one skill line", {{V(600, SKILL), V(601, 2)}}, T(m_skill->description)},
        {"600 and 601 in two runs: still one", {{V(600, SKILL) | END, V(601, 2)}}, T(m_skill->description)},
        {"600 alone", {{V(600, SKILL)}}, T(m_skill->description)},
        {"620 on type 4: once", {{W(620, 0, 4)}, 1, 4}, "Energy +4"},
        {"620 on type 7: three times", {{W(620, 0, 4)}, 1, 7}, "Energy +12"},
        {"620 on type 19: twice", {{W(620, 0, 4)}, 1, 19}, "Energy +8"},
        {"620 on others: three lines",
         {{W(620, 0, 4)}, 1, 0},
         "Energy +12 (" + T(51815) + ") | Energy +8 (" + T(51816) + ") | Energy +4 (" + T(51817) + ")"},
        {"633 gives the attribute condition", {{W(635, 6), W(633, 2, 9)}},
         "Damage: 6 (" + T(ConstAttribGetTextId(2)) + " 9)"},
        {"584 twice: the last damage line", {{W(584, 8, 3), W(584, 12, 5)}}, T(2382) + ": 5-12"},
        {"603 names the target type", {{W(603, 2)}}, "For " + T(37285)},
        {"603 with no type name", {{W(603, 46)}}, "(none)"},
        {"634: a damage line per attribute of the requirement", {{W(633, 46, 7), W(634, 12, 5)}},
         T(2382) + ": 5-12 (t2078 7) | " + T(2382) + ": 5-12 (t2080 7) | " + T(2382) + ": 5-12 (t2082 7) | " + T(2382) +
             ": 5-12 (t2084 7)"},
        {"634 after a damage type", {{W(587, 3), W(633, 2, 7), W(634, 12, 5)}},
         T(ConstCharGetDamageTextId(3)) + " " + T(2382) + ": 5-12 (" + T(ConstAttribGetTextId(2)) + " 7)"},
        {"636 for attribute 45: five lines", {{W(633, 45, 3), W(636, 2)}},
         "Armor +2 (t2104 3) | Armor +2 (t2078 3) | Armor +2 (t2092 3) | Armor +2 (t2098 3) | Armor +2 (t2146 3)"},
        {"636 for another attribute", {{W(633, 2, 3), W(636, 2)}}, "Armor +2 (" + T(ConstAttribGetTextId(2)) + " 3)"},
        {"637", {{W(633, 2, 3), W(637, 1022)}}, "Health -2 (" + T(ConstAttribGetTextId(2)) + " 3)"},
        {"640 without a requirement", {{W(640, 5)}}, T(56260) + " (" + T(2439) + ")"},
        {"642 with one", {{W(633, 0, 3), W(642, 5)}}, T(2433) + " (" + T(2439) + ")"},
        {"644 names the later 542's attribute", {{W(644, 0, 4) | END, W(542, 0, 2)}},
         T(ConstAttribGetTextId(0)) + " +4 (t2481) | " + T(ConstAttribGetTextId(0)) + " +2 (t2482)"},
        {"644 without a later 542", {{W(644, 0, 4)}}, T(56454) + " +4 (t2481)"},
        {"631: two lines", {{W(631, 3, 2)}}, "t2471 (t2482) | t2471 (t2482)"},
        {"631 with condition 9", {{W(631, 9, 2)}}, "(none)"},
        {"645 with condition 9", {{W(645, 9)}}, "(none)"},
        {"622: three lines", {{W(622, 4)}}, "Damage +4 (t27726) | Damage +4 (t27726) | Damage +4 (t27726)"},
        {"627: four lines", {{W(627, 4)}},
         "Damage +4 (t2491) | Damage +4 (t2491) | Damage +4 (t2491) | Damage +4 (t2491)"},
        {"625 with a type word", {{W(625, 4, 1)}},
         "Damage +4 (t52126) | Damage +4 (t52126) | Damage +4 (t52126) | Damage +4 (t52126)"},
        {"625 without one", {{W(625, 4, 13)}}, "(none)"},
        {"606 with the footer mask", {{W(606, 1)}, 1, 5, ITEM_NAME_MASK_FOOTER}, T(2448)},
        {"606 without it", {{W(606, 1)}, 1, 5}, "(none)"},
        {"609 on type 5", {{W(609, 2)}, 1, 5}, T(69415)},
        {"609 on another type", {{W(609, 2)}}, "(none)"},
        {"611", {{W(611, 1) | END, W(611, 0)}}, T(2444)},
        {"587 on a component", {{W(587, 3)}, 1, ITEM_TYPE_COMPONENT}, T(2380) + " " + T(ConstCharGetDamageTextId(3))},
        {"585 above 100", {{W(585, 150) | END, W(585, 100)}}, T(2380) + " +50%"},
        {"6 of class 2: a condition", {{W(6, 4) | 0x80000000u, W(528, 0, 1)}}, "Damage +1 (t2390 4)"},
        {"6 of another class: a line", {{W(6, 4)}}, T(2474)},
        {"11 without a type word adds nothing", {{W(11, 13), W(528, 0, 1)}}, "Damage +1"},
        {"5 with damage type 14: text 3", {{W(5, 14), W(528, 0, 1)}}, "Damage +1 (" + T(2476) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Composed out = Compose(c.in);
        EXPECT_EQ(out.description, c.description);
        EXPECT_EQ(out.name, c.name);
    }
}

// Item codes are the server's: a word whose argument names nothing the tables know is
// skipped with one logged line, and its run and the other words go on.
TEST_F(ItemNameTest, WordsNamingNothingAreSkipped) {
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        std::string log;
        std::string name = "Sword";
    };
    const Case cases[] = {
        {"1, attribute 51", {W(1, 51, 3)}, "modifier 1, attribute = 51"},
        {"14, attribute 60", {W(14, 60, 3)}, "modifier 14, attribute = 60"},
        {"8, kind 12", {W(8, 12)}, "modifier 8, kind = 12"},
        {"589, colour 14", {W(589, 14)}, "modifier 589, colour = 14"},
        {"633, attribute 51", {W(633, 51, 5)}, "modifier 633, attribute = 51"},
        {"650 after a suffix, no evaluation class", {Affix(0, SUFFIX), W(650, 5, 3)}, "modifier 650, evaluated attribute = 5"},
        {"an item attribute of 559", {7u << 20 | 559u << 1}, "modifier 7, item attribute = 559"},
        {"632, description 356", {V(632, 356)}, "modifier 632, description = 356"},
        {"529, damage type 14", {W(529, 14, 5)}, "modifier 529, damage type = 14"},
        {"631, condition 10", {W(631, 3, 10)}, "modifier 631, condition = 10"},
        {"645, condition 10", {W(645, 10)}, "modifier 645, condition = 10"},
        {"600, skill 3436", {V(600, 3436)}, "modifier 600, skill = 3436"},
        {"635 without a requirement", {W(635, 4)}, "modifier 635, attribute = 51"},
        {"two in one composition: one line", {W(1, 51, 3), W(8, 12)}, "modifier 1, attribute = 51"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestLogLines log;
        std::vector<uint32_t> code = c.words;
        code.push_back(W(528, 0, 2) | END);
        code.push_back(W(557, 0, 1));
        Composed out = Compose({code});
        EXPECT_EQ(out.description, "Damage +2 | Energy +1");
        EXPECT_EQ(out.name, c.name);
        EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"ItemName (item 7): " + c.log + ": word skipped"}));
    }
}

// Once the composer's buffers have grown, composing again gives the same texts.
TEST_F(ItemNameTest, ComposingAgainGivesTheSameTexts) {
    In in = {{Affix(0, PREFIX), W(587, 3), W(527, 5) | END, W(620, 0, 4), V(600, SKILL), V(601, 1)},
             2,
             0,
             ITEM_NAME_MASK_ALL};
    Composed first = Compose(in);
    for (int i = 0; i < 3; ++i) {
        Composed again = Compose(in);
        EXPECT_EQ(again.name, first.name);
        EXPECT_EQ(again.description, first.description);
    }
}

// The item client's accessors: the cached texts (mask 255, level 0) for the masks that ask
// for them, a composition for the rest, and the custom text and flag text after it.
class ItemNameAccessTest : public ItemNameTest {
protected:
    void SetUp() override {
        ItemNameTest::SetUp();
        ItemCliGeneral g = {1, 0x1234, 0, 0, 0, 0, 0, 0, 0};
        bool existed;
        IItemCliSetGeneral(IItemCliGetContext(), g, &existed);
        g.itemId = 2;
        g.flags = 0x40000000;
        IItemCliSetGeneral(IItemCliGetContext(), g, &existed);
        const uint32_t code[] = {W(528, 0, 2) | END, W(573, 20, 10)};
        for (uint32_t id : {1u, 2u}) {
            IItemCliSetDetails(IItemCliGetContext(), IItemCliFind(IItemCliGetContext(), id), 0, 3, m_base.c_str(), 2,
                               code);
        }
        IItemCliFind(IItemCliGetContext(), 2)->customText = new std::u16string(u"Hello");
    }
    static const ItemClient::CItem* Item(uint32_t id) { return IItemCliFind(IItemCliGetContext(), id); }
};

TEST_F(ItemNameAccessTest, CachedTextsOnlyForTheirMasks) {
    const ItemClient::CItem* item = Item(1);
    EXPECT_EQ(Utf8(ItemTestTexts::Decode(item->name->c_str())), "<c2367>3 Sword</c>");
    EXPECT_EQ(Utf8(ItemTestTexts::Decode(item->singularName->c_str())), "<c2367>Sword</c>");
    struct Case {
        const char* what;
        uint32_t mask, quantity;
        bool cached;
    };
    const Case names[] = {
        {"colour and name", 0x03, 0, true}, {"all", 0xFF, 0, true}, {"no colour", 0x02, 0, false},
        {"singular", 0x01, 0, false},       {"another quantity", 0x03, 2, false},
    };
    for (const Case& c : names) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ItemCliGetName(1, c.mask, c.quantity) == item->name->c_str(), c.cached);
    }
    EXPECT_EQ(Utf8(ItemTestTexts::Decode(ItemCliGetName(1, 0x02, 0))), "3 Sword");
    EXPECT_EQ(Utf8(ItemTestTexts::Decode(ItemCliGetName(1, 0x00, 0))), "Sword");
    EXPECT_EQ(Utf8(ItemTestTexts::Decode(ItemCliGetName(1, 0x02, 5))), "5 Sword");

    struct Desc {
        const char* what;
        uint32_t mask, quantity, level;
        bool cached;
    };
    const Desc descriptions[] = {
        {"all", 0xFF, 0, 0, true},        {"all but the name form", 0xFD, 0, 0, true},
        {"without header", 0xBD, 0, 0, false}, {"a quantity", 0xFF, 2, 0, false},
        {"a level", 0xFF, 0, 10, false},
    };
    for (const Desc& c : descriptions) {
        SCOPED_TRACE(c.what);
        const char16_t *name, *description;
        ItemCliGetDescription(1, c.mask, c.quantity, c.level, &name, &description);
        EXPECT_EQ(description == item->description->c_str(), c.cached);
        EXPECT_EQ(name == ((c.mask & 2) ? item->name->c_str() : item->singularName->c_str()), c.cached);
    }
    const Desc ex[] = {
        {"all", 0xFF, 0, 0, true}, {"the bits it names", 0xE5, 0, 0, true}, {"one missing", 0xE4, 0, 0, false},
        {"a level", 0xFF, 0, 1, false},
    };
    for (const Desc& c : ex) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ItemCliGetDescriptionEx(1, c.mask, c.level) == item->description->c_str(), c.cached);
    }
    const char16_t* description;
    ItemCliGetDescription(1, 0, 0, 10, nullptr, &description);
    EXPECT_EQ(Utf8(ItemTestTexts::Decode(description)), "Damage: 15 (t51163) | Damage +2");
}

TEST_F(ItemNameAccessTest, CustomTextAndFlagText) {
    const std::string lines = "Damage: 10-20 (t51163) | Damage +2";
    struct Case {
        const char* what;
        uint32_t item, mask;
        std::string description;
    };
    const Case cases[] = {
        {"neither asked", 2, 0x00, lines},
        {"custom text", 2, ITEM_NAME_MASK_CUSTOM_TEXT, lines + " | Inscription: Hello"},
        {"flag text", 2, ITEM_NAME_MASK_FLAG_TEXT, lines + " | " + T(77462)},
        {"both", 2, ITEM_NAME_MASK_CUSTOM_TEXT | ITEM_NAME_MASK_FLAG_TEXT,
         lines + " | Inscription: Hello | " + T(77462)},
        {"an item with neither", 1, ITEM_NAME_MASK_CUSTOM_TEXT | ITEM_NAME_MASK_FLAG_TEXT, lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char16_t* description;
        ItemCliGetDescriptionText(c.item, c.mask, 0, nullptr, &description);
        EXPECT_EQ(Utf8(ItemTestTexts::Decode(description)), c.description);
        EXPECT_EQ(Utf8(ItemTestTexts::Decode(ItemCliGetDescriptionEx(c.item, c.mask, 0))), c.description);
    }
}

// A base name that is not coded text is the server's fault: text 0 takes its place.
TEST_F(ItemNameAccessTest, BaseNameThatIsNotCodedText) {
    TestLogLines log;
    ItemClient::CItem* item = IItemCliFind(IItemCliGetContext(), 1);
    IItemCliSetDetails(IItemCliGetContext(), item, 0, 1, u"Sword", 0, nullptr);
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"ItemCliSetDetails (item 1): base name is not coded text"}));
    EXPECT_EQ(Utf8(ItemTestTexts::Decode(ItemCliGetName(1, 0, 0))), "t0");
}

// PvP rows compose from the tables: the row's name text is the base name.
TEST_F(ItemNameAccessTest, PvpDescriptions) {
    uint32_t index = 0;
    while (!ConstItemPvpGetItem(index)->modifierCount)
        ++index;
    const ConstItemPvpItem* row = ConstItemPvpGetItem(index);
    const char16_t *name, *description;
    ItemCliGetPvpItemDescription(index, 0, &name, &description);
    EXPECT_EQ(Utf8(ItemTestTexts::Decode(name)), T(row->name));
    const ConstItemPvpUnlock* unlock = ConstItemPvpGetUnlock(3);
    const uint32_t code[] = {W(528, 0, 4)};
    ItemCliGetPvpUnlockDescription(3, 0, 1, code, &name, &description);
    EXPECT_EQ(Utf8(ItemTestTexts::Decode(name)), T(unlock->name));
    EXPECT_EQ(Utf8(ItemTestTexts::Decode(description)), "Damage +4");
}

// Adding a PvP item: equip slot 9 (none) is a valid slot, 10 is the caller's mistake.
TEST_F(ItemNameAccessTest, PvpItemEquipSlot) {
    IItemCliInvCreate(IItemCliGetContext(), 1, false);
    const uint32_t unlocks[] = {1};
    ItemCliInventoryAddPvpItem(1, 0, 1, unlocks, 0, 9, 0);
    EXPECT_DEATH(ItemCliInventoryAddPvpItem(1, 0, 1, unlocks, 0, 10, 0), "equipSlot <= ITEM_EQUIP_SLOTS");
}

}  // namespace
