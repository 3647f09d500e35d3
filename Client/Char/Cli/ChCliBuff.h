#pragma once
// Buffs the game server reports: for each agent the buffs it maintains on others (source
// buffs) and those lying on it (target buffs), each named by a server-chosen buff id that is
// unique within its array. The effects window enumerates them and hears of every change.

#include <stdint.h>
#include <vector>

// Past this many buffs in one array of one agent, further adds are logged and dropped.
constexpr unsigned CHAR_BUFFS_MAX = 256;

struct CharCliBuffSource {
    uint32_t skill;
    uint32_t value;
    uint32_t buffId;
    uint32_t targetAgent;  // the agent that carries the buff
};

struct CharCliBuffTarget {
    uint32_t skill;
    uint32_t value;
    uint32_t buffId;
    uint32_t sourceAgent;  // the agent that maintains the buff; 0 for a timed buff
    float duration;        // seconds; 0 for an untimed buff
    uint32_t startMs;      // TimeGetMs at the start; 0 for an untimed buff
};

struct BuffState {
    uint32_t agent = 0;
    std::vector<CharCliBuffSource> sources;  // by buff id
    std::vector<CharCliBuffTarget> targets;  // by buff id
};

// Payloads; UI_MSG_BUFF_REMOVED carries the buff id itself.
struct CharCliUiBuffSource {
    uint32_t agent;
    const CharCliBuffSource* entry;
};
struct CharCliUiBuffTarget {
    uint32_t agent;
    const CharCliBuffTarget* entry;
};
struct CharCliUiBuffId {
    uint32_t agent;
    uint32_t buffId;
};
struct CharCliUiBuffExtended {
    uint32_t buffId;
    uint32_t value;
    float duration;
};

// The next entry from *cookie on (start at 0), in buff id order; null at the end or for an
// agent without buffs. Valid until the next buff message.
const CharCliBuffSource* CharCliBuffSourceEnum(uint32_t agent, uint32_t* cookie);
const CharCliBuffTarget* CharCliBuffTargetEnum(uint32_t agent, uint32_t* cookie);

// The server's messages: duplicates and misses are logged and change nothing.
void BuffSourceAdd(uint32_t targetAgent, uint32_t sourceAgent, uint32_t skill, uint32_t value, uint32_t buffId);
void BuffSourceRemove(uint32_t sourceAgent, uint32_t buffId);
void BuffTargetAdd(uint32_t targetAgent, uint32_t sourceAgent, uint32_t skill, uint32_t value, uint32_t buffId);
// duration: the bits of a float.
void BuffTargetAddEx(uint32_t targetAgent, uint32_t skill, uint32_t value, uint32_t buffId, uint32_t duration);
// Only timed buffs are extended; one with a source agent is logged and left.
void BuffTargetExtendTimed(uint32_t targetAgent, uint32_t value, uint32_t buffId, uint32_t duration);
void BuffTargetRemove(uint32_t targetAgent, uint32_t buffId);

// The per-agent removal: the agent's record goes with both arrays; nothing is posted.
void CharCliBuffRemoveAgent(uint32_t agent);
