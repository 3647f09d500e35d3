// The gadget client's message table and handlers. Every value that names a kind or an agent is
// checked here; what fails is dropped with one error line and the link goes on.

#include "Client/Gadget/Cli/GdCliApi.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Map/MapPropFacade.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>

bool IGadgetCliTeamInGame(uint32_t teamToken);

#define F_DW MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)
#define F_U8 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1)
#define F_U16 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2)
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)
#define F_WSTR(n) MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, n)
#define DEF(fields) fields, sizeof(fields) / sizeof(fields[0])

static const MsgField s_scKind[] = {GADGET_SC_KIND, F_DW, F_U32, F_U32, F_U8, F_WSTR(GADGET_NAME_CHARS)};
static const MsgField s_scKindNoView[] = {GADGET_SC_KIND_NO_VIEW, F_DW};
static const MsgField s_scDialog[] = {GADGET_SC_DIALOG, F_U32, F_WSTR(GADGET_TEXT_CHARS)};
static const MsgField s_scNpcDialog[] = {GADGET_SC_NPC_DIALOG, F_U8, F_WSTR(GADGET_TEXT_CHARS), F_U32, F_U16};
static const MsgField s_scText[] = {GADGET_SC_TEXT, F_WSTR(GADGET_TEXT_CHARS)};
static const MsgField s_scInteractEnd[] = {GADGET_SC_INTERACT_END, F_U32};
static const MsgField s_scLaunch[] = {GADGET_SC_LAUNCH, F_U32};
static const MsgField s_scPropAnimate[] = {GADGET_SC_PROP_ANIMATE, F_U16, F_U8, F_U32};
static const MsgField s_scPropColor[] = {GADGET_SC_PROP_COLOR, F_U16, F_U8};
static const MsgField s_scPropTeam[] = {GADGET_SC_PROP_TEAM, F_U16, F_U32};
static const MsgField s_scPropPath[] = {GADGET_SC_PROP_PATH, F_U16, F_U32, F_U32};
static const MsgField s_scColor[] = {GADGET_SC_COLOR, F_U32, F_U8};
static const MsgField s_scName[] = {GADGET_SC_NAME, F_U32, F_WSTR(GADGET_NAME_CHARS)};
static const MsgField s_scTeam[] = {GADGET_SC_TEAM, F_U32, F_U32};
static const MsgField s_scState[] = {GADGET_SC_STATE, F_U32, F_U32};

// The sequence a prop plays for an animation number. The numbers are the game data's; until
// its prop models settle them, number n plays the model's sequence n (0: none).
namespace {
struct SequenceTable {
    uint32_t ids[256];
    constexpr SequenceTable() : ids() {
        for (unsigned i = 0; i < 256; ++i)
            ids[i] = i;
    }
};
constexpr SequenceTable s_sequences;

static_assert(GADGET_SC_STATE - GADGET_SC_FIRST + 1 == GADGET_SC_COUNT, "gadget message block");
}  // namespace

static uint32_t U32(const void* record, unsigned index) {
    return MsgModuleRecordU32(record, index);
}
static const char16_t* Str(const void* record, unsigned wordIndex) {
    return (const char16_t*)((const uint8_t*)record + 4 * wordIndex);
}

static void* ContextCreate() {
    IGadgetCliRegisterAgentDefs();
    return new GadgetCliContext;
}

static void ContextDestroy(void* value) {
    GadgetCliContext* context = (GadgetCliContext*)value;
    if (!context)
        return;
    for (unsigned i = context->kinds.Count(); i-- > 0;)
        delete[] context->kinds[i].name;
    delete context;
}

// The gadget a message names and whether it has a view; null for any other agent.
static GadgetRec* Gadget(const void* record, bool* viewed) {
    GadgetRec* gadget = IGadgetCliFind(U32(record, 1));
    *viewed = gadget && !(gadget->kindFlags & GADGET_KIND_NO_VIEW);
    return gadget;
}

static int RecvKind(const void* record, void*) {
    GadgetKindRec* kind = IGadgetCliKindAt(U32(record, 1), GADGET_SC_KIND);
    if (!kind)
        return 1;
    kind->modelFileId = U32(record, 2);
    kind->flags = U32(record, 3);
    kind->value = U32(record, 4);
    const char16_t* name = Str(record, 5);
    if (name[0]) {
        delete[] kind->name;
        kind->name = IGadgetCliCopyName(name);
    }
    return 1;
}

static int RecvKindNoView(const void* record, void*) {
    if (GadgetKindRec* kind = IGadgetCliKindAt(U32(record, 1), GADGET_SC_KIND_NO_VIEW))
        kind->flags = GADGET_KIND_NO_VIEW;
    return 1;
}

static int RecvDialog(const void* record, void*) {
    GadgetUiDialog dialog = {0, U32(record, 1), Str(record, 2)};
    FrameBroadcastMessage(UI_MSG_GADGET_DIALOG, (uintptr_t)&dialog, 0);
    return 1;
}

// The character client's dialog of a non-player character, passed on as it came.
static int RecvNpcDialog(const void* record, void*) {
    const unsigned after = 2 + GADGET_TEXT_CHARS / 2;
    GadgetUiNpcDialog dialog = {U32(record, 1), Str(record, 2), U32(record, after), U32(record, after + 1)};
    FrameBroadcastMessage(UI_MSG_NPC_DIALOG, (uintptr_t)&dialog, 0);
    return 1;
}

static int RecvText(const void* record, void*) {
    IGadgetCliTextAppend(Str(record, 1));
    return 1;
}

static int RecvInteractEnd(const void* record, void*) {
    TArray<char16_t> text(128);
    IGadgetCliTextTake(&text);
    GadgetUiDialog dialog = {0, U32(record, 1), text.Count() ? &text[0] : nullptr};
    FrameBroadcastMessage(UI_MSG_NPC_INTERACT_END, (uintptr_t)&dialog, 0);
    return 1;
}

static int RecvLaunch(const void* record, void*) {
    bool viewed;
    GadgetRec* gadget = Gadget(record, &viewed);
    if (gadget && viewed) {
        IGadgetCliViews().launch(gadget->agent);
        gadget->state &= ~GADGET_STATE_OPEN;
    }
    return 1;
}

static int RecvPropAnimate(const void* record, void*) {
    const uint32_t flags = U32(record, 3);
    const uint32_t sequenceFlags = (flags & 1 ? 3 : 0) | (flags & 2 ? 4 : 0);
    MapPlayPropSequence(U32(record, 1), s_sequences.ids[U32(record, 2) & 0xff], sequenceFlags);
    return 1;
}

static int RecvPropColor(const void* record, void*) {
    const uint32_t prop = U32(record, 1);
    const uint32_t colour = U32(record, 2);
    if (colour) {
        if (colour > 7)
            return MsgModuleDrop("GadgetCliPropColor", GADGET_SC_PROP_COLOR, "colour", colour);
        MapSetPropModelFile(prop, &ConstColorGetInfo(colour)->brightness);
    } else {
        MapUpdatePropBlitTexture(prop, 1);
        MapUpdatePropBlitTexture(prop, 2);
    }
    return 1;
}

static int RecvPropTeam(const void* record, void*) {
    const uint32_t token = U32(record, 2);
    MapSetPropColorCallback(U32(record, 1), token, token ? GadgetCliPropColor : nullptr);
    return 1;
}

static int RecvPropPath(const void* record, void*) {
    const uint32_t prop = U32(record, 1);
    const uint32_t values = U32(record, 2);
    const uint32_t mask = U32(record, 3);
    for (unsigned i = 0; i < 32; ++i) {
        if (!(mask & (1u << i)))
            continue;
        const bool set = values & (1u << i);
        IGadgetCliViews().enablePropPath(prop, i, !set);
        IGadgetCliViews().setSightState(prop, set ? 2 : 1);
    }
    return 1;
}

static int RecvColor(const void* record, void*) {
    bool viewed;
    GadgetRec* gadget = Gadget(record, &viewed);
    if (gadget && viewed)
        IGadgetCliViews().setColor(gadget->agent, U32(record, 2));
    return 1;
}

static int RecvName(const void* record, void*) {
    bool viewed;
    GadgetRec* gadget = Gadget(record, &viewed);
    const char16_t* name = Str(record, 2);
    if (gadget && name[0]) {
        delete[] gadget->name;
        gadget->name = IGadgetCliCopyName(name);
    }
    return 1;
}

static int RecvTeam(const void* record, void*) {
    bool viewed;
    GadgetRec* gadget = Gadget(record, &viewed);
    const uint32_t token = U32(record, 2);
    if (!gadget)
        return 1;
    if (!IGadgetCliTeamInGame(token))
        return MsgModuleDrop("GadgetCliSetTeam", GADGET_SC_TEAM, "team token", token);
    if (viewed)
        IGadgetCliViews().setTeam(gadget->agent, token);
    return 1;
}

static int RecvState(const void* record, void*) {
    bool viewed;
    GadgetRec* gadget = Gadget(record, &viewed);
    if (!gadget)
        return 1;
    const uint32_t state = U32(record, 2);
    const uint32_t changed = gadget->state ^ state;
    gadget->state = state;
    if (!viewed)
        return 1;
    if (state & GADGET_STATE_OPEN)
        IGadgetCliViews().open(gadget->agent, state);
    else
        IGadgetCliViews().close(gadget->agent, state);
    if (changed & GADGET_STATE_MARKED)
        IGadgetCliViews().setMarked(gadget->agent, (state & GADGET_STATE_MARKED) != 0);
    return 1;
}

static const MsgRecvDef s_recv[GADGET_SC_COUNT] = {
    {DEF(s_scKind), RecvKind},
    {DEF(s_scKindNoView), RecvKindNoView},
    {DEF(s_scDialog), RecvDialog},
    {DEF(s_scNpcDialog), RecvNpcDialog},
    {DEF(s_scText), RecvText},
    {DEF(s_scInteractEnd), RecvInteractEnd},
    {DEF(s_scLaunch), RecvLaunch},
    {DEF(s_scPropAnimate), RecvPropAnimate},
    {DEF(s_scPropColor), RecvPropColor},
    {DEF(s_scPropTeam), RecvPropTeam},
    {DEF(s_scPropPath), RecvPropPath},
    {DEF(s_scColor), RecvColor},
    {DEF(s_scName), RecvName},
    {DEF(s_scTeam), RecvTeam},
    {DEF(s_scState), RecvState},
};

void GadgetCliRegisterSlot() {
    MsgModuleRegisterSlot(PROP_SLOT_GADGET, ContextCreate, ContextDestroy);
}

void GadgetCliRegisterMessages() {
    MsgModuleRegister(nullptr, 0, s_recv, GADGET_SC_COUNT);
}

const MsgRecvDef* GadgetCliGetRecvTable(unsigned* count) {
    *count = GADGET_SC_COUNT;
    return s_recv;
}
