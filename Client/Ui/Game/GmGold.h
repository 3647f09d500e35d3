#pragma once
// Money as the interface shows and edits it: one unsigned count of gold split into platinum
// (1000 gold each) and gold; the character carries at most 100000, the storage 1000000. The
// gold edit's value rules (limits, typing, spinners, the printed fields) live here apart from
// its controls, so every window that edits an amount follows the same rules.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t GOLD_PER_PLATINUM = 1000;
constexpr uint32_t GOLD_CHARACTER_MAX = 100000;
constexpr uint32_t GOLD_STORAGE_MAX = 1000000;
constexpr uint32_t GOLD_COLOR_NORMAL = 0xffffeab8;
constexpr uint32_t GOLD_COLOR_NOT_AFFORDABLE = 0xfffc423b;

// Gold display styles.
enum : uint32_t {
    GOLD_STYLE_LEFT = 0x1000,
    GOLD_STYLE_SHOW_PLATINUM = 0x2000,
    GOLD_STYLE_NO_DRAG = 0x4000,
    GOLD_STYLE_CHARACTER = 0x8000,
    GOLD_STYLE_STORAGE = 0x10000,
    GOLD_STYLE_AFFORD = 0x20000,
    GOLD_STYLE_AFFORD_WITH_STORAGE = 0x40000,
    GOLD_STYLE_LABEL = 0x80000,
};

struct GmGoldSplit {
    uint32_t platinum;
    uint32_t gold;
    bool showPlatinum;
};
// How a display with these styles shows an amount (a label shows it whole, as gold).
GmGoldSplit GmGoldSplitAmount(uint32_t amount, uint32_t style);
// The amount's colour against what is available.
uint32_t GmGoldAffordColor(uint32_t available, uint32_t amount);

// What may go into the storage now and what may come out of it.
uint32_t GmGoldGetMaxDeposit();
uint32_t GmGoldGetMaxWithdraw();
// The same rules over given purses.
uint32_t GmGoldMaxDeposit(uint32_t characterGold, uint32_t storageGold);
uint32_t GmGoldMaxWithdraw(uint32_t characterGold, uint32_t storageGold);

// Gold edit styles: where the maximum comes from (none: set only by message).
enum : uint32_t {
    GOLD_EDIT_STYLE_DEPOSIT = 0x1000,
    GOLD_EDIT_STYLE_WITHDRAW = 0x2000,
    GOLD_EDIT_STYLE_CHARACTER = 0x4000,
};
// Gold edit notifications to the parent.
enum : uint32_t {
    GOLD_EDIT_NOTIFY_VALUE = 7,      // data: the new value
    GOLD_EDIT_NOTIFY_MAX = 8,        // data: the new maximum
    GOLD_EDIT_NOTIFY_BELOW_MIN = 9,  // the new maximum is below the minimum
};

enum GmGoldField : unsigned { GM_GOLD_FIELD_GOLD, GM_GOLD_FIELD_PLATINUM };

// Wide enough for any 32-bit split: 4294967 platinum is seven digits, 999 gold three.
constexpr unsigned GM_GOLD_PLATINUM_CHARS = 8;
constexpr unsigned GM_GOLD_GOLD_CHARS = 4;

struct GmGoldEditState {
    uint32_t value = 0;
    uint32_t maximum = 0;
    uint32_t minimum = 0;
    uint32_t style = 0;
    // The numbers the two fields show (what was last printed into them).
    uint32_t shown[2] = {UINT32_MAX, UINT32_MAX};
    char16_t text[2][GM_GOLD_PLATINUM_CHARS] = {};
};

// max(minimum, min(maximum, x)): a minimum above the maximum wins.
uint32_t GmGoldEditClamp(const GmGoldEditState& edit, uint32_t x);
// Each answers whether the value changed.
bool GmGoldEditSetValue(GmGoldEditState* edit, uint32_t value);
bool GmGoldEditSetMax(GmGoldEditState* edit, uint32_t maximum);
bool GmGoldEditSetMin(GmGoldEditState* edit, uint32_t minimum);
// The maximum the edit's style follows, from the purses; notifies (code, data) as it changes.
typedef void (*GmGoldEditNotify)(void* user, uint32_t code, uint32_t data);
void GmGoldEditRecomputeMax(GmGoldEditState* edit, uint32_t characterGold, uint32_t storageGold,
                            GmGoldEditNotify notify, void* user);
// Rewrites a field whose number changed, or both when forced; answers the fields rewritten
// as bits (1 gold, 2 platinum).
unsigned GmGoldEditRefresh(GmGoldEditState* edit, bool force);
// A field typed into: an amount outside the limits is refused and both fields show the old
// value again. Answers whether the value changed.
bool GmGoldEditType(GmGoldEditState* edit, GmGoldField field, const char16_t* text, bool* refused = nullptr);
// A spinner step (1 gold or 1000); a step up past the largest count becomes the maximum, a
// step below 0 is ignored. Answers whether the value changed.
bool GmGoldEditSpin(GmGoldEditState* edit, GmGoldField field, bool up);

// The gold display: two amounts with their coins (or one amount and a label), optional
// affordability colouring; coins of a character or storage display are the draggable ones.
enum : uint32_t {
    GOLD_MSG_SET_AMOUNT = 85,  // wp: gold
};
enum : uint32_t {
    GOLD_CHILD_COIN_GOLD = 0,
    GOLD_CHILD_COIN_PLATINUM = 1,
    GOLD_CHILD_GOLD = 2,
    GOLD_CHILD_PLATINUM = 3,
    GOLD_CHILD_LABEL = 4,
};
enum : uint32_t {
    GOLD_ICON_STYLE_CHARACTER = 0x1000,
    GOLD_ICON_STYLE_STORAGE = 0x2000,
};
constexpr uint32_t GOLD_COIN_ART = 122674;  // 64 x 32: platinum, then gold
constexpr float GOLD_GAP = 4;
// A coin dragged off a character's or storage display: the drag codes, the dragged coin's
// side and the cursor arts (hovering a purse with gold; over no acceptor; over one).
enum : uint32_t {
    GOLD_DRAG_CHARACTER = 3,
    GOLD_DRAG_STORAGE = 4,
};
constexpr float GOLD_DRAG_SIDE = 32;
constexpr uint32_t GOLD_CURSOR_ART = 134684;
constexpr uint32_t GOLD_CURSOR_REFUSED_ART = 8957;
constexpr uint32_t GOLD_CURSOR_ACCEPTED_ART = 9075;

uint32_t GmGoldProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmGoldIconProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The gold edit: a platinum and a gold field, each with a spinner, between a minimum and a
// maximum that may follow the purses (GOLD_EDIT_STYLE_*). Control messages, none of which
// notifies:
enum : uint32_t {
    GOLD_EDIT_MSG_TRACK = 85,       // wp: bool, follow the purses' broadcasts
    GOLD_EDIT_MSG_GET_VALUE = 86,   // lp: out uint32_t
    GOLD_EDIT_MSG_GET_MAX = 87,     // lp: out uint32_t
    GOLD_EDIT_MSG_SET_VALUE = 88,   // wp: value
    GOLD_EDIT_MSG_SET_TO_MAX = 89,
    GOLD_EDIT_MSG_SET_MAX = 90,     // wp: maximum
    GOLD_EDIT_MSG_SET_MIN = 91,     // wp: minimum
};
enum : uint32_t {
    GOLD_EDIT_CHILD_EDIT_GOLD = 0,
    GOLD_EDIT_CHILD_EDIT_PLAT = 1,
    GOLD_EDIT_CHILD_ICON_GOLD = 2,
    GOLD_EDIT_CHILD_ICON_PLAT = 3,
    GOLD_EDIT_CHILD_SPIN_GOLD = 4,
    GOLD_EDIT_CHILD_SPIN_PLAT = 5,
};
// A coin image (0 platinum, 1 gold) as a child with its name as tooltip (the gold edit's icons).
uint32_t GmGoldMakeCoinImage(uint32_t parent, uint32_t code, uint32_t image);
uint32_t GmGoldEditProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
