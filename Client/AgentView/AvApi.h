#pragma once
// The agent views' entry points: the game view's frame calls, the state modules' view
// creation and removal, and the queries the interface's windows make. Entries driven by
// server messages log and drop what names no view; queries about an agent without a view
// answer zeros.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

struct AvStatReport;

// UI_MSG_AGENT_INIT_REPORTING for a camera marker.
struct AvCameraMarkerMsg {
    uint32_t marker;
    float x, y;
    uint32_t plane;
    uint32_t fourth;
};

typedef HandleRec* HGrModel;

// Once per process, before the first map: the sequence fallback table and the model
// system's stance-letter fallbacks.
void AvStartup();

// After the interface has loaded a map, and before it unloads it.
void AvInit();
void AvShutdown();
// Once per frame; nothing for a dt of 0.
void AvTick(float dt);
// Appends this frame's models; *countBefore is the count before the views' models, *viewCount
// how many the views added.
void AvCollectModels(float dt, TArray<HGrModel>* models, unsigned* countBefore, unsigned* viewCount);
void AvSaveLog();

// Class ids 0x20000000 to 0x2FFFFFFF are non-player characters, 0x30000000 to 0x3FFFFFFF
// players (player id = class id - 0x30000000).
void AvCreateCharView(uint32_t agent, uint32_t classId);
void AvCreatePlayerView(uint32_t agent, uint32_t classId, uint32_t playerId);
// Broadcasts the removal even when the agent had no view.
void AvRemoveCharView(uint32_t agent);
void AvCreateGadgetView(uint32_t agent, uint32_t gadgetId);
void AvRemoveGadgetView(uint32_t agent);
// Replaces any view of the agent.
void AvCreateItemView(uint32_t agent, uint32_t itemId);
void AvRemoveItemView(uint32_t agent);

bool AvValidate(uint32_t agent);
uint32_t AvGetKind(uint32_t agent);
void AvGetPosition(float out[3], uint32_t agent);
void AvGetFacing(float out[2], uint32_t agent);
float AvGetHeight(uint32_t agent);
void AvGetVelocity(float out[3], uint32_t agent);
void AvSetMaxAlpha(uint32_t agent, uint8_t alpha);
bool AvAgentMatches(uint32_t agent, uint32_t mask);
uint32_t AvCharGetPlayerId(uint32_t agent);
bool AvIsPlayer(uint32_t agent);
// 7 without a character view.
uint8_t AvCharGetAllegiance(uint32_t agent);

// An effect model file played on a character (the state modules' and the mission scripts'
// entry); nothing without a character view. The callers' mode word (4) names no agent, so the
// effect aims at none.
void AvCharPlayEffectFile(uint32_t agent, const char16_t* path, uint32_t mode);
// The agent's character view, null without one.
class CAgentView* AvGetCharView(uint32_t agent);
// A separate preview model and composite of the agent's character for the interface, new
// handles for the caller; both null without a character view or a composite to copy.
void AvGetModels(uint32_t agent, HandleRec** model, HandleRec** composite);
// The item an item view shows, 0 without an item view.
uint32_t AvItemGetItemId(uint32_t agent);

void AvSetCamera(const Vec3& eye, const Vec3& target);
void AvSetCameraAgent(uint32_t agent);
// The camera looks at the character client's compass marker; the interface hears of it with an
// AvCameraMarkerMsg. An unknown marker is logged and changes nothing.
void AvSetCameraMarker(uint32_t marker);
uint32_t AvGetCameraAgent();
uint32_t AvGetSelectedMarker();
void AvGetViewPoint(float out[3]);

// Counted: every AvDisableDraw needs an AvEnableDraw before the views draw again. While off
// there are no name plates, selection rings, floating texts or cursor hits.
void AvDisableDraw();
void AvEnableDraw();
bool AvIsDrawEnabled();
void AvSetNameFilter(uint32_t mask);
void AvSetNearNameFilter(uint32_t mask);
void AvSetNumberStyle(int style);
bool AvIsCinematic();
bool AvManagerIsSpectating();
void AvCinematicBegin();
void AvCinematicEnd();

void AvEnumAgents(uint32_t mask, TArray<uint32_t>* agents);

// The agent under the screen point (0 none); see AvManagerPick.
uint32_t AvPick(uint32_t mask, const Vec2& point);
void AvClearCursorList();
// Keyboard targeting: each selects the agent it answers (0 selects nobody).
uint32_t AvTargetNearest(uint32_t mask);
uint32_t AvTargetNext(uint32_t mask);
uint32_t AvTargetPrevious(uint32_t mask);
uint32_t AvTargetRight(uint32_t mask);
uint32_t AvTargetLeft(uint32_t mask);
// The cycle starts again; nothing is selected or hovered.
void AvTargetClear();
// rect {x0, y0, x1, y1} in world units.
void AvFindAgents(const float rect[4], uint32_t mask, TArray<uint32_t>* agents);

// The item is reserved for the owner agent (0 none).
void AvItemSetAssigned(uint32_t agent, uint32_t owner);

// Character data, shown by the character view or, without one, the record alone. Entries
// driven by server messages drop an agent id of 0 with a logged error.
uint32_t AvCharGetStatusFlags(uint32_t agent);
// 255 before a level is known.
uint8_t AvCharGetLevel(uint32_t agent);
void AvCharGetProfessions(uint32_t agent, uint8_t* primary, uint8_t* secondary);
// The agent has a character view or a known level.
bool AvIsKnown(uint32_t agent);
// 0 (logged) without a character view.
uint8_t AvCharGetTeamColour(uint32_t agent);
// Health and energy: {1, 0, 0, 0, 0} for an agent nothing was reported about.
void AvGetStats(uint32_t agent, AvStatReport* report);
void AvGetEnergyStats(uint32_t agent, AvStatReport* report);
void AvCharChangeHealth(uint32_t agent, uint32_t source, float delta, uint32_t kind, uint32_t flags);
void AvCharChangeStat(uint32_t agent, uint32_t source, unsigned stat, float delta, uint32_t kind, uint32_t flags);
// stat must be energy.
void AvCharChangeEnergy(uint32_t agent, unsigned stat, float delta);
void AvCharSetStatBase(uint32_t agent, unsigned stat, float base, float baseRate);
void AvCharSetStatValue(uint32_t agent, unsigned stat, float value);
void AvCharSetStatMaximum(uint32_t agent, unsigned stat, uint32_t maximum);
void AvCharSetStatRate(uint32_t agent, unsigned stat, float valueRate);
// Without a view the interface hears of the change.
void AvCharSetStatus(uint32_t agent, uint32_t status);
void AvCharUpdateStatus(uint32_t agent, uint32_t status);
void AvCharSetLevel(uint32_t agent, uint8_t level);
void AvCharLevelUp(uint32_t agent, uint8_t level);
void AvCharSetProfessions(uint32_t agent, uint8_t primary, uint8_t secondary);
void AvCharSetTeamColour(uint32_t agent, uint8_t colour);
void AvCharSetSpecialIdle(uint32_t agent, uint8_t index);
void AvCharSetGuild(uint32_t agent, uint16_t guild);
// The guild word without the change test; nothing without a view.
void AvCharSetGuildWord(uint32_t agent, uint16_t guild);
void AvCharResetData(uint32_t agent);
// Nothing without a character view; the getter answers 0 with a logged error.
void AvCharSetComboState(uint32_t agent, uint8_t state);
uint8_t AvCharGetComboState(uint32_t agent);
void AvCharSetAllegiance(uint32_t agent, uint8_t allegiance);

// Character actions and effects: queued on the character view and shown in turn; nothing
// without a view. Equip, hide-weapon, transform, revert and attack speed need a view: without
// one they are logged and dropped.
void AvCharAttackImpact(uint32_t agent);
void AvCharAttackEnd(uint32_t agent);
void AvCharStop(uint32_t agent);
void AvCharAttackStart(uint32_t agent, uint32_t target, uint32_t value);
void AvCharEmote(uint32_t agent, uint32_t sequence, uint32_t b, uint32_t c);
void AvCharProfessionEmote(uint32_t agent, uint32_t a, uint32_t b);
void AvCharEmoteIntensity(uint32_t agent, uint32_t sequence, uint32_t level);
void AvCharEmoteEffect(uint32_t agent, uint32_t sequence, uint32_t effectIndex);
// hand 0 main, 1 off.
void AvCharEquip(uint32_t agent, uint32_t hand, uint32_t item);
void AvCharLaunchAt(uint32_t agent, const Vec3& point, uint32_t plane, float flightTime, uint32_t effectId,
                    uint32_t target);
void AvCharQueueCall(uint32_t agent, uintptr_t callback, uint32_t value);
void AvCharPickUp(uint32_t agent, uint32_t a);
void AvCharRefreshComposite(uint32_t agent);
void AvCharSkillHit(uint32_t agent);
void AvCharSkillEnd(uint32_t agent);
void AvCharInterrupted(uint32_t agent);
void AvCharSkillWarmup(uint32_t agent, uint32_t target, uint32_t skillId);
void AvCharSkillExecuted(uint32_t agent);
void AvCharSkillCancelled(uint32_t agent);
void AvCharSetWarmupTime(uint32_t agent, float seconds);
void AvCharSkillActivate(uint32_t agent, uint32_t other, uint32_t skillId);
// hand 0 main, 1 off; another value names a composite slot.
void AvCharHideWeapon(uint32_t agent, uint32_t hand);
// Runs the call once every action queued before it has been shown (at once when none waits).
void AvPostDeferredCall(void (*callback)());
// The next attack start or warm-up of any character carries the skill-target mark.
void AvCharMarkSkillTarget(uint32_t agent);
void AvCharSetAura(uint32_t agent, uint32_t aura, bool on);
void AvCharPulse(uint32_t agent);
void AvCharPlayEffect(uint32_t agent, uint32_t other, uint32_t effectId);
void AvCharFloatText(uint32_t agent, uint32_t argument);
void AvCharFloatColouredText(uint32_t agent, uint32_t colour, uint32_t argument);
void AvCharShowOutcome(uint32_t agent, uint32_t other, uint32_t outcome);
void AvCharFloatNumber(uint32_t agent, uint32_t a, int32_t number);
void AvCharKnockDown(uint32_t agent, float seconds);
// An effect on the ground, held by no character; duration in seconds (at most 255).
void AvCharPlayGroundEffect(const Vec3& point, uint32_t plane, uint32_t agent, uint32_t effectId, float duration,
                            uint32_t colour);
// The model of another class stands in for the character, or no longer.
void AvCharTransform(uint32_t agent, uint32_t classId);
void AvCharRevert(uint32_t agent);
void AvCharAttachNpcItem(uint32_t agent, uint32_t index);
void AvCharDetachNpcItem(uint32_t agent);
bool AvCharHasNpcItem(uint32_t agent);
// The character's name colours; zeros (logged) without a character view.
void AvCharQuery(struct AvCharNameColour* out, uint32_t agent, int unused);
// The class record's companion flag (0x10); false without a character view.
bool AvCharTestFlag4(uint32_t agent);
// The party side of the character (or of every character) worked out again, on a map.
void AvCharRefresh(uint32_t agent);
void AvRefreshAgents();
