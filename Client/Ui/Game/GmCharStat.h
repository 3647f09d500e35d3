#pragma once
// One character statistic with its name, its value and a tooltip that explains it, kept up to
// date as the statistic changes.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t GM_CHAR_STAT_CHILD = 0;

// The coded name and tooltip text of a statistic (string 3 for one without its own).
const char16_t* GmCharStatName(unsigned stat);
const char16_t* GmCharStatTipText(unsigned stat);

// Create param: the statistic (below CHAR_STATS) itself.
uint32_t GmCharStatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
