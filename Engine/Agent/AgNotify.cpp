#include "Engine/Agent/AgNotify.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Agent/AgAgent.h"

void CAgNotify::Register(uint32_t agent, AgentNotifyFunc func, void* userObject) {
    ASSERT(agent);
    ASSERT(func);
    if (agent >= m_entries.Count())
        m_entries.SetCountZero(agent + 1);
    m_entries[agent] = {func, userObject};
}

void CAgNotify::Unregister(uint32_t agent) {
    ASSERT(agent);
    if (agent < m_entries.Count())
        m_entries[agent] = {};
}

const AgentNotifyEntry* CAgNotify::Find(uint32_t agent) const {
    if (agent >= m_entries.Count() || !m_entries[agent].func)
        return nullptr;
    return &m_entries[agent];
}

void CAgNotify::Queue(uint32_t kind, const CAgent* target, const CAgent* other, uint32_t value) {
    ASSERT(target);
    if (target->IsDestroying() || (other && other->IsDestroying()))
        return;
    const AgentNotifyEntry* entry = Find(target->m_agent);
    ASSERT_MSG(entry && entry->func, "entry.func");
    AgentNoticeRecord record = {};
    record.func = entry->func;
    record.notice.kind = kind;
    record.notice.agent = target->m_agent;
    record.notice.agentDef = target->m_agentDef;
    record.notice.userObject = entry->userObject;
    if (other) {
        const AgentNotifyEntry* otherEntry = Find(other->m_agent);
        record.notice.otherAgent = other->m_agent;
        record.notice.otherAgentDef = other->m_agentDef;
        record.notice.otherUserObject = otherEntry ? otherEntry->userObject : nullptr;
    }
    record.notice.value = value;
    m_queues[m_current].Add(record);
}

// Hands out one queue; callbacks queue into the other.
static void Deliver(TArray<AgentNoticeRecord>* queue) {
    for (unsigned i = 0; i < queue->Count(); ++i) {
        AgentNoticeRecord record = (*queue)[i];
        record.func(record.notice);
        if (record.notice.kind == AGENT_NOTIFY_DESTROYED)
            IAgentDeleteRecords(record.notice.agent);
    }
    queue->Trim(0);
}

void CAgNotify::Flush() {
    Deliver(&m_queues[m_current ^ 1]);
    if (!m_queues[m_current].Count())
        return;
    m_current ^= 1;
    Deliver(&m_queues[m_current ^ 1]);
}
