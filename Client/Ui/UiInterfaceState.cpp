#include "Client/Ui/UiInterfaceState.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

// A link of -1 reads as the largest index, so "none" is never valid.
#define ValidateState(s) ((uint32_t)(s) < holder->states.Count())

void UiInterfaceStateInit(UiInterfaceState* holder, uint32_t count, uint32_t initial) {
    holder->states.SetCount(count);
    for (unsigned i = 0; i < count; ++i)
        holder->states[i] = {-1, -1};
    uint32_t newState = initial;
    ASSERT(ValidateState(newState));
    holder->current = newState;
}

uint32_t UiInterfaceStateGet(const UiInterfaceState* holder) {
    return holder->current;
}

bool UiInterfaceStateIsValid(const UiInterfaceState* holder, uint32_t state) {
    return ValidateState(state);
}

void UiInterfaceStateSet(UiInterfaceState* holder, uint32_t state) {
    uint32_t newState = state;
    ASSERT(ValidateState(newState));
    holder->current = newState;
}

int32_t UiInterfaceStateGetReturn(const UiInterfaceState* holder) {
    uint32_t fromState = holder->current;
    ASSERT(ValidateState(fromState));
    return holder->states[fromState].returnTo;
}

int32_t UiInterfaceStateGetParent(const UiInterfaceState* holder) {
    uint32_t fromState = holder->current;
    ASSERT(ValidateState(fromState));
    return holder->states[fromState].parent;
}

void UiInterfaceStateSetReturn(UiInterfaceState* holder, uint32_t state) {
    UiInterfaceStateSetReturnOf(holder, holder->current, state);
}

void UiInterfaceStateSetReturnOf(UiInterfaceState* holder, uint32_t target, uint32_t state) {
    uint32_t fromState = target, toState = state;
    ASSERT(ValidateState(fromState));
    ASSERT(fromState != toState);
    holder->states[fromState].returnTo = (int32_t)toState;
}

void UiInterfaceStateSetParentOf(UiInterfaceState* holder, uint32_t target, uint32_t state) {
    uint32_t fromState = target, toState = state;
    ASSERT(ValidateState(fromState));
    ASSERT(fromState != toState);
    holder->states[fromState].parent = (int32_t)toState;
}

void UiInterfaceStateReturn(UiInterfaceState* holder) {
    uint32_t fromState = holder->current;
    ASSERT(ValidateState(fromState));
    uint32_t newState = (uint32_t)holder->states[fromState].returnTo;
    ASSERT(ValidateState(newState));
    holder->states[newState].parent = (int32_t)fromState;
    holder->current = newState;
}

void UiInterfaceStateGoParent(UiInterfaceState* holder) {
    uint32_t fromState = holder->current;
    ASSERT(ValidateState(fromState));
    uint32_t newState = (uint32_t)holder->states[fromState].parent;
    ASSERT(ValidateState(newState));
    holder->current = newState;
}

bool UiInterfaceStateChange(UiInterfaceState* holder, uint32_t state) {
    uint32_t fromState = holder->current, newState = state;
    ASSERT(ValidateState(fromState));
    ASSERT(ValidateState(newState));
    if (newState == fromState)
        return false;
    int32_t parent = holder->states[fromState].parent;
    if (ValidateState(parent))
        holder->states[parent].returnTo = (int32_t)newState;
    holder->states[newState].parent = parent;
    holder->current = newState;
    return true;
}
