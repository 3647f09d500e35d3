#include "Client/AgentView/AvApi.h"

#include "Client/AgentView/AvCharViewTint.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharModel.h"
#include "Client/AgentView/AvCharEmote.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/AgentView/AvCharScript.h"
#include "Client/AgentView/AvCharSpeed.h"
#include "Client/AgentView/AvCharAnim.h"
#include "Client/AgentView/AvDecal.h"
#include "Client/AgentView/AvFlag.h"
#include "Client/AgentView/AvFootprint.h"
#include "Client/AgentView/AvGadget.h"
#include "Client/AgentView/AvCharGhost.h"
#include "Client/AgentView/AvGhost.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvMannequin.h"
#include "Client/AgentView/AvMusic.h"
#include "Client/AgentView/AvProj.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/AgentView/AvSeq.h"
#include "Client/AgentView/AvShadow.h"
#include "Client/AgentView/AvSound.h"
#include "Client/AgentView/AvStreak.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/AgentView/avmap.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliMarker.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMsg.h"

#include <initializer_list>
#include <string.h>

static uint32_t s_savedShadowQuality;

static CCharView* FindChar(uint32_t agent);
static void EquipHeld(CCharView* view);

void AvStartup() {
    if (AvSeqGetTableSlots())
        return;
    unsigned count;
    const AvSeqFallbackRow* rows = AvSeqGetDefaultRows(&count);
    AvSeqBuildTable(rows, count);
    AvSeqRegisterFallbacks(rows, count);
}

void AvInit() {
    AvManagerInit();
    AvMapInit();
    AvDecalInit();
    AvFootprintInit();
    AvShadowStartup();
    CharViewStartup();
    AvSelectInit();
    AvSoundStartup();
    AvMusicStartup();
    AvTriggerResetClock();
}

void AvShutdown() {
    // The agent model's queued updates run first, so none reaches a view being torn down.
    AgentDestroyAll(true);
    AvUtilShutdown();
    PendingGhostClose();
    AvGhostShutdown();
    AvStreakShutdown();
    AvProjShutdown();
    AvMusicShutdown();
    AvSoundShutdown();
    AvTriggerShutdown();
    AvSelectShutdown();
    AvFlagShutdown();
    CharViewShutdown();
    AvMannequinShutdown();
    AvCharAnimShutdown();
    AvGadgetShutdown();
    AvShadowShutdown();
    AvFootprintShutdown();
    AvDecalShutdown();
    AvMapShutdown();
    AvManagerShutdown();
    // The views took their waiting effects; what is left belonged to none.
    PendingGhostShutdown();
    // After the registry, whose views may still hold queued records.
    AvRecordPoolsShutdown();
    // After the views, which point at their records.
    CharDataShutdown();
}

void AvTick(float dt) {
    if (dt == 0)
        return;
    PendingGhostPoll();
    AvDecalTick(dt);
    AvMusicUpdate(dt);
    AvTriggerTick(dt);
    AvManagerTick(dt);
    AvSelectFrame(dt);
    AvShadowFinishTransitions();
}

void AvCollectModels(float dt, TArray<HGrModel>* models, unsigned* countBefore, unsigned* viewCount) {
    CompositeUpdate();
    AvShadowRankByAgent(AvGetCameraAgent());
    AvFootprintCollect(models);
    AvGhostUpdateAll(dt, models);
    *countBefore = models->Count();
    AvManagerCollectModels(dt, models);
    *viewCount = models->Count() - *countBefore;
    AvProjUpdateAll(dt, models);
    AvStreakUpdateAll(dt, models);
}

void AvSaveLog() {
    // No agent-view log is kept, so there is nothing to save: say so rather than claim a save.
    LogWrite(LOG_TYPE_ERROR, "AgentView log not saved: no agent-view log is kept");
}

// Agent ids come from server messages: one the registry cannot hold, or one the agent model
// does not know, gets no view.
static bool CanCreate(uint32_t agent, const char* what) {
    if (!agent || agent >= AV_MAX_AGENTS) {
        LogWrite(LOG_TYPE_ERROR, "No %s view for agent %u: ids run from 1 to %u", what, agent, AV_MAX_AGENTS - 1);
        return false;
    }
    if (!AgentIsValid(agent)) {
        LogWrite(LOG_TYPE_ERROR, "No %s view for agent %u: the agent model does not know it", what, agent);
        return false;
    }
    return true;
}

static bool AddView(CAgentView* view) {
    if (AvManagerAddView(view))
        return true;
    delete view;
    return false;
}

static void CreateChar(uint32_t agent, uint32_t classId, uint32_t playerId) {
    if (!CanCreate(agent, "character"))
        return;
    if (CAgentView* old = ManagerFindAgent(agent)) {
        LogWrite(LOG_TYPE_ERROR, "Agentview type %d replaced by character", (int)old->m_kind);
        AvManagerRemoveView(old);
    }
    // Targeting filters by allegiance: the view starts with the character client's word on it.
    CCharView* view = new CCharView(agent, classId, playerId, (uint8_t)CharCliAgentGetAllegiance(agent));
    // The view shows its composite from the start.
    if (AddView(view)) {
        CharViewBuildModel(view);
        // A character made in its pose stands in its special idle.
        if (view->m_dataVisible.TestStatus(CHAR_STATUS_SPECIAL_POSE))
            CharViewStartSpecialIdle(view);
    }
    AvSelectOnAgentRestored(agent);
    FrameBroadcastMessage(UI_MSG_AGENT_ADDED, agent, 0);
}

void AvCreateCharView(uint32_t agent, uint32_t classId) {
    CreateChar(agent, classId, 0);
}

void AvCreatePlayerView(uint32_t agent, uint32_t classId, uint32_t playerId) {
    CreateChar(agent, classId, playerId);
}

void AvRemoveCharView(uint32_t agent) {
    if (CAgentView* view = ManagerFindChar(agent))
        AvManagerRemoveView(view);
    FrameBroadcastMessage(UI_MSG_AGENT_REMOVED, agent, 0);
}

void AvCreateGadgetView(uint32_t agent, uint32_t gadgetId) {
    if (!CanCreate(agent, "gadget"))
        return;
    if (CAgentView* old = ManagerFindAgent(agent)) {
        LogWrite(LOG_TYPE_ERROR, "Gadget view for agent %u dropped: it already has a view of type %d", agent,
                 (int)old->m_kind);
        return;
    }
    AddView(new CGadgetView(agent, gadgetId));
}

void AvRemoveGadgetView(uint32_t agent) {
    CAgentView* view = ManagerFindGadget(agent);
    if (!view) {
        LogWrite(LOG_TYPE_ERROR, "Gadget view removal for agent %u dropped: it has none", agent);
        return;
    }
    AvManagerRemoveView(view);
}

void AvCreateItemView(uint32_t agent, uint32_t itemId) {
    if (!CanCreate(agent, "item"))
        return;
    if (CAgentView* old = ManagerFindAgent(agent)) {
        LogWrite(LOG_TYPE_ERROR, "Agentview type %d replaced by item", (int)old->m_kind);
        AvManagerRemoveView(old);
    }
    AddView(new CItemView(agent, itemId));
}

void AvRemoveItemView(uint32_t agent) {
    // A pick-up under way removes the view at its end.
    if (CAgentView* view = ManagerFindItem(agent); view && !(view->m_flags & AV_FLAG_ITEM_PICKUP))
        AvManagerRemoveView(view);
}

static CAgentView* Required(uint32_t agent, const char* entry) {
    CAgentView* view = ManagerFindAgent(agent);
    if (!view)
        LogWrite(LOG_TYPE_ERROR, "%s: agent %u has no view", entry, agent);
    return view;
}

bool AvValidate(uint32_t agent) {
    return ManagerFindAgent(agent) && AgentIsValid(agent);
}

uint32_t AvGetKind(uint32_t agent) {
    CAgentView* view = ManagerFindAgent(agent);
    return view ? view->m_kind : 0;
}

void AvGetPosition(float out[3], uint32_t agent) {
    CAgentView* view = Required(agent, "AvGetPosition");
    Vec3 p = view ? view->m_position : Vec3{0, 0, 0};
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

void AvGetFacing(float out[2], uint32_t agent) {
    CAgentView* view = Required(agent, "AvGetFacing");
    Vec2 f = view ? view->m_facing : Vec2{0, 0};
    out[0] = f.x;
    out[1] = f.y;
}

float AvGetHeight(uint32_t agent) {
    CAgentView* view = Required(agent, "AvGetHeight");
    return view ? view->Height() : 0;
}

void AvGetVelocity(float out[3], uint32_t agent) {
    Vec3 v = {0, 0, 0};
    if (CAgentView* view = Required(agent, "AvGetVelocity"))
        view->GetVelocity(&v);
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

void AvSetMaxAlpha(uint32_t agent, uint8_t alpha) {
    if (CAgentView* view = Required(agent, "AvSetMaxAlpha"))
        view->SetMaxAlpha(alpha);
}

bool AvAgentMatches(uint32_t agent, uint32_t mask) {
    float priority;
    CAgentView* view = ManagerFindAgent(agent);
    return view && view->Matches(mask, &priority);
}

uint32_t AvCharGetPlayerId(uint32_t agent) {
    CAgentView* view = ManagerFindChar(agent);
    return view ? static_cast<CCharView*>(view)->m_playerId : 0;
}

bool AvIsPlayer(uint32_t agent) {
    return AvCharGetPlayerId(agent) != 0;
}

uint8_t AvCharGetAllegiance(uint32_t agent) {
    CAgentView* view = ManagerFindChar(agent);
    return view ? static_cast<CCharView*>(view)->m_allegiance : AV_ALLEGIANCE_UNKNOWN;
}

void AvCharPlayEffectFile(uint32_t agent, const char16_t* path, uint32_t) {
    if (CAgentView* view = ManagerFindChar(agent))
        CharViewPlayEffectName(static_cast<CCharView*>(view), path, 0);
}

CAgentView* AvGetCharView(uint32_t agent) {
    return ManagerFindChar(agent);
}

void AvGetModels(uint32_t agent, HandleRec** model, HandleRec** composite) {
    *model = *composite = nullptr;
    if (CCharView* view = FindChar(agent))
        CharViewCreatePreview(view, model, composite);
}

uint32_t AvItemGetItemId(uint32_t agent) {
    CAgentView* view = ManagerFindItem(agent);
    return view ? static_cast<CItemView*>(view)->m_itemId : 0;
}

void AvSetCamera(const Vec3& eye, const Vec3& target) {
    AvManagerSetCamera(eye, target);
}

void AvSetCameraMarker(uint32_t marker) {
    // Marker ids come from server messages and the cinematic scripts: one the character client
    // does not hold is logged and leaves the camera as it was.
    CharCliMarker record;
    if (!CharCliMarkerGet(marker, &record)) {
        LogWrite(LOG_TYPE_ERROR, "AvSetCameraMarker: marker %u unknown", marker);
        return;
    }
    AvManagerSetCameraMarker(marker, AvMapGroundPoint({record.x, record.y}, 0));
    AvCameraMarkerMsg msg = {marker, record.x, record.y, record.plane, record.fourth};
    FrameBroadcastMessage(UI_MSG_AGENT_INIT_REPORTING, (uintptr_t)&msg, 0);
}

void AvSetCameraAgent(uint32_t agent) {
    AvManagerSetCameraAgent(agent);
    FrameBroadcastMessage(UI_MSG_AGENT_CAMERA_TARGET, agent, 0);
}

uint32_t AvGetCameraAgent() {
    return AvManagerGetCameraAgent();
}

uint32_t AvGetSelectedMarker() {
    return AvManagerGetCameraMarker();
}

void AvGetViewPoint(float out[3]) {
    Vec3 p = AvManagerGetViewPoint();
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

void AvDisableDraw() {
    AvManagerDisableDraw();
}

void AvEnableDraw() {
    AvManagerEnableDraw();
}

bool AvIsDrawEnabled() {
    return AvManagerIsDrawEnabled();
}

void AvSetNameFilter(uint32_t mask) {
    AvManagerSetNameFilter(mask);
}

void AvSetNearNameFilter(uint32_t mask) {
    AvManagerSetNearNameFilter(mask);
}

void AvSetNumberStyle(int style) {
    AvManagerSetNumberStyle(style);
}

bool AvIsCinematic() {
    return AvManagerTestFlags(AV_MANAGER_FLAG_CINEMATIC) != 0;
}

bool AvManagerIsSpectating() {
    return MissionCliIsObserver() || AvManagerTestFlags(AV_MANAGER_FLAG_SPECTATING);
}

void AvCinematicBegin() {
    AvManagerSetFlags(AV_MANAGER_FLAG_CINEMATIC, true);
    AvDisableDraw();
    s_savedShadowQuality = AvShadowGetQuality();
    AvShadowSetQuality(1);
}

void AvCinematicEnd() {
    AvManagerSetFlags(AV_MANAGER_FLAG_CINEMATIC, false);
    AvEnableDraw();
    TArray<uint32_t> agents;
    AvManagerEnumAgents(AV_KIND_CHAR, &agents);
    for (unsigned i = 0; i < agents.Count(); ++i) {
        CCharView* view = static_cast<CCharView*>(ManagerFindChar(agents[i]));
        ASSERT_MSG(view, "charAgent");
        CharViewEndScripted(view);
        AvCharEndScripted(agents[i]);
        EquipHeld(view);
    }
    AvShadowSetQuality(s_savedShadowQuality);
}

void AvEnumAgents(uint32_t mask, TArray<uint32_t>* agents) {
    AvManagerEnumAgents(mask, agents);
}

void AvFindAgents(const float rect[4], uint32_t mask, TArray<uint32_t>* agents) {
    AvManagerFindAgents(rect, mask, agents);
}

void AvItemSetAssigned(uint32_t agent, uint32_t owner) {
    if (CAgentView* view = ManagerFindItem(agent))
        static_cast<CItemView*>(view)->SetAssigned(owner);
}

// Character data: what the character view shows, or without a view the record alone.

static CCharView* FindChar(uint32_t agent) {
    return static_cast<CCharView*>(ManagerFindChar(agent));
}

// Entries that need an agent id: a 0 from a server message is logged and dropped.
static bool NonZero(uint32_t agent, const char* entry) {
    if (!agent)
        LogWrite(LOG_TYPE_ERROR, "%s: agent 0 dropped", entry);
    return agent != 0;
}

uint32_t AvCharGetStatusFlags(uint32_t agent) {
    if (CCharView* view = FindChar(agent))
        return view->m_dataVisible.status;
    return CharDataGetStatus(agent);
}

uint8_t AvCharGetLevel(uint32_t agent) {
    if (CCharView* view = FindChar(agent))
        return view->m_dataVisible.level;
    return CharDataGetLevel(agent);
}

void AvCharGetProfessions(uint32_t agent, uint8_t* primary, uint8_t* secondary) {
    if (CCharView* view = FindChar(agent)) {
        CharViewGetProfessions(view, primary, secondary);
        return;
    }
    *primary = CharDataGetProfession(agent, 0);
    *secondary = CharDataGetProfession(agent, 1);
}

bool AvIsKnown(uint32_t agent) {
    return FindChar(agent) || CharDataIsKnown(agent);
}

uint8_t AvCharGetTeamColour(uint32_t agent) {
    CCharView* view = FindChar(agent);
    if (!view) {
        LogWrite(LOG_TYPE_ERROR, "AvCharGetTeamColour: agent %u has no character view", agent);
        return 0;
    }
    return view->m_charData->teamColour;
}

static void GetStat(uint32_t agent, unsigned stat, AvStatReport* report) {
    CCharView* view = FindChar(agent);
    if (!view) {
        CharDataGetStat(agent, stat, report);
        return;
    }
    const IAgentView::CCharData& data = view->m_dataVisible;
    const AvCharStat& s = data.stats[stat];
    if (data.TestStatus(CHAR_STATUS_DEAD))
        *report = {0, s.maximum, 0, 1, data.status};
    else
        *report = {StatShown(s), s.maximum, s.valueRate, s.base < 0 ? 0 : s.base, data.status};
}

void AvGetStats(uint32_t agent, AvStatReport* report) {
    GetStat(agent, AV_CHAR_STAT_HEALTH, report);
}

void AvGetEnergyStats(uint32_t agent, AvStatReport* report) {
    GetStat(agent, AV_CHAR_STAT_ENERGY, report);
}

// With a view, the record changes at once and the view shows the change when the effect
// queued for it is shown; without one the record alone changes.

static uintptr_t Bits(float f);

static IAgentView::EffectChar* Queue(CCharView* view, int32_t code, std::initializer_list<uintptr_t> args) {
    IAgentView::EffectChar* effect = EffectCreate(view, code);
    unsigned i = 0;
    for (uintptr_t word : args)
        effect->args[i++] = word;
    return effect;
}

static float Lower(const AvCharStat& stat) {
    return stat.base < stat.value ? stat.base : stat.value;
}

void AvCharChangeHealth(uint32_t agent, uint32_t source, float delta, uint32_t kind, uint32_t flags) {
    if (!NonZero(agent, "AvCharChangeHealth"))
        return;
    CCharView* view = FindChar(agent);
    if (!view) {
        CharDataChangeHealth(agent, delta, flags);
        return;
    }
    const AvCharStat& health = view->m_charData->stats[AV_CHAR_STAT_HEALTH];
    float from = Lower(health);
    CharDataChangeHealth(agent, delta, flags);
    float applied = flags & 2 ? 0 : health.value - from;
    Queue(view, IAgentView::EFFECT_DAMAGE, {source, Bits(delta), Bits(applied), kind, flags});
}

void AvCharChangeStat(uint32_t agent, uint32_t source, unsigned stat, float delta, uint32_t kind, uint32_t flags) {
    if (!NonZero(agent, "AvCharChangeStat"))
        return;
    CCharView* view = FindChar(agent);
    if (!view) {
        CharDataChangeStat(agent, stat, delta, flags);
        return;
    }
    if (stat >= AV_CHAR_STATS) {
        LogWrite(LOG_TYPE_ERROR, "AvCharChangeStat: agent %u has no stat %u", agent, stat);
        return;
    }
    // The view's record always takes the change; only the record-only variant may skip it.
    const AvCharStat& s = view->m_charData->stats[stat];
    float from = Lower(s);
    CharDataChangeStat(agent, stat, delta, flags & ~1u);
    Queue(view, IAgentView::EFFECT_STAT_CHANGE, {source, stat, Bits(delta), Bits(s.value - from), kind, flags});
}

void AvCharChangeEnergy(uint32_t agent, unsigned stat, float delta) {
    if (!NonZero(agent, "AvCharChangeEnergy"))
        return;
    CharDataChangeEnergy(agent, stat, delta);
    if (CCharView* view = FindChar(agent); view && stat == AV_CHAR_STAT_ENERGY)
        Queue(view, IAgentView::EFFECT_ENERGY, {stat, Bits(delta)});
}

void AvCharSetStatBase(uint32_t agent, unsigned stat, float base, float baseRate) {
    if (!NonZero(agent, "AvCharSetStatBase"))
        return;
    CharDataSetStatBase(agent, stat, base, baseRate);
    if (CCharView* view = FindChar(agent); view && stat < AV_CHAR_STATS)
        Queue(view, IAgentView::EFFECT_STAT_BASE, {stat, Bits(base), Bits(baseRate)});
}

void AvCharSetStatValue(uint32_t agent, unsigned stat, float value) {
    if (!NonZero(agent, "AvCharSetStatValue"))
        return;
    CharDataSetStatValue(agent, stat, value);
    // The server's value is shown at once.
    if (CCharView* view = FindChar(agent); view && stat < AV_CHAR_STATS)
        view->m_dataVisible.stats[stat].value = value;
}

void AvCharSetStatMaximum(uint32_t agent, unsigned stat, uint32_t maximum) {
    if (!NonZero(agent, "AvCharSetStatMaximum"))
        return;
    CCharView* view = FindChar(agent);
    if (!view) {
        CharDataSetStatMaximum(agent, stat, maximum);
        return;
    }
    if (stat >= AV_CHAR_STATS) {
        LogWrite(LOG_TYPE_ERROR, "AvCharSetStatMaximum: agent %u has no stat %u", agent, stat);
        return;
    }
    // A shown character keeps its missing points; a dead one only takes the new maximum.
    AvCharStat& s = view->m_charData->stats[stat];
    if (view->m_charData->TestStatus(CHAR_STATUS_DEAD))
        s.maximum = maximum;
    else
        StatSetMaximum(&s, maximum);
    if (AvMapGetKind() == AV_MAP_OUTPOST)
        s.value = 1;
    AvCharStat& shown = view->m_dataVisible.stats[stat];
    if (!shown.maximum)
        shown.maximum = maximum;
    Queue(view, IAgentView::EFFECT_STAT_MAXIMUM, {stat, maximum});
}

void AvCharSetStatRate(uint32_t agent, unsigned stat, float valueRate) {
    if (!NonZero(agent, "AvCharSetStatRate"))
        return;
    CharDataSetStatRate(agent, stat, valueRate);
    if (CCharView* view = FindChar(agent); view && stat < AV_CHAR_STATS)
        Queue(view, IAgentView::EFFECT_STAT_RATE, {stat, Bits(valueRate)});
}

void AvCharSetStatus(uint32_t agent, uint32_t status) {
    if (!NonZero(agent, "AvCharSetStatus"))
        return;
    CCharView* view = FindChar(agent);
    CharDataSetStatus(agent, status, !view);
    if (view)
        Queue(view, IAgentView::EFFECT_SET_STATUS, {status});
}

void AvCharUpdateStatus(uint32_t agent, uint32_t status) {
    if (!NonZero(agent, "AvCharUpdateStatus"))
        return;
    CCharView* view = FindChar(agent);
    CharDataUpdateStatus(agent, status, !view);
    if (view)
        Queue(view, IAgentView::EFFECT_UPDATE_STATUS, {status});
}

void AvCharSetLevel(uint32_t agent, uint8_t level) {
    CharDataSetLevel(agent, level);
    if (CCharView* view = FindChar(agent))
        view->m_dataVisible.level = level;
}

void AvCharLevelUp(uint32_t agent, uint8_t level) {
    CCharView* view = FindChar(agent);
    if (!view) {
        CharDataSetLevel(agent, level);
        return;
    }
    // The level-up effect tells the interface when it is shown.
    view->m_charData->level = level;
    Queue(view, IAgentView::EFFECT_LEVEL_UP, {level});
}

void AvCharSetProfessions(uint32_t agent, uint8_t primary, uint8_t secondary) {
    if (!NonZero(agent, "AvCharSetProfessions"))
        return;
    CharDataSetProfessions(agent, primary, secondary);
    if (CCharView* view = FindChar(agent)) {
        view->m_dataVisible.professions[0] = primary;
        view->m_dataVisible.professions[1] = secondary;
    }
}

void AvCharSetTeamColour(uint32_t agent, uint8_t colour) {
    if (!NonZero(agent, "AvCharSetTeamColour"))
        return;
    // The view re-tints on a change it sees before the record takes the colour.
    if (CCharView* view = FindChar(agent))
        CharViewSetTeamColour(view, colour);
    CharDataSetTeamColour(agent, colour);
}

void AvCharSetSpecialIdle(uint32_t agent, uint8_t index) {
    if (!NonZero(agent, "AvCharSetSpecialIdle"))
        return;
    CharDataSetSpecialIdle(agent, index);
    if (CCharView* view = FindChar(agent))
        view->m_dataVisible.specialIdle = index;
}

void AvCharSetGuild(uint32_t agent, uint16_t guild) {
    if (CCharView* view = FindChar(agent))
        CharViewSetGuild(view, guild);
    CharDataSetGuild(agent, guild);
}

void AvCharSetGuildWord(uint32_t agent, uint16_t guild) {
    if (CCharView* view = FindChar(agent)) {
        view->m_charData->guild = guild;
        view->m_dataVisible.guild = guild;
        CharViewApplyTint(view);
    }
}

void AvCharResetData(uint32_t agent) {
    CharDataReset(agent);
    // A reset shows at once: nothing queued before it still applies.
    if (CCharView* view = FindChar(agent))
        view->m_dataVisible = *view->m_charData;
}

void AvCharSetComboState(uint32_t agent, uint8_t state) {
    if (CCharView* view = FindChar(agent))
        CharViewSetComboState(view, state);
}

uint8_t AvCharGetComboState(uint32_t agent) {
    CCharView* view = FindChar(agent);
    if (!view) {
        LogWrite(LOG_TYPE_ERROR, "AvCharGetComboState: agent %u has no character view", agent);
        return 0;
    }
    return view->m_comboState;
}

void AvCharSetAllegiance(uint32_t agent, uint8_t allegiance) {
    if (CCharView* view = FindChar(agent))
        CharViewSetAllegiance(view, allegiance);
}

// Character actions and effects.

using IAgentView::ActionChar;

static uintptr_t Bits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

static ActionChar* Act(uint32_t agent, int32_t code) {
    CCharView* view = FindChar(agent);
    return view ? ActionCreate(view, code) : nullptr;
}

static IAgentView::EffectChar* Effect(uint32_t agent, int32_t code) {
    CCharView* view = FindChar(agent);
    return view ? EffectCreate(view, code) : nullptr;
}

// Entries the character view must be there for: a server message about an agent it has not
// shown yet is logged and dropped.
static CCharView* RequiredChar(uint32_t agent, const char* entry) {
    CCharView* view = FindChar(agent);
    if (!view)
        LogWrite(LOG_TYPE_ERROR, "%s: agent %u has no character view", entry, agent);
    return view;
}

static void EquipHeld(CCharView* view) {
    // Only the character client's own agents carry held items.
    if (!ICharCliGetAgentRecord(view->m_agentId))
        return;
    for (uint32_t hand = 0; hand < 2; ++hand)
        if (uint32_t item = CharCliGetCharacterEx(view->m_agentId, hand)) {
            ActionChar* action = ActionCreate(view, IAgentView::ACTION_EQUIP);
            action->args[0] = hand;
            action->args[1] = item;
        }
}

void AvCharAttackImpact(uint32_t agent) {
    Act(agent, IAgentView::ACTION_ATTACK_IMPACT);
}

void AvCharAttackEnd(uint32_t agent) {
    Act(agent, IAgentView::ACTION_ATTACK_END);
}

void AvCharStop(uint32_t agent) {
    Act(agent, IAgentView::ACTION_STOP);
}

void AvCharAttackStart(uint32_t agent, uint32_t target, uint32_t value) {
    if (ActionChar* action = Act(agent, IAgentView::ACTION_ATTACK_START)) {
        action->args[0] = target;
        action->args[2] = value;
    }
}

static void Emote(uint32_t agent, int32_t code, uintptr_t a, uintptr_t b, uintptr_t c) {
    if (ActionChar* action = Act(agent, code)) {
        action->args[0] = a;
        action->args[1] = b;
        action->args[2] = c;
    }
}

void AvCharEmote(uint32_t agent, uint32_t sequence, uint32_t b, uint32_t c) {
    Emote(agent, IAgentView::ACTION_EMOTE, sequence, b, c);
}

void AvCharProfessionEmote(uint32_t agent, uint32_t a, uint32_t b) {
    Emote(agent, IAgentView::ACTION_PROFESSION_EMOTE, a, b, 0);
}

void AvCharEmoteIntensity(uint32_t agent, uint32_t sequence, uint32_t level) {
    Emote(agent, IAgentView::ACTION_EMOTE_INTENSITY, sequence, level, 0);
}

void AvCharEmoteEffect(uint32_t agent, uint32_t sequence, uint32_t effectIndex) {
    Emote(agent, IAgentView::ACTION_EMOTE_EFFECT, sequence, effectIndex, 0);
}

void AvCharEquip(uint32_t agent, uint32_t hand, uint32_t item) {
    CCharView* view = RequiredChar(agent, "AvCharEquip");
    if (!view)
        return;
    if (hand > 1) {
        LogWrite(LOG_TYPE_ERROR, "AvCharEquip: agent %u has no hand %u", agent, hand);
        return;
    }
    ActionChar* action = ActionCreate(view, IAgentView::ACTION_EQUIP);
    action->args[0] = hand;
    action->args[1] = item;
}

void AvCharLaunchAt(uint32_t agent, const Vec3& point, uint32_t plane, float flightTime, uint32_t effectId,
                    uint32_t target) {
    if (ActionChar* action = Act(agent, IAgentView::ACTION_LAUNCH)) {
        action->args[0] = target;
        action->args[1] = Bits(flightTime);
        action->args[2] = effectId;
        action->args[3] = Bits(point.x);
        action->args[4] = Bits(point.y);
        action->args[5] = plane;
    }
}

void AvCharQueueCall(uint32_t agent, uintptr_t callback, uint32_t value) {
    Emote(agent, IAgentView::ACTION_MARKER, callback, value, 0);
}

void AvCharPickUp(uint32_t agent, uint32_t a) {
    Emote(agent, IAgentView::ACTION_PICK_UP, a, 0, 0);
}

void AvCharRefreshComposite(uint32_t agent) {
    Act(agent, IAgentView::ACTION_REFRESH_COMPOSITE);
}

void AvCharSkillHit(uint32_t agent) {
    Act(agent, IAgentView::ACTION_SKILL_HIT);
}

void AvCharSkillEnd(uint32_t agent) {
    Act(agent, IAgentView::ACTION_SKILL_END);
}

void AvCharInterrupted(uint32_t agent) {
    Act(agent, IAgentView::ACTION_INTERRUPTED);
}

void AvCharSkillWarmup(uint32_t agent, uint32_t target, uint32_t skillId) {
    if (ActionChar* action = Act(agent, IAgentView::ACTION_SKILL_WARMUP)) {
        action->args[0] = target;
        action->args[2] = skillId;
    }
}

void AvCharSkillExecuted(uint32_t agent) {
    Act(agent, IAgentView::ACTION_SKILL_EXECUTED);
}

void AvCharSkillCancelled(uint32_t agent) {
    Act(agent, IAgentView::ACTION_SKILL_CANCELLED);
}

void AvCharSetWarmupTime(uint32_t agent, float seconds) {
    Emote(agent, IAgentView::ACTION_SET_WARMUP_TIME, Bits(seconds), 0, 0);
}

void AvCharSkillActivate(uint32_t agent, uint32_t other, uint32_t skillId) {
    Emote(agent, IAgentView::ACTION_SKILL_ACTIVATE, other, skillId, 0);
}

void AvCharHideWeapon(uint32_t agent, uint32_t hand) {
    if (CCharView* view = RequiredChar(agent, "AvCharHideWeapon"))
        ActionCreate(view, IAgentView::ACTION_HIDE_WEAPON)->args[0] = hand;
}

void AvPostDeferredCall(void (*callback)()) {
    ActionPostDeferredCall(callback);
}

void AvCharMarkSkillTarget(uint32_t agent) {
    if (FindChar(agent))
        ActionMarkSkillTarget();
}

static void EffectArgs(uint32_t agent, int32_t code, uintptr_t a, uintptr_t b) {
    if (IAgentView::EffectChar* effect = Effect(agent, code)) {
        effect->args[0] = a;
        effect->args[1] = b;
    }
}

void AvCharSetAura(uint32_t agent, uint32_t aura, bool on) {
    EffectArgs(agent, IAgentView::EFFECT_AURA, aura, on);
}

void AvCharPulse(uint32_t agent) {
    Effect(agent, IAgentView::EFFECT_PULSE);
}

void AvCharPlayEffect(uint32_t agent, uint32_t other, uint32_t effectId) {
    EffectArgs(agent, IAgentView::EFFECT_PLAY, other, effectId);
}

void AvCharFloatText(uint32_t agent, uint32_t argument) {
    EffectArgs(agent, IAgentView::EFFECT_FLOAT_TEXT, argument, 0);
}

void AvCharFloatColouredText(uint32_t agent, uint32_t colour, uint32_t argument) {
    EffectArgs(agent, IAgentView::EFFECT_FLOAT_COLOURED_TEXT, colour, argument);
}

void AvCharShowOutcome(uint32_t agent, uint32_t other, uint32_t outcome) {
    EffectArgs(agent, IAgentView::EFFECT_OUTCOME, other, outcome);
}

void AvCharFloatNumber(uint32_t agent, uint32_t a, int32_t number) {
    EffectArgs(agent, IAgentView::EFFECT_FLOAT_NUMBER, a, (uintptr_t)(intptr_t)number);
}

void AvCharKnockDown(uint32_t agent, float seconds) {
    EffectArgs(agent, IAgentView::EFFECT_KNOCK_DOWN, Bits(seconds), 0);
}

void AvCharPlayGroundEffect(const Vec3& point, uint32_t plane, uint32_t agent, uint32_t effectId, float duration,
                            uint32_t colour) {
    CCharView* null = CharViewGetNull();
    if (!null)
        return;
    IAgentView::EffectChar* effect = EffectCreate(null, IAgentView::EFFECT_GROUND);
    uint32_t seconds = !(duration > 0) ? 0 : duration >= 255 ? 255 : (uint32_t)duration;
    effect->args[0] = agent;
    effect->args[1] = effectId;
    effect->args[2] = Bits(point.x);
    effect->args[3] = Bits(point.y);
    effect->args[4] = plane;
    effect->args[5] = seconds << 8 | (colour & 0xFF);
    // Not waiting for an action: nothing services the null view's queue, so it shows now.
    if (!effect->action)
        EffectShow(null, effect);
}

void AvCharTransform(uint32_t agent, uint32_t classId) {
    if (CCharView* view = RequiredChar(agent, "AvCharTransform"))
        CharViewTransform(view, classId);
}

void AvCharRevert(uint32_t agent) {
    if (CCharView* view = RequiredChar(agent, "AvCharRevert"))
        CharViewRevert(view);
}

void AvCharAttachNpcItem(uint32_t agent, uint32_t index) {
    if (CCharView* view = FindChar(agent))
        CharViewAttachNpcItem(view, index);
}

void AvCharDetachNpcItem(uint32_t agent) {
    if (CCharView* view = FindChar(agent))
        CharViewDetachNpcItem(view);
}

bool AvCharHasNpcItem(uint32_t agent) {
    CCharView* view = FindChar(agent);
    return view && (view->m_viewFlags & CHAR_VIEW_NPC_ITEM);
}

void AvCharQuery(AvCharNameColour* out, uint32_t agent, int) {
    CCharView* view = RequiredChar(agent, "AvCharQuery");
    if (!view) {
        *out = {};
        return;
    }
    out->ring = view->NameColour(false);
    out->plate = view->NameColour(true);
}

bool AvCharTestFlag4(uint32_t agent) {
    CCharView* view = FindChar(agent);
    return view && (view->ClassFlags() & CHAR_CLASS_FLAG_COMPANION);
}

void AvCharRefresh(uint32_t agent) {
    if (AvMapGetKind() == AV_MAP_OUTPOST)
        return;
    if (CCharView* view = FindChar(agent))
        CharViewRefreshPartySide(view);
}

void AvRefreshAgents() {
    TArray<uint32_t> agents;
    AvManagerEnumAgents(AV_KIND_CHAR, &agents);
    for (unsigned i = 0; i < agents.Count(); ++i)
        AvCharRefresh(agents[i]);
}

uint32_t AvPick(uint32_t mask, const Vec2& point) {
    CAgentView* view = AvManagerPick(mask, point);
    return view ? view->m_agentId : 0;
}

void AvClearCursorList() {
    AvManagerClearCursorList();
}

static uint32_t SelectTargeted(CAgentView* view) {
    uint32_t agent = view ? view->m_agentId : 0;
    AvSelectAgent(agent);
    return agent;
}

uint32_t AvTargetNearest(uint32_t mask) {
    return SelectTargeted(AvManagerTargetNearest(mask));
}

uint32_t AvTargetNext(uint32_t mask) {
    return SelectTargeted(AvManagerTargetNext(mask));
}

uint32_t AvTargetPrevious(uint32_t mask) {
    return SelectTargeted(AvManagerTargetPrevious(mask));
}

uint32_t AvTargetRight(uint32_t mask) {
    return SelectTargeted(AvManagerTargetOnScreen(mask, 1));
}

uint32_t AvTargetLeft(uint32_t mask) {
    return SelectTargeted(AvManagerTargetOnScreen(mask, -1));
}

void AvTargetClear() {
    AvManagerTargetClear();
    AvSelectAgent(0);
    AvSelectSetHoverAgent(0);
}
