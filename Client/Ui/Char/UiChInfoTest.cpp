// The information panel over real character entries: the lines it shows for a valid summary
// (professions, PvP or role-play, chapter, level, location), the single line of an invalid
// one, and the answers it gives the selection screen.

#include "Client/Ui/Char/UiChInfo.h"

#include "Client/Char/CharData.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstChapter.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"
#include "Tests/Support/TestCharEntry.h"

#include <string>

namespace {

std::u16string Coded(uint32_t frame) {
    TArray<char16_t> coded;
    CtlTextGetCodedText(frame, &coded);
    return coded.Count() ? std::u16string(coded.Ptr()) : std::u16string();
}

// A line as the panel writes it: the text, then the gender marker.
std::u16string Line(uint32_t textId, TextArgs args = {}, uint32_t marker = UI_CH_INFO_TEXT_MALE) {
    TArray<char16_t> coded;
    TextBufferSetArgs(&coded, textId, args);
    if (marker)
        TextBufferAppend(&coded, marker);
    return coded.Ptr();
}

struct Look {
    unsigned primary = 2, secondary = 0, sex = 0;
    uint32_t chapter = 2;
    bool pvp = false;
    uint32_t mapId = 248;
    uint32_t key = 0;
};

class UiChInfoTest : public UiDialogFixture {
protected:
    void SetUp() override {
        UiDialogFixture::SetUp();
        GcCharListClear();
    }
    void TearDown() override {
        GcCharListClear();
        UiDialogFixture::TearDown();
    }
    static void Add(const char16_t* name, const Look& look) {
        CharSummary s = {};
        s.compositeWord = CharDataAppearanceMake(3, (int32_t)look.primary) | CharDataAppearanceMake(6, (int32_t)look.sex);
        s.stateValue = look.chapter;
        s.pvpOnly = look.pvp;
        s.secondProfession = look.secondary;
        s.displayValue = 17;
        s.mapId = look.mapId;
        s.statusValue = 0x6E657762;
        s.guildKey[1] = look.key;
        s.playerFlag0 = 1;
        s.playerFlag2 = 1;
        TArray<uint8_t> stored;
        CharSummaryWrite(s, &stored);
        TestCharEntry e;
        e.name = name;
        e.summary.assign((const char*)stored.Ptr(), stored.Count());
        ASSERT_TRUE(TestCharEntryAdd(e));
    }
    uint32_t Panel(const char16_t* name) {
        m_panel = FrameCreate(m_parent, 0, 14, UiChInfoProc, (uintptr_t)name, u"Info");
        return m_panel;
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_panel, code); }
    template <class T>
    T Ask(uint32_t msg) const {
        T value{};
        FrameSendMessage(m_panel, msg, 0, (uintptr_t)&value);
        return value;
    }
    bool Shown(uint32_t code) const { return FrameIsVisible(Child(code)); }

    uint32_t m_panel = 0;
};

TEST_F(UiChInfoTest, AValidSummaryShowsEveryLine) {
    Look look;
    look.secondary = 5;
    look.sex = 1;
    Add(u"Abel", look);
    Panel(u"Abel");
    EXPECT_EQ(Ask<int32_t>(UI_CH_INFO_MSG_GET_CHAPTER), 2);
    EXPECT_EQ(Ask<uint32_t>(UI_CH_INFO_MSG_GET_PVP), 0u);
    EXPECT_EQ(Ask<uint32_t>(UI_CH_INFO_MSG_GET_PRIMARY), 2u);
    EXPECT_EQ(Ask<uint32_t>(UI_CH_INFO_MSG_GET_SECONDARY), 5u);
    EXPECT_EQ(Ask<uint32_t>(UI_CH_INFO_MSG_GET_VALID), 1u);
    for (uint32_t code : {0u, 1u, 2u, 3u, 4u, 6u})
        EXPECT_TRUE(Shown(code)) << code;
    EXPECT_FALSE(Shown(UI_CH_INFO_CHILD_INVALID));

    const uint32_t f = UI_CH_INFO_TEXT_FEMALE;
    EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_NAME)), Line(UI_CH_INFO_TEXT_NAME, {{TEXT_PARAM_STR1, u"Abel"}}, 0));
    EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_KIND)), Line(UI_CH_INFO_TEXT_ROLE_PLAY, {}, f));
    EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_CHAPTER)), Line(ConstChapterGetValue2(2), {}, f));
    EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_LEVEL)), Line(UI_CH_INFO_TEXT_LEVEL, {{TEXT_PARAM_NUM1, 17u}}, f));
    TArray<char16_t> a, b, map;
    TextBufferSet(&a, ConstCharGetProfessionTextId(2));
    TextBufferSet(&b, ConstCharGetProfessionTextId(5));
    EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_PROFESSIONS)),
              Line(UI_CH_INFO_TEXT_TWO_PROFESSIONS, {{TEXT_PARAM_CODED1, a.Ptr()}, {TEXT_PARAM_CODED2, b.Ptr()}}, f));
    TextBufferSet(&map, ConstMissionGetClientData(248)->name);
    EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_LOCATION)),
              Line(UI_CH_INFO_TEXT_LOCATION, {{TEXT_PARAM_CODED1, map.Ptr()}}, 0));
}

TEST_F(UiChInfoTest, PvpProfessionAndLocationCases) {
    struct Case {
        const char16_t* name;
        Look look;
        std::u16string professions;
        bool chapterShown;
        uint32_t location;  // the location's text, 0: the line keeps its text
    };
    Look pvp;
    pvp.pvp = true;
    pvp.chapter = 0;
    Look noPrimary;
    noPrimary.primary = 13;
    Look hall;
    hall.key = 9;
    Look unknownMap;
    unknownMap.mapId = 5000;
    TArray<char16_t> a;
    TextBufferSet(&a, ConstMissionGetClientData(248)->name);
    const Case cases[] = {
        {u"Pvp", pvp, Line(ConstCharGetProfessionTextId(2)), false, ConstMissionGetClientData(248)->name},
        {u"NoPrimary", noPrimary, Line(UI_CH_INFO_TEXT_NO_PROFESSION), true, ConstMissionGetClientData(248)->name},
        {u"Hall", hall, Line(ConstCharGetProfessionTextId(2)), true, UI_CH_INFO_TEXT_SPECIAL_LOCATION},
        {u"Far", unknownMap, Line(ConstCharGetProfessionTextId(2)), true, 0},
    };
    for (const Case& c : cases)
        Add(c.name, c.look);
    Panel(cases[0].name);
    for (const Case& c : cases) {
        std::u16string name(c.name);
        FrameSendMessage(m_panel, UI_CH_INFO_MSG_SHOW, (uintptr_t)c.name, 0);
        EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_PROFESSIONS)), c.professions) << (const char*)name.data();
        EXPECT_EQ(Shown(UI_CH_INFO_CHILD_CHAPTER), c.chapterShown);
        EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_KIND)),
                  Line(c.look.pvp ? UI_CH_INFO_TEXT_PVP : UI_CH_INFO_TEXT_ROLE_PLAY));
        if (c.location) {
            TArray<char16_t> location;
            TextBufferSet(&location, c.location);
            EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_LOCATION)),
                      Line(UI_CH_INFO_TEXT_LOCATION, {{TEXT_PARAM_CODED1, location.Ptr()}}, 0));
        }
    }
    // The unknown map left the line as the last character had it.
    TArray<char16_t> special;
    TextBufferSet(&special, UI_CH_INFO_TEXT_SPECIAL_LOCATION);
    EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_LOCATION)),
              Line(UI_CH_INFO_TEXT_LOCATION, {{TEXT_PARAM_CODED1, special.Ptr()}}, 0));
}

TEST_F(UiChInfoTest, AnInvalidSummaryShowsOneLine) {
    TestCharEntry broken;
    broken.name = u"Broken";
    broken.summary = std::string(12, '\xff');
    ASSERT_TRUE(TestCharEntryAdd(broken));
    Add(u"Abel", Look());
    Panel(u"Abel");
    FrameSendMessage(m_panel, UI_CH_INFO_MSG_SHOW, (uintptr_t)u"Broken", 0);
    EXPECT_EQ(Ask<int32_t>(UI_CH_INFO_MSG_GET_CHAPTER), -1);
    EXPECT_EQ(Ask<uint32_t>(UI_CH_INFO_MSG_GET_PRIMARY), UI_CH_INFO_NO_PROFESSION);
    EXPECT_EQ(Ask<uint32_t>(UI_CH_INFO_MSG_GET_SECONDARY), UI_CH_INFO_NO_PROFESSION);
    EXPECT_EQ(Ask<uint32_t>(UI_CH_INFO_MSG_GET_VALID), 0u);
    EXPECT_TRUE(Shown(UI_CH_INFO_CHILD_INVALID));
    for (uint32_t code : {0u, 1u, 2u, 4u, 6u, 7u, 8u, 9u, 10u})
        EXPECT_FALSE(Shown(code)) << code;
    EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_INVALID)), Line(UI_CH_INFO_TEXT_INVALID));
    EXPECT_EQ(Coded(Child(UI_CH_INFO_CHILD_NAME)), Line(UI_CH_INFO_TEXT_NAME, {{TEXT_PARAM_STR1, u"Broken"}}, 0));

    // A name the list no longer has reads as invalid, logged, and does not stop.
    FrameSendMessage(m_panel, UI_CH_INFO_MSG_SHOW, (uintptr_t)u"Gone", 0);
    EXPECT_EQ(Ask<uint32_t>(UI_CH_INFO_MSG_GET_VALID), 0u);
    FrameSendMessage(m_panel, UI_CH_INFO_MSG_SHOW, (uintptr_t)u"Abel", 0);
    EXPECT_EQ(Ask<uint32_t>(UI_CH_INFO_MSG_GET_VALID), 1u);
    EXPECT_DEATH(FrameSendMessage(m_panel, UI_CH_INFO_MSG_GET_VALID, 0, 0), "summaryIsValid");
}

}  // namespace
