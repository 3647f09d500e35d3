#include "Client/Ui/Char/UiChInfo.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Client/Const/Tool/ConstChapter.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Ui/Char/UiChSelectList.h"
#include "Client/Ui/Char/UiChSummary.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Controls/UiCtlModeIcon.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextCoded.h"

#include <math.h>

namespace {

constexpr uint32_t LINE_STYLE = 0x300;
constexpr uint32_t NAME_EFFECTS = 8;
constexpr uint32_t ICON_NONE = 4;
constexpr uint32_t ICONS = 4;
constexpr float LEFT_INSET = 15;
constexpr float MIN_WIDTH = 256, MIN_HEIGHT = 140;
constexpr uint32_t LINE_MARGINS = FrameMargins::CONSUME_V | FrameMargins::TOP | FrameMargins::LEFT;
constexpr uint32_t FLAG_PVP = 0x1, FLAG_VALID = 0x2, FLAG_A = 0x4;
constexpr unsigned PROFESSIONS = 11;  // 1 to 10, 0 none
// Children in the order they are made and stacked.
const uint32_t LINE_ORDER[] = {UI_CH_INFO_CHILD_NAME,  UI_CH_INFO_CHILD_PROFESSIONS, UI_CH_INFO_CHILD_KIND,
                               UI_CH_INFO_CHILD_CHAPTER, UI_CH_INFO_CHILD_LEVEL,     UI_CH_INFO_CHILD_LOCATION,
                               UI_CH_INFO_CHILD_INVALID};
// The lines shown only with a valid summary.
const uint32_t VALID_LINES[] = {UI_CH_INFO_CHILD_CHAPTER, UI_CH_INFO_CHILD_LEVEL, UI_CH_INFO_CHILD_LOCATION,
                                UI_CH_INFO_CHILD_PROFESSIONS, UI_CH_INFO_CHILD_KIND};

class CUiChInfo : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        CUiChInfo* self = static_cast<CUiChInfo*>(UiCtlInstanceGet(hdr));
        switch (hdr.msgId) {
        case UI_CH_INFO_MSG_GET_CHAPTER:
            ASSERT_MSG(lparam, "chapter");
            *(int32_t*)lparam = self->m_chapter;
            break;
        case UI_CH_INFO_MSG_GET_PVP:
            ASSERT_MSG(lparam, "isPvp");
            *(uint32_t*)lparam = self->m_flags & FLAG_PVP ? 1 : 0;
            break;
        case UI_CH_INFO_MSG_GET_PRIMARY:
            ASSERT_MSG(lparam, "profPrimary");
            *(uint32_t*)lparam = self->m_primary;
            break;
        case UI_CH_INFO_MSG_GET_SECONDARY:
            ASSERT_MSG(lparam, "profSecondary");
            *(uint32_t*)lparam = self->m_secondary;
            break;
        case UI_CH_INFO_MSG_GET_VALID:
            ASSERT_MSG(lparam, "summaryIsValid");
            *(uint32_t*)lparam = self->m_flags & FLAG_VALID ? 1 : 0;
            break;
        case UI_CH_INFO_MSG_SHOW:
            self->Show((const char16_t*)wparam);
            break;
        default:
            return false;
        }
        *result = 0;
        return true;
    }

    void OnFrameCreate(uintptr_t wparam) override {
        const char16_t* name = *(const char16_t* const*)wparam;
        for (uint32_t code : LINE_ORDER) {
            uint32_t style = code == UI_CH_INFO_CHILD_INVALID ? 0 : LINE_STYLE;
            uint32_t line = FrameCreate(ThisFrame(), style, code, CtlTextProc, 0, nullptr);
            if (code == UI_CH_INFO_CHILD_NAME)
                FrameSendMessage(line, CTL_TEXT_MSG_SET_EFFECTS, NAME_EFFECTS, 0);
        }
        for (uint32_t i = 0; i < ICONS; ++i)
            FrameCreate(ThisFrame(), 0, UI_CH_INFO_CHILD_ICON + i, UiCtlModeIconProc, ICON_NONE, nullptr);
        Show(name);
    }

    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        if (msg.clientWidth <= 0 || msg.clientHeight <= 0)
            return;
        FrameBox margins = {LEFT_INSET, 0, msg.clientWidth, msg.clientHeight};
        float gap = HalfLine();
        Vec2 nameSize = {0, 0};
        for (uint32_t code : LINE_ORDER) {
            uint32_t line = Child(code);
            if (!FrameIsVisible(line))
                continue;
            FrameMarginsApplyEdge(gap, FrameMargins::TOP, &margins);
            FrameMarginsParams params = {};
            FrameSetMargins(line, LINE_MARGINS, &margins, &params);
            if (code == UI_CH_INFO_CHILD_NAME)
                nameSize = params.outSize;
        }
        // The icons of the set bits stand in a row of squares to the right of the name.
        float side = nameSize.y + gap;
        float x = LEFT_INSET + nameSize.x + gap;
        for (uint32_t i = 0; i < ICONS; ++i) {
            uint32_t icon = Child(UI_CH_INFO_CHILD_ICON + i);
            if (!(m_modeBits & (1u << i)))
                continue;
            FrameSetRect(icon, {x, margins.y1 - side}, {side, side});
            x += side;
        }
    }

    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        FrameBox margins = {0, 0, msg.width, msg.height};
        Vec2 occupied = {0, 0};
        float gap = HalfLine();
        for (uint32_t code : LINE_ORDER) {
            uint32_t line = Child(code);
            if (!FrameIsVisible(line))
                continue;
            FrameMarginsRemoveEdge(gap, FrameMargins::TOP, &margins, &occupied);
            FrameMarginsAddOccupied(line, LINE_MARGINS, &margins, &occupied, nullptr);
        }
        FrameMarginsRemoveEdge(gap, FrameMargins::TOP, &margins, &occupied);
        msg.size->x = fmaxf(occupied.x + LEFT_INSET, MIN_WIDTH);
        msg.size->y = fmaxf(occupied.y, MIN_HEIGHT);
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    float HalfLine() const { return 0.5f * FrameGetFontHeight(ThisFrame()); }

    // A line's coded text with the gender marker appended.
    void SetLine(uint32_t code, uint32_t textId, TextArgs args, bool marker) {
        TArray<char16_t> coded;
        TextBufferSetArgs(&coded, textId, args);
        if (marker)
            TextBufferAppend(&coded, m_female ? UI_CH_INFO_TEXT_FEMALE : UI_CH_INFO_TEXT_MALE);
        CtlTextSetCodedText(Child(code), coded.Ptr());
    }

    static uint32_t ProfessionName(uint32_t profession) {
        return ConstCharGetProfessionTextId(profession);
    }

    void Show(const char16_t* name) {
        UiChNameCopy(m_name, name);
        UiChEntry entry = UiChEntryFind(m_name);
        // The list may have changed under the screen: a name without an entry shows as an
        // invalid summary rather than stopping.
        bool found = m_name[0] && UiChNameCompare(entry.name, m_name) == 0;
        if (!found)
            LogWrite(LOG_TYPE_ERROR, "UiChInfo: no character entry for the selected name");
        UiChSummary summary;
        bool valid = found && UiChEntryReadSummary(entry, &summary);
        m_female = UiChSummaryGetSex(summary) != 0;
        SetLine(UI_CH_INFO_CHILD_NAME, UI_CH_INFO_TEXT_NAME, {{TEXT_PARAM_STR1, m_name}}, false);
        for (uint32_t code : VALID_LINES)
            FrameShow(Child(code), valid);
        for (uint32_t i = 0; i < ICONS; ++i)
            FrameShow(Child(UI_CH_INFO_CHILD_ICON + i), valid);
        FrameShow(Child(UI_CH_INFO_CHILD_INVALID), !valid);
        if (!valid) {
            m_chapter = -1;
            m_primary = m_secondary = UI_CH_INFO_NO_PROFESSION;
            m_flags = 0;
            SetLine(UI_CH_INFO_CHILD_INVALID, UI_CH_INFO_TEXT_INVALID, {}, true);
            return;
        }
        m_chapter = summary.chapter;
        m_primary = UiChSummaryGetProfession(summary);
        m_secondary = summary.secondProfession;
        m_flags = FLAG_VALID | (summary.pvp ? FLAG_PVP : 0) | (summary.flagA ? FLAG_A : 0);
        m_modeBits = (m_modeBits & 0x4) | (summary.modeBit0 ? 0x1 : 0) | (summary.modeBit1 ? 0x2 : 0) |
                     (summary.modeBit3 ? 0x8 : 0);
        ShowLocation(summary);
        if (summary.pvp) {
            SetLine(UI_CH_INFO_CHILD_KIND, UI_CH_INFO_TEXT_PVP, {}, true);
            FrameShow(Child(UI_CH_INFO_CHILD_CHAPTER), false);
        } else {
            SetLine(UI_CH_INFO_CHILD_KIND, UI_CH_INFO_TEXT_ROLE_PLAY, {}, true);
            if (m_chapter >= 1 && m_chapter <= 5)
                SetLine(UI_CH_INFO_CHILD_CHAPTER, ConstChapterGetValue2((unsigned)m_chapter), {}, true);
        }
        SetLine(UI_CH_INFO_CHILD_LEVEL, UI_CH_INFO_TEXT_LEVEL, {{TEXT_PARAM_NUM1, summary.level}}, true);
        ShowProfessions();
        for (uint32_t i = 0; i < ICONS; ++i) {
            uint32_t icon = Child(UI_CH_INFO_CHILD_ICON + i);
            bool set = (m_modeBits & (1u << i)) != 0;
            FrameSendMessage(icon, UI_CTL_MODE_ICON_MSG_SET, set ? i : ICON_NONE, 0);
            FrameSendMessage(icon, UI_CTL_MODE_ICON_MSG_TIP, set ? 1 : 0, 0);
        }
    }

    void ShowLocation(const UiChSummary& summary) {
        uint32_t text = 0;
        if (UiChSummaryHasLocationKey(summary)) {
            text = UI_CH_INFO_TEXT_SPECIAL_LOCATION;
        } else if (summary.mapId) {
            // The map id comes from the server: one the game has not shows no location.
            if (const ConstMissionClientData* data = ConstMissionFindClientData(summary.mapId))
                text = data->name;
        }
        if (!text)
            return;
        TArray<char16_t> location;
        TextBufferSet(&location, text);
        SetLine(UI_CH_INFO_CHILD_LOCATION, UI_CH_INFO_TEXT_LOCATION, {{TEXT_PARAM_CODED1, location.Ptr()}}, false);
    }

    void ShowProfessions() {
        uint32_t p = m_primary < PROFESSIONS ? m_primary : 0;
        if (m_secondary >= 1 && m_secondary <= 10) {
            TArray<char16_t> first, second;
            TextBufferSet(&first, ProfessionName(p));
            TextBufferSet(&second, ProfessionName(m_secondary));
            SetLine(UI_CH_INFO_CHILD_PROFESSIONS, UI_CH_INFO_TEXT_TWO_PROFESSIONS,
                    {{TEXT_PARAM_CODED1, first.Ptr()}, {TEXT_PARAM_CODED2, second.Ptr()}}, true);
        } else {
            SetLine(UI_CH_INFO_CHILD_PROFESSIONS, p ? ProfessionName(p) : UI_CH_INFO_TEXT_NO_PROFESSION, {}, true);
        }
    }

    char16_t m_name[UI_CH_NAME_UNITS] = {};
    int32_t m_chapter = -1;
    uint32_t m_flags = 0;
    uint32_t m_primary = UI_CH_INFO_NO_PROFESSION;
    uint32_t m_secondary = UI_CH_INFO_NO_PROFESSION;
    uint32_t m_modeBits = 0;
    bool m_female = false;
};

}  // namespace

uint32_t UiChInfoProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiChInfo>(hdr, wparam, lparam);
}
