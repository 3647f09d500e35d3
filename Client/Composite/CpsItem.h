#pragma once
// The composite models' share of item changes.

#include <stdint.h>

// Every composite player model that wears the item re-reads its item data.
void CompositeRefreshItem(uint32_t itemId);
