#include "Client/Ui/Account/ActDlgConciseSkill.h"

#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlChrome.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Game/GmApi.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint32_t TEXT_FIRST = 81865;
constexpr uint32_t TEXT_SECOND = 81866;
constexpr uint32_t TEXT_QUESTION = 81867;
constexpr uint32_t TEXT_FIRST_SAMPLE = 81868;
constexpr uint32_t TEXT_SECOND_SAMPLE = 81869;
constexpr uint32_t STYLE_DIALOG = 0x30;
constexpr uint32_t STYLE_BUTTON = 0x40300;
constexpr uint32_t STYLE_TEXT = 0x300;
constexpr uint32_t MARGINS_TEXT = 0x20;  // FILL_H

class CConciseDlg : public UiCtlInstance {
public:
    static void OnClassCreate(const FrameClassCreate& create) {
        *create.baseProc = CtlDefDlgProc;
        *create.style |= STYLE_DIALOG;
    }
    static bool OnControlMessage(const FrameMsgHdr&, uintptr_t, uintptr_t, uint32_t*) { return false; }

    void OnFrameCreate(uintptr_t) override {
        Button(ACT_DLG_CONCISE_CHILD_FIRST, TEXT_FIRST);
        Button(ACT_DLG_CONCISE_CHILD_SECOND, TEXT_SECOND);
        Text(ACT_DLG_CONCISE_CHILD_QUESTION, TextBuildCoded(TEXT_QUESTION));
        const ConstSkillData* skill = ConstSkillFindData(ACT_DLG_CONCISE_SAMPLE_SKILL);
        for (uint32_t concise : {1u, 0u}) {
            uint32_t id = concise ? TEXT_FIRST_SAMPLE : TEXT_SECOND_SAMPLE;
            uint32_t code = concise ? ACT_DLG_CONCISE_CHILD_FIRST_TEXT : ACT_DLG_CONCISE_CHILD_SECOND_TEXT;
            const char16_t* built = skill ? GmApiSkillDescription(ACT_DLG_CONCISE_SAMPLE_SKILL, concise) : nullptr;
            // The description's buffer lasts only until the next text is built: kept first.
            std::u16string description = built ? built : u"";
            if (skill && built)
                Text(code, TextBuildCodedArgs(id, {{TEXT_PARAM_CODED1, TextBuildCoded(skill->name)},
                                                   {TEXT_PARAM_CODED2, description.c_str()}}));
            else
                Text(code, TextBuildCoded(id));
        }
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code != CTL_BTN_NOTIFY_CLICKED)
            return;
        bool concise;
        uint32_t code;
        if (n.childCode == ACT_DLG_CONCISE_CHILD_FIRST) {
            concise = true;
            code = ACT_DLG_CONCISE_NOTIFY_FIRST;
        } else if (n.childCode == ACT_DLG_CONCISE_CHILD_SECOND) {
            concise = false;
            code = ACT_DLG_CONCISE_NOTIFY_SECOND;
        } else {
            return;
        }
        uint32_t frame = ThisFrame();
        PrefSetFlag(PREF_FLAG_CONCISE_SKILL_TEXT, concise);
        PrefSetFlag(PREF_FLAG_OFFER_CONCISE_SKILL_TEXT, false);
        FrameNotify(frame, code, 0, 0);
        if (FrameIsValid(frame) && !FrameIsDestroying(frame))
            FrameDestroy(frame);
    }

    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        using M = FrameMargins;
        float f = FrameGetFontHeight(ThisFrame());
        FrameBox margins = {0, 0, msg.clientWidth, msg.clientHeight};
        struct Step {
            uint32_t code, flags;
            float gap;
        } steps[] = {
            {ACT_DLG_CONCISE_CHILD_QUESTION, M::BOTTOM | MARGINS_TEXT | M::CONSUME_V, 2 * f},
            {ACT_DLG_CONCISE_CHILD_SECOND_TEXT, M::BOTTOM | MARGINS_TEXT | M::CONSUME_V, f},
            {ACT_DLG_CONCISE_CHILD_SECOND, M::BOTTOM | M::CENTER | M::CONSUME_V, 2 * f},
            {ACT_DLG_CONCISE_CHILD_FIRST_TEXT, M::BOTTOM | MARGINS_TEXT | M::CONSUME_V, f},
            {ACT_DLG_CONCISE_CHILD_FIRST, M::BOTTOM | M::CENTER | M::CONSUME_V, 0},
        };
        for (const Step& step : steps) {
            FrameSetMargins(FrameGetChild(ThisFrame(), step.code), step.flags, &margins, nullptr);
            if (step.gap > 0)
                FrameMarginsApplyEdge(step.gap, M::BOTTOM, &margins);
        }
    }

    // Never narrower than 400, whatever the window: both descriptions must stay readable.
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        float f = FrameGetFontHeight(ThisFrame());
        float width = ACT_DLG_CONCISE_MIN_WIDTH;
        for (uint32_t code : {ACT_DLG_CONCISE_CHILD_FIRST, ACT_DLG_CONCISE_CHILD_SECOND})
            width = std::max(width, FrameMeasure(FrameGetChild(ThisFrame(), code), {msg.width, msg.height}).x);
        for (uint32_t code : {ACT_DLG_CONCISE_CHILD_QUESTION, ACT_DLG_CONCISE_CHILD_FIRST_TEXT,
                              ACT_DLG_CONCISE_CHILD_SECOND_TEXT})
            width = std::max(width, FrameMeasure(FrameGetChild(ThisFrame(), code), {width, msg.height}).x);
        float height = 6 * f;
        for (uint32_t code = ACT_DLG_CONCISE_CHILD_FIRST; code <= ACT_DLG_CONCISE_CHILD_SECOND_TEXT; ++code)
            height += FrameMeasure(FrameGetChild(ThisFrame(), code), {width, msg.height}).y;
        *msg.size = {width, height};
    }

private:
    void Button(uint32_t code, uint32_t textId) {
        uint32_t button = FrameCreate(ThisFrame(), STYLE_BUTTON, code, UiCtlBtnProc, 0, nullptr);
        FrameSendMessage(button, CTL_BTN_MSG_SET_CODED_TEXT, (uintptr_t)TextBuildCoded(textId), 0);
    }
    void Text(uint32_t code, const char16_t* coded) {
        uint32_t text = FrameCreate(ThisFrame(), STYLE_TEXT, code, CtlTextMlProc, 0, nullptr);
        CtlTextMlSetCodedText(text, coded);
    }
};

}  // namespace

uint32_t ActDlgConciseSkillProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CConciseDlg>(hdr, wparam, lparam);
}

uint32_t ActDlgConciseSkillCreate(uint32_t parentId, uint32_t childCode) {
    uint32_t frame = FrameCreate(parentId, 0, childCode, ActDlgConciseSkillProc, 0, nullptr);
    FrameSubclass(frame, UiCtlDlgProc, 0);
    return frame;
}
