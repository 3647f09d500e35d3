#include "Client/Ui/Game/Hud/GmStartMenu.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Controls/UiCtlBtn.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"

namespace {

constexpr uint32_t ICON_STYLE = CTL_BTN_STYLE_PUSHLIKE;
constexpr uint32_t ALL_ITEMS = (1u << START_MENU_ITEMS) - 1;

uint32_t s_disabled;
uint32_t s_icons;

}  // namespace

bool GmStartMenuIsItemEnabled(unsigned item) {
    ASSERT(item < START_MENU_ITEMS);
    return !(s_disabled & (1u << item));
}

void GmStartMenuSetItemEnabled(unsigned item, bool enabled) {
    ASSERT(item < START_MENU_ITEMS);
    s_disabled = enabled ? s_disabled & ~(1u << item) : s_disabled | (1u << item);
}

bool GmStartMenuIsIconShown(unsigned item) {
    ASSERT(item < START_MENU_ITEMS);
    return s_icons & (1u << item);
}

void GmStartMenuSetIconShown(unsigned item, bool shown) {
    ASSERT(item < START_MENU_ITEMS);
    s_icons = shown ? s_icons | (1u << item) : s_icons & ~(1u << item);
    s_icons &= ALL_ITEMS;
}

uint32_t GmStartMenuCreateIcon(uint32_t view, unsigned item, uintptr_t data) {
    ASSERT(item < START_MENU_ITEMS);
    uint32_t code = GM_START_MENU_ICON_FIRST_CODE + item;
    if (uint32_t old = FrameGetChild(view, code))
        FrameDestroy(old);
    uint32_t icon = FrameCreate(view, ICON_STYLE, code, UiCtlBtnProc, 0, nullptr);
    if (icon)
        FrameSetUserData(icon, data);
    return icon;
}

void GmStartMenuReset() {
    s_disabled = 0;
    s_icons = 0;
}

uint32_t GmStartMenuBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t GmMobileMenuProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CREATE)
        FrameSetUserData(hdr.frameId, wparam ? *(const uintptr_t*)wparam : 0);
    return FrameDefProc(hdr, wparam, lparam);
}
