#pragma once
// The map intro over the game view (child 145). It fades in over 0.3 s; view timer 1 then
// makes it fully shown, and the HUD it covers hides by its show type. Hiding fades it out
// (the HUD shows again when it was fully shown); it stays, fading out, until the next toggle
// or the view's end. Its user value is its state (GM_VIEW_INTRO_*). The start menu and the
// key actions toggle it and the intro's own notification hides it.

#include <stdint.h>

// Map intro states.
enum : uint32_t {
    GM_VIEW_INTRO_FADING_IN = 0,
    GM_VIEW_INTRO_FADING_OUT = 1,
    GM_VIEW_INTRO_SHOWN = 2,
};
constexpr float GM_VIEW_INTRO_FADE_SECONDS = 0.3f;
constexpr uint32_t GM_VIEW_TIMER_MAP_INTRO = 1;

void GmViewShowMapIntro(uint32_t view, bool show);
void GmViewToggleMapIntro(uint32_t view);
// Present and fading in or fully shown.
bool GmViewIsMapIntroShowing(uint32_t view);
// View timer 1: the intro is fully shown.
void GmViewMapIntroShown(uint32_t view);
