#pragma once
// A navigation state machine for screens with several pages: the current page and, per
// page, where a return lands and which page is its parent. The owner names the pages and
// logs its own transitions; misuse of an index is the owner's mistake and stops the program.

#include "Base/Rtl/Array.h"

#include <stdint.h>

struct UiInterfaceStateLinks {
    int32_t returnTo;  // -1: none
    int32_t parent;    // -1: none
};

struct UiInterfaceState {
    uint32_t current = 0;
    TArrayExact<UiInterfaceStateLinks> states;
};

void UiInterfaceStateInit(UiInterfaceState* holder, uint32_t count, uint32_t initial);
uint32_t UiInterfaceStateGet(const UiInterfaceState* holder);
bool UiInterfaceStateIsValid(const UiInterfaceState* holder, uint32_t state);
void UiInterfaceStateSet(UiInterfaceState* holder, uint32_t state);
int32_t UiInterfaceStateGetReturn(const UiInterfaceState* holder);
int32_t UiInterfaceStateGetParent(const UiInterfaceState* holder);
void UiInterfaceStateSetReturn(UiInterfaceState* holder, uint32_t state);
void UiInterfaceStateSetReturnOf(UiInterfaceState* holder, uint32_t target, uint32_t state);
void UiInterfaceStateSetParentOf(UiInterfaceState* holder, uint32_t target, uint32_t state);
// To the current page's return link, which then has the old page as its parent.
void UiInterfaceStateReturn(UiInterfaceState* holder);
void UiInterfaceStateGoParent(UiInterfaceState* holder);
// Sideways under the same parent, whose return link then points at the new page. False,
// and nothing changed, when the page is already current.
bool UiInterfaceStateChange(UiInterfaceState* holder, uint32_t state);
