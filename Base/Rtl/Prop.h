#pragma once
// Property contexts: whose state a module works on. Each thread has a current context;
// a module keeps its per-context state in its numbered slot. A static default context
// stands in on threads that have none.

#include <stdint.h>

enum : unsigned {
    PROP_SLOT_RANDOM = 0,
    PROP_SLOT_TIME = 1,
    PROP_SLOT_AGENT = 2,
    PROP_SLOT_EVENT = 3,
    PROP_SLOT_MAP = 5,
    PROP_SLOT_TEXT = 6,
    PROP_SLOT_FILE_CLIENT = 8,
    PROP_SLOT_MSG = 9,
    PROP_SLOT_ACCOUNT = 10,
    PROP_SLOT_CHAR = 11,
    PROP_SLOT_CINEMATIC = 12,
    PROP_SLOT_GADGET = 14,
    PROP_SLOT_GUILD = 15,
    PROP_SLOT_ITEM = 16,
    PROP_SLOT_MISSION = 17,
    PROP_SLOT_PARTY = 19,
    PROP_SLOT_TRADE = 22,
    PROP_NUM_SLOTS = 24,
};

enum : unsigned {
    PROP_CONTEXT_FLAG_INTERACTIVE = 1,
    PROP_CONTEXT_FLAG_NO_CONSTRUCT = 2,  // leave every slot null
};

struct PropContext {
    void* slots[PROP_NUM_SLOTS];
    uintptr_t notInteractive;  // 0 = interactive
};

// A current context of this value means "explicitly none": slot reads give null.
#define PROP_CONTEXT_NONE ((PropContext*)(intptr_t)-1)

using PropSlotCreateProc = void* (*)();
using PropSlotDestroyProc = void (*)(void* value);

// The calling thread's current context: null, PROP_CONTEXT_NONE or a context.
PropContext* PropContextGet();
void PropContextSet(PropContext* context);

// Constructors run with the new context current, in slot order; destructors in reverse.
PropContext* PropContextCreate(unsigned flags);
void PropContextDestroy(PropContext* context);

// Start-up initialisers only, before any thread starts; each returns the slot.
unsigned PropRegisterSlotCreate(unsigned slot, PropSlotCreateProc create);
unsigned PropRegisterSlotDestroy(unsigned slot, PropSlotDestroyProc destroy);

// The current context's slot, or the default context's when the thread has none.
void* PropGetSlot(unsigned slot);
void PropSetSlot(unsigned slot, void* value);
bool PropIsInteractive();
bool PropIsDefault();  // the thread has no current context

PropContext* PropGetDefaultContext();

// Process exit: destructs the default context's slots and clears their registrations.
void PropShutdown();
