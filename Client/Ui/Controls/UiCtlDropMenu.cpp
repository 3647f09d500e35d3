#include "Client/Ui/Controls/UiCtlDropMenu.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Controls/UiCtlFrame.h"
#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Client/Ui/Controls/UiCtlList.h"
#include "Client/Ui/UiArt.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include <algorithm>

namespace {

constexpr uint32_t STYLE_NO_INPUT = 0x1000;
constexpr uint32_t GAMEPAD_FLAGS = 48;
constexpr float BUTTON_MAX = 24;

enum : uint32_t {
    STATE_HIGHLIGHTED = 1,
    STATE_PRESSED = 2,
    STATE_OPEN = 4,
};

// ---- The button

class CDropButton : public UiCtlInstance {
public:
    static bool OnControlMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t* result) {
        CDropButton* self = static_cast<CDropButton*>(UiCtlInstanceGet(hdr));
        *result = 0;
        switch (hdr.msgId) {
        case UI_CTL_DROP_BUTTON_MSG_HIGHLIGHT:
            self->SetState(STATE_HIGHLIGHTED, wparam != 0);
            return true;
        case UI_CTL_DROP_BUTTON_MSG_SET_IMAGE:
            if (self->m_image != (uint32_t)wparam) {
                self->m_image = (uint32_t)wparam;
                FrameInvalidate(hdr.frameId);
            }
            return true;
        case UI_CTL_DROP_BUTTON_MSG_SET_OPEN:
            self->SetState(STATE_OPEN, wparam != 0);
            return true;
        default:
            return false;
        }
    }

    void OnFrameCreate(uintptr_t wparam) override {
        m_image = (uint32_t)*(const uintptr_t*)wparam;
        if (FrameTestStyles(ThisFrame(), STYLE_NO_INPUT))
            FrameSetMouseFlags(ThisFrame(), 0, FRAME_MOUSE_FLAGS_ALL);
        else
            FrameSetGamepadFlags(ThisFrame(), GAMEPAD_FLAGS, 0);
    }
    void OnFrameInitData(uintptr_t wparam) override {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        bool down = (m_state & (STATE_PRESSED | STATE_OPEN)) != 0;
        if ((msg.layers & 1) && !FrameTestStyles(ThisFrame(), STYLE_NO_INPUT))
            FrameRenderContent(ThisFrame(), down ? UI_CTL_DROP_BUTTON_PART_DOWN : UI_CTL_DROP_BUTTON_PART_UP, 0,
                               msg.clientRect, 0, nullptr);
        if (msg.layers & 2)
            FrameRenderContent(ThisFrame(), down ? UI_CTL_DROP_BUTTON_PART_IMAGE_DOWN : UI_CTL_DROP_BUTTON_PART_IMAGE,
                               m_image, msg.clientRect, 1, nullptr);
        if ((msg.layers & 4) && !down && ((m_state & STATE_HIGHLIGHTED) || FrameIsMouseOver(ThisFrame())))
            FrameRenderContent(ThisFrame(), UI_CTL_DROP_BUTTON_PART_HOT, 0, msg.clientRect, 2, nullptr);
    }
    void OnFrameMsg36(uintptr_t wparam) override {
        const FrameMouseMsg& mouse = *(const FrameMouseMsg*)wparam;
        if (mouse.button != 0 || !mouse.over)
            return;
        SetState(STATE_PRESSED, true);
        if (mouse.flags & FRAME_MOUSE_FROM_TOUCH)
            m_toggleOnRelease = true;
        else
            Toggle(mouse.flags);
    }
    void OnFrameMouseButton(uintptr_t wparam) override {
        const FrameMouseMsg& mouse = *(const FrameMouseMsg*)wparam;
        if (mouse.button != 0)
            return;
        SetState(STATE_PRESSED, false);
        bool toggle = m_toggleOnRelease && mouse.over;
        m_toggleOnRelease = false;
        if (toggle)
            Toggle(mouse.flags);
    }
    void OnFrameMouse37(uintptr_t wparam) override { SetState(STATE_HIGHLIGHTED, wparam != 0); }
    void OnFrameMeasure(uintptr_t wparam) override {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        float side = std::min({msg.width, msg.height, BUTTON_MAX});
        *msg.size = {side, side};
    }

private:
    void SetState(uint32_t bit, bool on) {
        uint32_t state = on ? (m_state | bit) : (m_state & ~bit);
        if (state != m_state) {
            m_state = state;
            FrameInvalidate(ThisFrame());
        }
    }
    void Toggle(uint32_t mouseFlags) {
        bool wasOpen = (m_state & STATE_OPEN) != 0;
        SetState(STATE_OPEN, !wasOpen);
        FrameNotify(ThisFrame(), wasOpen ? UI_CTL_DROP_BUTTON_NOTIFY_CLOSED : UI_CTL_DROP_BUTTON_NOTIFY_OPENED,
                    mouseFlags, 0);
    }

    uint32_t m_state = 0;
    uint32_t m_image = 0;
    bool m_toggleOnRelease = false;
};

// ---- The menu

constexpr uint32_t LIST_STYLE = 0x4028;
constexpr uint32_t LIST_PLACE_FLAGS = 18;
constexpr float LIST_MAX_WIDTH = 300;
constexpr uint32_t SEPARATOR_CODE = 1;
constexpr uint32_t FIRST_ENTRY_CODE = 2;

uint32_t Button(uint32_t menu) { return FrameGetChild(menu, UI_CTL_DROP_MENU_CHILD_BUTTON); }
uint32_t List(uint32_t menu) { return FrameGetChild(menu, UI_CTL_DROP_MENU_CHILD_LIST); }

// Below the button, its left edge at the button's, as big as its entries want.
void PlaceList(uint32_t menu) {
    uint32_t list = List(menu);
    if (!list)
        return;
    Vec2 size = FrameMeasure(list, {LIST_MAX_WIDTH, FRAME_MEASURE_UNBOUNDED});
    FrameBox button = FrameGetFrameRect(Button(menu));
    FrameBox client = FrameGetClientRect(menu);
    FrameSetRectEx(list, {button.x0 - client.x0, button.y0 - client.y0 - size.y}, size, LIST_PLACE_FLAGS);
}

void OpenList(uint32_t menu, uint32_t mouseFlags) {
    ASSERT_MSG(!List(menu), "!FrameGetChild(thisFrame, CTL_LIST_ENTRIES)");
    uint32_t list = FrameCreate(menu, LIST_STYLE, UI_CTL_DROP_MENU_CHILD_LIST, CtlFrameListProc, 0, nullptr);
    FrameSubclass(list, UiCtlTipFrameProc, 0);
    FrameNotify(menu, UI_CTL_DROP_MENU_NOTIFY_OPENED, 0, 0);
    PlaceList(menu);
    if ((mouseFlags & FRAME_MOUSE_FROM_GAMEPAD) && FrameIsValid(list))
        FrameSetGamepadFlags(list, 8, 0);
}

void OnUpdate(uint32_t menu) {
    FrameSetUserData(Button(menu), 0);
    FrameUnregisterMessage(menu, FRAME_MSG_UPDATE);
}

uint32_t AddEntry(uint32_t menu, const UiCtlDropMenuAdd& add, bool disabled) {
    uint32_t list = List(menu);
    ASSERT_MSG(list, "listFrame");
    uint32_t code = FIRST_ENTRY_CODE;
    while (CtlFrameListGetItemFrameId(list, code))
        ++code;
    uint32_t entry = CtlFrameListAddItem(list, disabled ? (uint32_t)FRAME_STYLE_DISABLED : 0u, code,
                                         add.entryProc ? add.entryProc : UiCtlDropMenuEntryProc, add.entryParam);
    FrameSetUserData(entry, add.userValue);
    PlaceList(menu);
    return entry;
}

// ---- The entry

constexpr uint32_t ICON_STYLE = 0x1300;
constexpr uint32_t TEXT_STYLE = 0xA0200;
constexpr uint32_t TEXT_EFFECTS = 64;

void EntryColors(uint32_t entry) {
    bool enabled = FrameIsEnabledInTree(entry);
    bool hot = enabled && FrameIsMouseOver(entry);
    uint32_t color = !enabled ? 0xFFA0A0A0 : hot ? 0xFFFFEAB8 : 0xFFF0F0F0;
    if (uint32_t text = FrameGetChild(entry, 1))
        FrameSendMessage(text, CTL_TEXT_MSG_SET_COLOR, (uintptr_t)&color, 0);
    if (uint32_t icon = FrameGetChild(entry, 0))
        FrameSendMessage(icon, FRAME_MSG_EX, hot ? 1 : 0, 0);
    FrameInvalidate(entry);
}

}  // namespace

uint32_t UiCtlDropMenuButtonProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstanceProc<CDropButton>(hdr, wparam, lparam);
}

uint32_t UiCtlDropMenuProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        const UiCtlDropMenuCreate* create = *(const UiCtlDropMenuCreate* const*)wparam;
        ASSERT_MSG(create, "msg.createParam");
        FrameCreate(hdr.frameId, FRAME_STYLE_FILL, UI_CTL_DROP_MENU_CHILD_BUTTON,
                    create->buttonProc ? create->buttonProc : UiCtlDropMenuButtonProc, create->buttonParam, nullptr);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        FrameUnregisterMessage(hdr.frameId, FRAME_MSG_UPDATE);
        return 0;
    case FRAME_MSG_UPDATE:
        OnUpdate(hdr.frameId);
        return 0;
    case FRAME_MSG_CHILD_NOTIFY: {
        const FrameNotification& note = *(const FrameNotification*)wparam;
        if (note.childCode == UI_CTL_DROP_MENU_CHILD_BUTTON && note.frameId == Button(hdr.frameId)) {
            if (note.code == UI_CTL_DROP_BUTTON_NOTIFY_OPENED) {
                if (FrameGetUserData(note.frameId))
                    // The press that opened the button had just closed the list.
                    FrameSendMessage(note.frameId, UI_CTL_DROP_BUTTON_MSG_SET_OPEN, 0, 0);
                else
                    OpenList(hdr.frameId, (uint32_t)note.data);
            } else if (note.code == UI_CTL_DROP_BUTTON_NOTIFY_CLOSED) {
                if (uint32_t list = List(hdr.frameId))
                    FrameDestroy(list);
            }
        } else if (note.childCode == UI_CTL_DROP_MENU_CHILD_LIST) {
            if (note.code == FRAME_NOTIFY_DESTROYED) {
                uint32_t button = Button(hdr.frameId);
                FrameSetUserData(button, 1);
                FrameRegisterMessage(hdr.frameId, FRAME_MSG_UPDATE);
                FrameSendMessage(button, UI_CTL_DROP_BUTTON_MSG_SET_OPEN, 0, 0);
            } else if (note.code == CTL_FRAME_LIST_NOTIFY_ITEM) {
                const CtlFrameListItemNotify& item = *(const CtlFrameListItemNotify*)note.data;
                if (item.code == FRAME_NOTIFY_EX) {
                    uintptr_t value = FrameGetUserData(item.itemFrameId);
                    FrameDestroy(note.frameId);
                    FrameNotify(hdr.frameId, UI_CTL_DROP_MENU_NOTIFY_PICKED, value, 0);
                }
            }
        }
        return 0;
    }
    case FRAME_MSG_ENABLE:
        if (!wparam)
            if (uint32_t list = List(hdr.frameId))
                FrameDestroy(list);
        FrameEnable(Button(hdr.frameId), wparam != 0);
        return 0;
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        *msg.size = FrameMeasure(Button(hdr.frameId), {msg.width, msg.height});
        return 0;
    }
    case UI_CTL_DROP_MENU_MSG_ADD:
    case UI_CTL_DROP_MENU_MSG_ADD_DISABLED: {
        const UiCtlDropMenuAdd* add = (const UiCtlDropMenuAdd*)wparam;
        ASSERT_MSG(add, "msg");
        return AddEntry(hdr.frameId, *add, hdr.msgId == UI_CTL_DROP_MENU_MSG_ADD_DISABLED);
    }
    case UI_CTL_DROP_MENU_MSG_ADD_SEPARATOR: {
        uint32_t list = List(hdr.frameId);
        ASSERT_MSG(list, "listFrame");
        uint32_t separator =
            CtlFrameListAddItem(list, 0, SEPARATOR_CODE, lparam ? (FrameProc)lparam : UiCtlSeparatorProc, 0);
        PlaceList(hdr.frameId);
        return separator;
    }
    case UI_CTL_DROP_MENU_MSG_GET_BUTTON:
        ASSERT_MSG(lparam, "buttonFrameId");
        *(uint32_t*)lparam = Button(hdr.frameId);
        return 0;
    case UI_CTL_DROP_MENU_MSG_CLEAR:
        if (uint32_t list = List(hdr.frameId)) {
            FrameSendMessage(list, CTL_FRAME_LIST_MSG_CLEAR, 0, 0);
            FrameNotify(hdr.frameId, UI_CTL_DROP_MENU_NOTIFY_OPENED, 0, 0);
        }
        return 0;
    case UI_CTL_DROP_MENU_MSG_SET_IMAGE:
        FrameSendMessage(Button(hdr.frameId), UI_CTL_DROP_BUTTON_MSG_SET_IMAGE, wparam, 0);
        return 0;
    default:
        // The framework's own handling (hit tests among it); the menu has no base class.
        return FrameDefProc(hdr, wparam, lparam);
    }
}

uint32_t UiCtlDropMenuEntryProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        const UiCtlDropMenuEntry* entry = *(const UiCtlDropMenuEntry* const*)wparam;
        ASSERT_MSG(entry, "msg.createParam");
        if (entry->iconProc)
            FrameCreate(hdr.frameId, ICON_STYLE, 0, entry->iconProc, entry->iconParam, nullptr);
        if (entry->codedText) {
            uint32_t text = FrameCreate(hdr.frameId, TEXT_STYLE, 1, CtlTextProc, (uintptr_t)entry->codedText, nullptr);
            FrameSendMessage(text, CTL_TEXT_MSG_SET_EFFECTS, TEXT_EFFECTS, 0);
        }
        FrameSetGamepadFlags(hdr.frameId, GAMEPAD_FLAGS, 0);
        EntryColors(hdr.frameId);
        return 0;
    }
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_HOVER:
        EntryColors(hdr.frameId);
        return 0;
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        if (msg.layers & 1)
            UiArtDrawHighlight(hdr.frameId, msg.clientRect, 0, false, FrameIsMouseOver(hdr.frameId), nullptr);
        return 0;
    }
    case FRAME_MSG_MOUSE_UP: {
        const FrameMouseMsg& mouse = *(const FrameMouseMsg*)wparam;
        if (mouse.button == 0 && mouse.over)
            FrameNotify(hdr.frameId, FRAME_NOTIFY_EX, 0, 0);
        return 0;
    }
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {0, 2, 0, 2};
        return 0;
    case FRAME_MSG_LAYOUT: {
        const FrameLayoutMsg& msg = *(const FrameLayoutMsg*)wparam;
        FrameBox margins = {2, 0, msg.clientWidth - 2, msg.clientHeight};
        if (uint32_t icon = FrameGetChild(hdr.frameId, 0))
            FrameSetMargins(icon, FrameMargins::LEFT | FrameMargins::CENTER | FrameMargins::CONSUME_H, &margins,
                            nullptr);
        margins.x0 += 4;
        if (uint32_t text = FrameGetChild(hdr.frameId, 1))
            FrameSetMargins(text, FrameMargins::FILL_H | FrameMargins::FILL_V, &margins, nullptr);
        return 0;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        FrameBox margins = {2, 0, std::max(2.0f, msg.width - 2), msg.height};
        Vec2 occupied = {4, 0};
        if (uint32_t icon = FrameGetChild(hdr.frameId, 0))
            FrameMarginsAddOccupied(icon, FrameMargins::LEFT | FrameMargins::CENTER | FrameMargins::CONSUME_H,
                                    &margins, &occupied, nullptr);
        occupied.x += 4;
        margins.x0 += 4;
        if (uint32_t text = FrameGetChild(hdr.frameId, 1))
            FrameMarginsAddOccupied(text, FrameMargins::LEFT | FrameMargins::CENTER | FrameMargins::CONSUME_H,
                                    &margins, &occupied, nullptr);
        *msg.size = occupied;
        return 0;
    }
    default:
        return FrameDefProc(hdr, wparam, lparam);
    }
}
