#pragma once
// A frame's small properties: shown and enabled, the state and style tests, the user
// value, switches of single state bits, the text style, and the window texts. Every
// operation takes the id of a valid frame (not 0), except FrameShowIfValid. Only showing,
// enabling and the text style tell the frame, and only when something changed.

#include <stdint.h>

// FRAME_MSG_SHOW (wparam 1 or 0) when the frame's own shown state changes.
void FrameShow(uint32_t frameId, bool show);
// As FrameShow; nothing for 0 or a frame that is gone.
void FrameShowIfValid(uint32_t frameId, bool show);
// The frame's own FRAME_STATE_HIDDEN, whatever its ancestors are (see FrameIsVisible).
bool FrameIsShown(uint32_t frameId);
// FRAME_MSG_ENABLE (wparam 1 or 0) when the frame's own enabled state changes.
void FrameEnable(uint32_t frameId, bool enable);
// The frame's own FRAME_STATE_DISABLED (see FrameIsEnabledInTree).
bool FrameIsEnabled(uint32_t frameId);
bool FrameHasFocus(uint32_t frameId);
bool FrameIsMouseOver(uint32_t frameId);
bool FrameIsDestroying(uint32_t frameId);
uint32_t FrameTestStyles(uint32_t frameId, uint32_t mask);

// 0 at creation.
void FrameSetUserData(uint32_t frameId, uintptr_t value);
uintptr_t FrameGetUserData(uint32_t frameId);

void FrameSetInterfaceElement(uint32_t frameId, bool on);  // FRAME_STATE_INTERFACE
void FrameSetOwnOpacity(uint32_t frameId, bool on);        // FRAME_STATE_OWN_OPACITY
void FrameEnableRender3d(uint32_t frameId, bool on);       // clears FRAME_STATE_NO_RENDER_3D

// Stores the style and sends FRAME_MSG_TEXT_STYLE (0, 0), changed or not.
void FrameSetTextStyle(uint32_t frameId, int32_t style);
// The line height of the font of the frame's text style, in frame units.
float FrameGetFontHeight(uint32_t frameId);

// Window texts from coded texts, decoded in the current language as the text system answers.
void FrameSetTitle(uint32_t frameId, const char16_t* encodedTitle);
void FrameSetHotkeyText(uint32_t frameId, const char16_t* encodedHotkey);
// The decoded texts, empty while there is none or it is still being decoded; valid until the
// text is set again or the frame goes.
const char16_t* FrameGetTitle(uint32_t frameId);
const char16_t* FrameGetHotkeyText(uint32_t frameId);
