#pragma once
// The client-side record of every character agent, and the movement controller of the one the
// local player controls: keyboard moves and clicks become paths on the walkable planes, handed
// to the agent model one point at a time; a standing character turns to its desired facing;
// turns go to the game server as request 64. The agent model owns the record's life: it is
// made by the definition's factory and deleted on the agent's destroy notice.

#include "Client/AgentView/AvCharData.h"  // CHAR_STATUS_DEAD
#include "Client/Char/CharMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgTimer.h"
#include "Engine/Map/PathPosition.h"

#include <stdint.h>

constexpr unsigned CHAR_AGENT_ITEMS = 9;
constexpr unsigned CHAR_AGENT_PATH_POINTS = 8;
constexpr uint32_t CHAR_WEAPON_NONE = 46;
constexpr uint32_t CHAR_WEAPON_BUNDLE = 6;

constexpr uint32_t CHAR_STATUS_HALTED = 0x100;  // a second state that stops movement

// m_flags.
constexpr uint32_t CHAR_AGENT_FLAG_IMMOBILE = 0x1;
constexpr uint32_t FLAG_CONTROLLED = 0x2;
constexpr uint32_t CHAR_AGENT_FLAG_AUTO_FACE = 0x4;
constexpr uint32_t CHAR_AGENT_FLAG_CLASS_08 = 0x08;
constexpr uint32_t CHAR_AGENT_FLAG_CLASS_10 = 0x10;
constexpr uint32_t CHAR_AGENT_FLAG_NO_TURN = 0x20;
constexpr uint32_t CHAR_AGENT_FLAG_MINION = 0x40;

// Timer bits.
constexpr uint32_t CHAR_AGENT_TIMER_FACING = 0x1;
constexpr uint32_t CHAR_AGENT_TIMER_REPORT = 0x2;

constexpr uint32_t CHAR_AGENT_FACING_DELAY_MS = 250;
constexpr uint32_t CHAR_AGENT_REPORT_DELAY_MS = 100;
constexpr uint32_t CHAR_AGENT_REPORT_IDLE_MS = 2000;
// Full turn rate, radians per second (2 pi / 3).
constexpr float CHAR_AGENT_TURN_RATE = 2.0943952f;
// Search limit of a click's path.
constexpr float CHAR_AGENT_CLICK_LIMIT = 10000.0f;
constexpr unsigned CHAR_AGENT_QUERY_POINTS = 9;

struct CharCliContext;

class CharCliAgent : public AgTimerNode {
public:
    CharCliAgent(uint32_t agent, uint32_t classId);
    ~CharCliAgent() override;
    void OnTimer() override;

    bool IsPlayer() const;

    uint32_t m_agent;
    uint32_t m_classId;
    uint32_t m_overrideClassId = 0;  // 0: none
    uint32_t m_compositeMask = 0;    // bit i hides composite id i
    uint32_t m_items[CHAR_AGENT_ITEMS] = {};
    uint32_t m_weaponType = CHAR_WEAPON_NONE;
    float m_desiredFacing[2] = {0, 0};
    float m_keyDirection[2] = {0, 0};
    uint32_t m_keyMoveType = 1;
    uint32_t m_pathMode = 1;  // 1 following a click's path, 0 keyboard
    uint32_t m_flags = 0;
    uint32_t m_moveId = 0;
    float m_speedFactor = 1.0f;
    CharCliPathPos m_path[CHAR_AGENT_PATH_POINTS];
    CharCliPathPos m_watched;
    float m_turnInput = 0;
    float m_lastTurn[2] = {0, 0};
    uint32_t m_status = 0;
    uint32_t m_timerBits = 0;
    uint32_t m_facingDue = 0;
    uint32_t m_reportDue = 0;
    uint32_t m_watchedTime = 0;
    uint32_t m_lastMovement = 0;
    float m_floatStat = 0;
    CharCliContext* m_context;  // whose list holds the record
    CharCliAgent* m_prev = nullptr;
    CharCliAgent* m_next = nullptr;
};

// The agent model's factory of definition kind 1.
void CharCliAgentCreate(uint32_t agent, uint32_t classData, uint32_t reserved, AgentNotifyFunc* func,
                        void** userObject, float visibilityRadius[2], uint32_t visibilityDefMask[2]);
void CharCliAgentNotify(const AgentNotice& notice);

// Movement of the controlled character; false when no path was found.
bool CharCliAgentMoveKeys(CharCliAgent* record, const PathPosition& start, const float keyDirection[2],
                          const Vec2& moveEnd, uint32_t moveType);
bool CharCliAgentMoveToPoint(CharCliAgent* record, const PathPosition& target);
// Hands a found path (count 1 to 9) to the agent model: the first point moves, the rest wait.
void CharCliAgentHandPath(CharCliAgent* record, const PathPosition* points, unsigned count, float speed,
                          uint32_t facing);
void CharCliAgentMoveStep(CharCliAgent* record, uint32_t moveId);
void CharCliAgentResetPath(CharCliAgent* record);
void CharCliAgentStop(CharCliAgent* record);
void CharCliAgentStopMovement(CharCliAgent* record);
void CharCliAgentSetFacing(CharCliAgent* record, const float vector[2]);
void CharCliAgentSetAutoFace(CharCliAgent* record, bool on);
void CharCliAgentTurn(CharCliAgent* record, float input);
void CharCliAgentSetEquip(CharCliAgent* record, uint32_t slot, uint32_t item);
void CharCliAgentSetStatus(CharCliAgent* record, uint32_t status);
void CharCliAgentSetStat(CharCliAgent* record, uint32_t type, uint32_t source, uint32_t value);
void CharCliAgentSetStatFloat(CharCliAgent* record, uint32_t type, float value);
void CharCliAgentControlChanged(CharCliAgent* record, uint32_t bits);

// Timers.
void CharCliAgentArmFacing(CharCliAgent* record);
void CharCliAgentArmReport(CharCliAgent* record);
void CharCliAgentTouch(CharCliAgent* record);
void CharCliAgentFaceIdle(CharCliAgent* record);

// The controlled character's record, null without one.
CharCliAgent* CharCliGetControlledRecord();
// Deletes every record still alive (the context goes away before the agent model).
void ICharCliAgentsFree(CharCliContext* context);
