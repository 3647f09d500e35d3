#pragma once
// Screenshots. The screenshot key asks for one: the rendering quality goes up (and, without
// the interface, the interface, the agents' overlays and the cursor go away) for the next
// frame, which is read back and written as a numbered JPEG (a bitmap with the "bmp" switch
// or when the JPEG cannot be written) into the folder "Screens" of the user's pictures
// folder. The chat log says where it went, or that it failed; everything changed for the
// shot is restored whatever happens.

#include <stdint.h>

// Numbers run from 1 to this.
constexpr unsigned UI_SCREENSHOT_MAX = 999;
constexpr uint32_t UI_SCREENSHOT_TEXT_SAVED = 1862;   // with the path
constexpr uint32_t UI_SCREENSHOT_TEXT_FAILED = 1863;
// The device metric of the texture detail, set to full for the shot.
constexpr uint32_t UI_SCREENSHOT_METRIC_TEXTURE_DETAIL = 13;

// Nothing while one is pending.
void UiScreenshotBegin(bool includeInterface);
bool UiScreenshotIsPending();
// After the frame is drawn; a shot must be pending.
void UiScreenshotTake();

// The user's pictures folder (XDG_PICTURES_DIR, else ~/Pictures) with "Screens"; false
// when there is none.
bool UiScreenshotFolder(char16_t* out, unsigned chars);
// The next screenshot's path, the folder created first: after the highest number in use,
// or the first free one when 999 is taken; false without a folder or a free number.
bool UiScreenshotPath(unsigned chars, char16_t* path);

// Tests: called with the chosen path just before the file is created.
void IUiScreenshotSetBeforeWrite(void (*hook)(const char16_t* path));
