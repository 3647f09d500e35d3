#pragma once
// Two controls that present one agent of the world in a window: the agent doll (the agent's
// model in a model doll, kept equipped and coloured, taking items and gold dropped on it) and
// the agent label (its professions with level, then its name, on one row). The profession
// text helpers are shared with other windows.

#include "Base/Rtl/Array.h"
#include "Client/Ui/Game/GmDoll.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    AGENT_DOLL_STYLE_ENABLE_BACKGROUND = 0x1000,
    AGENT_DOLL_STYLE_BACKDROP_FRAME = 0x2000,
    AGENT_DOLL_STYLE_NAME_TIP = 0x4000,
};

enum : uint32_t {
    AGENT_DOLL_MSG_SET_AGENT = DOLL_MSG_EX,  // agent id
    AGENT_DOLL_MSG_SET_BACKGROUND_COLOR,     // GmDollBackgroundColor*
    AGENT_DOLL_MSG_SHOW_FRAME_ART_2,         // bool
    AGENT_DOLL_MSG_SHOW_FRAME_ART_1,         // bool
    AGENT_DOLL_MSG_SET_INTERACTION,          // GmDollInteraction*
    AGENT_DOLL_MSG_SET_TEAM_COLORS,          // const uint32_t* (seven tabard words) or null
    AGENT_DOLL_MSG_FOCUS_PART,               // GmDollFocusPart*
};

enum : uint32_t {
    AGENT_DOLL_CHILD_BACKDROP = 0,
    AGENT_DOLL_CHILD_DOLL = 1,
    AGENT_DOLL_CHILD_OVERLAY = 2,
};

// Notifications to the parent: the doll's click and hover, passed on.
enum : uint32_t {
    AGENT_DOLL_NOTIFY_CLICK = 9,
    AGENT_DOLL_NOTIFY_HOVER = 10,
};

// Drag kinds and the accept codes the agent doll answers.
enum : uint32_t {
    AGENT_DOLL_DRAG_GOLD = 4,
    AGENT_DOLL_DRAG_ITEM = 5,
    AGENT_DOLL_ACCEPT_GOLD = 5,
    AGENT_DOLL_ACCEPT_ITEM = 6,
};

// The payload of UI_MSG_ITEM_DRAG_START.
struct GmAgentDollDrop {
    uint32_t itemId, agentId;
};

uint32_t GmAgentDollProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t GmAgentDollOverlayProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Whether an item may be dropped on an agent: one with an inventory, a usable item, and no
// armour for a hero (heroes take only what they hold in their hands).
bool GmAgentDollTakesItem(bool hasInventory, bool usable, uint32_t equipMask, bool hero);
// The accept code for a drag of the kind and value over the agent's doll; 0 refuses.
uint32_t GmAgentDollDragAccept(uint32_t agent, uint32_t kind, uint32_t value);
// The display flags of the agent's doll: which equipment the agent shows (DOLL_MSG_SET_FLAGS).
uint32_t GmAgentDollDisplayFlags(uint32_t agent, bool teamColors);
// The agent the doll frame shows, 0 for none or another frame.
uint32_t GmAgentDollGetAgent(uint32_t frameId);

enum : uint32_t {
    AGENT_LABEL_STYLE_NO_LEVEL = 0x1000,
    AGENT_LABEL_STYLE_NO_NAME = 0x2000,
    AGENT_LABEL_STYLE_DIM = 0x4000,
    AGENT_LABEL_STYLE_ANY_AGENT = 0x8000,
};

enum : uint32_t {
    AGENT_LABEL_MSG_SET_AGENT = FRAME_MSG_EX,  // agent id
    AGENT_LABEL_MSG_SET_COLOR,                 // const uint32_t* colour
    AGENT_LABEL_MSG_ENABLE,                    // bool
    AGENT_LABEL_MSG_SET_MARKUP_FLAGS,          // u32
    AGENT_LABEL_MSG_SET_PLAYER,                // player id
    AGENT_LABEL_MSG_SET_NAME_TEXT,             // coded text
    AGENT_LABEL_MSG_SET_PROFESSION,            // const GmProfession*
    AGENT_LABEL_MSG_SET_TEXT_STYLE,            // text style
};

enum : uint32_t {
    AGENT_LABEL_CHILD_NAME = 0,
    AGENT_LABEL_CHILD_PROFESSION = 1,
};

struct GmProfession {
    uint32_t primary, secondary;
    int32_t level;  // -1: none shown
};

uint32_t GmAgentLabelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The coded professions text: both abbreviations (string 826), the primary's alone (825), or
// the level alone (705); with neither profession nor level, the empty text (string 1). The
// level shows unless it is -1. A profession the tables do not hold counts as none.
void GmFormatProfession(uint32_t primary, uint32_t secondary, int32_t level, TArray<char16_t>* out);
void GmFormatProfessionAgent(uint32_t agent, bool withLevel, TArray<char16_t>* out);
