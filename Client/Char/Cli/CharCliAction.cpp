#include "Client/Char/Cli/CharCliAction.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvCharViewTint.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Char/Cli/CharCliPools.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Sound/SndMain.h"

#include <math.h>
#include <string.h>
#include <vector>

using Op = CharCliViewOp;

static float AsFloat(uint32_t bits) {
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// View listeners

namespace {
struct Listener {
    CharCliViewListener func;
    void* param;
};
std::vector<Listener> s_listeners;
}  // namespace

void CharCliAddViewListener(CharCliViewListener listener, void* param) {
    s_listeners.push_back({listener, param});
}

void CharCliRemoveViewListener(CharCliViewListener listener, void* param) {
    for (size_t i = 0; i < s_listeners.size(); ++i)
        if (s_listeners[i].func == listener && s_listeners[i].param == param) {
            s_listeners.erase(s_listeners.begin() + (ptrdiff_t)i);
            return;
        }
}

// A queued action's code names the view entry; the arguments are the call's, in the order the
// action table fills them.
static void QueueAction(const CharCliViewCall& call) {
    uint32_t agent = call.agent;
    const uint32_t* a = call.args;
    switch (call.code) {
    case 0: AvCharAttackImpact(agent); break;
    case 1: AvCharAttackEnd(agent); break;
    case 2: AvCharStop(agent); break;
    case 3: AvCharAttackStart(agent, a[0], a[1]); break;
    case 5: AvCharEmote(agent, a[0], a[1], a[2]); break;
    case 6: AvCharProfessionEmote(agent, a[0], a[1]); break;
    case 7: AvCharEmoteIntensity(agent, a[0], a[1]); break;
    case 8: AvCharEmoteEffect(agent, a[0], a[1]); break;
    case 13: AvCharPickUp(agent, a[0]); break;
    case 15: AvCharRefreshComposite(agent); break;
    case 17: AvCharSkillHit(agent); break;
    case 18: AvCharSkillEnd(agent); break;
    case 19: AvCharInterrupted(agent); break;
    case 21: AvCharSkillWarmup(agent, a[0], a[1]); break;
    case 22: AvCharSkillExecuted(agent); break;
    case 23: AvCharSkillCancelled(agent); break;
    case 24: AvCharSetWarmupTime(agent, call.number); break;
    case 25: AvCharSkillActivate(agent, a[0], a[1]); break;
    default:
        LogWrite(LOG_TYPE_ERROR, "ICharCliPassToView (agent %u): action code %u has no view entry", agent, call.code);
        break;
    }
}

static void QueueEffect(const CharCliViewCall& call) {
    uint32_t agent = call.agent;
    const uint32_t* a = call.args;
    switch (call.code) {
    case 1: AvCharPulse(agent); break;
    case 7: AvCharShowOutcome(agent, a[0], a[1]); break;
    case 9: AvCharPlayEffect(agent, a[0], a[1]); break;
    case 13: AvCharFloatNumber(agent, a[0], (int32_t)a[1]); break;
    case 19: AvCharKnockDown(agent, call.number); break;
    default:
        LogWrite(LOG_TYPE_ERROR, "ICharCliPassToView (agent %u): effect code %u has no view entry", agent, call.code);
        break;
    }
}

static void CallView(const CharCliViewCall& call) {
    uint32_t agent = call.agent;
    switch (call.op) {
    case Op::SetLevel:
        AvCharSetLevel(agent, (uint8_t)call.args[0]);
        break;
    case Op::LevelUp:
        AvCharLevelUp(agent, (uint8_t)call.args[0]);
        break;
    case Op::SetStatMaximum:
        AvCharSetStatMaximum(agent, call.args[0], call.args[1]);
        break;
    case Op::SetStatValue:
        AvCharSetStatValue(agent, call.args[0], call.number);
        break;
    case Op::SetStatRate:
        AvCharSetStatRate(agent, call.args[0], call.number);
        break;
    case Op::SetStatBase:
        AvCharSetStatBase(agent, call.args[0], call.number, AsFloat(call.args[1]));
        break;
    case Op::FillEnergy:
        AvCharSetStatRate(agent, 1, 0.0f);
        AvCharSetStatValue(agent, 1, 1.0f);
        break;
    case Op::SetTeamColour:
        AvCharSetTeamColour(agent, (uint8_t)call.args[0]);
        break;
    case Op::SetSpecialIdle:
        AvCharSetSpecialIdle(agent, (uint8_t)call.args[0]);
        break;
    case Op::SetGuild:
        AvCharSetGuild(agent, (uint16_t)call.args[0]);
        break;
    case Op::SetGuildWord:
        AvCharSetGuildWord(agent, (uint16_t)call.args[0]);
        break;
    case Op::ChangeHealth:
        AvCharChangeHealth(agent, call.args[0], call.number, call.args[1], call.args[2]);
        break;
    case Op::ChangeStat:
        AvCharChangeStat(agent, call.args[0], call.args[1], call.number, call.args[2], call.code);
        break;
    case Op::ChangeEnergy:
        AvCharChangeEnergy(agent, 0, call.number);
        break;
    case Op::SetStatus:
        AvCharSetStatus(agent, call.args[0]);
        break;
    case Op::UpdateStatus:
        AvCharUpdateStatus(agent, call.args[0]);
        break;
    case Op::ComboState:
        AvCharSetComboState(call.args[0], (uint8_t)call.args[1]);
        break;
    case Op::SetProfessions:
        AvCharSetProfessions(agent, (uint8_t)call.args[0], (uint8_t)call.args[1]);
        break;
    case Op::EffectFile: {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, call.args[0]);
        AvCharPlayEffectFile(agent, path, 4);
        break;
    }
    case Op::QueueAction:
        QueueAction(call);
        break;
    case Op::QueueEffect:
        QueueEffect(call);
        break;
    case Op::RefreshComposite:
        // The composite record value is already in the agent table the view reads.
        AvCharRefreshComposite(agent);
        break;
    case Op::SetAura:
        AvCharSetAura(agent, call.args[0], call.args[1] != 0);
        break;
    case Op::AttachNpcItem:
        AvCharAttachNpcItem(agent, call.args[0]);
        break;
    case Op::DetachNpcItem:
        AvCharDetachNpcItem(agent);
        break;
    case Op::MarkSkillTarget:
        AvCharMarkSkillTarget(agent);
        break;
    case Op::LaunchAt: {
        Vec3 point = {call.point.x, call.point.y, 0};
        AvCharLaunchAt(agent, point, call.point.plane, call.number, call.args[0], call.args[1]);
        break;
    }
    case Op::QueueCall:
        AvCharQueueCall(agent, call.args[0], call.args[1]);
        break;
    case Op::GroundEffect: {
        Vec3 point = {call.point.x, call.point.y, 0};
        AvCharPlayGroundEffect(point, call.point.plane, agent, call.args[0], (float)call.args[1], call.args[2]);
        break;
    }
    case Op::Equip:
        // The views' equip entry takes the hands only; the other view slots have no entry yet.
        if (call.args[0] <= 1)
            AvCharEquip(agent, call.args[0], call.args[1]);
        break;
    case Op::HideWeapon:
        AvCharHideWeapon(agent, call.args[0]);
        break;
    case Op::Transform:
        AvCharTransform(agent, call.args[0]);
        break;
    case Op::Revert:
        AvCharRevert(agent);
        break;
    case Op::SetGlow:
        AvCharSetGlow(agent, call.args[0]);
        break;
    default:
        // Gadget launches and calls and model rebuilds have no view entry yet: they reach
        // the views through their listeners.
        break;
    }
}

void ICharCliPassToView(const CharCliViewCall& call) {
    if (ICharCliGetContext()->clientFlags & CHAR_CLIENT_FLAG_SYNTH)
        return;
    CallView(call);
    for (size_t i = 0; i < s_listeners.size(); ++i)
        s_listeners[i].func(call, s_listeners[i].param);
}

static void Pass(Op op, uint32_t agent, uint32_t code = 0, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
                 float number = 0) {
    CharCliViewCall call;
    call.op = op;
    call.agent = agent;
    call.code = code;
    call.args[0] = a;
    call.args[1] = b;
    call.args[2] = c;
    call.number = number;
    ICharCliPassToView(call);
}

// Actions

namespace {
// How an action's fields become the view call's arguments.
enum class Args : uint8_t {
    None,
    Value,        // (value)
    SourceZero,   // (source, 0)
    SourceValue,  // (source, value)
    AgentValue,   // (agent, value)
    ZeroValue,    // (0, value)
    AuraOn,       // (value, 1)
    AuraOff,      // (value, 0)
    Stat0Value,   // (0, value)
    Stat1Value,   // (1, value)
    Tenths4,      // number 0.4
};

// Types whose handling is more than one view call.
enum class Special : uint8_t { None, Composite, SlotValue, CompanionValue, Combined, CombinedFlagged, Pending, Level, LevelUp, SkillUsed };

struct ActionRow {
    Op op;
    uint32_t code;
    Args args;
    Special special;
};

constexpr ActionRow NONE = {Op::None, 0, Args::None, Special::None};

struct ActionTable {
    ActionRow rows[CHAR_ACTION_TYPE_MAX_VIEW + 1];
    constexpr ActionTable() : rows() {
        for (ActionRow& row : rows)
            row = NONE;
        rows[0] = {Op::RefreshComposite, 0, Args::Value, Special::Composite};
        rows[1] = {Op::QueueAction, 0, Args::None, Special::None};
        rows[2] = {Op::QueueAction, 1, Args::None, Special::None};
        rows[3] = {Op::QueueAction, 2, Args::None, Special::None};
        rows[4] = {Op::QueueAction, 3, Args::SourceZero, Special::None};
        rows[6] = {Op::SetAura, 0, Args::AuraOn, Special::None};
        rows[7] = {Op::SetAura, 0, Args::AuraOff, Special::None};
        rows[9] = {Op::QueueEffect, 1, Args::None, Special::None};
        rows[11] = {Op::AttachNpcItem, 0, Args::Value, Special::None};
        rows[12] = {Op::DetachNpcItem, 0, Args::None, Special::None};
        rows[13] = {Op::QueueAction, 15, Args::None, Special::None};
        rows[14] = {Op::RefreshComposite, 0, Args::Value, Special::SlotValue};
        rows[15] = {Op::RefreshComposite, 0, Args::Value, Special::CompanionValue};
        rows[19] = {Op::MarkSkillTarget, 0, Args::None, Special::None};
        rows[20] = {Op::QueueEffect, 9, Args::SourceValue, Special::None};
        rows[21] = {Op::QueueEffect, 9, Args::AgentValue, Special::None};
        rows[22] = {Op::QueueAction, 5, Args::None, Special::Combined};
        for (unsigned type = 23; type <= 27; ++type)
            rows[type] = {Op::None, 0, Args::None, Special::Pending};
        rows[28] = {Op::QueueAction, 5, Args::None, Special::CombinedFlagged};
        rows[29] = {Op::SetGlow, 0, Args::Value, Special::None};
        rows[30] = {Op::SetGuild, 0, Args::Value, Special::None};
        rows[31] = {Op::SetGuildWord, 0, Args::Value, Special::None};
        rows[32] = {Op::FillEnergy, 0, Args::None, Special::None};
        rows[35] = {Op::QueueEffect, 19, Args::Tenths4, Special::None};
        rows[36] = {Op::SetLevel, 0, Args::Value, Special::Level};
        rows[37] = {Op::LevelUp, 0, Args::Value, Special::LevelUp};
        rows[38] = {Op::QueueEffect, 7, Args::SourceValue, Special::None};
        rows[39] = {Op::QueueAction, 13, Args::Value, Special::None};
        rows[41] = {Op::SetStatMaximum, 0, Args::Stat0Value, Special::None};
        rows[42] = {Op::SetStatMaximum, 0, Args::Stat1Value, Special::None};
        rows[46] = {Op::QueueAction, 17, Args::None, Special::None};
        rows[47] = {Op::QueueAction, 18, Args::None, Special::None};
        rows[48] = {Op::None, 0, Args::None, Special::SkillUsed};
        rows[49] = {Op::QueueAction, 19, Args::None, Special::None};
        rows[50] = {Op::QueueAction, 21, Args::SourceValue, Special::None};
        rows[54] = {Op::QueueEffect, 13, Args::ZeroValue, Special::None};
        rows[58] = {Op::QueueAction, 22, Args::None, Special::None};
        rows[59] = {Op::QueueAction, 23, Args::None, Special::None};
        rows[60] = {Op::QueueAction, 25, Args::SourceValue, Special::None};
        rows[65] = {Op::SetTeamColour, 0, Args::Value, Special::None};
        rows[66] = {Op::SetSpecialIdle, 0, Args::Value, Special::None};
    }
};
constexpr ActionTable ACTIONS;

void FillArgs(CharCliViewCall* call, Args args, uint32_t agent, uint32_t source, uint32_t value) {
    uint32_t* a = call->args;
    switch (args) {
    case Args::None: break;
    case Args::Value: a[0] = value; break;
    case Args::SourceZero: a[0] = source; break;
    case Args::SourceValue: a[0] = source; a[1] = value; break;
    case Args::AgentValue: a[0] = agent; a[1] = value; break;
    case Args::ZeroValue: a[1] = value; break;
    case Args::AuraOn: a[0] = value; a[1] = 1; break;
    case Args::AuraOff: a[0] = value; break;
    case Args::Stat0Value: a[1] = value; break;
    case Args::Stat1Value: a[0] = 1; a[1] = value; break;
    case Args::Tenths4: call->number = 0.4f; break;
    }
}

struct CharCliUiSkillUsed {
    uint32_t agent;
    uint32_t skill;
};

struct CharCliUiEffectTimer {
    uint32_t agent;
    uint32_t value;
};
}  // namespace

// The combined action the pending parameters describe, consumed whole.
static void PassCombined(CharCliContext* context, uint32_t agent, uint32_t value, bool flagged) {
    uint32_t* p = context->pendingAction;  // A B C D E
    CharCliViewCall call;
    call.op = Op::QueueAction;
    call.agent = agent;
    call.args[0] = value;
    if (flagged) {
        call.code = 5;
        call.args[1] = p[1];
        call.args[2] = p[0] | 0x10;
    } else if (p[3]) {
        call.code = 7;
        call.args[1] = p[3];
    } else if (p[4]) {
        call.code = 8;
        call.args[1] = p[4];
    } else if (p[2]) {
        call.code = 6;
        call.args[1] = p[2];
    } else {
        call.code = 5;
        call.args[1] = p[1];
        call.args[2] = p[0];
    }
    memset(context->pendingAction, 0, sizeof(context->pendingAction));
    ICharCliPassToView(call);
}

void CharCliOnAgentAction(uint32_t type, uint32_t agent, uint32_t source, uint32_t value) {
    // The slot index comes from the wire: one past the five slots is dropped whole.
    if ((type == 14 || type == 15) && source >= CHAR_EQUIP_SLOTS) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnAgentAction (agent %u): type %u names slot %u of %u: dropped", agent, type,
                 source, CHAR_EQUIP_SLOTS);
        return;
    }
    CharCliAgentPools* pools = ICharCliPoolsEntry(agent, "CharCliOnAgentAction");
    if (!pools)
        return;
    CharCliPoolsOnStat(pools, agent, type, value);
    CharCliAgent* record = ICharCliGetAgentRecord(agent);
    if (record)
        CharCliAgentSetStat(record, type, source, value);
    if ((type == 4 || type == 50 || type == 60) && source && record)
        CharCliFaceAgent(record, source);
    CharCliContext* context = ICharCliGetContext();
    if (type == 10)
        context->pendingSource = value;
    if (type == 64)
        context->lastAction64Agent = agent;
    if (type >= 23 && type <= 27) {
        context->pendingAction[type - 23] = value;
        return;
    }
    if (type > CHAR_ACTION_TYPE_MAX_VIEW || (context->clientFlags & CHAR_CLIENT_FLAG_SYNTH))
        return;
    const ActionRow& row = ACTIONS.rows[type];
    switch (row.special) {
    case Special::Combined:
    case Special::CombinedFlagged:
        PassCombined(context, agent, value, row.special == Special::CombinedFlagged);
        return;
    case Special::SkillUsed: {
        CharCliUiSkillUsed payload = {agent, value};
        FrameBroadcastMessage(UI_MSG_SKILL_USED, (uintptr_t)&payload, 0);
        return;
    }
    case Special::Composite:
    case Special::SlotValue:
    case Special::CompanionValue:
    case Special::Level:
    case Special::LevelUp:
        if (CharCliAgentInfo* info = ICharCliAgentInfoEntry(agent, "CharCliOnAgentAction")) {
            if (row.special == Special::Composite)
                info->compositeRecord = value;
            else if (row.special == Special::SlotValue)
                info->equipSlot[source] = value;
            else if (row.special == Special::CompanionValue)
                info->equipSlotExtra[source] = value;
            else
                info->displayValue = value;
        }
        if (row.special == Special::LevelUp)
            CharCliHeroSetLevel(agent, value);
        break;
    default:
        break;
    }
    if (row.op == Op::None)
        return;
    CharCliViewCall call;
    call.op = row.op;
    call.agent = agent;
    call.code = row.code;
    FillArgs(&call, row.args, agent, source, value);
    ICharCliPassToView(call);
}

// Value actions

namespace {
struct ValueRow {
    uint8_t kind;
    Op op;
    uint32_t stat;   // or the queued code
    uint32_t flags;  // the view's variant
    bool pending;    // consumes the pending source
};

const ValueRow VALUE_ACTIONS[] = {
    {16, Op::ChangeHealth, 0, 0, true},  {17, Op::ChangeHealth, 0, 1, true},  {18, Op::ChangeHealth, 0, 2, true},
    {33, Op::SetStatValue, 0, 0, false}, {34, Op::SetStatValue, 1, 0, false}, {43, Op::SetStatRate, 0, 0, false},
    {44, Op::SetStatRate, 1, 0, false},  {52, Op::ChangeStat, 0, 0, false},   {53, Op::ChangeStat, 0, 1, false},
    {55, Op::ChangeStat, 1, 0, true},    {56, Op::ChangeStat, 1, 1, true},    {61, Op::QueueAction, 24, 0, false},
    {62, Op::ChangeEnergy, 0, 0, false}, {63, Op::QueueEffect, 19, 0, false},
};
}  // namespace

void CharCliOnAgentValueAction(uint32_t kind, uint32_t agent, uint32_t source, uint32_t bits) {
    float value = AsFloat(bits);
    if (!isfinite(value)) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnAgentValueAction (agent %u): kind %u carries a value that is not a number: dropped",
                 agent, kind);
        return;
    }
    CharCliAgentPools* pools = ICharCliPoolsEntry(agent, "CharCliOnAgentValueAction");
    if (!pools)
        return;
    CharCliPoolsOnStatFloat(pools, agent, kind, value);
    if (CharCliAgent* record = ICharCliGetAgentRecord(agent))
        CharCliAgentSetStatFloat(record, kind, value);
    CharCliContext* context = ICharCliGetContext();
    if (context->clientFlags & CHAR_CLIENT_FLAG_SYNTH)
        return;
    for (const ValueRow& row : VALUE_ACTIONS) {
        if (row.kind != kind)
            continue;
        uint32_t pending = 0;
        if (row.pending) {
            pending = context->pendingSource;
            context->pendingSource = 0;
        }
        CharCliViewCall call;
        call.op = row.op;
        call.agent = agent;
        call.number = value;
        switch (row.op) {
        case Op::ChangeHealth:
            call.args[0] = source;
            call.args[1] = pending;
            call.args[2] = row.flags;
            break;
        case Op::ChangeStat:
            call.args[0] = source;
            call.args[1] = row.stat;
            call.args[2] = pending;
            call.code = row.flags;
            break;
        case Op::QueueAction:
        case Op::QueueEffect:
            call.code = row.stat;
            break;
        default:
            call.args[0] = row.stat;
            break;
        }
        ICharCliPassToView(call);
        return;
    }
}

// Flags, combos, vitals, status

void CharCliOnClientFlags(uint32_t flags) {
    ICharCliGetContext()->clientFlags = flags;
}

void CharCliOnComboTarget(uint32_t agent, uint32_t target, uint32_t value) {
    if (!agent || agent != CharCliAgentGetControlled())
        return;
    Pass(Op::ComboState, agent, 0, target, value);
}

void CharCliOnAgentVitals(uint32_t agent, uint32_t valueBits, uint32_t rateBits) {
    float value = AsFloat(valueBits);
    float rate = AsFloat(rateBits);
    if (!isfinite(value) || !isfinite(rate)) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnAgentVitals (agent %u): a value that is not a number: dropped", agent);
        return;
    }
    CharCliAgentPools* pools = ICharCliPoolsEntry(agent, "CharCliOnAgentVitals");
    if (!pools)
        return;
    CharCliPoolsSetPool1(pools, agent, value, rate);
    Pass(Op::SetStatBase, agent, 0, 0, rateBits, 0, value);
}

// Both status messages reach the pools and the character's record alike.
static void SetStatus(uint32_t agent, uint32_t status, Op op, const char* operation) {
    CharCliAgentPools* pools = ICharCliPoolsEntry(agent, operation);
    if (!pools)
        return;
    CharCliPoolsSetStatus(pools, status);
    Pass(op, agent, 0, status);
    if (CharCliAgent* record = ICharCliGetAgentRecord(agent))
        CharCliAgentSetStatus(record, status);
}

void CharCliOnAgentStatus(uint32_t agent, uint32_t status) {
    SetStatus(agent, status, Op::SetStatus, "CharCliOnAgentStatus");
}

void CharCliOnAgentDeathStatus(uint32_t agent, uint32_t status) {
    SetStatus(agent, status, Op::UpdateStatus, "CharCliOnAgentDeathStatus");
}

// Effects

void CharCliOnEffectTimer(uint32_t agent, uint32_t value) {
    std::vector<CharCliAgentValue>& list = ICharCliGetContext()->effectValues;
    bool known = false;
    for (CharCliAgentValue& entry : list)
        if (entry.agent == agent) {
            entry.value = value;
            known = true;
        }
    // An agent already listed keeps its pairs current; a new pair past the cap is not kept.
    if (list.size() < CHAR_EFFECT_VALUES_MAX)
        list.push_back({agent, value});
    else if (!known)
        LogWrite(LOG_TYPE_ERROR, "CharCliOnEffectTimer (agent %u): the effect list holds %u pairs: not kept", agent,
                 CHAR_EFFECT_VALUES_MAX);
    CharCliUiEffectTimer payload = {agent, value};
    FrameBroadcastMessage(UI_MSG_AGENT_EFFECT_TIMER, (uintptr_t)&payload, 0);
}

void CharCliOnGroundEffect(const CharCliPathPos& point, uint32_t agent, uint32_t value, uint32_t byte1,
                           uint32_t byte2) {
    if (!isfinite(point.x) || !isfinite(point.y)) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnGroundEffect (agent %u): a point that is not a number: dropped", agent);
        return;
    }
    CharCliViewCall call;
    call.op = Op::GroundEffect;
    call.agent = agent;
    call.point = point;
    call.args[0] = value;
    call.args[1] = byte1;
    call.args[2] = byte2;
    ICharCliPassToView(call);
}

static uint32_t AgentKind(uint32_t agent) {
    uint32_t def = 0;
    void* user = nullptr;
    if (!agent || !AgentGetInfo(agent, &def, &user))
        return 0;
    return def;
}

void CharCliOnAgentActionAtPoint(uint32_t agent, const CharCliPathPos& point, uint32_t value, uint32_t a, uint32_t b,
                                 uint32_t unused) {
    (void)unused;
    uint32_t kind = AgentKind(agent);
    if (!kind) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnAgentActionAtPoint: agent %u is unknown: dropped", agent);
        return;
    }
    float number = AsFloat(value);
    if (!isfinite(point.x) || !isfinite(point.y) || !isfinite(number)) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnAgentActionAtPoint (agent %u): a value that is not a number: dropped", agent);
        return;
    }
    if (kind != TN_AGENTDEF_CHAR && kind != TN_AGENTDEF_GADGET)
        return;
    CharCliViewCall call;
    call.op = kind == TN_AGENTDEF_CHAR ? Op::LaunchAt : Op::GadgetLaunchAt;
    call.agent = agent;
    call.point = point;
    call.number = number;
    call.args[0] = a;
    call.args[1] = b;
    ICharCliPassToView(call);
}

void CharCliOnAgentSequence(uint32_t agent, uint32_t sequence, uint32_t value) {
    uint32_t kind = AgentKind(agent);
    if (kind == TN_AGENTDEF_CHAR)
        Pass(Op::QueueCall, agent, 0, sequence, value);
    else if (kind == TN_AGENTDEF_GADGET)
        Pass(Op::GadgetQueueCall, agent, 0, sequence, value);
}

void CharCliOnAgentEffectFile(uint32_t agent, uint32_t fileId) {
    if (!fileId) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnAgentEffectFile (agent %u): file 0 names no effect: dropped", agent);
        return;
    }
    Pass(Op::EffectFile, agent, 0, fileId);
}

void CharCliOnMapSound(const CharCliPathPos& pos, uint32_t fileId) {
    if (!fileId) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnMapSound: file 0 names no sound: dropped");
        return;
    }
    // A point that is not a number has no place on the map to ask the altitude of.
    if (!isfinite(pos.x) || !isfinite(pos.y)) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnMapSound: file %u at a point that is not a number: dropped", fileId);
        return;
    }
    std::vector<HSound>& sounds = ICharCliGetContext()->mapSounds;
    if (sounds.size() >= CHAR_MAP_SOUNDS_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnMapSound: %u map sounds already play: file %u dropped", CHAR_MAP_SOUNDS_MAX,
                 fileId);
        return;
    }
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    PathPosition at = {{pos.x, pos.y}, pos.plane, nullptr};
    // Before a map is loaded the sound stands on the ground plane.
    SndVector position = {pos.x, pos.y, MapGetCurrent() ? MapGetAltitude(at, 0) : 0.0f};
    if (HSound sound = SndPlay3d(path, 1, &position, 0))
        sounds.push_back(sound);
}

// Facing

void CharCliFaceAgent(CharCliAgent* character, uint32_t other) {
    if (!character || !AgentIsValid(other) || (character->m_flags & CHAR_AGENT_FLAG_NO_TURN))
        return;
    float from[2];
    float to[2];
    AgentGetCurrentPoint(from, character->m_agent);
    AgentGetCurrentPoint(to, other);
    if (from[0] == to[0] && from[1] == to[1])
        return;
    AgentRotate(character->m_agent, atan2f(to[1] - from[1], to[0] - from[0]), CHAR_AGENT_TURN_RATE, 0);
}
