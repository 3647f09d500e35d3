#pragma once
// The gadget client: the gadget kinds the server defines, one record per gadget agent (agent
// definition 2; definition 3 is the server's empty kind), the gadget views' updates, the
// server's gadget dialog texts, and the server's changes to map props by key. Property-context
// slot 14; no requests.

#include "Base/Rtl/Array.h"

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HGrTexture;

// Server messages.
enum : uint32_t {
    GADGET_SC_KIND = 263,         // {kind dw, model file u32, flags u32, value u8, name wstr[32]}
    GADGET_SC_KIND_NO_VIEW = 264, // {kind dw}
    GADGET_SC_DIALOG = 265,       // {agent u32, text wstr[122]}
    GADGET_SC_NPC_DIALOG = 266,   // {value u8, text wstr[122], a u32, b u16}
    GADGET_SC_TEXT = 267,         // {text wstr[122]}
    GADGET_SC_INTERACT_END = 268, // {agent u32}
    GADGET_SC_LAUNCH = 269,       // {agent u32}
    GADGET_SC_PROP_ANIMATE = 270, // {prop u16, animation u8, flags u32}
    GADGET_SC_PROP_COLOR = 271,   // {prop u16, colour u8}
    GADGET_SC_PROP_TEAM = 272,    // {prop u16, team token u32}
    GADGET_SC_PROP_PATH = 273,    // {prop u16, values u32, mask u32}
    GADGET_SC_COLOR = 274,        // {agent u32, colour u8}
    GADGET_SC_NAME = 275,         // {agent u32, name wstr[32]}
    GADGET_SC_TEAM = 276,         // {agent u32, team token u32}
    GADGET_SC_STATE = 277,        // {agent u32, state u32}
    GADGET_SC_FIRST = 263,
    GADGET_SC_COUNT = 15,
};

constexpr uint32_t GADGET_AGENT_DEF = 2;
constexpr uint32_t GADGET_AGENT_DEF_EMPTY = 3;
constexpr unsigned GADGET_MAX_KINDS = 4096;
constexpr unsigned GADGET_NAME_CHARS = 32;
constexpr unsigned GADGET_TEXT_CHARS = 122;
constexpr unsigned GADGET_MAX_DIALOG_TEXT = 8192;  // units of the joined dialog text
constexpr uint32_t GADGET_KIND_NO_VIEW = 1;
constexpr uint32_t GADGET_STATE_OPEN = 1;
constexpr uint32_t GADGET_STATE_MARKED = 0x20;

struct GadgetKindRec {
    uint32_t modelFileId;
    uint32_t flags;  // GADGET_KIND_NO_VIEW
    uint32_t value;  // kept, not used by the client
    char16_t* name;  // owned; null for none
};

struct GadgetRec {
    uint32_t agent;
    uint32_t kindFlags;  // the kind's flags when the agent was created
    uint32_t kind;
    uint32_t state;
    char16_t* name;  // owned override; null for none
};

struct GadgetCliContext {
    TArray<GadgetKindRec> kinds{16};
};

// UI message payloads.
struct GadgetUiDialog {  // UI_MSG_GADGET_DIALOG and UI_MSG_NPC_INTERACT_END
    uint32_t zero;
    uint32_t agent;
    const char16_t* text;  // null: no text
};
struct GadgetUiNpcDialog {  // UI_MSG_NPC_DIALOG
    uint32_t value;
    const char16_t* text;
    uint32_t a;
    uint32_t b;
};

// The view calls of a gadget and the map's path and sight calls. The client makes them
// through this table so that a gadget's life can be followed without the views; by default
// they are the agent views' and the map's own.
struct GadgetViewCalls {
    void (*create)(uint32_t agent, uint32_t kind);
    void (*destroy)(uint32_t agent);
    void (*open)(uint32_t agent, uint32_t state);
    void (*close)(uint32_t agent, uint32_t state);
    void (*launch)(uint32_t agent);
    void (*setColor)(uint32_t agent, uint32_t colour);
    void (*setTeam)(uint32_t agent, uint32_t teamToken);
    void (*setMarked)(uint32_t agent, bool marked);
    // The map's, for message 273.
    void (*enablePropPath)(uint32_t propKey, uint32_t layer, bool enable);
    void (*setSightState)(uint32_t propKey, uint32_t state);
};
// Null restores the default calls.
void GadgetCliSetViewCalls(const GadgetViewCalls* calls);

// Start-up, once each, before the first property context and the first game connection.
void GadgetCliRegisterSlot();
void GadgetCliRegisterMessages();
const struct MsgRecvDef* GadgetCliGetRecvTable(unsigned* count);

// The kind's record; null (logged) for a kind no message defined.
const GadgetKindRec* GadgetCliGetKind(uint32_t kind);
// The gadget's name override, else its kind's name; null for an agent that is no gadget or
// has no name.
const char16_t* GadgetCliGetName(uint32_t agent);
// The colour callback of props bound to a team; nothing for a team not in the current game.
void GadgetCliPropColor(HGrTexture texture, uint32_t teamToken, bool useEmblem);

// The gadget module's internals, shared by its two files.
GadgetCliContext* IGadgetCliGetContext();
const GadgetViewCalls& IGadgetCliViews();
void IGadgetCliRegisterAgentDefs();
// The gadget record of an agent of definition 2, else null.
GadgetRec* IGadgetCliFind(uint32_t agent);
// Grows the kind table to hold kind; null (logged) past the cap.
GadgetKindRec* IGadgetCliKindAt(uint32_t kind, unsigned msgId);
char16_t* IGadgetCliCopyName(const char16_t* text);
// The module-wide dialog text buffer.
void IGadgetCliTextAppend(const char16_t* text);
void IGadgetCliTextTake(TArray<char16_t>* out);
