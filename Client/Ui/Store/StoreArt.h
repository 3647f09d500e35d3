#pragma once
// The store's own art: square image buttons with a pulsing highlight, framed panels, the
// hover glow of item pictures, the 128-pixel badge, the picture that flies into the cart and
// the error line with its icon; with the click sound and the picture material the pages share.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrMaterial.h"

#include <stdint.h>

// Art files.
enum : uint32_t {
    STORE_ART_BUTTON_SET0 = 200541,
    STORE_ART_BUTTON_SET1 = 200542,
    STORE_ART_BUTTON_SET2 = 200543,
    STORE_ART_BUTTON_SET3 = 200544,
    STORE_ART_BUTTON_SET4 = 200547,
    STORE_ART_PANEL0 = 200552,
    STORE_ART_PANEL1 = 200554,
    STORE_ART_HOVER_GLOW = 296963,
    STORE_ART_BADGE = 366331,
    STORE_ART_ERROR_ICONS = 157942,
    STORE_SOUND_CLICK = 175330,
};
constexpr unsigned STORE_ART_BUTTON_SETS = 5;

// Button styles choosing the image set and the image's side.
enum : uint32_t {
    STORE_BTN_STYLE_SET1 = 0x2000,  // image on the right
    STORE_BTN_STYLE_SET2 = 0x4000,
    STORE_BTN_STYLE_SET3 = 0x8000,
    STORE_BTN_STYLE_SET0 = 0x1000,  // image on the left
    STORE_BTN_STYLE_SET4 = 0x10000,
};

enum : uint32_t {
    STORE_BTN_MSG_CLICK = FRAME_MSG_EX,          // 85
    STORE_BTN_MSG_HIGHLIGHT = FRAME_MSG_EX + 1,  // 86: wparam non-zero pulses the glow
    STORE_BTN_MSG_PRESSED = FRAME_MSG_EX + 2,    // 87: wparam the pressed value
    STORE_ERROR_MSG_ICON = FRAME_MSG_EX,         // 85: non-zero icon 3, zero icon 1
};

constexpr uint32_t STORE_BTN_TINT_DISABLED = 0x8f8f8f8f;
constexpr uint32_t STORE_BTN_CAPTION_DISABLED = 0xff808080;
constexpr uint32_t STORE_BTN_CAPTION_HOT = 0xffffffff;
constexpr uint32_t STORE_BTN_CAPTION_NORMAL = 0xffdcdcdc;
constexpr uint32_t STORE_BADGE_SIDE = 128;

void StorePlayClickSound();
HGrMaterial StoreCreateArtMaterial(const char16_t* artPath, bool dimmed);

// The art button's rules: the set of a frame style, the image of a state (0 normal, 1 under
// the pointer, 2 pressed) and the caption's colour.
unsigned StoreArtButtonSet(uint32_t style);
bool StoreArtButtonImageOnLeft(uint32_t style);
uint32_t StoreArtButtonImage(uint32_t style, bool enabled, bool underMouse, bool pressed);
uint32_t StoreArtButtonCaptionColor(bool enabled, bool underMouse);

// Create parameter: a coded caption (may be null).
uint32_t StoreArtButton(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Pushed on a frame with class flags 0 or 1 (the art variant).
uint32_t StorePanelFrame(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreHoverGlow(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Create parameter 0 or 1 (which text).
uint32_t StoreBadge(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreBadgeTextId(uintptr_t createParam);

struct StoreFlyToCartParam {
    uint32_t fileId;
    float startX, startY;
    float startW, startH;
    float endX, endY;
    float endW;  // the target's width: filled by the creator, not read
    float endSide;
};
uint32_t StoreFlyToCart(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Where the picture is at t (0 to 1): lerped size and position, looped once around the path.
void StoreFlyToCartPlace(const StoreFlyToCartParam& param, float t, Vec2* position, Vec2* size);

// Create parameter: a text id.
uint32_t StoreError(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// For tests: a button's glow fader {current, target} and whether it glows; the fly-to-cart's
// fader and whether it still moves; the error line's icon.
// The button set's image list while a button lives; the error icons for STORE_ART_BUTTON_SETS.
HandleRec* IStoreArtGetImageList(unsigned set);
bool IStoreArtButtonGetGlow(uint32_t frameId, float* current, float* target);
uint32_t IStoreArtButtonGetImage(uint32_t frameId);
bool IStoreFlyToCartIsMoving(uint32_t frameId);
uint32_t IStoreErrorGetIcon(uint32_t frameId);
