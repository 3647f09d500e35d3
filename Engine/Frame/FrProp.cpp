#include "Engine/Frame/FrProp.h"

#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"

static void SetBit(Frame* frame, uint32_t bit, bool on) {
    IFrameSetState(frame, on ? bit : 0, on ? 0 : bit, 0);
}

void FrameShow(uint32_t frameId, bool show) {
    Frame* frame = IFrameGet(frameId);
    if (!IFrameTestState(frame, FRAME_STATE_HIDDEN) == show)
        return;
    IFrameSetState(frame, 0, 0, FRAME_STATE_HIDDEN);
    // The state change's handlers (a lost focus, a withdrawn key) may have destroyed it.
    if (FrameIsValid(frameId))
        IFrameSendMessage(frame, FRAME_MSG_SHOW, show ? 1 : 0, 0);
}

void FrameShowIfValid(uint32_t frameId, bool show) {
    if (frameId && FrameIsValid(frameId))
        FrameShow(frameId, show);
}

bool FrameIsShown(uint32_t frameId) {
    return !IFrameTestState(IFrameGet(frameId), FRAME_STATE_HIDDEN);
}

void FrameEnable(uint32_t frameId, bool enable) {
    Frame* frame = IFrameGet(frameId);
    if (!IFrameTestState(frame, FRAME_STATE_DISABLED) == enable)
        return;
    IFrameSetState(frame, 0, 0, FRAME_STATE_DISABLED);
    // The state change's handlers (a lost focus, a withdrawn key) may have destroyed it.
    if (FrameIsValid(frameId))
        IFrameSendMessage(frame, FRAME_MSG_ENABLE, enable ? 1 : 0, 0);
}

bool FrameIsEnabled(uint32_t frameId) {
    return !IFrameTestState(IFrameGet(frameId), FRAME_STATE_DISABLED);
}

bool FrameHasFocus(uint32_t frameId) {
    return IFrameTestState(IFrameGet(frameId), FRAME_STATE_FOCUS);
}

bool FrameIsMouseOver(uint32_t frameId) {
    return IFrameTestState(IFrameGet(frameId), FRAME_STATE_MOUSE_OVER);
}

bool FrameIsDestroying(uint32_t frameId) {
    return IFrameTestState(IFrameGet(frameId), FRAME_STATE_DESTROYING);
}

uint32_t FrameTestStyles(uint32_t frameId, uint32_t mask) {
    return IFrameGet(frameId)->style & mask;
}

void FrameSetUserData(uint32_t frameId, uintptr_t value) {
    IFrameGet(frameId)->userValue = value;
}

uintptr_t FrameGetUserData(uint32_t frameId) {
    return IFrameGet(frameId)->userValue;
}

void FrameSetInterfaceElement(uint32_t frameId, bool on) {
    SetBit(IFrameGet(frameId), FRAME_STATE_INTERFACE, on);
}

void FrameSetOwnOpacity(uint32_t frameId, bool on) {
    SetBit(IFrameGet(frameId), FRAME_STATE_OWN_OPACITY, on);
}

void FrameEnableRender3d(uint32_t frameId, bool on) {
    SetBit(IFrameGet(frameId), FRAME_STATE_NO_RENDER_3D, !on);
}

void FrameSetTextStyle(uint32_t frameId, int32_t style) {
    Frame* frame = IFrameGet(frameId);
    frame->text.m_style = style;
    IFrameSendMessage(frame, FRAME_MSG_TEXT_STYLE, 0, 0);
}

float FrameGetFontHeight(uint32_t frameId) {
    // The same resolution as the frame's text layout: an unset style is the last registered.
    const int32_t style = IFrameGet(frameId)->text.m_style;
    float height;
    FrameGetFont(FrameGetTextStyleData(style).fontNumber, nullptr, &height, nullptr, nullptr);
    return height;
}

void FrameSetTitle(uint32_t frameId, const char16_t* encodedTitle) {
    FRAME_CHECK(encodedTitle, "encodedTitle");
    IFrameNcSetText(IFrameGet(frameId), FRAME_NC_TEXT_TITLE, encodedTitle);
}

void FrameSetHotkeyText(uint32_t frameId, const char16_t* encodedHotkey) {
    FRAME_CHECK(encodedHotkey, "encodedHotkey");
    IFrameNcSetText(IFrameGet(frameId), FRAME_NC_TEXT_HOTKEY, encodedHotkey);
}

const char16_t* FrameGetTitle(uint32_t frameId) {
    return IFrameNcGetText(IFrameGet(frameId), FRAME_NC_TEXT_TITLE);
}

const char16_t* FrameGetHotkeyText(uint32_t frameId) {
    return IFrameNcGetText(IFrameGet(frameId), FRAME_NC_TEXT_HOTKEY);
}
