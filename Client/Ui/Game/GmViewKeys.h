#pragma once
// The key actions the game view claims and answers: those of a player's own character and
// walking, and those every viewer has. Claimed afresh at every build. A key goes down as
// FRAME_MSG_KEY_DOWN {action, repeat, key flags} and comes up as FRAME_MSG_KEY_UP; actions
// that act while held (names shown, front view, free look, the skill cast lock) end there.

#include "Engine/Frame/FrKey.h"

#include <stdint.h>

// Drops the view's claims and makes them again.
void GmViewRegisterKeys(uint32_t frameId, bool observer);

void GmViewOnKeyAction(uint32_t view, const FrameKeyDownMsg& key);
void GmViewOnKeyUp(uint32_t view, const FrameKeyUpMsg& key);
// A game master's raw debug key; only with key flags 6. Whether it was handled.
bool GmViewOnDebugKey(uint32_t view, uint32_t key, uint32_t keyFlags);

// Key flags the actions read: bit 1 and bit 2 pick variants.
constexpr uint32_t GM_VIEW_KEY_FLAG_1 = 0x2;
constexpr uint32_t GM_VIEW_KEY_FLAG_2 = 0x4;
constexpr uint32_t GM_VIEW_DEBUG_KEY_FLAGS = 6;

// The hero-skill actions 229..252 and 262..293: hero index 0..6 and skill slot 0..7.
bool GmViewHeroSkillKey(uint32_t action, unsigned* hero, unsigned* slot);

// Hero commands through the compass: 219 cancels the party's commands; 214 commands the
// henchmen (index 0), 215..217 heroes 1..3, 258..261 heroes 4..7, 175 cancels (index 8). Any
// other action commands nothing (logged, false).
bool GmViewCommandHeroes(uint32_t view, uint32_t action);
// The hero in commander slot hero uses the skill of its bar slot on the current target, on a
// game map only; nothing without the hero's agent or a skill there.
void GmViewUseHeroSkill(unsigned hero, unsigned slot);

// The own party's entry n: a player is selected, a hero targeted.
void GmViewSelectPartyEntry(unsigned n);
// From the current target's entry to the next (or previous) entry whose agent is valid.
void GmViewCyclePartyEntry(bool forward);

// The payload of UI_MSG_GAME_TARGET and UI_MSG_GAME_SELECT.
struct GmViewGameTarget {
    uint32_t kind;  // 4: from a key
    uint32_t id;    // an agent (target) or a player (select)
};
constexpr uint32_t GM_VIEW_TARGET_FROM_KEY = 4;
