#pragma once
// The item tooltips' shared rules: how a title and its body stack (5 units apart, no gap
// after an empty body), the 400-unit width limit, and the stack line of a stack tip.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

constexpr float GM_TIP_MAX_WIDTH = 400;
constexpr float GM_TIP_TITLE_GAP = 5;

// The width a tip measures in: never more than GM_TIP_MAX_WIDTH.
float GmTipAvailableWidth(float available);
// A title over its body in an available box, each given as its measured size.
Vec2 GmTipMeasurePair(const Vec2& title, const Vec2& body, const Vec2& available);

// The stack line of a stack tip for total items in stacks of stackSize (non-zero), naming
// the item by its coded name: how many whole stacks, or the stack size while none is whole.
void GmTipItemStackLine(TArray<char16_t>* out, const char16_t* codedName, uint32_t total, uint32_t stackSize);
