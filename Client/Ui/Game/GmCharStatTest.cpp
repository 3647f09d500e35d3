// The character statistic: its name and tooltip text by statistic, and the value following
// the statistic's changes but not another's.

#include "Client/Ui/Game/GmCharStat.h"

#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Ui/Controls/UiCtlStat.h"
#include "Client/Ui/UiDialogTestFixture.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Text/TextCoded.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The character client's slot is registered by the tip tests of this program.

std::u16string Coded(uint32_t id, TextArgs args = {}) {
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, id, args);
    return buffer.Ptr();
}

void SetStats(int32_t stat13, int32_t stat14) {
    CharCliOnStatsSet(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, (uint32_t)stat13, (uint32_t)stat14);
}

class GmCharStatTest : public UiDialogFixture {
protected:
    static std::u16string Value(uint32_t stat) {
        TArray<char16_t> coded;
        CtlTextGetCodedText(FrameGetChild(FrameGetChild(stat, GM_CHAR_STAT_CHILD), UI_CTL_STAT_CHILD_VALUE), &coded);
        return coded.Count() ? std::u16string(coded.Ptr()) : std::u16string();
    }
};

TEST_F(GmCharStatTest, NamesAndTipTexts) {
    SetStats(40, 100);
    EXPECT_EQ(std::u16string(GmCharStatName(9)), Coded(768));
    EXPECT_EQ(std::u16string(GmCharStatName(13)), Coded(772));
    EXPECT_EQ(std::u16string(GmCharStatName(2)), Coded(3));
    bool logged = false;
    for (const std::u16string& line : LogLines())
        logged |= line.find(u"GmCharStat has no name for stat 2.") != std::u16string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(std::u16string(GmCharStatTipText(9)), Coded(769));
    // Statistic 13 is shown as what is left of statistic 14.
    EXPECT_EQ(std::u16string(GmCharStatTipText(13)), Coded(773, {{TEXT_PARAM_NUM1, 60}, {TEXT_PARAM_NUM2, 100}}));
    EXPECT_EQ(std::u16string(GmCharStatTipText(5)), Coded(3));
}

TEST_F(GmCharStatTest, TheValueFollowsItsStatistic) {
    SetStats(40, 100);
    const uint32_t stat = FrameCreate(m_parent, 0, 3, GmCharStatProc, 13, nullptr);
    EXPECT_EQ(Value(stat), Coded(UI_CTL_STAT_TEXT_NUMBER, {{TEXT_PARAM_NUM1, 40}}));
    SetStats(40, 120);  // another statistic changes
    EXPECT_EQ(Value(stat), Coded(UI_CTL_STAT_TEXT_NUMBER, {{TEXT_PARAM_NUM1, 40}}));
    SetStats(55, 120);
    EXPECT_EQ(Value(stat), Coded(UI_CTL_STAT_TEXT_NUMBER, {{TEXT_PARAM_NUM1, 55}}));
    FrameDestroy(stat);
    EXPECT_DEATH(FrameCreate(m_parent, 0, 3, GmCharStatProc, 15, nullptr), "m_charStat < CHAR_STATS");
}

}  // namespace
