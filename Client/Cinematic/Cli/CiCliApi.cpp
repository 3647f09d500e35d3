#include "Client/Cinematic/Cli/CiCliApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvCharScript.h"
#include "Client/Cinematic/Cli/CiCliScript.h"
#include "Client/Download/DnApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Net/Msg/MsgModule.h"

#include <string.h>

#define F_U8 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1)
#define F_U16 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2)
#define F_U32 MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 4)
#define F_WSTR(n) MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, n)
#define F_COUNT(n) MSG_FIELD(MSG_FIELD_TYPE_COUNT, 0, n), MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0)
#define DEF(fields) fields, sizeof(fields) / sizeof(fields[0])

static const MsgField s_csSkip[] = {CINEMATIC_CS_SKIP};

static const MsgField s_scSkip[] = {CINEMATIC_SC_SKIP};
static const MsgField s_scSkipState[] = {CINEMATIC_SC_SKIP_STATE, F_U8, F_U8};
static const MsgField s_scStartTrack[] = {CINEMATIC_SC_START_TRACK, F_U8};
static const MsgField s_scBegin[] = {CINEMATIC_SC_BEGIN, F_U8};
static const MsgField s_scBind[] = {CINEMATIC_SC_BIND, F_U32, F_U16, F_WSTR(CINEMATIC_NAME_CHARS)};
static const MsgField s_scStart[] = {CINEMATIC_SC_START};
static const MsgField s_scData[] = {CINEMATIC_SC_DATA, F_COUNT(CINEMATIC_DATA_PIECE)};
static const MsgField s_scEnd[] = {CINEMATIC_SC_END};

static void Broadcast(uint32_t msgId, uintptr_t param = 0) {
    FrameBroadcastMessage(msgId, param, 0);
}

CinematicCliContext* ICinematicCliGetContext() {
    return (CinematicCliContext*)MsgModuleGetState(PROP_SLOT_CINEMATIC);
}

static void* ContextCreate() {
    ICinematicCliRegisterAgentDef();
    return new CinematicCliContext;
}


// Start and stop

static void StartScript(CinematicCliContext* context, uintptr_t running) {
    context->script->Start();
    // The map may not be loaded yet when the server starts a cut-scene.
    if (MapGetCurrent())
        MapSuspendUpdates();
    AvCinematicBegin();
    context->began = true;
    Broadcast(UI_MSG_CINEMATIC_RUNNING, running);
    DownloadSetPaused(true);
}

// skip: the script is skipped first (a new script replaces it); broadcast: the windows hear
// of it (not on a reset). A script never started changed nothing to undo but itself; the
// views count their cinematic state, so it is ended only once for each begin.
static void StopScript(CinematicCliContext* context, bool skip, bool broadcast) {
    CinematicScript* script = context->script;
    const bool started = context->began;
    context->began = false;
    if (skip)
        script->Skip();
    script->EndEffects();
    if (started) {
        MapResumeUpdates();
        AvCinematicEnd();
        AvCharScriptReset();
    }
    context->script = nullptr;
    delete script;
    if (broadcast)
        Broadcast(UI_MSG_CINEMATIC_STOPPED);
    if (started)
        DownloadSetPaused(false);
}

// A context that goes with a cut-scene running gives the map, the views (which outlive it)
// and the download back first.
static void ContextDestroy(void* value) {
    CinematicCliContext* context = (CinematicCliContext*)value;
    if (!context)
        return;
    if (context->script)
        StopScript(context, false, false);
    delete context;
}

static void StopForNewScript(CinematicCliContext* context) {
    if (!context->script)
        return;
    LogWrite(LOG_TYPE_DEBUG, "Cinematic already running (map #%d)", (int)MissionCliGetMapId());
    StopScript(context, true, true);
}

// Handlers

// The script a message needs; null (logged) without one.
static CinematicScript* NeedScript(unsigned msgId) {
    CinematicScript* script = ICinematicCliGetContext()->script;
    if (!script)
        LogWrite(LOG_TYPE_ERROR, "Cinematic message %u without a script: ignored", msgId);
    return script;
}

static int RecvSkip(const void*, void*) {
    if (CinematicScript* script = ICinematicCliGetContext()->script)
        script->Skip();
    return 1;
}

static int RecvSkipState(const void* record, void*) {
    CinematicScript* script = ICinematicCliGetContext()->script;
    if (!script || !(script->Flags() & CINE_FLAG_STARTED))
        return 1;
    CinematicUiSkipState state = {MsgModuleRecordU32(record, 1), MsgModuleRecordU32(record, 2)};
    Broadcast(UI_MSG_CINEMATIC_SKIP_STATE, (uintptr_t)&state);
    return 1;
}

static int RecvStartTrack(const void* record, void*) {
    if (CinematicScript* script = NeedScript(CINEMATIC_SC_START_TRACK))
        script->StartTrack(MsgModuleRecordU32(record, 1));
    return 1;
}

static int RecvBegin(const void* record, void*) {
    CinematicCliContext* context = ICinematicCliGetContext();
    StopForNewScript(context);
    context->script = new CinematicScript(nullptr, 0, MissionCliGetMapId());
    context->data.Trim(0);
    context->dataDiscarded = false;
    StartScript(context, 0);
    if (MsgModuleRecordU32(record, 1))
        Broadcast(UI_MSG_CINEMATIC_SKIPPED);
    return 1;
}

static int RecvBind(const void* record, void*) {
    CinematicScript* script = NeedScript(CINEMATIC_SC_BIND);
    if (!script)
        return 1;
    const char16_t* name = (const char16_t*)((const uint8_t*)record + 12);
    script->BindCharacter(MsgModuleRecordU32(record, 1), MsgModuleRecordU32(record, 2), name);
    return 1;
}

static int RecvStart(const void*, void*) {
    CinematicCliContext* context = ICinematicCliGetContext();
    CinematicScript* script = NeedScript(CINEMATIC_SC_START);
    if (!script)
        return 1;
    if (script->Flags() & CINE_FLAG_STARTED)
        return MsgModuleDrop("CinematicCliStart", CINEMATIC_SC_START, "started", 1);
    StartScript(context, 1);
    return 1;
}

static int RecvData(const void* record, void*) {
    CinematicCliContext* context = ICinematicCliGetContext();
    StopForNewScript(context);
    const uint32_t count = MsgModuleRecordU32(record, 1);
    const uint8_t* bytes = (const uint8_t*)record + 8;
    if (count) {
        if (context->dataDiscarded)
            return 1;
        if (context->data.Count() + count > CINEMATIC_MAX_DATA) {
            LogWrite(LOG_TYPE_ERROR, "Cinematic script data beyond %u bytes: discarded", CINEMATIC_MAX_DATA);
            context->data.Clear();
            context->dataDiscarded = true;
            return 1;
        }
        context->data.Add(bytes, count);
        return 1;
    }
    if (context->dataDiscarded) {
        context->dataDiscarded = false;
        return 1;
    }
    context->script = new CinematicScript(context->data.Count() ? &context->data[0] : nullptr, context->data.Count(),
                                          MissionCliGetMapId());
    context->data.Clear();
    return 1;
}

static int RecvEnd(const void*, void*) {
    if (CinematicScript* script = NeedScript(CINEMATIC_SC_END))
        script->SetEnding();
    return 1;
}

static const MsgSendDef s_send[] = {{DEF(s_csSkip)}};
static const MsgRecvDef s_recv[CINEMATIC_SC_COUNT] = {
    {DEF(s_scSkip), RecvSkip},   {DEF(s_scSkipState), RecvSkipState}, {DEF(s_scStartTrack), RecvStartTrack},
    {DEF(s_scBegin), RecvBegin}, {DEF(s_scBind), RecvBind},           {DEF(s_scStart), RecvStart},
    {DEF(s_scData), RecvData},   {DEF(s_scEnd), RecvEnd},
};

void CinematicCliRegisterSlot() {
    MsgModuleRegisterSlot(PROP_SLOT_CINEMATIC, ContextCreate, ContextDestroy);
}

void CinematicCliRegisterMessages() {
    MsgModuleRegister(s_send, 1, s_recv, CINEMATIC_SC_COUNT);
}

const MsgSendDef* CinematicCliGetSendTable(unsigned* count) {
    *count = 1;
    return s_send;
}

const MsgRecvDef* CinematicCliGetRecvTable(unsigned* count) {
    *count = CINEMATIC_SC_COUNT;
    return s_recv;
}

// Entry points

bool CinematicCliIsRunning() {
    return ICinematicCliGetContext()->script != nullptr;
}

void CinematicCliUpdate(float elapsed, float position[3], float lookAt[3], float* fov, uint32_t* flags) {
    CinematicCliContext* context = ICinematicCliGetContext();
    ASSERT_MSG(context->script, "context->script");
    *flags = 0;
    CinematicScript* script = context->script;
    script->Advance(elapsed);
    script->Camera(position, lookAt, fov, flags);
    if ((script->Flags() & CINE_FLAG_ENDING) && !script->HasPendingEvents()) {
        *flags |= CINEMATIC_UPDATE_ENDED;
        StopScript(context, false, true);
    }
}

int CinematicCliRequestSkip() {
    if (!CinematicCliIsRunning())
        return 0;
    const uint32_t record[] = {CINEMATIC_CS_SKIP};
    MsgModuleSend(sizeof(record), record);
    return 0;
}

void CinematicCliReset() {
    CinematicCliContext* context = ICinematicCliGetContext();
    if (context->script)
        StopScript(context, false, false);
    context->data.Clear();
    context->dataDiscarded = false;
    context->agent = 0;
}
