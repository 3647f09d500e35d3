#pragma once
// The agent model's traffic on the game connection, as plain tables: two requests telling the
// server that no server time message has come for 1250 ms and that one has come again, and the
// eighteen server messages that drive the worlds. The network client registers the tables at
// start-up and hands the model its send path (AgentSetConnection); the model itself never calls
// into the network layer.
//
// Server messages are outside input: every handler checks the ids, points, times and floats it
// is given against the model's state and drops a message that fails with one error line.

#include "Net/Msg/MsgChannel.h"

#include <stdint.h>

enum : uint32_t {
    GAMECLI_MSG_AGENT_TIME_STALLED = 12,
    GAMECLI_MSG_AGENT_TIME_RESUMED = 13,
    AGENT_MSG_SEND_COUNT = 2,
};

enum : uint32_t {
    GAMESRV_MSG_AGENT_TIME_ADVANCE = 30,
    GAMESRV_MSG_AGENT_TIME_SET = 31,
    GAMESRV_MSG_AGENT_CREATE = 32,
    GAMESRV_MSG_AGENT_DESTROY = 33,
    GAMESRV_MSG_AGENT_VALUE = 34,
    GAMESRV_MSG_AGENT_POSITION_CHECK = 35,
    GAMESRV_MSG_AGENT_CLASS_DATA = 36,
    GAMESRV_MSG_AGENT_FACING = 37,
    GAMESRV_MSG_AGENT_FLAGS = 38,
    GAMESRV_MSG_AGENT_MAX_SPEED = 39,
    GAMESRV_MSG_AGENT_STOP_MOVEMENT = 40,
    GAMESRV_MSG_AGENT_MOVE_TO_POINT = 41,
    GAMESRV_MSG_AGENT_MOVE_TO_AGENT = 42,
    GAMESRV_MSG_AGENT_SPEED_FACING = 43,
    GAMESRV_MSG_AGENT_TELEPORT = 44,
    GAMESRV_MSG_AGENT_STOP_ROTATION = 45,
    GAMESRV_MSG_AGENT_ROTATE = 46,
    GAMESRV_MSG_AGENT_TEAM_TOKEN = 47,
    AGENT_MSG_RECV_FIRST = GAMESRV_MSG_AGENT_TIME_ADVANCE,
    AGENT_MSG_RECV_COUNT = 18,
};

// Agent ids the server may name.
constexpr uint32_t AGENT_MAX_ID = 65535;

const MsgSendDef* AgentMsgGetSendTable(unsigned* count);
const MsgRecvDef* AgentMsgGetRecvTable(unsigned* count);
// One field-less request on the connection the model was handed: false when it did not go out.
bool IAgentMsgSend(uint32_t id);

class CAgent;
// The position check the server computes: the xor of the bits of the record's point, plane and
// velocity.
uint32_t IAgentPositionCheck(const CAgent* sync);
