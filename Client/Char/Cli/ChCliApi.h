#pragma once
// The character client: what the windows read about characters and what they ask of the game
// server, and the operations the server's character messages reach (one each; the message
// adapters pass the fields in order, strings and lists by pointer into the record, valid only
// during the call). All work on the current property context's character state.

#include "Client/Char/CharMsg.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliRequest.h"
#include "Engine/Agent/AgApi.h"

#include <stdint.h>

// Core accessors

// The local player's agent: 0 without a player id (the table left alone) or for an id that
// names no player (logged).
uint32_t CharCliAgentGetControlled();
// The display record of the agent's current class (override class when set) or own class:
// all zero, logged, for a class that names no record.
CharCliDisplay CharCliAgentGetRecord(uint32_t agent);
CharCliDisplay CharCliAgentGetBaseRecord(uint32_t agent);
CharCliDisplay CharCliGetCharacter(uint32_t classId);
// Coded text: the own name or the agent's name as stored, else its class's name or its player's
// name text; string 3's text for an agent that does not exist; null when no name is known.
const char16_t* CharCliAgentGetName(uint32_t agent);
uint32_t CharCliAgentGetScaleWord(uint32_t agent);
uint32_t CharCliAgentGetDisplayValue(uint32_t agent);
uint32_t CharCliAgentGetCompositeRecord(uint32_t agent);
// id below 5.
uint32_t CharCliAgentGetEquipSlot(uint32_t agent, uint32_t id);
uint32_t CharCliAgentGetEquipSlotExtra(uint32_t agent, uint32_t id);
uint32_t CharCliAgentGetBundleItem(uint32_t agent);
// prop 0-8.
uint32_t CharCliGetCharacterEx(uint32_t agent, uint32_t prop);
// The next composite id the agent shows from *cookie on; false at the end or for an agent
// that is not of a monster class.
bool CharCliCharacterEnumCompositeData(uint32_t agent, uint32_t* cookie, uint32_t* outId);
// Relation class 1-6.
uint32_t CharCliAgentGetAllegiance(uint32_t agent);
bool CharCliAgentIsMinion(uint32_t agent);
void CharCliGetCompassFlag(CharCliPathPos* out);
// The next agent of the henchman list from *cookie on.
bool CharCliEnumEntries(uint32_t* cookie, uint32_t* outAgent);

// The character bit sets: their words and the word count (valid until the next message).
const uint32_t* CharCliGetMissionBits(uint32_t* count);
const uint32_t* CharCliGetMissionBonusBits(uint32_t* count);
const uint32_t* CharCliGetMissionBitsAlt(uint32_t* count);
const uint32_t* CharCliGetMissionBonusBitsAlt(uint32_t* count);
const uint32_t* CharCliGetUnlockBits(uint32_t* count);
const uint32_t* CharCliGetCompletionBits(uint32_t* count);
// Bit 0: set in set 3, bit 1: set in set 2. A bit beyond a set counts as clear.
uint32_t CharCliLocationGetState(uint32_t bit);
// Bit 0: set in set 1, bit 1: set in set 0.
uint32_t CharCliAccountLocationGetState(uint32_t bit);
// The value paired with the agent in the effect value list, 0 when absent.
uint32_t CharCliAgentGetEffectValue(uint32_t agent);

// The agent model's factory for character agents (definition kind 1).
void CharCliAgentCreate(uint32_t agent, uint32_t classData, uint32_t reserved, AgentNotifyFunc* func,
                        void** userObject, float visibilityRadius[2], uint32_t visibilityDefMask[2]);

// Players by player id. Ids reach here from server texts too: one with class bits is logged
// and answered as beyond the table.
// The first player id from 1 up whose name is exactly this; 0 for none or a null name.
uint32_t CharCliPlayerFindByName(const char16_t* name);
// 0 beyond the table.
uint32_t CharCliPlayerGetFlags(uint32_t playerId);
uint32_t CharCliPlayerTestFlag(uint32_t playerId, uint32_t bit);
// Grows the table; null for an id that names no player.
const CharCliDisplay* CharCliPlayerGetData(uint32_t playerId);
// The own name for the local player once known, else the player-name text; null beyond the
// table.
const char16_t* CharCliPlayerGetName(uint32_t playerId);
// The name as the server sent it; null beyond the table.
const char16_t* CharCliPlayerGetAccountName(uint32_t playerId);
const char16_t* CharCliPlayerGetAccountNameAlt(uint32_t playerId);
// The title value; 0 beyond the table.
uint32_t CharCliPlayerGetValue(uint32_t playerId);
// The local player's display flags have the player-versus-player bit; 0 without a local
// player or for one beyond the table.
uint32_t CharCliPlayerIsPvp();
const char16_t* CharCliGetOwnName();
// The monster class of a character agent of the team-agent table; null (logged) for an agent
// that is not there, is no monster or whose class the table does not hold.
const CharCliMonsterClass* CharCliAgentGetDisplay(uint32_t agent);
uint32_t CharCliAppearanceMake(unsigned slot, int32_t value);
uint32_t CharCliAppearanceGet(unsigned slot, uint32_t value);

// Payloads of this module's own broadcasts
struct CharCliUiPlayerFlags {
    uint32_t playerId;
    uint32_t clearBits;
    uint32_t flags;
};
struct CharCliUiAgentLabel {
    const char16_t* first;  // null when empty
    const char16_t* second;
    uint32_t value;
    float scale;
    uint32_t extra;
};
// The camera shake's two floats go by pointer: a float cast to a message word is undefined past its range.
struct CharCliUiCameraScript {
    float a, b;
};
struct CharCliUiAgentName {
    uint32_t agent;
    const char16_t* name;
};
struct CharCliUiViewEffect {
    float a, b;
    uint32_t value;
};
struct CharCliUiViewEffectRect {
    float a, b;
    CharCliPathPos pos;
};

// Operations of the messages whose effect is the context's own
// The account-name record: begun once (a second begin is ignored), then renamed and given its
// values; without a record 49 and 50 are ignored.
void CharCliOnAccountNameBegin(const char16_t* name, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5,
                               uint32_t v6);
void CharCliOnAccountNameData(const char16_t* name);
void CharCliOnAccountNameEnd(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5);
void CharCliOnAnnouncement(const char16_t* text);
// A bit in both masks ends up set.
void CharCliOnPlayerFlags(uint32_t playerId, uint32_t setBits, uint32_t clearBits);
void CharCliOnAgentLabel(const char16_t* first, const char16_t* second, uint32_t value, uint32_t extra);
// The agent leaves the team-agent table (its party minions with it on a game map), its view data,
// its info entry and the henchman list.
void CharCliOnAgentClear(uint32_t agent);
// The two words are floats.
void CharCliOnCameraScript(uint32_t a, uint32_t b);
void CharCliOnAgentViewEffect(uint32_t a, uint32_t b, uint32_t value);
void CharCliOnAgentViewEffectRect(uint32_t a, uint32_t b, const CharCliPathPos& pos);

// Operations the adapters reshape fields for
void CharCliAttribLoad(uint32_t agent, uint32_t count, const uint32_t* attribs, const uint32_t* bases,
                       const uint32_t* values);
void CharCliOnMonsterClass(uint32_t classNumber, const CharCliDisplay& display, const char16_t* name);
void CharCliOnMonsterComposite(uint32_t classNumber, uint32_t count, const uint32_t* ids);
void CharCliOnPlayerJoin(uint32_t playerId, uint32_t agent, const CharCliDisplay& display, const char16_t* name);
// Both hero forms: the word list (115) or the look's value, equipment, colours and name (116).
void CharCliOnHeroData(uint32_t hero, uint32_t level, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t count,
                       const uint32_t* list, uint32_t e, uint32_t disabled, uint32_t appearance,
                       const uint32_t* equipment, const uint32_t* colours, const char16_t* name);
void CharCliOnHeroUnlocks(uint32_t kind, uint32_t count, const CharCliUnlockRecord* records);
void CharCliOnCompassPing(uint32_t player, uint32_t value, uint32_t count, const CharCliKnot* knots);
void CharCliOnCompassDrawing(CharCliKnot point, uint32_t value);
void CharCliOnCharBitSets(uint32_t bytes0, const uint32_t* set0, uint32_t bytes1, const uint32_t* set1,
                          uint32_t bytes2, const uint32_t* set2, uint32_t bytes3, const uint32_t* set3,
                          uint32_t bytes4, const uint32_t* set4);
void CharCliOnAgentAction(uint32_t kind, uint32_t agent, uint32_t otherAgent, uint32_t value);
void CharCliOnAgentValueAction(uint32_t kind, uint32_t agent, uint32_t otherAgent, uint32_t value);

// Messages of the characters, actions, texts, quests, map knowledge, vendors and statistics
void CharCliOnQuestAdd(uint32_t v0, const CharCliPathPos& pos1, uint32_t v2, uint32_t v3, const char16_t* text4, const char16_t* text5, const char16_t* text6, uint32_t v7);
void CharCliOnQuestClose(uint32_t v0);
void CharCliOnQuestBits(uint32_t count0, const uint32_t* list0);
void CharCliOnQuestDescription(uint32_t v0, const char16_t* text1, const char16_t* text2);
void CharCliOnQuestMarker(uint32_t v0, const CharCliPathPos& pos1, uint32_t v2);
void CharCliOnQuestReward(uint32_t v0, uint32_t v1, uint32_t v2);
void CharCliOnQuestInfo(uint32_t v0, uint32_t v1, const char16_t* text2, const char16_t* text3, const char16_t* text4, uint32_t v5);
void CharCliOnQuestMarkerMove(uint32_t v0, const CharCliPathPos& pos1, uint32_t v2);
void CharCliOnQuestRemove(uint32_t v0);
void CharCliOnQuestUpdate(uint32_t v0, const CharCliPathPos& pos1, uint32_t v2);
void CharCliOnQuestText(uint32_t v0, const char16_t* text1);
void CharCliOnPlayerName(uint32_t playerId, const char16_t* name);
void CharCliOnClientFlags(uint32_t v0);
void CharCliOnComboTarget(uint32_t v0, uint32_t v1, uint32_t v2);
void CharCliOnTextFragment(const char16_t* text0);
void CharCliOnChatMessage(uint32_t v0, uint32_t v1);
void CharCliOnChannelMessage(uint32_t v0, uint32_t v1, const char16_t* text2);
void CharCliOnSenderMessage(uint32_t v0, const char16_t* text1, const char16_t* text2);
void CharCliOnPlayerMessage(uint32_t v0, uint32_t v1);
void CharCliOnCompassFlag(const CharCliPathPos& pos);
void CharCliOnFileRequest(uint32_t v0);
void CharCliOnMoraleBoost(uint32_t v0, uint32_t v1);
void CharCliOnQuestBonus(uint32_t v0, uint32_t v1, uint32_t v2);
void CharCliOnEquipPair(uint32_t v0, uint32_t v1, uint32_t v2);
void CharCliOnEquipAll(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6, uint32_t v7, uint32_t v8, uint32_t v9);
void CharCliOnEquipSlot(uint32_t v0, uint32_t v1, uint32_t v2);
void CharCliOnPartyFlags(uint32_t v0);
void CharCliOnHenchman(uint32_t agent);
void CharCliOnHint(uint32_t v0, const char16_t* text1, const char16_t* text2, const char16_t* text3, uint32_t v4, uint32_t v5, uint32_t v6, uint32_t v7, uint32_t v8);
void CharCliOnHintClose(uint32_t v0);
void CharCliOnStateValue(uint32_t v0);
void CharCliOnStateValue2(uint32_t v0);
void CharCliOnNpcDialog(uint32_t v0, const char16_t* text1, uint32_t v2, uint32_t v3);
void CharCliOnDialogTextFragment(const char16_t* text0);
void CharCliOnNpcInteract(uint32_t v0);
void CharCliOnSkillPlaceOpen(uint32_t v0, uint32_t v1);
void CharCliOnWindowCommand(uint32_t v0, uint32_t v1, uint32_t v2);
void CharCliOnAccumList0(uint32_t count0, const uint32_t* list0);
void CharCliOnItemUnlocks(uint32_t v0);
void CharCliOnTraderItems(uint32_t v0);
void CharCliOnMannequinSet(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6, uint32_t v7, uint32_t v8, uint32_t v9, uint32_t v10, uint32_t v11, uint32_t v12, uint32_t v13, uint32_t v14, uint32_t v15, uint32_t v16, uint32_t v17);
void CharCliOnMannequinRemove(uint32_t v0);
void CharCliOnMannequinPlace(uint32_t v0, const float* p1, float x2, float y2);
void CharCliOnMapInitData(uint32_t count0, const uint32_t* list0);
void CharCliOnMapInitBegin(uint32_t v0, uint32_t v1, uint32_t v2);
void CharCliOnMapExplored(uint32_t v0, uint32_t v1);
void CharCliOnCompassMarkerKind(uint32_t v0, uint32_t v1);
void CharCliOnCompassMarkerValue(uint32_t v0, uint32_t v1);
void CharCliOnEffectTimer(uint32_t v0, uint32_t v1);
void CharCliOnCharBit(uint32_t v0, uint32_t v1);
void CharCliOnMissionComplete(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4);
void CharCliOnMissionMedal(uint32_t v0, const char16_t* text1);
void CharCliOnMissionMedalEntry(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3);
void CharCliOnUnlockBit(uint32_t v0, uint32_t v1);
void CharCliOnAgentScale(uint32_t agent, uint32_t scaleWord);
void CharCliOnAgentName(uint32_t agent, const char16_t* name);
void CharCliOnAgentVitals(uint32_t v0, uint32_t v1, uint32_t v2);
void CharCliOnAgentMessage(uint32_t v0, const char16_t* text1, uint32_t v2, const char16_t* text3);
void CharCliOnGroundEffect(const CharCliPathPos& pos0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4);
void CharCliOnAgentActionAtPoint(uint32_t v0, const CharCliPathPos& pos1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5);
void CharCliOnAgentSpeech(uint32_t v0, const char16_t* text1);
void CharCliOnAgentProfessions(uint32_t v0, uint32_t v1, uint32_t v2);
void CharCliOnAgentSequence(uint32_t v0, uint32_t v1, uint32_t v2);
// File 0 and a point that is not a number are logged and dropped.
void CharCliOnMapSound(const CharCliPathPos& pos, uint32_t fileId);
void CharCliOnAgentEffectFile(uint32_t v0, uint32_t v1);
void CharCliOnCharacterAgent(uint32_t agent, uint32_t teamKey, uint32_t classId);
void CharCliOnPlayerAgentReset();
// Monster class 0 takes the override away.
void CharCliOnAgentMonsterClass(uint32_t agent, uint32_t monsterClass);
void CharCliOnOwnName(const char16_t* name);
void CharCliOnServerPrefs(uint32_t count0, const uint8_t* list0);
void CharCliOnAccountNotice();
void CharCliOnQuestTracker(const char16_t* text0, uint32_t v1);
void CharCliOnQuestTrackerReset();
void CharCliOnMissionQuestAdd(uint32_t v0, uint32_t v1, const char16_t* text2);
void CharCliOnMissionQuestDone(uint32_t v0);
void CharCliOnMissionQuestText(uint32_t v0, const char16_t* text1);
void CharCliOnAgentModelRefresh(uint32_t v0);
void CharCliOnScoreSummary(uint32_t v0, uint32_t v1, uint32_t v2, const char16_t* text3, const char16_t* text4);
void CharCliOnVendorService(uint32_t v0, uint32_t v1);
void CharCliOnVendorOpen(uint32_t v0);
void CharCliOnVendorMsg197(uint32_t v0, const char16_t* text1);
void CharCliOnVendorUpdate(uint32_t v0, uint32_t v1);
void CharCliOnVendorMsg199(uint32_t v0, uint32_t v1, uint32_t count2, const uint32_t* list2);
void CharCliOnVendorMsg200(uint32_t v0, uint32_t v1, uint32_t v2);
void CharCliOnVendorMsg201(uint32_t v0, uint32_t v1);
void CharCliOnVendorMsg202(uint32_t v0, uint32_t v1);
void CharCliOnVendorMsg203(uint32_t v0);
void CharCliOnVendorTransactionDone(uint32_t v0);
void CharCliOnVendorMsg205(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3);
void CharCliOnVendorUnlockResult(uint32_t v0, uint32_t v1);
void CharCliOnSkillCaptureOpen();
void CharCliOnSkillCaptureDone();
void CharCliOnAccumList1(uint32_t count0, const uint32_t* list0);
void CharCliOnSkillDeckReset(uint32_t v0, uint32_t v1);
void CharCliOnAccumListSel(uint32_t v0, uint32_t count1, const uint32_t* list1);
void CharCliOnSkillUnlocks(uint32_t v0);
void CharCliOnStatsSet(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6, uint32_t v7, uint32_t v8, uint32_t v9, uint32_t v10, uint32_t v11, uint32_t v12, uint32_t v13, uint32_t v14);
void CharCliOnFactionStat(uint32_t n, uint32_t value);
void CharCliOnStatDelta(uint32_t v0, uint32_t v1);
// The equipment display flags: the bits of set, and those outside mask kept; told as {mask, flags}.
void CharCliOnDisplayFlags(uint32_t set, uint32_t mask);
uint32_t CharCliGetEquipDisplayFlags();
void CharCliOnAgentStatus(uint32_t v0, uint32_t v1);
void CharCliOnAgentDeathStatus(uint32_t v0, uint32_t v1);
void CharCliOnTeamToken(uint32_t token);
void CharCliOnTitleTier(uint32_t v0, uint32_t v1, uint32_t v2, const char16_t* text3);
void CharCliOnPlayerTitle(uint32_t playerId, uint32_t value);
void CharCliOnTitleValue(uint32_t v0, uint32_t v1);
void CharCliOnTitle(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4, uint32_t v5, uint32_t v6, uint32_t v7, uint32_t v8, uint32_t v9, const char16_t* text10, const char16_t* text11);
void CharCliOnVendorQuote(uint32_t v0, uint32_t v1);
void CharCliOnAgentRemoved(uint32_t v0);
void CharCliOnCompletionBits(uint32_t count, const uint32_t* words);
void CharCliOnQuestCompleteOther(uint32_t v0, uint32_t v1, uint32_t v2);
void CharCliOnMapEffect(uint32_t v0, uint32_t v1);
void CharCliOnReportPlayer(const char16_t* text0, uint32_t v1);

// Bodies that forward to the attribute, buff, hero, morale and observer modules (their own
// operations and accessors are in their headers)
void CharCliOnProfessionBits(uint32_t agent, uint32_t bits);
void CharCliOnProfessions(uint32_t agent, uint32_t primary, uint32_t secondary, uint32_t flag);
void CharCliOnHeroPetValue(uint32_t agent, uint32_t value);
void CharCliOnHeroPetLink(uint32_t agent, uint32_t flags);
void CharCliOnHeroMoveTo(uint32_t agent, const CharCliPathPos& pos);
void CharCliOnHeroActivate(uint32_t hero, uint32_t agent, uint32_t inventoryId, uint32_t aiMode);
void CharCliOnHeroDeactivate(uint32_t agent);
void CharCliOnHeroDisable(uint32_t hero);
void CharCliOnHeroEnable(uint32_t hero);
void CharCliOnHeroAppearance(uint32_t hero, uint32_t appearance);
void CharCliOnPetAdd(uint32_t agent, uint32_t owner, const char16_t* name, uint32_t value1, uint32_t value2,
                     uint32_t aiMode);
void CharCliOnPetRemove(uint32_t agent);
void CharCliOnPetRename(uint32_t agent, const char16_t* name);
void CharCliOnMorale(uint32_t agent, uint32_t value);
// 172: with select set the agent is also selected; 173 always clears the selection.
void CharCliOnObserveAgent(uint32_t agent, uint32_t select);
void CharCliOnObserveMarker(uint32_t marker, uint32_t unused);
void CharCliOnPlayerGroupValue(uint32_t playerId, uint32_t value);
void CharCliOnPlayerLink(uint32_t playerId, uint32_t owner);

// Score history
void CharCliOnScoreValues(uint32_t count0, const uint32_t* list0);
void CharCliOnScoreHistoryReset(uint32_t v0, uint32_t v1);
void CharCliOnScoreHistoryAdd(uint32_t v0, uint32_t v1);

// Skill bars and skill inventory. Hot keys from the windows are below 8 (the program stops
// otherwise); the accessors take agent 0 only on the synthetic client, whose own bar it is.
// Server values that name no hot key or no skill are logged and the message dropped.
void CharCliOnSkillFlagBit(uint32_t agent, uint32_t hotKey, uint32_t value);
void CharCliOnSkillFlagMask(uint32_t agent, uint32_t mask);
void CharCliOnActiveSkill(uint32_t agent, uint32_t skill, uint32_t copy);
void CharCliOnActiveSkillClear(uint32_t agent);
void CharCliSkillAdrenalineGain(uint32_t agent, uint32_t amount);
void CharCliSkillAdrenalineClear(uint32_t agent);
void CharCliSkillAdrenalineSet(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t value);
void CharCliSkillAdrenalineSpend(uint32_t agent, uint32_t skill, uint32_t copy);
// The deferred display step of a gain: the oldest waiting agent's bar shows its adrenaline.
void CharCliSkillAdrenalineShow();
void CharCliSkillBitsSet(uint32_t count, const uint32_t* words);
void CharCliSkillCopyConvert(uint32_t targetSkill, uint32_t sourceSkill, uint32_t sourceCopy);
void CharCliSkillBarServerSetSlot(uint32_t agent, uint32_t hotKey, uint32_t skill, uint32_t copy);
// A flagged load creates the bar and starts it clean; an unflagged one keeps what each
// (skill, copy) staying on the bar had, whatever its new hot key.
void CharCliSkillBarLoad(uint32_t agent, uint32_t skillCount, const uint32_t* skills, uint32_t copyCount,
                         const uint32_t* copies, uint32_t create);
void CharCliSkillInventoryLoad(uint32_t count, const uint32_t* words);
void CharCliSkillInventoryAdd(uint32_t skill, uint32_t copies);
void CharCliSkillInventorySetCopies(uint32_t skill, uint32_t copies);
void CharCliSkillInventoryRemove(uint32_t skill);
void CharCliSkillPendingRelease(uint32_t agent, uint32_t skill, uint32_t copy);
void CharCliSkillPendingAdd(uint32_t agent, uint32_t skill, uint32_t copy);
void CharCliSkillRechargeStart(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t seconds);
void CharCliSkillRechargeClear(uint32_t agent, uint32_t skill, uint32_t copy);
void CharCliSkillDisable(uint32_t agent, uint32_t skill, uint32_t copy);
// remaining is a float's bits.
void CharCliSkillRechargeSet(uint32_t agent, uint32_t skill, uint32_t copy, uint32_t total, uint32_t remaining);
// The agent's bar goes (the character client's per-agent removal); nothing is broadcast.
void CharCliSkillBarRemove(uint32_t agent);

// Both 0 without a bar.
void CharCliSkillBarGetSkill(uint32_t agent, uint32_t hotKey, uint32_t* skill, uint32_t* copy);
uint32_t CharCliSkillBarGetAdrenaline(uint32_t agent, uint32_t hotKey);
uint32_t CharCliSkillBarTestFlag(uint32_t agent, uint32_t hotKey);
bool CharCliSkillBarIsPending(uint32_t agent, uint32_t hotKey);
bool CharCliSkillBarIsActiveSlot(uint32_t agent, uint32_t hotKey);
// Remaining ms: 0 when not recharging, 2147483647 when disabled, 1 once the end has passed
// (until the server clears it).
uint32_t CharCliSkillBarGetRecharge(uint32_t agent, uint32_t hotKey);
// Copies the inventory holds of the skill.
uint32_t CharCliSkillGet(uint32_t skill);
// The lowest owned skill from *cookie on, with its copies; false, both 0, past the last.
bool CharCliSkillInventoryEnum(uint32_t* cookie, uint32_t* skill, uint32_t* copies);

// Requests from the skill windows; false when nothing went out. Using a skill goes out on the
// game map only; hot-key edits are refused there unless the client is synthetic; the swap
// always goes. Without a bar nothing happens.
bool CharCliSkillBarUseOnTarget(uint32_t agent, uint32_t hotKey, uint32_t target);
bool CharCliSkillBarUseNoTarget(uint32_t agent, uint32_t hotKey);
bool CharCliSkillBarSetHotKey(uint32_t agent, uint32_t hotKey, uint32_t skill, uint32_t copy);
// Cut to the first 8 skills; copies count the same skill earlier in the list.
bool CharCliSkillBarSetAll(uint32_t agent, uint32_t skillCount, const uint32_t* skills);
bool CharCliSkillBarSwap(uint32_t agent, uint32_t hotKey1, uint32_t hotKey2);

// Payloads of the skill broadcasts that carry floats.
struct CharCliUiSkillGain {
    uint32_t agent;
    float amount;
};
struct CharCliUiSkillRecharge {
    uint32_t agent;
    uint32_t skill;
    uint32_t copy;
    float remaining;  // seconds
    float total;
};

// Requests: each sends at once and is false when it did not go out (a rule of its own, no game
// connection). Lists beyond a record's room are the caller's error unless said otherwise.
// {agent, sequence, attribute}: the attribute module's changes as the server hears of them.
bool CharCliSendAttribDecrease(uint32_t agent, uint32_t sequence, uint32_t attrib);
bool CharCliSendAttribIncrease(uint32_t agent, uint32_t sequence, uint32_t attrib);
bool CharCliSendMsg22(uint32_t v0, uint32_t v1);
bool CharCliSendMsg23(uint32_t v0);
bool CharCliSendMsg28(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3);
bool CharCliSendMsg29(uint32_t v0, uint32_t v1, uint32_t v2);
bool CharCliSendMsg32(uint32_t v0);
bool CharCliSendMsg33(uint32_t v0, uint32_t v1);
bool CharCliSendMsg34(uint32_t v0, uint32_t v1);
bool CharCliSendAgentCall(uint32_t v0, uint32_t v1);
bool CharCliSendMsg36(uint32_t v0, uint32_t v1);
bool CharCliSendMsg37(uint32_t v0, uint32_t v1, uint32_t v2);
bool CharCliSendMsg47(uint32_t v0);
bool CharCliSendMsg48(uint32_t v0);
bool CharCliSendMsg49(uint32_t v0, uint32_t v1);
bool CharCliSendMsg50(uint32_t v0);
bool CharCliSendMsg64(uint32_t v0, uint32_t v1);
bool CharCliSendMsg65(uint32_t v0, uint32_t v1);
bool CharCliSendMsg66(uint32_t v0);
bool CharCliSendMsg67(uint32_t v0);
bool CharCliSendMsg68(uint32_t v0);
bool CharCliSendMsg79(uint32_t v0, uint32_t v1, uint32_t v2);
bool CharCliSendMsg80(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3);
bool CharCliSendMsg85(uint32_t v0);
bool CharCliSendMsg87(uint32_t v0, uint32_t v1);
bool CharCliSendMsg88(uint32_t v0);
bool CharCliSendMsg89();
bool CharCliSendMsg90();
bool CharCliSendMsg91(uint32_t v0);
bool CharCliSendMsg92(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3);
bool CharCliSendMsg94(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4);
bool CharCliSendMsg95(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3);
bool CharCliSendMsg96(uint32_t v0, uint32_t v1);
bool CharCliSendMsg193(uint32_t v0, uint32_t v1);
// Each list cut to its first 16.
bool CharCliAttribSendSet(uint32_t agent, uint32_t attribCount, const uint32_t* attribs, uint32_t valueCount,
                          const uint32_t* values);
bool CharCliSendMsg43(uint32_t value, uint32_t knotCount, const CharCliKnot* knots);
// Texts cut to 31 and 5 characters.
// Cut to the first 8 skills.
bool CharCliSendMsg93(uint32_t agent, uint32_t skillCount, const uint32_t* skills);
bool CharCliSendVote(const char16_t* name, uint32_t vote);
// mode below 3.
bool CharCliAgentSetAiMode(uint32_t agent, uint32_t mode);
// hotKey below 8.
bool CharCliSendSkillHotkey(uint32_t agent, uint32_t hotKey);
// Only on the game map.
bool CharCliSendMsg26(uint32_t agent, const CharCliPointValue& point);
bool CharCliSendMsg27(const CharCliPointValue& point);
// hero 1-37, only on an outpost.
bool CharCliHeroSendMsg30(uint32_t hero);
// hero 1-38, only on an outpost.
bool CharCliSendHeroMsg31(uint32_t hero);
// Change the hero's look, then 31 (on an outpost) and 86 on any map: look 0, or index + 1 with
// the own character's look.
bool CharCliHeroClearLook(uint32_t hero);
bool CharCliHeroSetLook(uint32_t hero, uint32_t index);
