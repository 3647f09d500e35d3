#include "Net/Const/ConstFilterChat.h"

#include "Tests/Support/TestSupport.h"

#include <string>

extern const ConstFilterChatNode CONST_FILTER_CHAT_NODES[];
extern const unsigned CONST_FILTER_CHAT_NODE_COUNT;
extern const unsigned CONST_FILTER_CHAT_ROOT_COUNT;

static std::u16string Filter(std::u16string text, unsigned level) {
    ConstFilterChatApply(text.data(), level);
    return text;
}

TEST(ConstFilterChat, MasksByLevel) {
    struct Case {
        std::u16string in;
        unsigned level;
        std::u16string out;
    };
    const Case cases[] = {
        {u"what the fuck", 1, u"what the ----"},
        {u"FUCK!", 2, u"----!"},                       // case and punctuation are normalised
        {u"f u c k", 1, u"f u c k"},                    // level 1 wants it without spaces
        {u"f u c k", 2, u"- - - -"},                    // level 2 matches across spaces
        {u"f.u.c.k off", 3, u"-.-.-.- off"},
        {u"motherfucker", 1, u"------------"},         // the longest match wins
        {u"fuckers", 1, u"------s"},
        {u"you ass", 2, u"you ---"},                    // a whole word
        {u"classic assassin", 2, u"classic assassin"},  // but never inside one
        {u"you ass", 1, u"you ass"},                    // not at this level
        {u"bullshit", 1, u"--------"},
        {u"ashit", 1, u"ashit"},                        // shit must start a word at level 1
        {u"ashit", 3, u"a----"},
        {u"\uff26\uff35\uff23\uff2b", 1, u"----"},   // full-width letters
        {u"\u30d0\u30ab", 3, u"--"},                   // katakana matches the hiragana word
        {u"\u30d0\u30ab\u30e4\u30ed\u30a6", 3, u"\u30d0\u30ab\u30e4\u30ed\u30a6"},  // whole word only
        {u"\u50bb\u903c", 1, u"--"},
        {u"fuck", 0, u"fuck"},                          // levels outside 1-3 do nothing
        {u"fuck", 4, u"fuck"},
        {u"", 2, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Filter(c.in, c.level), c.out) << std::string(c.in.begin(), c.in.end()) << " @" << c.level;
}

TEST(ConstFilterChat, ManyOverlappingStarts) {
    // More candidate starts than cursors: the oldest give way, nothing breaks.
    std::u16string text(200, u'f');
    text += u"uck";
    std::u16string out = Filter(text, 1);
    EXPECT_EQ(out.substr(196), u"fff----");
    EXPECT_EQ(out.substr(0, 196), text.substr(0, 196));
}

TEST(ConstFilterChat, TableIsASortedTrie) {
    ASSERT_GT(CONST_FILTER_CHAT_ROOT_COUNT, 0u);
    for (unsigned i = 0; i < CONST_FILTER_CHAT_NODE_COUNT; ++i) {
        const ConstFilterChatNode& node = CONST_FILTER_CHAT_NODES[i];
        ASSERT_LE(node.firstChild + node.childCount, CONST_FILTER_CHAT_NODE_COUNT) << i;
        for (unsigned k = node.firstChild + 1; k < node.firstChild + node.childCount; ++k)
            ASSERT_LT(CONST_FILTER_CHAT_NODES[k - 1].character, CONST_FILTER_CHAT_NODES[k].character) << i;
        for (uint8_t action : node.action)
            ASSERT_LE(action, CONST_FILTER_ACTION_WHOLE_WORD);
    }
}
