#include "Engine/Event/EvtDispatch.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"

void EvtDispatchInit(EvtDispatcher* dispatcher) {
    ptrdiff_t offset = ListMemberOffset(&EvtHandlerRec::link);
    for (TList<EvtHandlerRec>& list : dispatcher->lists)
        list.SetLinkOffset(offset);
}

void EvtDispatchFree(EvtDispatcher* dispatcher) {
    for (TList<EvtHandlerRec>& list : dispatcher->lists) {
        while (EvtHandlerRec* rec = list.Head()) {
            // A cursor belongs to a dispatch further up the stack.
            list.Unlink(rec);
            if (!rec->cursor) {
                rec->~EvtHandlerRec();
                MemFree(rec);
            }
        }
    }
}

static void CheckId(unsigned id) {
    ASSERT(id < EVENTS);
    ASSERT(id != EVENT_TIMER);
}

void EvtDispatchSetHandler(EvtDispatcher* dispatcher, unsigned id, EventHandler handler, int priority) {
    CheckId(id);
    ASSERT(handler);
    EvtHandlerRec* rec = new (MEM_ALLOC(sizeof(EvtHandlerRec), 0)) EvtHandlerRec;
    rec->cursor = 0;
    rec->priority = priority;
    rec->handler = handler;

    TList<EvtHandlerRec>& list = dispatcher->lists[id];
    EvtHandlerRec* before = list.Head();
    while (before && (before->cursor || before->priority >= priority))
        before = list.Next(before);
    list.Link(rec, LIST_LINK_BEFORE, before);
}

void EvtDispatchRemoveHandler(EvtDispatcher* dispatcher, unsigned id, EventHandler handler) {
    CheckId(id);
    TList<EvtHandlerRec>& list = dispatcher->lists[id];
    for (EvtHandlerRec* rec = list.Head(); rec; rec = list.Next(rec)) {
        if (!rec->cursor && rec->handler == handler) {
            list.Unlink(rec);
            rec->~EvtHandlerRec();
            MemFree(rec);
            return;
        }
    }
}

void EvtDispatch(EvtDispatcher* dispatcher, unsigned id, uint32_t flags, unsigned bytes, const void* data,
                 void* param) {
    ASSERT(id < EVENTS);
    uint32_t handled = 0;
    EventHeader header = {flags, id, bytes, &handled, param};

    TList<EvtHandlerRec>& list = dispatcher->lists[id];
    EvtHandlerRec cursor;
    cursor.cursor = 1;
    cursor.priority = 0;
    cursor.handler = nullptr;
    list.Link(&cursor, LIST_LINK_AFTER, nullptr);
    while (EvtHandlerRec* rec = list.Next(&cursor)) {
        // Past another dispatch's cursor is the part that outer dispatch has still to call.
        if (rec->cursor)
            break;
        list.Link(&cursor, LIST_LINK_AFTER, rec);
        rec->handler(&header, data);
        if (handled)
            break;
    }
    list.Unlink(&cursor);
}
