#pragma once
// The game view's floating dialogs: one table names every in-game window the view opens as a
// child (child code = index + 19): its window procedure, form, chrome, style, whether its open
// state is remembered, its title, hot key, start-menu item and window preference. Opening,
// closing and toggling go through GmViewOpenDialog; the start menu's items and the dialogs'
// notifications back to the view are handled here too.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : unsigned {
    DLG_AGENT_COMMANDER0 = 0,
    DLG_AGENT_COMMANDER6 = 6,
    DLG_ANNOUNCEMENT = 7,
    DLG_ATTRIBUTES = 8,
    DLG_AUTO_TOURN = 9,
    DLG_DECK_BUILDER = 10,
    DLG_DYE = 11,
    DLG_FEAT_BOARD = 12,
    DLG_FRIENDS = 13,
    DLG_GUILD = 14,
    DLG_HAIR_STYLE = 15,
    DLG_HELP_GUIDE = 16,
    DLG_INVENTORY = 17,
    DLG_INV_ACCOUNT = 18,
    DLG_INV_AGGREGATE = 19,
    DLG_INV_AUXILIARY = 20,
    DLG_INV_EQUIP_SET = 21,
    DLG_INV_UPGRADE = 22,
    DLG_MAP_WINDOW = 23,
    DLG_MERCENARY_ROSTER = 24,
    DLG_NPC_INTERACT = 25,
    DLG_OBSERVE_SELECT = 26,
    DLG_PARTY_BATTLE = 27,
    DLG_PARTY_CONTEXT_MENU = 28,
    DLG_PARTY_MINIONS = 29,
    DLG_PARTY_SEARCH = 30,
    DLG_PET_COMMANDER_PLAYER = 31,
    DLG_PVP_ITEM_CREATE = 39,
    DLG_QUEST = 40,
    DLG_SALVAGE = 41,
    DLG_SCORE_CHART = 42,
    DLG_SELECT_MISSION = 43,
    DLG_SKILL_CAPTURE = 44,
    DLG_SKILL_PLACE = 45,
    DLG_SKILL_TOME = 46,
    DLG_TEMPLATES_CODE_EQUIP = 47,
    DLG_TEMPLATES_SAVE_SKILL = 53,
    DLG_TRADE = 54,
    DLG_VENDOR = 55,
    DLG_NPC_INTERACT_VENDOR = 56,
    DLG_VOTE = 57,
    GM_VIEW_DIALOGS = 58,
};

constexpr uint32_t GM_VIEW_DIALOG_FIRST_CODE = 19;
constexpr uint32_t GM_VIEW_DIALOG_TITLE_NONE = 100298;
constexpr uint32_t GM_VIEW_DIALOG_KEY_NONE = 298;      // CONST_KEY_TERM
constexpr uint32_t GM_VIEW_DIALOG_MENU_NONE = 17;      // START_MENU_ITEMS
constexpr uint32_t GM_VIEW_DIALOG_PREF_NONE = 105;     // PREF_WINDOWS

// Open flags.
enum : uint32_t {
    GM_VIEW_DIALOG_REMEMBER = 0x1,       // the open state lives in the window preference
    GM_VIEW_DIALOG_REOPEN_ANYWAY = 0x2,  // reopened though no start-menu item gates it
    GM_VIEW_DIALOG_NO_GAMEPAD = 0x4,     // never made the gamepad's target
};
// Chrome bits the view reads itself.
enum : uint32_t {
    GM_VIEW_CHROME_KEEP_HEIGHT = 0x8,
    GM_VIEW_CHROME_KEEP_WIDTH = 0x10,
    GM_VIEW_CHROME_PIN = 0x100,  // dropped without a preference or with flag preference 103 off
};
constexpr unsigned GM_VIEW_PREF_FLAG_PIN = 103;
constexpr uint32_t GM_VIEW_DIALOG_GAMEPAD_FLAGS = 0x48;

struct GmViewDialogEntry {
    FrameProc proc;
    const char16_t* name;
    uint32_t chrome;
    uint32_t style;
    uint32_t open;
    uint32_t title;
    uint32_t key;
    uint32_t menu;
    uint32_t pref;
};
const GmViewDialogEntry& GmViewDialogGet(unsigned dialog);
// The chrome flags a dialog opens with: the pin goes without a preference or with the pin
// preference off.
uint32_t GmViewDialogChrome(unsigned dialog, bool pinPref);

// The mobile menu (child 92) and the page it shows a dialog on, -1 for none.
constexpr uint32_t GM_VIEW_CHILD_MOBILE_MENU = 92;
int32_t GmViewDialogMobilePage(unsigned dialog);
// Template dialog kinds 0..6 to their dialogs.
unsigned GmViewTemplateDialog(unsigned kind);

// Opens (open true) or closes a dialog; a non-zero create argument re-creates an open one.
// The dialog's frame, 0 when closed.
uint32_t GmViewOpenDialog(uint32_t view, unsigned dialog, bool open, uintptr_t param);
void GmViewToggleDialog(uint32_t view, unsigned dialog, uintptr_t param);
uint32_t GmViewToggleMobileMenu(uint32_t view, bool open, uint32_t page);
void GmViewCloseInteractionDialogs(uint32_t view);
// Closes every dialog but the trade (and the minion roster with all); true when one closed.
bool GmViewCloseDialogs(uint32_t view, bool all);
void GmViewOpenPartyBattle(uint32_t view, bool open);
// At the build: the remembered dialogs whose start-menu item is enabled, or that reopen anyway.
void GmViewReopenDialogs(uint32_t view);
// The hot-key texts of the open dialogs after the key bindings changed.
void GmViewRefreshDialogHotkeys(uint32_t view);

// The UI messages that open, toggle or close dialogs; false for any other. The view registers
// them at every build.
bool GmViewDialogsOnUiMessage(uint32_t view, uint32_t msgId, uintptr_t payload);
void GmViewDialogsRegisterMessages(uint32_t view);

// Start-menu items 0..16.
void GmStartMenuDoItem(uint32_t view, unsigned item);
// FRAME_MSG_CHILD_NOTIFY from any child of the view.
void GmViewOnChildNotify(uint32_t view, const FrameNotification& notification);
void GmViewOnDialogNotify(uint32_t view, unsigned dialog, const FrameNotification& notification);

// The player becomes a friend entry of the category under the account name, cut at the first
// '(' or '['; a player without an account name adds nothing.
void GmViewAddFriendOf(uint32_t player, uint32_t category);

// Child codes of the prompts and the trade button.
enum : uint32_t {
    GM_VIEW_CHILD_RETURN_CONFIRM = 97,
    GM_VIEW_CHILD_GOLD_SPLIT = 116,
    GM_VIEW_CHILD_ITEM_SPLIT_DROP = 117,
    GM_VIEW_CHILD_ITEM_SPLIT_MOVE = 118,
    GM_VIEW_CHILD_TRADE_BUTTON = 124,
};

// Tests: answer as a handheld does (the inventory and the all-bags dialog go together).
void IGmViewDialogsSetHandheld(bool on);
