#include "Client/Ui/Game/Credits/CreditsWindow.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Time.h"
#include "Client/Const/Const.h"
#include "Client/Ui/Game/Credits/Credits.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Text/Text.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint32_t TEXT_STYLE = 0x300;
constexpr float TITLE_BELOW = 16, SUBTITLE_BELOW = 8, NAME_PAD = 4;

struct Category {
    const ConstCreditsRow* row;
    uint32_t singleUsed = 0;  // names placed, for the codes to drop
    uint32_t doubleUsed = 0;
};

struct Window {
    uint32_t lastMs = 0;
    CreditsRoll roll = {};
};

bool HasText(uint32_t id) { return id != CONST_TEXT_NONE && id != 0; }

uint32_t MakeText(uint32_t parent, uint32_t code, int32_t style) {
    uint32_t text = FrameCreate(parent, TEXT_STYLE, code, CtlTextProc, 0, nullptr);
    FrameSetTextStyle(text, style);
    return text;
}

void Decode(const FrameMsgHdr& hdr, const Category& c) {
    if (HasText(c.row->texts[2]))
        FrameDecodeText(hdr.frameId, TextBuildCoded(c.row->texts[2]), (int32_t)CREDITS_CHILD_SINGLE_FIRST);
    if (HasText(c.row->texts[3]))
        FrameDecodeText(hdr.frameId, TextBuildCoded(c.row->texts[3]), (int32_t)CREDITS_CHILD_DOUBLE_FIRST);
}

void Fill(uint32_t frame, Category* c, uint32_t first, const char16_t* text) {
    std::vector<CreditsName> names = CreditsPlaceNames(first, text ? text : u"", HasText(c->row->texts[2]));
    uint32_t start = names.empty() ? first : names.front().childCode;
    uint32_t term = start == CREDITS_CHILD_DOUBLE_FIRST ? CREDITS_CHILD_DOUBLE_TERM : CREDITS_CHILD_SINGLE_TERM;
    for (const CreditsName& n : names) {
        uint32_t child = FrameGetChild(frame, n.childCode);
        if (!child)
            child = MakeText(frame, n.childCode, 0);
        CtlTextSetText(child, n.name.c_str());
    }
    uint32_t& used = start == CREDITS_CHILD_DOUBLE_FIRST ? c->doubleUsed : c->singleUsed;
    uint32_t now = (uint32_t)names.size();
    for (uint32_t code = start + now; code < start + used && code < term; ++code)
        FrameDestroy(FrameGetChild(frame, code));
    used = now;
    FrameInvalidateLayout(frame);
}

// Stacks the titles and the single column down from the top edge h, then the two columns side
// by side; answers the size used. place: whether to move the children or only measure them.
Vec2 Stack(uint32_t frame, const Category& c, float w, float h, bool place) {
    float y = 0, width = 0;
    // againstRight: the name lies against the right edge of its span (the left column's
    // names against the middle).
    auto put = [&](uint32_t child, float x0, float x1, float below, float* cursor, bool againstRight = false) {
        Vec2 s = FrameMeasure(child, {x1 - x0, 0});
        *cursor += s.y;
        if (place) {
            float width = std::min(s.x, x1 - x0);
            FrameSetRect(child, {againstRight ? x1 - width : x0, h - *cursor}, {againstRight ? width : x1 - x0, s.y});
        }
        *cursor += below;
        width = std::max(width, s.x);
    };
    if (uint32_t t = FrameGetChild(frame, CREDITS_CHILD_TITLE))
        put(t, 0, w, TITLE_BELOW, &y);
    if (uint32_t s = FrameGetChild(frame, CREDITS_CHILD_SUBTITLE))
        put(s, 0, w, SUBTITLE_BELOW, &y);
    for (uint32_t i = 0; i < c.singleUsed; ++i)
        put(FrameGetChild(frame, CREDITS_CHILD_SINGLE_FIRST + i), 0, w, NAME_PAD, &y);
    float left = y, right = y;
    for (uint32_t i = 0; i < c.doubleUsed; ++i) {
        uint32_t child = FrameGetChild(frame, CREDITS_CHILD_DOUBLE_FIRST + i);
        if (CreditsColumnOf(CREDITS_CHILD_DOUBLE_FIRST + i) == 0)
            put(child, 0, w / 2 - NAME_PAD, NAME_PAD, &left, true);
        else
            put(child, w / 2 + NAME_PAD, w, NAME_PAD, &right);
    }
    return {width, std::max(left, right)};
}

}  // namespace

uint32_t CreditsCategoryProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    Category* c = hdr.param ? (Category*)*hdr.param : nullptr;
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        const ConstCreditsRow* row = *(const ConstCreditsRow* const*)wparam;
        ASSERT_MSG(row, "msg.createParam");
        c = new Category{row};
        *hdr.param = (uintptr_t)c;
        if (HasText(row->texts[0]))
            CtlTextSetCodedText(MakeText(hdr.frameId, CREDITS_CHILD_TITLE, 9), TextBuildCoded(row->texts[0]));
        if (HasText(row->texts[1]))
            CtlTextSetCodedText(MakeText(hdr.frameId, CREDITS_CHILD_SUBTITLE, 8), TextBuildCoded(row->texts[1]));
        FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        Decode(hdr, *c);
        FrameRegisterMessage(hdr.frameId, FRAME_MSG_LANGUAGE);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        FrameUnregisterMessage(hdr.frameId, FRAME_MSG_LANGUAGE);
        delete c;
        *hdr.param = 0;
        break;
    case FRAME_MSG_LANGUAGE:
        if (c)
            Decode(hdr, *c);
        break;
    case FRAME_MSG_TEXT_DECODED: {
        const FrameTextDecoded& d = *(const FrameTextDecoded*)wparam;
        ASSERT_MSG(d.index == (int32_t)CREDITS_CHILD_SINGLE_FIRST || d.index == (int32_t)CREDITS_CHILD_DOUBLE_FIRST,
                   "No valid case for switch variable '(int)msg.userParam'");
        Fill(hdr.frameId, c, (uint32_t)d.index, d.text);
        FrameUpdateLayout(hdr.frameId);
        if (uint32_t parent = FrameGetParent(hdr.frameId))
            FrameInvalidateLayout(parent);
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        if (c)
            Stack(hdr.frameId, *c, msg.clientWidth, msg.clientHeight, true);
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        if (c)
            *msg.size = Stack(hdr.frameId, *c, msg.width, 0, false);
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

static void SetChapter(uint32_t window, int32_t chapter) {
    uint32_t list = FrameGetChild(window, CREDITS_CHILD_LIST);
    FrameSendMessage(list, CTL_FRAME_LIST_MSG_CLEAR, 0, 0);
    unsigned cursor = 0;
    while (const ConstCreditsRow* row = ConstCreditsNext(chapter, &cursor))
        CtlFrameListAddItem(list, 0, cursor, CreditsCategoryProc, (uintptr_t)row);
    FrameInvalidateLayout(window);
}

uint32_t CreditsWindowProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    Window* w = hdr.param ? (Window*)*hdr.param : nullptr;
    bool roll = !(hdr.style & CREDITS_STYLE_DIALOG);
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        w = new Window;
        *hdr.param = (uintptr_t)w;
        uint32_t list = FrameCreate(hdr.frameId, 0x100, CREDITS_CHILD_LIST, CtlFrameListProc, 0, nullptr);
        if (roll) {
            FrameSetMouseFlags(list, 0, FRAME_MOUSE_FLAGS_ALL);
            FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
            CreditsRollStart(&w->roll, TimeGetMs());
            FrameRegisterMessage(hdr.frameId, FRAME_MSG_FRAME_TIME);
        }
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (roll)
            FrameUnregisterMessage(hdr.frameId, FRAME_MSG_FRAME_TIME);
        delete w;
        *hdr.param = 0;
        break;
    case CREDITS_MSG_SET_CHAPTER:
        SetChapter(hdr.frameId, (int32_t)wparam);
        return 0;
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        uint32_t list = FrameGetChild(hdr.frameId, CREDITS_CHILD_LIST);
        if (roll) {
            Vec2 size = FrameMeasure(list, {msg.clientWidth, 0});
            // Below the view at first; the offset raises it.
            FrameSetRect(list, {0, -size.y}, {msg.clientWidth, size.y});
            CreditsRollLayout(&w->roll, msg.clientHeight, size.y);
        } else {
            FrameSetRect(list, {0, 0}, {msg.clientWidth, msg.clientHeight});
        }
        return 0;
    }
    case FRAME_MSG_FRAME_TIME:
        if (roll && w) {
            if (!CreditsRollStep(&w->roll, TimeGetMs())) {
                FrameDestroy(hdr.frameId);
                return 0;
            }
            FrameSetOffset(hdr.frameId, {0, w->roll.offset});
        }
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
