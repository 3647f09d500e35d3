#pragma once
// The small controls of the game's interface beside the mode icon and the selection frame:
// the bullet (a two-state dot over the engine's image-list image), the shy text (a label
// that fades away while the mouse is over a watched sibling), the fitted image (an image
// control that stretches, enlarges or reduces its picture by its fit mode), the hover-lit
// box (a container that brightens while the mouse is in it) and the labelled edit field (an
// edit box with a label beside it, as the store's input fields are).

#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// ---- Bullet

enum : uint32_t {
    UI_CTL_BULLET_MSG_SET = 89,  // wp: non-zero the filled dot, 0 the empty one
};
uint32_t UiCtlBulletProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// ---- Shy text

enum : uint32_t {
    UI_CTL_TEXT_SHY_MSG_WATCH = 93,  // wp: the sibling's child code it gives way to
};
constexpr float UI_CTL_TEXT_SHY_FADED = 0.2f;
uint32_t UiCtlTextShyProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// ---- Fitted image

enum : uint32_t {
    UI_CTL_IMAGE_FIT_ENGINE = 0,   // the image control's own drawing
    UI_CTL_IMAGE_FIT_STRETCH = 1,
    UI_CTL_IMAGE_FIT_ENLARGE = 2,  // its own size, enlarged to cover the frame, never shrunk
    UI_CTL_IMAGE_FIT_REDUCE = 3,   // its own size, reduced to fit inside, never enlarged
};
// The rectangle {x0, y0, x1, y1} an image of imageSize takes in a frame of frameSize.
void UiCtlImageFitRect(uint32_t mode, const Vec2& imageSize, const Vec2& frameSize, float rect[4]);
// The low byte of the create param (an integer) is the fit mode.
uint32_t UiCtlImageFitProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// ---- Hover-lit box

constexpr float UI_CTL_HOVER_BOX_DIM = 0.7f;
uint32_t UiCtlHoverBoxProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// ---- Labelled edit field

struct UiCtlLabelEditParam {
    uint32_t editStyle;
    const char16_t* label;  // coded text
};
enum : uint32_t {
    UI_CTL_LABEL_EDIT_CHILD_EDIT = 0,
    UI_CTL_LABEL_EDIT_CHILD_LABEL = 1,
    UI_CTL_LABEL_EDIT_MSG_LABEL_SIZE = 97,  // lp: out Vec2, the label's measured size
    UI_CTL_LABEL_EDIT_MSG_LABEL = 98,       // wp: passed to the label as its message 93
};
uint32_t UiCtlLabelEditProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
