#pragma once
// The dispatcher: per event id, handlers in descending priority (equal priorities in the
// order they were set). A dispatch walks its id's list with a cursor record that sits in
// the list itself, so handlers may set or remove any handler, themselves included, while
// it runs.

#include "Base/Rtl/List.h"
#include "Engine/Event/EvtTypes.h"

#include <stdint.h>

struct EvtHandlerRec {
    uint32_t cursor;  // 1 for a dispatch's cursor, 0 for a handler
    int32_t priority;
    EventHandler handler;
    TLink link;
};

struct EvtDispatcher {
    TList<EvtHandlerRec> lists[EVENTS];
};

void EvtDispatchInit(EvtDispatcher* dispatcher);
void EvtDispatchFree(EvtDispatcher* dispatcher);

void EvtDispatchSetHandler(EvtDispatcher* dispatcher, unsigned id, EventHandler handler, int priority);
// Removes the first record of that handler; nothing when there is none.
void EvtDispatchRemoveHandler(EvtDispatcher* dispatcher, unsigned id, EventHandler handler);

// Calls the handlers of id (below EVENTS) until one sets the handled word.
void EvtDispatch(EvtDispatcher* dispatcher, unsigned id, uint32_t flags, unsigned bytes, const void* data,
                 void* param);
