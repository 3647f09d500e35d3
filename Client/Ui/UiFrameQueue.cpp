#include "Client/Ui/UiFrameQueue.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Controls/UiPlacementContainer.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRelation.h"

#include <vector>

namespace {

constexpr uint32_t NOT_QUEUED = UINT32_MAX;

struct Entry {
    uint32_t frameId;
    uint32_t key;  // NOT priority: the higher priority sorts first
};

struct Queue {
    std::vector<Entry> entries;
    uint32_t active = 0;
    uint32_t counter = 0;
};

// The class param word of a queue frame.
struct QueueFrame {
    Queue* queue;
    bool isPrivate;
};

Queue s_shared;

uint32_t Seq(uint32_t frame) { return (uint32_t)FrameGetUserData(frame); }
void SetSeq(uint32_t frame, uint32_t seq) { FrameSetUserData(frame, seq); }

void Broadcast(bool shown) { FrameBroadcastMessage(UI_MSG_FRAME_QUEUE_ACTIVE, shown ? 1 : 0, 0); }

void Activate(Queue* queue, uint32_t queueFrame, uint32_t popup) {
    queue->active = popup;
    FrameShow(popup, true);
    FrameSendMessage(popup, UI_FRAME_QUEUE_POPUP_SHOWN, 0, 0);
    Broadcast(true);
    if (FrameIsValid(queueFrame)) {
        FrameUpdateLayout(queueFrame);
        FrameInvalidateLayout(queueFrame);
    }
}

void ShowNext(Queue* queue) {
    uint32_t best = 0, bestFrame = 0, bestSeq = 0;
    bool haveKey = false;
    uint32_t groupKey = 0;
    for (const Entry& entry : queue->entries) {
        if (haveKey && entry.key != groupKey)
            break;
        // A queue frame going away shows none of its own pop-ups any more.
        if (FrameIsDestroying(entry.frameId))
            continue;
        for (uint32_t child = FrameGetRelative(entry.frameId, FRAME_RELATION_FIRST_CHILD, 0); child;
             child = FrameGetRelative(entry.frameId, FRAME_RELATION_NEXT_SIBLING, child)) {
            uint32_t seq = Seq(child);
            if (seq == NOT_QUEUED || FrameIsDestroying(child))
                continue;
            if (!best || seq < bestSeq) {
                best = child;
                bestFrame = entry.frameId;
                bestSeq = seq;
            }
        }
        if (best && !haveKey) {
            haveKey = true;
            groupKey = entry.key;
        }
    }
    queue->active = 0;
    if (best)
        Activate(queue, bestFrame, best);
}

void DequeueAndHide(uint32_t popup) {
    SetSeq(popup, NOT_QUEUED);
    FrameReorder(popup, FRAME_REORDER_BEFORE, 0);
    FrameShow(popup, false);
    Broadcast(false);
}

uint32_t NextSeq(Queue* queue) {
    ++queue->counter;
    if (queue->counter == NOT_QUEUED)
        queue->counter = 0;
    return queue->counter;
}

bool OtherChildRemains(uint32_t queueFrame, uint32_t popup) {
    for (uint32_t child = FrameGetRelative(queueFrame, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(queueFrame, FRAME_RELATION_NEXT_SIBLING, child))
        if (child != popup && !FrameIsDestroying(child))
            return true;
    return false;
}

void OnNotify(const FrameMsgHdr& hdr, Queue* queue, const FrameNotification& note) {
    uint32_t popup = note.frameId;
    if (FrameGetParent(popup) != hdr.frameId)
        return;
    bool wasActive = queue->active == popup;
    switch (note.code) {
    case FRAME_NOTIFY_DESTROYED:
        if (FrameIsDestroying(hdr.frameId)) {
            // The whole queue frame goes; its destroy shows the next of the other frames.
            if (wasActive)
                queue->active = 0;
            return;
        }
        DequeueAndHide(popup);
        if (wasActive)
            ShowNext(queue);
        if ((hdr.style & UI_FRAME_QUEUE_STYLE_AUTO_DESTROY) && !OtherChildRemains(hdr.frameId, popup))
            FrameDestroy(hdr.frameId);
        return;
    case UI_FRAME_QUEUE_NOTIFY_DONE:
        DequeueAndHide(popup);
        if (wasActive)
            ShowNext(queue);
        return;
    case UI_FRAME_QUEUE_NOTIFY_RELEASE:
        SetSeq(popup, NOT_QUEUED);
        FrameReorder(popup, FRAME_REORDER_BEFORE, 0);
        if (wasActive)
            ShowNext(queue);
        return;
    case UI_FRAME_QUEUE_NOTIFY_HIDE:
        FrameShow(popup, false);
        Broadcast(false);
        return;
    case UI_FRAME_QUEUE_NOTIFY_REQUEUE:
        if (wasActive || Seq(popup) != NOT_QUEUED)
            return;
        SetSeq(popup, NextSeq(queue));
        FrameReorder(popup, FRAME_REORDER_BEFORE, 0);
        if (!queue->active)
            ShowNext(queue);
        return;
    case UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE:
        ASSERT_MSG(note.param, "isActive");
        *(uint32_t*)note.param = wasActive ? 1 : 0;
        return;
    case UI_FRAME_QUEUE_NOTIFY_SIBLING_QUEUED: {
        ASSERT_MSG(note.param, "isSiblingEnqueued");
        uint32_t queued = 0;
        for (uint32_t child = FrameGetRelative(hdr.frameId, FRAME_RELATION_NEXT_SIBLING, popup); child;
             child = FrameGetRelative(hdr.frameId, FRAME_RELATION_NEXT_SIBLING, child))
            if (Seq(child) != NOT_QUEUED) {
                queued = 1;
                break;
            }
        *(uint32_t*)note.param = queued;
        return;
    }
    default:
        return;
    }
}

uint32_t Enqueue(const FrameMsgHdr& hdr, Queue* queue, const UiFrameQueueItem& item) {
    uint32_t popup = UiPlacementContainerAddItem(hdr.frameId, item.style, item.childCode, item.proc, item.createParam);
    if (!popup)
        return 0;
    FrameShow(popup, false);
    if (Seq(popup) == NOT_QUEUED)
        return popup;
    SetSeq(popup, NextSeq(queue));
    if (queue->active) {
        if (FrameGetParent(queue->active) == hdr.frameId)
            FrameSendMessage(queue->active, UI_FRAME_QUEUE_POPUP_ANOTHER, 0, 0);
    } else {
        Activate(queue, hdr.frameId, popup);
    }
    return popup;
}

void Dismiss(Queue* queue, uint32_t queueFrame, uint32_t childCode) {
    uint32_t popup = FrameGetChild(queueFrame, childCode);
    if (!popup)
        return;
    if (!FrameIsShown(popup)) {
        FrameDestroy(popup);
        return;
    }
    if (Seq(popup) == NOT_QUEUED)
        return;
    uint32_t hide = 1;
    FrameSendMessage(popup, UI_FRAME_QUEUE_POPUP_DISMISS, 0, (uintptr_t)&hide);
    if (!FrameIsValid(popup))
        return;
    bool wasActive = queue->active == popup;
    SetSeq(popup, NOT_QUEUED);
    FrameReorder(popup, FRAME_REORDER_BEFORE, 0);
    if (hide == 1) {
        FrameShow(popup, false);
        Broadcast(false);
    }
    if (wasActive)
        ShowNext(queue);
}

}  // namespace

uint32_t UiFrameQueueProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        *((const FrameClassCreate*)wparam)->baseProc = UiPlacementContainerProc;
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_CREATE) {
        const UiFrameQueueCreate* create = wparam ? *(const UiFrameQueueCreate* const*)wparam : nullptr;
        ASSERT_MSG(create, "msg.createParam");
        QueueFrame* self = new QueueFrame{create->isPrivate ? new Queue : &s_shared, create->isPrivate != 0};
        *hdr.param = (uintptr_t)self;
        Queue* queue = self->queue;
        if (queue->entries.empty())
            queue->counter = 0;
        if (queue->entries.capacity() == queue->entries.size())
            queue->entries.reserve(queue->entries.size() + 32);
        uint32_t key = ~create->priority;
        auto at = queue->entries.begin();
        // First position whose key is not smaller: equal priorities keep creation order.
        size_t lo = 0, hi = queue->entries.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (queue->entries[mid].key < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        queue->entries.insert(at + (ptrdiff_t)lo, Entry{hdr.frameId, key});
        FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        return FrameDefProc(hdr, wparam, lparam);
    }
    QueueFrame* self = hdr.param ? (QueueFrame*)*hdr.param : nullptr;
    if (!self)
        return FrameDefProc(hdr, wparam, lparam);
    Queue* queue = self->queue;
    switch (hdr.msgId) {
    case FRAME_MSG_DESTROY: {
        auto it = queue->entries.begin();
        while (it != queue->entries.end() && it->frameId != hdr.frameId)
            ++it;
        ASSERT_MSG(it != queue->entries.end(), "ptr != term");
        queue->entries.erase(it);
        bool wasPrivate = self->isPrivate;
        bool showNext = !wasPrivate && (!queue->active || !FrameIsValid(queue->active) ||
                                        FrameIsDestroying(queue->active));
        delete self;
        *hdr.param = 0;
        if (wasPrivate)
            delete queue;
        else if (showNext)
            ShowNext(queue);
        return FrameDefProc(hdr, wparam, lparam);
    }
    case FRAME_MSG_CHILD_NOTIFY:
        OnNotify(hdr, queue, *(const FrameNotification*)wparam);
        break;
    case UI_FRAME_QUEUE_MSG_DESTROY_ALL:
        FrameDestroyChildren(hdr.frameId);
        return 0;
    case UI_FRAME_QUEUE_MSG_DISMISS:
        Dismiss(queue, hdr.frameId, (uint32_t)wparam);
        return 0;
    case UI_FRAME_QUEUE_MSG_ENQUEUE: {
        const UiFrameQueueItem* item = (const UiFrameQueueItem*)wparam;
        ASSERT(item);
        uint32_t popup = Enqueue(hdr, queue, *item);
        if (lparam)
            *(uint32_t*)lparam = popup;
        return popup;
    }
    case UI_FRAME_QUEUE_MSG_GET:
        ASSERT_MSG(lparam, "childFrame");
        *(uint32_t*)lparam = FrameGetChild(hdr.frameId, (uint32_t)wparam);
        return 0;
    case UI_FRAME_QUEUE_MSG_SET_COUNTER:
        // Test and tool hook: the queue's next sequence number follows wparam.
        queue->counter = (uint32_t)wparam;
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiFrameQueueEnqueue(uint32_t queueFrame, FrameProc proc, uintptr_t createParam, uint32_t style,
                             uint32_t childCode) {
    UiFrameQueueItem item = {proc, createParam, style, childCode};
    uint32_t popup = 0;
    FrameSendMessage(queueFrame, UI_FRAME_QUEUE_MSG_ENQUEUE, (uintptr_t)&item, (uintptr_t)&popup);
    return popup;
}

uint32_t UiFrameQueueGetActive() { return s_shared.active; }

void UiFrameQueueShutdown() {
    ASSERT(s_shared.entries.empty());
    std::vector<Entry>().swap(s_shared.entries);
    s_shared.active = 0;
    s_shared.counter = 0;
}
