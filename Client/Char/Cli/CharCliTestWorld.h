#pragma once
// For the sub-module tests: a property context with the character and mission clients, the
// agent model's world, character agents on demand, and the UI broadcasts of the ids a test
// listens to, each read into words while its payload is alive.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/CharData.h"
#include "Client/Char/CharTestModule.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Party/Cli/PtyCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Frame/FrMessage.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string.h>
#include <vector>

struct CharCliUiSeen {
    uint32_t id;
    std::vector<uint32_t> words;
    bool operator==(const CharCliUiSeen& other) const { return id == other.id && words == other.words; }
};

inline std::ostream& operator<<(std::ostream& out, const CharCliUiSeen& seen) {
    out << "{0x" << std::hex << seen.id << std::dec << ":";
    for (uint32_t word : seen.words)
        out << " " << word;
    return out << "}";
}

inline uint32_t CharCliTestBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// How each payload reads: the parameter itself, n words at the pointer, or an agent followed by
// a pointer to n words.
inline std::vector<uint32_t> CharCliTestDecode(uint32_t id, uintptr_t param) {
    const uint32_t* words = (const uint32_t*)param;
    auto at = [&](unsigned n) { return std::vector<uint32_t>(words, words + n); };
    auto agentAnd = [&](unsigned n) {
        const uint32_t* entry;
        memcpy(&entry, words + 2, sizeof(entry));  // after the agent, pointer aligned
        std::vector<uint32_t> out = {words[0]};
        out.insert(out.end(), entry, entry + n);
        return out;
    };
    switch (id) {
        case UI_MSG_ATTRIBUTE_POINTS:
        case UI_MSG_ATTRIBUTE_POINTS_MAX:
        case UI_MSG_ATTRIBUTE_REMOVED:
        case UI_MSG_PROFESSION_SECONDARY_BITS:
        case UI_MSG_AGENT_MORALE:
        case UI_MSG_PET_ADDED:
        case UI_MSG_PET_AI_MODE:
        case UI_MSG_PET_FLAGS:
        case UI_MSG_BUFF_SOURCE_REMOVED: return at(2);
        case UI_MSG_PROFESSIONS_CHANGED:
        case UI_MSG_BUFF_EXTENDED: return at(3);
        case UI_MSG_ATTRIBUTES_CHANGED: return agentAnd(5);
        case UI_MSG_BUFF_SOURCE_ADDED: return agentAnd(4);
        case UI_MSG_BUFF_ADDED: return agentAnd(4);  // the start time is the clock's
        case UI_MSG_HERO_ACTIVATED:
        case UI_MSG_HERO_AI_MODE:
        case UI_MSG_HERO_DEACTIVATED:
        case UI_MSG_HERO_FLAGS: return at(9);
        case UI_MSG_HERO_ADDED:
        case UI_MSG_HERO_DISABLED:
        case UI_MSG_HERO_ENABLED:
        case UI_MSG_HERO_APPEARANCE: return at(2);  // hero and agent
        case UI_MSG_HERO_MOVE_TO_POINT: return at(5);
        case UI_MSG_SKILL_BAR_CHANGED:
        case UI_MSG_SCORE_HISTORY_ADDED: return at(1);
        case UI_MSG_OBSERVED_PARTIES: {
            const uint32_t* tokens;
            memcpy(&tokens, words + 2, sizeof(tokens));
            std::vector<uint32_t> out = {words[0]};
            out.insert(out.end(), tokens, tokens + words[0]);
            return out;
        }
        default: return {(uint32_t)param};
    }
}

class CharCliTestWorld : public ::testing::Test {
protected:
    explicit CharCliTestWorld(std::vector<uint32_t> ids) : m_ids(std::move(ids)) {}
    void SetUp() override {
        ASSERT_TRUE(CharTestRegisterModule());
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        // A context of its own clock, as the application's are once they run.
        TimeSetRealTime(TimeSecondsToFileTime(1000000), 5000);
        const float rect[4] = {0, 0, 10000, 10000};
        AgentSetWorldDims(rect);
        for (uint32_t id : m_ids)
            FrameRegisterMessage(id, OnUi, this);
    }
    void TearDown() override {
        for (uint32_t id : m_ids)
            FrameUnregisterMessage(id, OnUi, this);
        AgentDestroyAll(true);
        CharDataShutdown();
        PartyCliReset();
        CharCliPlayersClear();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static void OnUi(void* self, uint32_t msgId, uintptr_t param, uintptr_t) {
        ((CharCliTestWorld*)self)->m_seen.push_back({msgId, CharCliTestDecode(msgId, param)});
    }
    // A character agent of the class at the point, in the team.
    static void CreateAgent(uint32_t agent, uint32_t classId, float x, float y, uint32_t team = 0) {
        AgentCreateInfo info = {};
        info.agent = agent;
        info.classData = classId;
        info.agentDef = TN_AGENTDEF_CHAR;
        info.position = {{x, y}, 0, nullptr};
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100;
        info.moveSpeed = 1;
        info.boundingRadius = 10;
        info.teamToken = team;
        info.teamRadius = 5;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
    }
    std::vector<CharCliUiSeen> Take() {
        std::vector<CharCliUiSeen> seen;
        seen.swap(m_seen);
        return seen;
    }

    std::vector<uint32_t> m_ids;
    std::vector<CharCliUiSeen> m_seen;
    PropContext* m_context = nullptr;
};
