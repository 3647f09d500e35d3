#pragma once
// Emotes, poses and scripted sequences of a character view: the four emote actions with their
// props, dancer partners and effect models, the pick-up, the special idle a character is made
// in, the sequences a script asks for, and the props and partner that go once the emote ends.

#include <stdint.h>

class CCharView;
namespace IAgentView {
struct ActionChar;
}

// Sequence names (hashes in the model files).
constexpr uint32_t CHAR_EMOTE_DANCE = 0x43394f1d;
constexpr uint32_t CHAR_EMOTE_PLAIN_DANCE = 0x31939cbb;

// Emote flags (the action's b byte).
enum : uint32_t {
    CHAR_EMOTE_PROP = 0x1,     // a dance prop in the hand
    CHAR_EMOTE_PARTNER = 0x2,  // a dancer partner beside the character
    CHAR_EMOTE_HAND_PROP = 0x4,
    CHAR_EMOTE_KEEP = 0x8,     // keep the partner; a looping emote already shown is not restarted
    CHAR_EMOTE_LOOP = 0x10,
};

// The status bit of the pose a character may be made in: it stands in its special idle.
constexpr uint32_t CHAR_STATUS_SPECIAL_POSE = 0x1000;

// View bits of m_viewFlags.
enum : uint32_t {
    CHAR_VIEW_EMOTE_PROP = 0x40,     // an emote prop is linked
    CHAR_VIEW_DANCER = 0x80,         // a dancer partner is registered
};

// Shows an emote, profession emote, emote with level or with effect, or a pick-up (action
// codes 5, 6, 7, 8 and 13). The caller frees the action.
void CharViewShowEmote(CCharView* view, const IAgentView::ActionChar* action);
// The special idle of the view's record (or animation 16).
void CharViewStartSpecialIdle(CCharView* view);
// -1 when the model has no such sequence; the current animation's priority when it is above
// the scripted animations' (dead or dying); else the sequence name.
int64_t CharViewPlayScripted(CCharView* view, uint32_t sequence, bool loop, uint32_t variant);
// Each update: once the emote animation ended, its props and partner go.
void CharViewEmoteRefresh(CCharView* view);
// The view's dancer partner goes (the view is going).
void CharViewRemoveDancer(CCharView* view);
// The dancer table empties; the partners went with the ghost module.
void CharViewEmoteShutdown();

// For the tests: the files of the tables.
uint32_t CharEmoteProfessionSequence(uint32_t profession, bool secondVariant);
uint32_t CharEmoteLevelClass(uint32_t level);
uint32_t CharEmoteDanceProp(uint32_t profession);
unsigned CharEmoteDancerCount();
