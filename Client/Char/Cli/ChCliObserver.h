#pragma once
// For a client that watches a match: the server names an agent or a map marker to watch, the
// camera follows it, and every five seconds each team (by its team token) is ranked by how much
// of its presence is close to the watched point; the observer window gets the ranked tokens.
// Beside it the player groups: each player entry owns a group with a member list.

#include "Engine/Agent/AgTimer.h"

#include <stdint.h>
#include <vector>

constexpr uint32_t CHAR_OBSERVER_PERIOD_MS = 5000;
constexpr uint32_t CHAR_OBSERVER_TIMER_RANKING = 0x1;
// Score of an agent by its squared distance to the watched point; the watched agent and the
// selected one count far more than any crowd.
constexpr float CHAR_OBSERVER_NEAR_SQ = 1250.0f * 1250.0f;
constexpr float CHAR_OBSERVER_MID_SQ = 2000.0f * 2000.0f;
constexpr float CHAR_OBSERVER_SCORE_WATCHED = 100.0f;
constexpr float CHAR_OBSERVER_SCORE_NEAR = 1.0f;
constexpr float CHAR_OBSERVER_SCORE_MID = 0.5f;
constexpr float CHAR_OBSERVER_SCORE_FAR = 0.25f;

struct CharCliObserverToken {
    float score;
    uint32_t token;
};

class CharCliObserverTimer : public AgTimerNode {
public:
    void OnTimer() override;
};

struct CharCliObserver {
    CharCliObserverTimer timer;
    std::vector<CharCliObserverToken> tokens;  // by team token between rankings
    std::vector<uint32_t> ranked;              // the broadcast's array, kept for its room
    uint32_t timerBits = 0;
    uint32_t rankingDue = 0;
    uint32_t observedAgent = 0;
    uint32_t observedMarker = 0;
};

// UI_MSG_OBSERVED_PARTIES: the tokens in rank order, valid during the call.
struct CharCliUiObservedParties {
    uint32_t count;
    const uint32_t* tokens;
};

// Messages 172 and 173 (through their bodies): what to watch, then a ranking.
void CharCliObserveAgent(uint32_t agent);
void CharCliObserveMarker(uint32_t marker);
// Ranks the teams and arms the next ranking; without a watched point nothing is posted and the
// timer stays disarmed.
void CharCliObserverUpdate();
void CharCliObserverOnTimer();
void CharCliObserverReset();

// Message 176: the player's own group takes the value; each member hears once.
void CharCliPlayerGroupSet(uint32_t playerId, uint32_t value);
// Message 177: the player leaves its group and joins the owner's (0: none).
void CharCliPlayerGroupMove(uint32_t playerId, uint32_t owner);
// The player leaves its group, silently (the player left the game).
void CharCliPlayerGroupLeave(uint32_t playerId);
