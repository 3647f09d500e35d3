#include "Base/Rtl/Prop.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Random.h"
#include "Base/Rtl/Time.h"

// Slots 0 and 1 belong to this layer; their procedures sit in the tables from load on, so no
// initialiser order can create a context without them.
static PropContext s_defaultContext = {{&g_randomDefaultState}, 0};
static PropSlotCreateProc s_create[PROP_NUM_SLOTS] = {IRandomStateCreate, ITimeContextCreate};
static PropSlotDestroyProc s_destroy[PROP_NUM_SLOTS] = {IRandomStateDestroy, ITimeContextDestroy};

static thread_local PropContext* s_context;

static bool IsNone(const PropContext* context) {
    return context == PROP_CONTEXT_NONE;
}

static PropContext* GetContextSafe() {
    return s_context ? s_context : &s_defaultContext;
}

PropContext* PropContextGet() {
    return s_context;
}

void PropContextSet(PropContext* context) {
    s_context = context;
}

PropContext* PropContextCreate(unsigned flags) {
    PropContext* context = (PropContext*)MEM_ALLOC(sizeof(PropContext), MEM_FLAG_ZERO);
    context->notInteractive = 1 - (flags & PROP_CONTEXT_FLAG_INTERACTIVE);

    // Constructors find the new context current, so they can read the slots built before theirs.
    PropContext* previous = s_context;
    s_context = context;
    if (!(flags & PROP_CONTEXT_FLAG_NO_CONSTRUCT)) {
        for (unsigned slot = 0; slot < PROP_NUM_SLOTS; ++slot)
            if (s_create[slot])
                context->slots[slot] = s_create[slot]();
    }
    s_context = previous;
    return context;
}

void PropContextDestroy(PropContext* context) {
    PropContext* previous = s_context;
    s_context = context;
    for (unsigned slot = PROP_NUM_SLOTS; slot--;)
        if (s_destroy[slot] && context->slots[slot])
            s_destroy[slot](context->slots[slot]);
    s_context = previous == context ? nullptr : previous;

    ASSERT(context != GetContextSafe());
    MemFree(context);
}

unsigned PropRegisterSlotCreate(unsigned slot, PropSlotCreateProc create) {
    ASSERT(slot < PROP_NUM_SLOTS);
    s_create[slot] = create;
    return slot;
}

unsigned PropRegisterSlotDestroy(unsigned slot, PropSlotDestroyProc destroy) {
    ASSERT(slot < PROP_NUM_SLOTS);
    s_destroy[slot] = destroy;
    return slot;
}

void* PropGetSlot(unsigned slot) {
    ASSERT(slot < PROP_NUM_SLOTS);
    PropContext* context = GetContextSafe();
    if (IsNone(context))
        return nullptr;
    return context->slots[slot];
}

void PropSetSlot(unsigned slot, void* value) {
    ASSERT(slot < PROP_NUM_SLOTS);
    PropContext* context = GetContextSafe();
    ASSERT(!IsNone(context));
    context->slots[slot] = value;
}

bool PropIsInteractive() {
    PropContext* context = GetContextSafe();
    return !IsNone(context) && !context->notInteractive;
}

bool PropIsDefault() {
    return !s_context;
}

PropContext* PropGetDefaultContext() {
    return &s_defaultContext;
}

void PropShutdown() {
    PropContext* context = GetContextSafe();
    ASSERT(context == &s_defaultContext);
    for (unsigned slot = PROP_NUM_SLOTS; slot--;) {
        if (s_destroy[slot] && context->slots[slot]) {
            s_destroy[slot](context->slots[slot]);
            context->slots[slot] = nullptr;
        }
        s_destroy[slot] = nullptr;
    }
}
