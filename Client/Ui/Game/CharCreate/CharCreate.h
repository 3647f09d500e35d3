#pragma once
// The creation screen's dealings with the servers: the create request, the order of the
// account's characters kept in the slot-order preference, and the server's creation answer.

#include "Engine/Frame/FrMsg.h"
#include "Net/Cli/GcCharList.h"

#include <stdint.h>

constexpr unsigned NET_CHARACTER_SUMMARY_MAX = 64;
constexpr unsigned CR_SLOT_ORDER_BYTES = 256;

// The created character as the server reported it.
struct CrCreated {
    uint32_t words[4];
    char16_t name[GC_CHAR_NAME_CHARS + 1];
    uint32_t value;
    uint32_t summaryBytes;
    uint8_t summary[NET_CHARACTER_SUMMARY_MAX];
};

// UI_MSG_CHAR_CREATE_INFO's payload as the mission client posts it.
struct CrCreateInfo {
    uint32_t words[4];
    const char16_t* name;
    uint32_t value;
    uint32_t summaryBytes;
    const uint8_t* summary;
};

// The answer copied out; false, logged and nothing copied, for a summary beyond
// NET_CHARACTER_SUMMARY_MAX or a missing one.
bool CrCreatedRead(const CrCreateInfo& info, CrCreated* created);

// The slot-order bytes: one per existing character in the order of their names, each the
// character's pre-game slot + 1. The new name's byte (slot + 1) goes before the first name
// that sorts after it; old bytes past the count of names are dropped. Returns the new length.
unsigned CrSlotOrderInsert(const uint8_t* oldBytes, unsigned oldLength, const char16_t* const* names,
                           unsigned nameCount, const char16_t* newName, uint32_t creationSlot,
                           uint8_t out[CR_SLOT_ORDER_BYTES]);
// The preference's storage holds the bytes two to a unit, low byte first, up to the first
// zero byte.
unsigned CrSlotOrderUnpack(const char16_t* stored, uint8_t out[CR_SLOT_ORDER_BYTES]);
void CrSlotOrderPack(const uint8_t* bytes, unsigned length, char16_t out[CR_SLOT_ORDER_BYTES / 2 + 1]);
// Reads the account's characters (those whose record's first word is 0) and the preference,
// and stores the order with the new character in it.
void CrSlotOrderStore(const char16_t* newName, uint32_t creationSlot);

// Message 139: the name (20 units), the appearance record {appearance, 0} and the creation kind.
void CrSendCreate(const char16_t* name, uint32_t appearance, uint32_t kind);

// The creation screen frame. Create record: CharCreateParam. Children by code; the step
// frames (0 to 9) are the steps' own; the screen runs the buttons, the title and the dialogs.
struct CharCreateParam {
    uint32_t pvp;
    uint32_t pregameFrame;
};

enum : uint32_t {
    CHAR_CREATE_CHILD_APPEARANCE = 0,
    CHAR_CREATE_CHILD_BODY_SCALE = 1,
    CHAR_CREATE_CHILD_CAMERA_HELP = 2,
    CHAR_CREATE_CHILD_CHAPTER = 3,
    CHAR_CREATE_CHILD_DOLL = 4,
    CHAR_CREATE_CHILD_ITEM_COLOR = 5,
    CHAR_CREATE_CHILD_MODES = 6,
    CHAR_CREATE_CHILD_NAME = 7,
    CHAR_CREATE_CHILD_PROFESSION = 8,
    CHAR_CREATE_CHILD_SEX = 9,
    CHAR_CREATE_CHILD_STATE = 10,
    CHAR_CREATE_CHILD_CANCEL = 11,
    CHAR_CREATE_CHILD_CREATE = 12,
    CHAR_CREATE_CHILD_NEXT = 13,
    CHAR_CREATE_CHILD_PREV = 14,
    CHAR_CREATE_CHILD_TITLE = 15,
    CHAR_CREATE_CHILDREN = 16,
    CHAR_CREATE_CHILD_NET_WAIT = 17,
    CHAR_CREATE_CHILD_CREATE_ERROR = 18,
    CHAR_CREATE_CHILD_PLAY_ERROR = 19,
};

// Raised to the parent.
enum : uint32_t {
    CHAR_CREATE_NOTIFY_LEAVE = 7,
    CHAR_CREATE_NOTIFY_CANCELLED = 8,
    CHAR_CREATE_NOTIFY_CREATED = 9,  // data: const CrCreated*
};

// The Name child's messages: 85 reads the name (wparam char16_t[GC_CHAR_NAME_CHARS + 1]), 86
// ends its editing.
constexpr uint32_t CR_NAME_MSG_GET = 85;
constexpr uint32_t CR_NAME_MSG_FINISH = 86;
// The title's text (wparam: text id).
constexpr uint32_t CR_TITLE_MSG_SET_TEXT = 91;

// Screen queries (lparam: uint32_t out).
constexpr uint32_t UI_MSG_CHAR_CREATE_QUERY = 0x1000016c;       // the player cancelled
constexpr uint32_t UI_MSG_CHAR_CREATE_QUERY_DOLL = 0x1000016d;  // the play request is under way

// Whether a child of the screen is shown in a step (the camera help also not on a handheld).
bool CharCreateChildWanted(uint32_t childCode, uint32_t state, bool handheld);
// The step's title text and form.
uint32_t CharCreateTitleText(uint32_t state);
const char16_t* CharCreateStateForm(uint32_t state);

uint32_t CharCreateFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
