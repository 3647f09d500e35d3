#include "Client/Ui/UiNameCreator.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Client/Ui/Controls/UiCtlEditBox.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"
#include "Net/GameLib/GmName.h"

#include <algorithm>

namespace {

// Rule bits in the order their rows are shown; the foreign-character and digit rules share a
// row, so the table's entries together consume every flag bit.
struct RuleRow {
    uint32_t flags;
    uint32_t check;
};
const RuleRow RULE_ROWS[] = {
    {NAME_RULE_FLAG_MAXIMUM_CHARS, NAME_RULE_CHECK_MAXIMUM},
    {NAME_RULE_FLAG_MINIMUM_CHARS, NAME_RULE_CHECK_MINIMUM},
    {NAME_RULE_FLAG_NATIVE_CHARS, NAME_RULE_CHECK_NATIVE},
    {NAME_RULE_FLAG_TWO_WORDS, NAME_RULE_CHECK_TWO_WORDS},
    {NAME_RULE_FLAG_NO_SPACES, NAME_RULE_CHECK_NO_SPACES},
    {NAME_RULE_FLAG_NO_FOREIGN_CHARS | NAME_RULE_FLAG_NO_DIGITS, NAME_RULE_CHECK_CHARACTERS},
};

const uint32_t MODE_TEXTS[NAME_MODES] = {1166, 1167, 1168, 1169, 1170};
const uint32_t MODE_HINTS[NAME_MODES] = {0, 1175, 1176, 1177, 1178};
// Failed-text ids; the passed text is the next id.
const uint32_t CHARACTERS_TEXTS[NAME_MODES] = {1193, 1195, 1197, 1199, 1201};
const uint32_t NATIVE_TEXTS[NAME_MODES] = {18430, 1185, 0, 1187, 1189};
constexpr uint32_t TAG_CHARACTERS_TEXT = 1203;

void Limits(uint32_t creatorType, uint32_t nameMode, unsigned* minChars, unsigned* maxChars) {
    switch (creatorType) {
        case NAME_CREATOR_TYPE_CHARACTER: GmNameGetLimits(nameMode, minChars, maxChars); return;
        case NAME_CREATOR_TYPE_GUILD: GmLongNameGetLimits(nameMode, minChars, maxChars); return;
        default: GmTagGetLimits(nameMode, minChars, maxChars); return;
    }
}

}  // namespace

uint32_t UiNameCreatorRuleFlags(uint32_t creatorType, uint32_t nameMode) {
    ASSERT_MSG(creatorType < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
    return creatorType == NAME_CREATOR_TYPE_TAG ? GmTagGetRules(nameMode) : GmNameGetRules(nameMode);
}

uint32_t UiNameCreatorRuleChecks(uint32_t ruleFlags, uint32_t checks[RULE_CHECKS]) {
    uint32_t count = 0;
    uint32_t consumed = 0;
    for (const RuleRow& row : RULE_ROWS) {
        if (!(ruleFlags & row.flags))
            continue;
        consumed |= ruleFlags & row.flags;
        checks[count++] = row.check;
    }
    ASSERT_MSG(consumed == ruleFlags, "consumedNameRuleFlags");
    return count;
}

uint32_t UiNameCreatorCheckFlags(uint32_t check) {
    for (const RuleRow& row : RULE_ROWS)
        if (row.check == check)
            return row.flags;
    ASSERT_MSG(false, "m_rulesCheck < RULE_CHECKS");
    return 0;
}

UiNameRuleText UiNameCreatorRuleText(uint32_t creatorType, uint32_t check, uint32_t nameMode, bool passed) {
    ASSERT_MSG(creatorType < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
    ASSERT_MSG(check < RULE_CHECKS, "m_rulesCheck < RULE_CHECKS");
    if (nameMode >= NAME_MODES)
        return {3, true, -1};  // no mode yet
    UiNameRuleText text = {0, false, 0};
    unsigned minChars = 0, maxChars = 0;
    switch (check) {
        case NAME_RULE_CHECK_MAXIMUM:
            Limits(creatorType, nameMode, &minChars, &maxChars);
            text = {1179, true, (int32_t)maxChars};
            break;
        case NAME_RULE_CHECK_MINIMUM:
            Limits(creatorType, nameMode, &minChars, &maxChars);
            text = {1181, true, (int32_t)minChars};
            break;
        case NAME_RULE_CHECK_CHARACTERS:
            text.textId = creatorType == NAME_CREATOR_TYPE_TAG ? TAG_CHARACTERS_TEXT : CHARACTERS_TEXTS[nameMode];
            break;
        case NAME_RULE_CHECK_NATIVE:
            ASSERT_MSG(NATIVE_TEXTS[nameMode], "nameMode != NAME_MODE_ENGLISH");
            text.textId = NATIVE_TEXTS[nameMode];
            break;
        case NAME_RULE_CHECK_TWO_WORDS: text.textId = 1191; break;
        default: text.textId = 1205; break;
    }
    text.textId += passed ? 1 : 0;
    return text;
}

uint32_t UiNameCreatorModeTextId(uint32_t nameMode) {
    ASSERT_MSG(nameMode < NAME_MODES, "TEXTSTRS != nameModeTextStr");
    return MODE_TEXTS[nameMode];
}

uint32_t UiNameCreatorModeHintId(uint32_t creatorType, uint32_t nameMode) {
    if (creatorType == NAME_CREATOR_TYPE_TAG || nameMode >= NAME_MODES)
        return 0;
    return MODE_HINTS[nameMode];
}

void UiNameCreatorCheck(uint32_t creatorType, uint32_t nameMode, const char16_t* text, UiNameCheck* result) {
    ASSERT_MSG(creatorType < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
    char16_t source[NAME_CREATOR_TEXT_CHARS + 1];
    uint32_t length = 0;
    while (length < NAME_CREATOR_TEXT_CHARS && text[length]) {
        source[length] = text[length];
        ++length;
    }
    source[length] = 0;
    char16_t checked[NAME_CREATOR_TEXT_CHARS + 1] = {};
    unsigned failed = 0, vacant = 0;
    switch (creatorType) {
        case NAME_CREATOR_TYPE_CHARACTER:
            GmNameCheck(checked, source, NAME_CREATOR_TEXT_CHARS + 1, nameMode, &failed, &vacant);
            break;
        case NAME_CREATOR_TYPE_GUILD:
            GmLongNameCheck(checked, source, NAME_CREATOR_TEXT_CHARS + 1, nameMode, &failed, &vacant);
            break;
        default: GmTagCheck(checked, source, NAME_CREATOR_TEXT_CHARS + 1, nameMode, &failed, &vacant); break;
    }
    result->failedFlags = failed;
    result->vacantEnglish = vacant;
    result->markCount = length;
    UiNameCreatorMarks(length, checked, result->marks);
    result->valid = failed == 0;
}

void UiNameCreatorMarks(uint32_t length, const char16_t* checked, uint8_t* marks) {
    bool ended = !checked[0];  // an empty copy marks everything
    for (uint32_t i = 0; i < length; ++i) {
        ended = ended || !checked[i];
        marks[i] = ended || checked[i] == u'#' ? 1 : 0;
    }
}

uint32_t UiNameCreatorSummaryId(const UiNameCheck& check) {
    if (check.failedFlags & NAME_RULE_FLAG_MAXIMUM_CHARS)  // too long, or it did not fit
        return 1173;
    return check.vacantEnglish ? 1171 : 1172;
}

// The windows.

namespace {

constexpr uint32_t STYLE_CHILD = 0x300;
constexpr uint32_t STYLE_EDIT = 0x92E400;
constexpr uint32_t STYLE_EDIT_TAG = 0x922400;
constexpr uint32_t STYLE_RULE_TEXT = 0x20300;
constexpr uint32_t TEXT_LABEL = 1165;

const char16_t* RuleTextCoded(const UiNameRuleText& text) {
    if (!text.hasArg)
        return TextBuildCoded(text.textId);
    return TextBuildCodedArgs(text.textId, {{TEXT_PARAM_NUM1, text.arg}});
}

// Layout and measure walk the same stack: the layout places each item and moves the area's
// top edge past it, the measure adds up what each item occupies.
struct Stacker {
    bool measure;
    FrameBox margins;
    Vec2 occupied;

    // The item's placed size.
    Vec2 Place(uint32_t frame, uint32_t flags, FrameMarginsParams* params) {
        FrameMarginsParams none = {0, 0, 0, {}, {}};
        FrameMarginsParams* used = params ? params : &none;
        if (measure)
            FrameMarginsAddOccupied(frame, flags, &margins, &occupied, used);
        else
            FrameSetMargins(frame, flags, &margins, used);
        return used->outSize;
    }
    void Gap(float distance) {
        if (measure)
            FrameMarginsRemoveEdge(distance, FrameMargins::TOP, &margins, &occupied);
        else
            FrameMarginsApplyEdge(distance, FrameMargins::TOP, &margins);
    }
};

constexpr uint32_t STACK_FLAGS = FrameMargins::LEFT | FrameMargins::TOP | FrameMargins::CONSUME_V;
constexpr uint32_t ROW_FLAGS = FrameMargins::LEFT | FrameMargins::TOP | FrameMargins::CONSUME_H;
constexpr float EDIT_WIDTH = 250;

// The rule rows' passed and failed marks, shared by every row while the class is registered.
constexpr uint32_t RULE_IMAGE_ART = 157942;
constexpr uint32_t RULE_IMAGE_PASSED = 1;
constexpr uint32_t RULE_IMAGE_FAILED = 3;
HFrameImageList sm_imageList = nullptr;

class CNameRule : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        CNameRule* row = static_cast<CNameRule*>(UiCtlInstanceGet(hdr));
        *result = 0;
        switch (hdr.msgId) {
            case UI_NAME_RULE_MSG_SET_MODE:
                ASSERT_MSG(wparam <= NAME_MODES, "nameMode <= NAME_MODES");
                if (row->m_nameMode != (uint32_t)wparam) {
                    row->m_nameMode = (uint32_t)wparam;
                    row->UpdateText();
                }
                return true;
            case UI_NAME_RULE_MSG_SET_PASSED:
                if (row->m_passed != (wparam != 0)) {
                    row->m_passed = wparam != 0;
                    row->UpdateImage();
                    row->UpdateText();
                }
                return true;
            case UI_NAME_RULE_MSG_GET_PASSED: *(uint32_t*)lparam = row->m_passed ? 1 : 0; return true;
            default: return false;
        }
    }
    void OnFrameCreate(uintptr_t wparam) override {
        const UiNameRuleCreate* create = *(const UiNameRuleCreate* const*)wparam;
        ASSERT_MSG(create, "msg.createParam");
        ASSERT_MSG(create->creatorType < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
        ASSERT_MSG(create->check < RULE_CHECKS, "m_rulesCheck < RULE_CHECKS");
        m_creatorType = create->creatorType;
        m_rulesCheck = create->check;
        CtlImageListImage image = {sm_imageList, (int32_t)RULE_IMAGE_FAILED};
        FrameCreate(ThisFrame(), 0, UI_NAME_RULE_CHILD_IMAGE, CtlImageListProc,
                    sm_imageList ? (uintptr_t)&image : 0, nullptr);
        FrameCreate(ThisFrame(), STYLE_RULE_TEXT, UI_NAME_RULE_CHILD_TEXT, CtlTextProc, (uintptr_t)TextBuildCoded(3),
                    nullptr);
        UpdateText();
    }

    // The mark and the text in one row, the mark as tall as a text line and square.
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        Arrange({0, 0, msg.clientWidth, msg.clientHeight}, false, nullptr);
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        Arrange({0, 0, msg.width, msg.height}, true, msg.size);
    }

private:
    void Arrange(FrameBox margins, bool measure, Vec2* size) {
        uint32_t image = FrameGetChild(ThisFrame(), UI_NAME_RULE_CHILD_IMAGE);
        uint32_t text = FrameGetChild(ThisFrame(), UI_NAME_RULE_CHILD_TEXT);
        float side = FrameGetFontHeight(text);
        FrameMarginsParams square = {FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT, side, side,
                                     {}, {}};
        const uint32_t flags = FrameMargins::LEFT | FrameMargins::TOP | FrameMargins::CONSUME_H;
        Vec2 occupied = {0, 0};
        if (measure) {
            FrameMarginsAddOccupied(image, flags, &margins, &occupied, &square);
            FrameMarginsRemoveEdge(side / 4, FrameMargins::LEFT, &margins, &occupied);
            FrameMarginsAddOccupied(text, flags, &margins, &occupied, nullptr);
            *size = occupied;
        } else {
            FrameSetMargins(image, flags, &margins, &square);
            FrameMarginsApplyEdge(side / 4, FrameMargins::LEFT, &margins);
            FrameSetMargins(text, flags, &margins, nullptr);
        }
    }

    void UpdateImage() {
        uint32_t image = FrameGetChild(ThisFrame(), UI_NAME_RULE_CHILD_IMAGE);
        if (sm_imageList)
            FrameSendMessage(image, CTL_IMAGE_LIST_MSG_SET_INDEX,
                             (uintptr_t)(m_passed ? RULE_IMAGE_PASSED : RULE_IMAGE_FAILED), 0);
    }

    void UpdateText() {
        UiNameRuleText text = UiNameCreatorRuleText(m_creatorType, m_rulesCheck, m_nameMode, m_passed);
        CtlTextSetCodedText(FrameGetChild(ThisFrame(), UI_NAME_RULE_CHILD_TEXT), RuleTextCoded(text));
    }

    uint32_t m_creatorType = 0;
    uint32_t m_rulesCheck = 0;
    bool m_passed = false;
    uint32_t m_nameMode = NAME_MODES;  // none yet
};

class CNameCreator : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        CNameCreator* creator = static_cast<CNameCreator*>(UiCtlInstanceGet(hdr));
        uint32_t edit = FrameGetChild(creator->ThisFrame(), UI_NAME_CREATOR_CHILD_EDIT);
        *result = 0;
        switch (hdr.msgId) {
            case UI_NAME_CREATOR_MSG_GET_TEXT:
                ASSERT_MSG(lparam, "dest");
                CtlEditGetText(edit, (uint32_t)wparam, (char16_t*)lparam);
                return true;
            case UI_NAME_CREATOR_MSG_GET_TEXT_LENGTH:
                ASSERT_MSG(lparam, "textLen");
                *(uint32_t*)lparam = CtlEditGetTextLength(edit);
                return true;
            case UI_NAME_CREATOR_MSG_GET_VALID:
                ASSERT_MSG(lparam, "nameIsValid");
                *(uint32_t*)lparam = creator->m_nameIsValid ? 1 : 0;
                return true;
            case UI_NAME_CREATOR_MSG_DROP_FOCUS:
                if (FrameHasFocus(edit))
                    FrameSetFocus(0);
                return true;
            default: return false;
        }
    }

    void OnFrameCreate(uintptr_t wparam) override {
        m_creatorType = (uint32_t)*(const uintptr_t*)wparam;
        ASSERT_MSG(m_creatorType < NAME_CREATOR_TYPES, "m_creatorType < NAME_CREATOR_TYPES");
        uint32_t frame = ThisFrame();
        uint32_t modes = FrameCreate(frame, STYLE_CHILD, UI_NAME_CREATOR_CHILD_MODES, UiCtlDropListProc, 0, nullptr);
        uint32_t edit = FrameCreate(frame, m_creatorType == NAME_CREATOR_TYPE_TAG ? STYLE_EDIT_TAG : STYLE_EDIT,
                                    UI_NAME_CREATOR_CHILD_EDIT, UiCtlEditProc, 0, nullptr);
        CtlEditSetMaxChars(edit, NAME_CREATOR_TEXT_CHARS + 1);
        FrameCreate(frame, STYLE_CHILD, UI_NAME_CREATOR_CHILD_HINT, CtlTextProc, 0, nullptr);
        uint32_t label = FrameCreate(frame, STYLE_CHILD, UI_NAME_CREATOR_CHILD_LABEL, CtlTextProc, 0, nullptr);
        CtlTextSetCodedText(label, TextBuildCoded(TEXT_LABEL));
        FrameCreate(frame, STYLE_CHILD, UI_NAME_CREATOR_CHILD_SUMMARY, CtlTextMlProc, 0, nullptr);

        uint32_t territory = NetGameClientGetHomeRegion();
        unsigned count = 0;
        const unsigned* list = GmNameModes(territory <= 6 ? territory : 0, &count);
        ASSERT_MSG(list, "nameModes");
        ASSERT_MSG(count, "nameModeCount");
        FrameSendMessage(modes, CTL_DROP_LIST_MSG_SET_SORT_FUNC, (uintptr_t)&ModeAfter, 0);
        for (unsigned i = 0; i < count; ++i)
            CtlDropListAddItem(modes, TextBuildCoded(UiNameCreatorModeTextId(list[i])), (int32_t)list[i]);
        FrameSendMessage(modes, CTL_DROP_LIST_MSG_SELECT, 0, 0);
        if (count == 1) {
            FrameShow(modes, false);
            FrameShow(FrameGetChild(frame, UI_NAME_CREATOR_CHILD_LABEL), false);
        }
        RefreshRules();
        RefreshHint();
        Check();
    }

    void OnFrameEnable(uintptr_t wparam) override {
        uint32_t frame = ThisFrame();
        for (uint32_t child = FrameGetRelative(frame, FRAME_RELATION_FIRST_CHILD, 0); child;
             child = FrameGetRelative(frame, FRAME_RELATION_NEXT_SIBLING, child))
            FrameEnable(child, wparam != 0);
    }

    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& n = *(const FrameNotification*)wparam;
        if (n.code != FRAME_NOTIFY_EX)
            return;
        if (n.childCode == UI_NAME_CREATOR_CHILD_MODES) {
            RefreshRules();
            RefreshHint();
            Check();
        } else if (n.childCode == UI_NAME_CREATOR_CHILD_EDIT) {
            Check();
        }
    }

    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        Stacker stack = {false, {0, 0, msg.clientWidth, msg.clientHeight}, {0, 0}};
        Arrange(&stack);
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        Stacker stack = {true, {0, 0, msg.width, msg.height}, {0, 0}};
        Arrange(&stack);
        *msg.size = stack.occupied;
    }

private:
    // The modes sorted by their shown texts.
    static bool ModeAfter(const char16_t* textA, int32_t, const char16_t* textB, int32_t) {
        return std::u16string_view(textA) > std::u16string_view(textB);
    }

    // From the top: the label and the mode list side by side, the edit, the summary, the
    // hint when shown, then the shown rule rows in child order.
    void Arrange(Stacker* stack) {
        uint32_t frame = ThisFrame();
        float line = FrameGetFontHeight(frame);
        uint32_t label = FrameGetChild(frame, UI_NAME_CREATOR_CHILD_LABEL);
        uint32_t modes = FrameGetChild(frame, UI_NAME_CREATOR_CHILD_MODES);
        if (FrameIsShown(modes)) {
            Stacker row = {stack->measure, stack->margins, {0, 0}};
            float height = 0;
            if (FrameIsShown(label))
                height = row.Place(label, ROW_FLAGS, nullptr).y;
            height = std::max(height, row.Place(modes, ROW_FLAGS, nullptr).y);
            if (stack->measure)
                stack->occupied.x = std::max(stack->occupied.x, row.occupied.x);
            stack->Gap(height + line / 4);
        }
        FrameMarginsParams edit = {FrameMarginsParams::INPUT_WIDTH,
                                   std::min(EDIT_WIDTH, stack->margins.x1 - stack->margins.x0), 0, {}, {}};
        if (stack->measure)
            edit.width = EDIT_WIDTH;
        stack->Place(FrameGetChild(frame, UI_NAME_CREATOR_CHILD_EDIT), STACK_FLAGS, &edit);
        stack->Gap(line / 2);
        stack->Place(FrameGetChild(frame, UI_NAME_CREATOR_CHILD_SUMMARY), STACK_FLAGS, nullptr);
        uint32_t hint = FrameGetChild(frame, UI_NAME_CREATOR_CHILD_HINT);
        if (FrameIsShown(hint)) {
            stack->Gap(line);
            stack->Place(hint, STACK_FLAGS, nullptr);
        }
        for (uint32_t child = FrameGetRelative(frame, FRAME_RELATION_FIRST_CHILD, 0); child;
             child = FrameGetRelative(frame, FRAME_RELATION_NEXT_SIBLING, child)) {
            if (FrameGetChildCode(child) < UI_NAME_CREATOR_CHILD_RULES || !FrameIsShown(child))
                continue;
            stack->Gap(line / 2);
            stack->Place(child, STACK_FLAGS, nullptr);
        }
    }

    uint32_t Mode() {
        uint32_t modes = FrameGetChild(ThisFrame(), UI_NAME_CREATOR_CHILD_MODES);
        int32_t selected = CtlDropListGetSelection(modes);
        uint32_t mode = selected < 0 ? NAME_MODES : (uint32_t)CtlDropListGetItemData(modes, (uint32_t)selected);
        ASSERT_MSG(mode < NAME_MODES, "nameMode < NAME_MODES");
        return mode;
    }

    void RefreshRules() {
        uint32_t frame = ThisFrame();
        for (uint32_t check = 0; check < RULE_CHECKS; ++check)
            if (uint32_t row = FrameGetChild(frame, UI_NAME_CREATOR_CHILD_RULES + check))
                FrameShow(row, false);
        uint32_t mode = Mode();
        uint32_t checks[RULE_CHECKS];
        uint32_t count = UiNameCreatorRuleChecks(UiNameCreatorRuleFlags(m_creatorType, mode), checks);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t row = FrameGetChild(frame, UI_NAME_CREATOR_CHILD_RULES + checks[i]);
            if (!row) {
                UiNameRuleCreate create = {checks[i], m_creatorType};
                row = FrameCreate(frame, STYLE_CHILD, UI_NAME_CREATOR_CHILD_RULES + checks[i], UiNameRuleProc,
                                  (uintptr_t)&create, nullptr);
            } else {
                FrameReorder(row, FRAME_REORDER_BEFORE, 0);  // to the end
                FrameShow(row, true);
            }
            FrameSendMessage(row, UI_NAME_RULE_MSG_SET_MODE, mode, 0);
        }
    }

    void RefreshHint() {
        uint32_t hint = FrameGetChild(ThisFrame(), UI_NAME_CREATOR_CHILD_HINT);
        uint32_t text = UiNameCreatorModeHintId(m_creatorType, Mode());
        if (text)
            CtlTextSetCodedText(hint, TextBuildCoded(text));
        bool shown = text != 0;
        if (FrameIsShown(hint) != shown) {
            FrameShow(hint, shown);
            FrameInvalidateLayout(ThisFrame());
        }
    }

    void Check() {
        uint32_t frame = ThisFrame();
        uint32_t edit = FrameGetChild(frame, UI_NAME_CREATOR_CHILD_EDIT);
        char16_t text[NAME_CREATOR_TEXT_CHARS + 1] = {};
        CtlEditGetText(edit, NAME_CREATOR_TEXT_CHARS + 1, text);
        uint32_t mode = Mode();
        UiNameCheck check;
        UiNameCreatorCheck(m_creatorType, mode, text, &check);
        uint32_t marks[NAME_CREATOR_TEXT_CHARS];
        for (uint32_t i = 0; i < check.markCount; ++i)
            marks[i] = check.marks[i];
        CtlEditSetMarks(edit, check.markCount, marks);

        uint32_t summary = UiNameCreatorSummaryId(check);
        uint32_t summaryFrame = FrameGetChild(frame, UI_NAME_CREATOR_CHILD_SUMMARY);
        if (summary == 1171)
            CtlTextMlSetCodedText(summaryFrame, TextBuildCodedArgs(summary, {{TEXT_PARAM_NUM1, check.vacantEnglish}}));
        else
            CtlTextMlSetCodedText(summaryFrame, TextBuildCoded(summary));

        uint32_t checks[RULE_CHECKS];
        uint32_t count = UiNameCreatorRuleChecks(UiNameCreatorRuleFlags(m_creatorType, mode), checks);
        for (uint32_t i = 0; i < count; ++i) {
            bool passed = !(check.failedFlags & UiNameCreatorCheckFlags(checks[i]));
            FrameSendMessage(FrameGetChild(frame, UI_NAME_CREATOR_CHILD_RULES + checks[i]), UI_NAME_RULE_MSG_SET_PASSED,
                             passed ? 1 : 0, 0);
        }
        m_nameIsValid = check.valid;
        FrameNotify(frame, FRAME_NOTIFY_EX, 0, 0);
    }

    uint32_t m_creatorType = 0;
    bool m_nameIsValid = false;
};

}  // namespace

uint32_t UiNameCreatorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CNameCreator>(hdr, wparam, lparam);
}

uint32_t UiNameRuleProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_REGISTER) {
        ASSERT_MSG(!sm_imageList, "!sm_imageList");
        sm_imageList = UiCtlArtImageList(RULE_IMAGE_ART, {32, 32}, {64, 64}, 4);
    } else if (hdr.msgId == FRAME_MSG_CLASS_UNREGISTER) {
        ASSERT_MSG(sm_imageList, "sm_imageList");
        HandleCloseOptional(sm_imageList);
        sm_imageList = nullptr;
    }
    return UiCtlInstanceProc<CNameRule>(hdr, wparam, lparam);
}
