#include "Client/Ui/Controls/UiCtlGroupHeader.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include <algorithm>

namespace {

constexpr uint32_t NAME_STYLE = 0xA0000;
constexpr uint32_t NAME_COLOR = 0xFFFFEAB8;
constexpr uint32_t NAME_HOVER_COLOR = 0xFFFFF5DF;
constexpr uint32_t NAME_EFFECTS = 16;
constexpr uint32_t GAMEPAD_FLAGS = 48;
constexpr float GAP = 4;

class CUiCtlGroupHeader : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
        uint32_t check = FrameGetChild(hdr.frameId, UI_CTL_GROUP_HEADER_CHILD_CHECK);
        uint32_t name = FrameGetChild(hdr.frameId, UI_CTL_GROUP_HEADER_CHILD_NAME);
        *result = 0;
        switch (hdr.msgId) {
        case UI_CTL_GROUP_HEADER_MSG_IS_OPEN: {
            ASSERT_MSG(lparam, "isOpen");
            int checked = 0;
            FrameSendMessage(check, CTL_BTN_MSG_GET_CHECKED, 0, (uintptr_t)&checked);
            *(uint32_t*)lparam = checked ? 1 : 0;
            return true;
        }
        case UI_CTL_GROUP_HEADER_MSG_GET_NAME: {
            TArray<char16_t>* out = (TArray<char16_t>*)lparam;
            ASSERT_MSG(out, "decodedName");
            uint32_t length = CtlTextBtnGetTextLength(name);
            out->SetCount(length + 1);
            CtlTextBtnGetText(name, out->Ptr(), length + 1);
            (*out)[length] = 0;
            return true;
        }
        case UI_CTL_GROUP_HEADER_MSG_SET_OPEN:
            FrameSendMessage(check, CTL_BTN_MSG_SET_CHECKED, wparam ? 1 : 0, 0);
            return true;
        case UI_CTL_GROUP_HEADER_MSG_SET_NAME:
            ASSERT_MSG(wparam, "codedName");
            CtlTextBtnSetCodedText(name, (const char16_t*)wparam);
            return true;
        default:
            return false;
        }
    }

    void OnFrameCreate(uintptr_t wparam) override {
        uint32_t frame = ThisFrame();
        uint32_t style = FrameTestStyles(frame, ~0u);
        FrameCreate(frame, 0, UI_CTL_GROUP_HEADER_CHILD_CHECK, UiCtlBtnExpandProc, 0, u"CheckOpen");
        const char16_t* coded = *(const char16_t* const*)wparam;
        uint32_t name = FrameCreate(frame, NAME_STYLE, UI_CTL_GROUP_HEADER_CHILD_NAME, CtlTextBtnProc, (uintptr_t)coded,
                                    u"TxtName");
        FrameSendMessage(name, CTL_TEXT_BTN_MSG_SET_COLOR, (uintptr_t)&NAME_COLOR, 0);
        FrameSendMessage(name, CTL_TEXT_BTN_MSG_SET_HOVER_COLOR, (uintptr_t)&NAME_HOVER_COLOR, 0);
        FrameSendMessage(name, CTL_TEXT_BTN_MSG_SET_EFFECTS, (uintptr_t)&NAME_EFFECTS, 0);
        FrameSetTextStyle(name, 8);
        if (style & UI_CTL_GROUP_HEADER_STYLE_NAME_NO_MOUSE)
            FrameSetMouseFlags(name, 0, FRAME_MOUSE_FLAGS_ALL);
        if (style & UI_CTL_GROUP_HEADER_STYLE_LOCKED) {
            FrameShow(FrameGetChild(frame, UI_CTL_GROUP_HEADER_CHILD_CHECK), false);
            FrameEnable(name, false);
        } else {
            FrameSetGamepadFlags(frame, GAMEPAD_FLAGS, 0);
        }
    }
    void OnFrameChildNotify(uintptr_t wparam) override {
        const FrameNotification& note = *(const FrameNotification*)wparam;
        if (note.childCode == UI_CTL_GROUP_HEADER_CHILD_CHECK) {
            if (note.code == CTL_BTN_NOTIFY_CHECKED || note.code == CTL_BTN_NOTIFY_UNCHECKED)
                FrameNotify(ThisFrame(), UI_CTL_GROUP_HEADER_NOTIFY_OPEN, note.code == CTL_BTN_NOTIFY_CHECKED, 0);
        } else if (note.childCode == UI_CTL_GROUP_HEADER_CHILD_NAME) {
            if (note.code == FRAME_NOTIFY_MOUSE_DOWN) {
                // A press of the first button on the name toggles the group.
                const FrameMouseMsg* mouse = (const FrameMouseMsg*)note.data;
                if ((!mouse || mouse->button == 0) && !FrameTestStyles(ThisFrame(), UI_CTL_GROUP_HEADER_STYLE_LOCKED))
                    FrameSendMessage(FrameGetChild(ThisFrame(), UI_CTL_GROUP_HEADER_CHILD_CHECK), CTL_BTN_MSG_CLICK,
                                     0, 0);
            } else if (note.code == CTL_TEXT_BTN_NOTIFY_DECODED) {
                FrameNotify(ThisFrame(), UI_CTL_GROUP_HEADER_NOTIFY_NAME, note.data, 0);
            }
        }
    }
    void OnFrameLayout(uintptr_t wparam) override {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        uint32_t check = FrameGetChild(ThisFrame(), UI_CTL_GROUP_HEADER_CHILD_CHECK);
        uint32_t name = FrameGetChild(ThisFrame(), UI_CTL_GROUP_HEADER_CHILD_NAME);
        float x = 0;
        if (FrameIsShown(check)) {
            Vec2 size = FrameMeasure(check, {msg.clientHeight, msg.clientHeight});
            FrameSetRect(check, {0, (msg.clientHeight - size.y) * 0.5f}, size);
            x = size.x + GAP;
        }
        Vec2 size = FrameMeasure(name, {std::max(0.0f, msg.clientWidth - x), msg.clientHeight});
        FrameSetRect(name, {x, (msg.clientHeight - size.y) * 0.5f}, {std::max(0.0f, msg.clientWidth - x), size.y});
    }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        uint32_t check = FrameGetChild(ThisFrame(), UI_CTL_GROUP_HEADER_CHILD_CHECK);
        Vec2 checkSize = FrameIsShown(check) ? FrameMeasure(check, {msg.width, msg.height}) : Vec2{0, 0};
        Vec2 name = FrameMeasure(FrameGetChild(ThisFrame(), UI_CTL_GROUP_HEADER_CHILD_NAME), {msg.width, msg.height});
        *msg.size = {checkSize.x + (checkSize.x ? GAP : 0) + name.x, std::max(checkSize.y, name.y)};
    }
    // Appended after the base's operations.
    virtual uint32_t CheckFrame() { return FrameGetChild(ThisFrame(), UI_CTL_GROUP_HEADER_CHILD_CHECK); }
};

}  // namespace

uint32_t UiCtlGroupHeaderProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CUiCtlGroupHeader>(hdr, wparam, lparam);
}

uint32_t UiCtlGroupHeaderGetCheck(uint32_t header) {
    return FrameGetChild(header, UI_CTL_GROUP_HEADER_CHILD_CHECK);
}
