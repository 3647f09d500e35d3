#pragma once
// The dance partners: an effect model (a ghost) dancing beside a character, one per agent,
// registered while the character's emote lasts; and the emote's props on the character.

#include <stdint.h>

class CCharView;
struct AvGhost;

// View bits of an emote prop attached and a partner registered.
enum : uint32_t {
    CHAR_VIEW_EMOTE_PROP = 0x40,
    CHAR_VIEW_DANCER = 0x80,
};

// The partner dances beside the view's agent (one replaced by the next); the table owns it
// until it is unregistered.
void CharViewRegisterDancer(CCharView* view, AvGhost* partner);
// The partner ends at once and the bit clears; nothing when none is registered.
void CharViewUnregisterDancer(CCharView* view);
AvGhost* CharViewFindDancer(uint32_t agent);
unsigned CharViewDancerCount();
// Once the emote animations (12 and 13) are over: the props (dance and hand props, key 0;
// auras keep their own keys) and the partner go and both bits clear.
void CharViewEndEmoteProps(CCharView* view);
// The table empties (the views' module stops, after the ghosts' module took the partners).
void CharViewDancerShutdown();
