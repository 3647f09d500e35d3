#pragma once
// The character cards of the selection screen ("Selector"): one card per slot over the card
// carousel, kept in step with the screen's slots by its messages, each card showing a live
// portrait of its character drawn every frame into one of eight 128 x 128 render targets, over
// a background picked by where the character was last, and the shelf along the screen's foot.
// A device without render targets shows the empty card picture on every card.

#include "Client/Ui/Char/UiChSelectList.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

class UiChModel;

enum : uint32_t {
    UI_CH_SELECTOR_MSG_ADD = 85,           // wp: const UiChSelectorAdd* (null entry: an empty slot)
    UI_CH_SELECTOR_MSG_CLEAR = 86,
    UI_CH_SELECTOR_MSG_SELECT = 87,        // wp: the name, or null for none
    UI_CH_SELECTOR_MSG_GET_SELECTED = 88,  // lp: out i32, -1 none
    UI_CH_SELECTOR_MSG_DELETED = 89,       // wp: the name
    UI_CH_SELECTOR_MSG_RENAMED = 90,       // wp: const UiChSelectRename*
};
constexpr uint32_t UI_CH_SELECTOR_NOTIFY_SELECT = 8;  // data: const UiChSelectorNotify*
constexpr uint32_t UI_CH_SELECTOR_CHILD_CARDS = 0;
constexpr uint32_t UI_CH_CARD_EMPTY_FILE = 164398;
constexpr uint32_t UI_CH_SHELF_FILE = 200570;

struct UiChSelectorAdd {
    const UiChEntry* entry;
    UiChModel* model;
};
struct UiChSelectorNotify {
    const char16_t* name;  // null for an empty slot
    uint32_t activate;
    uint32_t index;
};

uint32_t UiChSelectorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

constexpr unsigned UI_CH_PORTRAIT_TARGETS = 8;
constexpr unsigned UI_CH_PORTRAIT_SIZE = 128;
constexpr unsigned UI_CH_PORTRAIT_NONE = 0xffffffff;
// The background of a character whose last place is not known.
constexpr uint32_t UI_CH_CARD_BACKGROUND_UNKNOWN = 164404;

// The background texture's data file for the region of the character's last map.
uint32_t UiChSelectorBackgroundFile(const UiChEntry& entry);
// The same for a region; 27 and above are not known.
uint32_t UiChSelectorRegionBackground(uint32_t region);

// The targets are used in turn, one portrait each a frame. A frame that draws more cards than
// targets would draw into a target already showing another card's portrait: those cards keep
// their last picture instead (UI_CH_PORTRAIT_NONE).
struct UiChPortraitTurn {
    unsigned cursor = UI_CH_PORTRAIT_TARGETS - 1;  // the target used last
    unsigned drawn = 0;                            // portraits drawn this frame
};
void UiChPortraitBeginFrame(UiChPortraitTurn* turn);
unsigned UiChPortraitNextTarget(UiChPortraitTurn* turn);

// The portrait camera: from in front of and a little below the head point (z runs down),
// looking at it through a narrow square window.
constexpr uint32_t UI_CH_PORTRAIT_HEAD_KEY = 0x9A20;
constexpr float UI_CH_PORTRAIT_FOV = 0.21055f;
constexpr float UI_CH_PORTRAIT_DISTANCE = 1000;
// Where the head is taken to be on a model without a head point.
constexpr Vec3 UI_CH_PORTRAIT_HEAD_DEFAULT = {0, 0, -60};
void UiChPortraitEye(const Vec3& head, Vec3* eye);

// The shelf band along the foot of a selector w wide: three quads over eight vertices
// {x, y, z, u, v}, 256 high, a cap at each end and a stretched middle.
constexpr unsigned UI_CH_SHELF_VERTICES = 8;
constexpr unsigned UI_CH_SHELF_INDICES = 18;
void UiChShelfGeometry(float w, float vertices[UI_CH_SHELF_VERTICES * 5], uint16_t indices[UI_CH_SHELF_INDICES]);

// For the tests: the portraits the selector frame drew since it was made, and whether its
// device gave it the eight targets.
struct UiChSelectorStats {
    bool portraitsUsable;
    uint32_t portraitsDrawn;
    unsigned lastTarget;  // UI_CH_PORTRAIT_NONE before the first
};
bool UiChSelectorGetStats(uint32_t frameId, UiChSelectorStats* stats);
