#pragma once
// The download status ("DnStat"): a line that shows how far the game data's download has
// come while files are coming in, on the screens that ask for it. Switched off, it shows
// nothing and forgets the download error it last reported.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t DnStatFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
void DnStatSetEnabled(bool on);
bool DnStatIsEnabled();
// A download failure to show until the display is switched off.
void DnStatSetError(uint32_t error);
uint32_t DnStatGetError();
// The text the frame shows for a percentage (empty: nothing to show).
void DnStatFormat(bool active, unsigned percent, char16_t* out, unsigned chars);
