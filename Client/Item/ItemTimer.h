#pragma once
// A small object with a list of timed events that rides on the agent model's timer queue (the
// server-synchronised world's clock, AgentGetTime). Events run in due order; events due
// together run newest first. Subclasses say what an event does and what dropping one means.

#include "Engine/Agent/AgTimer.h"

#include <stdint.h>

class ItemTimer : public AgTimerNode {
public:
    ItemTimer() = default;
    // The list must be empty (Destroy empties it); the node leaves its queue.
    ~ItemTimer() override;

    // Delay 0 runs the event at once; otherwise it is due at now + delay.
    void Add(uint32_t first, uint32_t delay, uint32_t second);
    // Drops the first event with this first value (OnCancel sees it); nothing when none.
    void Remove(uint32_t first);
    // Drops every event (OnCancel for each), then deletes the object.
    void Destroy();

    bool HasEvents() const { return m_head != nullptr; }
    // For tests: the events' due times in list order (at most max), their count returned.
    unsigned GetDueTimes(uint32_t* out, unsigned max) const;

    void OnTimer() override;

protected:
    virtual void OnEvent(uint32_t first, uint32_t second) = 0;
    virtual void OnCancel(uint32_t, uint32_t) {}

private:
    struct Event {
        uint32_t due;
        uint32_t first;
        uint32_t second;
        Event* next;
    };
    // The node follows the list's first event, or leaves the queue when there is none.
    void Rearm();

    Event* m_head = nullptr;
};
