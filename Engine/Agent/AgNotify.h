#pragma once
// The notification queue of the agent model: what happened to agents reaches their game modules
// only at a delivery, once the model's own state is consistent. Notices raised while one queue
// is delivered go to the other, which the same delivery hands out next; those raised during that
// second pass wait for the next delivery. A destruction notice deletes the agent's records right
// after its callback, so the callback still finds the agent.

#include "Base/Rtl/Array.h"
#include "Engine/Agent/AgApi.h"

class CAgent;

struct AgentNotifyEntry {
    AgentNotifyFunc func;
    void* userObject;
};

struct AgentNoticeRecord {
    AgentNotifyFunc func;
    AgentNotice notice;
};

class CAgNotify {
public:
    CAgNotify() : m_entries(21), m_queues{TArray<AgentNoticeRecord>(7), TArray<AgentNoticeRecord>(7)} {}

    // Once per agent, when its server-synchronised record is created.
    void Register(uint32_t agent, AgentNotifyFunc func, void* userObject);
    void Unregister(uint32_t agent);
    // The agent's entry, or null when it has none.
    const AgentNotifyEntry* Find(uint32_t agent) const;
    // A notice about target (and other, or null); dropped when either is being destroyed.
    void Queue(uint32_t kind, const CAgent* target, const CAgent* other, uint32_t value);
    void Flush();
    bool IsEmpty() const { return !m_queues[0].Count() && !m_queues[1].Count(); }

    TArray<AgentNotifyEntry> m_entries;
    TArray<AgentNoticeRecord> m_queues[2];
    unsigned m_current = 0;
};
