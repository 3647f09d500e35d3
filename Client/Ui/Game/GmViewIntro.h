#pragma once
// The map intro over the game view (child 145): while it shows, the HUD it covers hides by its
// show type; the start menu toggles it and the intro's own notification hides it.

#include <stdint.h>

void GmViewShowMapIntro(uint32_t view, bool show);
void GmViewToggleMapIntro(uint32_t view);
