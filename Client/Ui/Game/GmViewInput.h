#pragma once
// The game view's selection, interaction and input: what a click or a key does to an agent
// (the select action), targeting and watching, pointer buttons and the wheel, and the cursor
// the view answers for a hit. Walking's own steering comes with the walking control.

#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// Select flags of UI_MSG_GAME_TARGET and UI_MSG_GAME_SELECT (GmViewGameTarget.kind).
enum : uint32_t {
    GM_VIEW_SELECT_DBL_CLICK = 1,
    GM_VIEW_SELECT_DUE_TO_CLICK = 2,
    GM_VIEW_SELECT_NO_INTERACT = 4,
};

// The core action a select means, 6 for none; strong turns approaches into attacks. Flags
// with no-interact, or a double click not due to a click, are refused (logged, none).
uint32_t GmViewGetSelectAction(uint32_t agent, bool strong, uint32_t flags);
void GmViewSelectAgent(uint32_t view, uint32_t agent, bool strong, uint32_t flags);
// A valid agent becomes the target, and unless the cast lock holds, the player or agent is
// watched when the player may.
void GmViewTargetAgent(uint32_t agent, uint32_t player);
// A click or tap on the world: the pointer in view coordinates (-1..1), its click flags and the
// buttons held. It targets the agent under the pointer, or else walks to the ground there.
struct GmViewClick {
    float x, y;
    uint32_t flags;    // GM_VIEW_CLICK_*
    uint32_t buttons;  // bit n: button n held
};
enum : uint32_t {
    GM_VIEW_CLICK_DOUBLE = 1,
    // The gamepad's emulated pointer: it targets by its own search, never by a click.
    GM_VIEW_CLICK_NO_SELECT = 2,
};
void GmViewOnWorldClick(uint32_t view, const GmViewClick& click);
// Clicks on nothing in a town that raise the hint to look around, and the hint's text.
constexpr float GM_VIEW_CLICKS_FOR_HINT = 5.0f;
constexpr uint32_t GM_VIEW_CLICK_HINT_TEXT = 2243;

// The mouse's messages (buttons, moves, drags, the wheel), the sticks and the targeting
// messages; false for any other id. Outside an observer's view the pointer and the left stick
// also steer walking.
bool GmViewOnInput(uint32_t view, uint32_t msgId, uintptr_t wparam, uintptr_t lparam);

// In gamepad mode, the image of the first key bound to action over an agent the select action
// can act on, at child code; the code's old image goes in any case. The target's is code 80
// with action 128, a proximity entry's 81 with 311.
constexpr uint32_t GM_VIEW_CHILD_TARGET_KEY = 80;
constexpr uint32_t GM_VIEW_CHILD_PROXIMITY_KEY = 81;
void GmViewShowActionKey(uint32_t view, uint32_t agent, uint32_t code, uint32_t action);

// The touch controls' notifications: the virtual joystick (child 84) steers walking with the
// vector its data points to and stops at its release; the action cluster (93) selects the
// current target and runs the key action its data names; the proximity list (102) performs
// the core action of the agent its data names. False for other children.
bool GmViewOnTouchNotify(uint32_t view, const FrameNotification& notification);

// A single item dropped on the ground: a split dialog for a stack, a question while a trade
// runs or within a minute of the last item prompt, else the drop at once.
void GmViewConfirmDrop(uint32_t view, uint32_t item);
// Child codes of the drop's question and the least time between two questions.
constexpr uint32_t GM_VIEW_CHILD_DROP_QUESTION = 101;
constexpr uint32_t GM_VIEW_DROP_QUIET_MS = 59999;
// The drop question's confirmation (its notification 12): the item it holds is dropped.
void GmViewOnDropQuestion(uint32_t question, uint32_t notifyCode);

// Something dropped on the view, by drop kind: 0 the compass, 3 gold, 5 and 6 an item, 15 a
// gift to the hover target; the source kind must match the drop (5 gold and items, 15 gifts).
void GmViewOnDrop(uint32_t view, uint32_t kind, uint32_t sourceKind, uintptr_t value);

// A merchant's values (UI_MSG_CHAR_ACCUM_VALUES): kind 6 talks in the NPC vendor dialog (56),
// the others in the vendor window (55), big for kinds 8 and 9. A new conversation replaces the
// present one; an open window of the same size takes the values.
struct CharCliAccumValues;
void GmViewOpenMerchant(uint32_t view, const CharCliAccumValues& values);
constexpr uint32_t GM_VIEW_MERCHANT_VALUES = 85;

// The hit record of the cursor query.
struct GmViewCursorQuery {
    uint32_t kind;
    float x, y;
    uintptr_t data;
    uint32_t* out;
};
// What the cursor query answers for a hit, from the hit and what the view knows.
struct GmViewCursorFacts {
    bool gameMap, outpost, cinematic;
    uint32_t itemFlags;    // kind 5's item
    bool itemInBag;        // kind 6's item
    uint32_t dataKind;     // kind 8's data
    bool hoverValid;       // kind 15
    bool hoverGadgetFlag;  // kind 15: the hover target is a gadget with gadget flag 4
};
// False when the output stays as it was.
bool GmViewCursorFor(uint32_t kind, const GmViewCursorFacts& facts, uint32_t* cursor);
// A drag over the view (FRAME_MSG_DRAG_OVER): the cursor for its kind (the drag code) and data
// written through the result, 0 refusing the drop.
void GmViewGetCursor(uint32_t view, const FrameDragMsg& hit);

// The salvage kit's decision for an item.
enum : uint32_t {
    GM_VIEW_SALVAGE_CANCEL = 0,   // chat 7 text 2516, the item client cancels
    GM_VIEW_SALVAGE_ACCEPT = 1,   // accepted at once
    GM_VIEW_SALVAGE_PROMPT = 2,   // prompt 31618 (child 109)
    GM_VIEW_SALVAGE_DIALOG = 3,   // dialog 41 with the record
    GM_VIEW_SALVAGE_PROMPT_RARE = 4,  // prompt 44178 (child 110)
};
uint32_t GmViewSalvageDecision(uint32_t itemModel, uint32_t itemFlags, uint32_t kitCategory);
// The salvage record {value, item, three values} (UI_MSG_SALVAGE_OPEN) against the kit of the
// dragged pair: refused, accepted at once, prompted (children 109 and 110) or the salvage
// dialog. An item the client does not know in full is cancelled (logged).
constexpr uint32_t GM_VIEW_CHILD_SALVAGE_PROMPT = 109;
constexpr uint32_t GM_VIEW_CHILD_SALVAGE_PROMPT_RARE = 110;
void GmViewConfirmSalvage(uint32_t view, const uint32_t* record);
// A prompt's answer: 12 accepts (109 the accept, 110 the second), 10 cancels.
void GmViewOnSalvagePrompt(uint32_t promptCode, uint32_t notifyCode);
