#pragma once
// The model doll: a frame showing one character model in 3-D inside a window, equipped and
// coloured through its composite, lit by two fixed lights, framed by a smoothed orbit camera
// that can zoom onto a body part, turned with the mouse, optionally before a backdrop.
// Windows drive it with the DOLL_MSG_* control messages.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    DOLL_STYLE_BACKGROUND = 0x1000,
    DOLL_STYLE_COMPOSITE_FLAG = 0x2000,
    DOLL_STYLE_FIT_HEIGHT = 0x4000,
    DOLL_STYLE_CLEAR = 0x8000,
    DOLL_STYLE_COMPOSITE_KIND = 0x10000,
    DOLL_STYLE_FIXED_EQUIPMENT = 0x20000,
};

enum : uint32_t {
    DOLL_MSG_SET_HOLD = FRAME_MSG_EX,  // float seconds (by address)
    DOLL_MSG_SET_APPEARANCE,           // u32
    DOLL_MSG_SET_BACKGROUND_COLOR,     // GmDollBackgroundColor*
    DOLL_MSG_SET_HIDDEN_COMPONENTS,    // u32 mask
    DOLL_MSG_SET_COMPOSITE,            // HComposite* or null
    DOLL_MSG_SET_COMPOSITE_PORTRAIT,   // as above
    DOLL_MSG_EQUIP_SLOT,               // GmDollEquipSlot*
    DOLL_MSG_SET_INTERACTION,          // GmDollInteraction*
    DOLL_MSG_SET_ALPHA,                // float (by address)
    DOLL_MSG_SET_TEAM_COLORS,          // const uint32_t* (seven tabard words) or null
    DOLL_MSG_SET_TEAM_COLOR_ID,        // u32
    DOLL_MSG_SET_FLAGS,                // GmDollFlags*
    DOLL_MSG_FOCUS_PART,               // GmDollFocusPart*
    DOLL_MSG_SET_COMPONENT,            // GmDollComponent*
    DOLL_MSG_EX,
};

// Notifications to the parent: a click and a hover of the doll.
enum : uint32_t {
    DOLL_NOTIFY_CLICK = 7,
    DOLL_NOTIFY_HOVER = 8,
};

constexpr uint32_t DOLL_PARTS = 14;  // also: no part
constexpr uint32_t DOLL_SLOTS = 9;
constexpr uint32_t DOLL_COMPONENT_LIMIT = 3803;
constexpr float DOLL_DEFAULT_FOV = 0.9075712f;  // 52 degrees

struct GmDollBackgroundColor {
    uint8_t color[4];
    uint32_t immediate;
};
struct GmDollEquipSlot {
    uint32_t itemId, slot, extra;
};
struct GmDollInteraction {
    uint32_t rotate, cursorArt, zoomPart;
};
struct GmDollFlags {
    uint32_t clear, set;
};
struct GmDollFocusPart {
    uint32_t part, immediate;
};
struct GmDollComponent {
    uint32_t componentId, a, b;
};

uint32_t GmDollProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The pieces of the doll's camera that stand on their own.
// The mouse flags of a doll: 0x51, 0x04 with rotation, 0x22 with a zoom part.
uint32_t GmDollMouseFlags(bool rotate, bool zoomPart);
// The yaw to turn to from the current yaw toward a point facing the direction, the short way:
// out[0] the current yaw within one turn, out[1] the target.
void GmDollYawPair(float yaw, const Vec3& direction, float out[2]);
// The camera eye for the look-at point, the yaw, the zoom and the part's height offset.
Vec3 GmDollEye(const Vec3& lookAt, float yaw, float zoom, float heightOffset);

// What a doll frame shows, for the checks.
struct GmDollView {
    uint32_t currentPart, pendingPart, zoomPart;
    float zoom, zoomTarget, fov, fovTarget, yaw, yawTarget;
    Vec3 lookAt, lookAtTarget;
    uint32_t hiddenMask, flags;
    bool ready, hasModel, playerComposite, animating;
    uint32_t slotItem[DOLL_SLOTS];
    uint8_t backgroundTarget[4];
    float backgroundCurrent[4];
};
bool GmDollGetView(uint32_t frameId, GmDollView* view);
