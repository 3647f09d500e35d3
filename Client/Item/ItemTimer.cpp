#include "Client/Item/ItemTimer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Agent/AgApi.h"

ItemTimer::~ItemTimer() {
    ASSERT_MSG(!m_head, "!m_list.Head()");
}

void ItemTimer::Rearm() {
    if (m_head)
        AgAgentSetTimerMs(this, m_head->due);
    else
        AgTimerNodeUnlink(this);
}

void ItemTimer::Add(uint32_t first, uint32_t delay, uint32_t second) {
    if (!delay) {
        OnEvent(first, second);
        return;
    }
    uint32_t due = AgentGetTime() + delay;
    Event** at = &m_head;
    // In front of the first event due at the same time or later (times wrap: compare by sign).
    while (*at && (int32_t)((*at)->due - due) < 0)
        at = &(*at)->next;
    *at = new Event{due, first, second, *at};
    if (at == &m_head)
        Rearm();
}

void ItemTimer::Remove(uint32_t first) {
    Event** at = &m_head;
    while (*at && (*at)->first != first)
        at = &(*at)->next;
    Event* event = *at;
    if (!event)
        return;
    bool wasHead = at == &m_head;
    *at = event->next;
    if (wasHead)
        Rearm();
    OnCancel(event->first, event->second);
    delete event;
}

void ItemTimer::Destroy() {
    while (Event* event = m_head) {
        m_head = event->next;
        OnCancel(event->first, event->second);
        delete event;
    }
    delete this;
}

unsigned ItemTimer::GetDueTimes(uint32_t* out, unsigned max) const {
    unsigned count = 0;
    for (const Event* event = m_head; event; event = event->next, ++count) {
        if (count < max)
            out[count] = event->due;
    }
    return count;
}

void ItemTimer::OnTimer() {
    Event* event = m_head;
    ASSERT_MSG(event, "node");
    m_head = event->next;
    Rearm();
    uint32_t first = event->first, second = event->second;
    delete event;
    // The event may destroy this object.
    OnEvent(first, second);
}
