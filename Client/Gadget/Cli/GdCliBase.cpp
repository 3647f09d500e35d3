// The gadget client's records: the kind table in the context, one record per gadget agent
// (the user object of agent definition 2), the views' calls, and the colour callback of props
// bound to a team.

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvGadgetCalls.h"
#include "Client/Composite/CpsTexture.h"
#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Gadget/Cli/GdCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/MsnTeam.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>

namespace {
// The map stops on these without a map or its sight solids; the server may send them before
// the map is loaded.
void EnablePropPath(uint32_t propKey, uint32_t layer, bool enable) {
    if (MapGetCurrent())
        MapEnablePropPath(propKey, layer, enable);
}
void SetSightState(uint32_t propKey, uint32_t state) {
    if (MapObject* map = MapGetCurrent(); map && map->sight)
        MapSetSightState(propKey, state);
}

const GadgetViewCalls s_avCalls = {AvCreateGadgetView, AvRemoveGadgetView, AvGadgetActivate, AvGadgetDeactivate,
                                   AvGadgetLaunch,     AvGadgetSetColor,   AvGadgetSetTeam,  AvGadgetSetDisabled,
                                   EnablePropPath,     SetSightState};
const GadgetViewCalls* s_calls = &s_avCalls;

// Survives context changes; emptied only when a window is handed the text.
TArray<char16_t>& TextBuffer() {
    static TArray<char16_t> s_text(128);
    return s_text;
}

void Notify(const AgentNotice& notice) {
    GadgetRec* gadget = (GadgetRec*)notice.userObject;
    if (!gadget)
        return;
    const bool viewed = !(gadget->kindFlags & GADGET_KIND_NO_VIEW);
    if (notice.kind == AGENT_NOTIFY_CREATED) {
        if (viewed)
            s_calls->create(gadget->agent, gadget->kind);
    } else if (notice.kind == AGENT_NOTIFY_DESTROYED) {
        if (viewed)
            s_calls->destroy(gadget->agent);
        delete[] gadget->name;
        delete gadget;
    }
}

void NotifyNothing(const AgentNotice&) {}

void Factory(uint32_t agent, uint32_t classData, uint32_t, AgentNotifyFunc* func, void** userObject,
             float visibilityRadius[2], uint32_t visibilityDefMask[2]) {
    visibilityRadius[0] = visibilityRadius[1] = 0;
    visibilityDefMask[0] = visibilityDefMask[1] = 0;
    const TArray<GadgetKindRec>& kinds = IGadgetCliGetContext()->kinds;
    uint32_t kindFlags = GADGET_KIND_NO_VIEW;
    // A kind the server never defined gets no view: there is no model to show.
    if (classData < kinds.Count())
        kindFlags = kinds[classData].flags;
    else
        LogWrite(LOG_TYPE_ERROR, "Gadget agent %u of undefined kind %u: shown without a view", agent, classData);
    *func = Notify;
    *userObject = new GadgetRec{agent, kindFlags, classData, 0, nullptr};
}

void EmptyFactory(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float visibilityRadius[2],
                  uint32_t visibilityDefMask[2]) {
    visibilityRadius[0] = visibilityRadius[1] = 0;
    visibilityDefMask[0] = visibilityDefMask[1] = 0;
    *func = NotifyNothing;
    *userObject = nullptr;
}
}  // namespace

void GadgetCliSetViewCalls(const GadgetViewCalls* calls) {
    s_calls = calls ? calls : &s_avCalls;
}

const GadgetViewCalls& IGadgetCliViews() {
    return *s_calls;
}

void IGadgetCliRegisterAgentDefs() {
    AgentRegisterDef(GADGET_AGENT_DEF, Factory);
    AgentRegisterDef(GADGET_AGENT_DEF_EMPTY, EmptyFactory);
}

GadgetCliContext* IGadgetCliGetContext() {
    return (GadgetCliContext*)MsgModuleGetState(PROP_SLOT_GADGET);
}

GadgetRec* IGadgetCliFind(uint32_t agent) {
    uint32_t agentDef;
    void* userObject;
    if (!AgentGetInfo(agent, &agentDef, &userObject) || agentDef != GADGET_AGENT_DEF)
        return nullptr;
    return (GadgetRec*)userObject;
}

GadgetKindRec* IGadgetCliKindAt(uint32_t kind, unsigned msgId) {
    if (kind >= GADGET_MAX_KINDS) {
        MsgModuleDrop("GadgetCliKind", msgId, "kind", kind);
        return nullptr;
    }
    TArray<GadgetKindRec>& kinds = IGadgetCliGetContext()->kinds;
    if (kinds.Count() <= kind)
        kinds.SetCountZero(kind + 1);
    return &kinds[kind];
}

char16_t* IGadgetCliCopyName(const char16_t* text) {
    size_t length = 0;
    while (text[length])
        ++length;
    char16_t* copy = new char16_t[length + 1];
    memcpy(copy, text, (length + 1) * sizeof(char16_t));
    return copy;
}

void IGadgetCliTextAppend(const char16_t* text) {
    TArray<char16_t>& buffer = TextBuffer();
    unsigned length = 0;
    while (text[length])
        ++length;
    if (!length)
        return;
    if (buffer.Count() + length > GADGET_MAX_DIALOG_TEXT) {
        LogWrite(LOG_TYPE_ERROR, "Gadget dialog text beyond %u units: piece dropped", GADGET_MAX_DIALOG_TEXT);
        return;
    }
    buffer.Add(text, length);
}

void IGadgetCliTextTake(TArray<char16_t>* out) {
    TArray<char16_t>& buffer = TextBuffer();
    out->Trim(0);
    if (buffer.Count()) {
        out->Add(&buffer[0], buffer.Count());
        out->Add(u'\0');
    }
    buffer.Clear();
}

const GadgetKindRec* GadgetCliGetKind(uint32_t kind) {
    const TArray<GadgetKindRec>& kinds = IGadgetCliGetContext()->kinds;
    if (kind >= kinds.Count()) {
        LogWrite(LOG_TYPE_ERROR, "GadgetCliGetKind: kind %u was never defined", kind);
        return nullptr;
    }
    return &kinds[kind];
}

const char16_t* GadgetCliGetName(uint32_t agent) {
    const GadgetRec* gadget = IGadgetCliFind(agent);
    if (!gadget)
        return nullptr;
    if (gadget->name)
        return gadget->name;
    const TArray<GadgetKindRec>& kinds = IGadgetCliGetContext()->kinds;
    return gadget->kind < kinds.Count() ? kinds[gadget->kind].name : nullptr;
}

// True when the token names a team of the current game; the team accessors answer only there.
bool IGadgetCliTeamInGame(uint32_t teamToken) {
    return MissionCliGetMap() == (uint32_t)MISSION_MAP_GAME && MissionCliValidateTeam(teamToken);
}

void GadgetCliPropColor(HGrTexture texture, uint32_t teamToken, bool useEmblem) {
    if (!IGadgetCliTeamInGame(teamToken))
        return;
    const uint32_t party = MissionCliFindTeamEntry(teamToken, 0);
    const uint32_t colour = MissionCliGetTeamColor(party);
    const uint32_t* emblem = MissionCliGetTeamEmblem(party);
    if (useEmblem && emblem) {
        CompositeMakeTexture(texture, 0, emblem, colour);
        return;
    }
    if (colour < 1 || colour > 7)
        return;
    const ColorAdjust* adjust = ConstColorGetInfo(colour);
    GrTextureAdjustColor(texture, adjust->brightness, adjust->contrast, adjust->hue, adjust->saturation,
                         adjust->lightness);
}
