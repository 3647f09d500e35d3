// The agent-view API's character, item and gadget entries in any order, with any agent ids and
// values, and frames between them: views come and go, actions and effects queue, triggers fire,
// flushes run, and nothing stops the program. The queues and the trigger list of every view are
// empty after its flush.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharSpeed.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQuery.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr uint32_t AGENTS = 12;

void Notify(const AgentNotice&) {}

void Factory(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
    *func = Notify;
    *userObject = nullptr;
}

void Check(bool condition) {
    if (!condition)
        abort();
}

// The input read as it goes; past its end, zeros.
struct Reader {
    const uint8_t* data;
    size_t size, at;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= (uint32_t)Byte() << (8 * i);
        return w;
    }
    // Any float the wire can carry, NaN and infinities included.
    float Float() {
        uint32_t bits = Word();
        float f;
        memcpy(&f, &bits, sizeof(f));
        return f;
    }
};

// The agent model's agent for a view: views are made only for agents the model holds (the
// model's own ids, which the server's messages do not choose).
bool Ensure(uint32_t agent) {
    if (!agent || agent > AGENTS)
        return false;
    if (AgentIsValid(agent))
        return true;
    AgentCreateInfo info = {};
    info.agent = agent;
    info.agentDef = 1;
    info.position = {{(float)agent * 40, 100}, 0, nullptr};
    info.direction = {1, 0};
    info.facing = 1;
    info.maxSpeed = 100;
    info.moveSpeed = 1;
    info.boundingRadius = 10;
    info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
    IAgentCreate(info);
    return true;
}

void Call() {}

void Step(Reader& in) {
    uint8_t op = in.Byte();
    // Ids mostly among a few agents, now and then any id at all.
    uint8_t pick = in.Byte();
    uint32_t agent = pick < 240 ? pick % (AGENTS + 1) : in.Word();
    uint32_t other = in.Byte() % (AGENTS + 1);
    switch (op % 40) {
    case 0: if (Ensure(agent)) AvCreateCharView(agent, 0x20000000 + in.Byte()); break;
    case 1: if (Ensure(agent)) AvCreatePlayerView(agent, 0x30000000 + other, other); break;
    case 2: AvRemoveCharView(agent); break;
    case 3: if (Ensure(agent)) AvCreateGadgetView(agent, in.Byte()); break;
    case 4: AvRemoveGadgetView(agent); break;
    case 5: if (Ensure(agent)) AvCreateItemView(agent, in.Word()); break;
    case 6: AvRemoveItemView(agent); break;
    case 7: AvCharAttackImpact(agent); break;
    case 8: AvCharAttackEnd(agent); break;
    case 9: AvCharStop(agent); break;
    case 10: AvCharAttackStart(agent, other, in.Byte() & 1); break;
    case 11: AvCharSkillHit(agent); break;
    case 12: AvCharSkillEnd(agent); break;
    case 13: AvCharSkillWarmup(agent, other, in.Word()); break;
    case 14: AvCharSkillExecuted(agent); break;
    case 15: AvCharSkillCancelled(agent); break;
    case 16: AvCharSetWarmupTime(agent, in.Float()); break;
    case 17: AvCharSkillActivate(agent, other, in.Word()); break;
    case 18: AvCharEquip(agent, in.Byte() % 3, in.Word()); break;
    case 19: AvCharHideWeapon(agent, in.Byte()); break;
    case 20: AvCharEmote(agent, in.Word(), in.Byte(), in.Byte()); break;
    case 21: AvCharPickUp(agent, in.Byte()); break;
    case 22: AvCharQueueCall(agent, in.Word(), in.Byte()); break;
    case 23: AvCharLaunchAt(agent, {in.Float(), in.Float(), 0}, in.Byte(), in.Float(), in.Word(), other); break;
    case 24: AvCharChangeHealth(agent, other, in.Float(), in.Byte(), in.Byte()); break;
    case 25: AvCharChangeStat(agent, other, in.Byte() % 3, in.Float(), in.Byte(), in.Byte()); break;
    case 26: AvCharSetStatus(agent, in.Word()); break;
    case 27: AvCharUpdateStatus(agent, in.Word()); break;
    case 28: AvCharLevelUp(agent, in.Byte()); break;
    case 29: AvCharPulse(agent); break;
    case 30: AvCharSetComboState(agent, in.Byte()); break;
    case 31: AvCharShowOutcome(agent, other, in.Byte()); break;
    case 32: AvCharKnockDown(agent, in.Float()); break;
    case 33: AvCharFloatNumber(agent, other, (int32_t)in.Word()); break;
    case 34: AvCharSetAllegiance(agent, in.Byte()); break;
    case 35: AvCharMarkSkillTarget(agent); break;
    case 36: AvPostDeferredCall(Call); break;
    case 37: {
        // The character client drops speeds the view cannot use before they come here.
        float base = in.Float(), modifier = in.Float();
        if (base > 0 && modifier >= 0 && isfinite(base) && isfinite(modifier))
            AvCharSetAttackSpeed(agent, base, modifier);
        break;
    }
    case 38:
        if (CCharView* view = static_cast<CCharView*>(AvGetCharView(agent))) {
            view->FlushPending();
            Check(!view->m_actionQueue.Head() && !view->m_play.sideline.Head() && !view->m_play.triggers.Head());
        }
        break;
    default:
        // A frame of 0 to 6.3 seconds: long ones cross the block and staleness limits.
        AvTick((float)(in.Byte() % 64) / 10.0f + 0.001f);
        break;
    }
}

PropContext* s_context;

void Start() {
    // Every client slot the views ask, as start-up registers them: equipping asks the item
    // client, the party side the party client.
    static bool s_registered = (CharCliRegisterSlot(), CharCliRegisterMessages(), MissionCliRegisterSlot(),
                                CinematicCliRegisterSlot(), ItemCliRegisterSlot(), PartyCliRegisterSlot(), true);
    (void)s_registered;
    s_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(s_context);
    TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
    TimeSetRealTime(133000000000000000ull, 0);
    MapCreate(u"Missing.map", 0, nullptr, nullptr);
    AgentRegisterDef(1, Factory);
    float rect[4];
    MapGetRect(rect);
    AgentSetWorldDims(rect);
    AvInit();
}

void Finish() {
    AvShutdown();
    AgentDestroyAll(true);
    MapDestroy();
    TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
    PropContextSet(nullptr);
    PropContextDestroy(s_context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Start();
    Reader in = {data, size, 0};
    while (in.at < size)
        Step(in);
    Finish();
    return 0;
}
