#pragma once
// The game's edit looks. UiCtlEditBox is pushed on every game edit field: it draws the
// field art, the caret, the selection and the input method's language indicator, and names
// the game's looks for the field's input-method windows and tip. The edit and auto-complete
// edit looks push it; the candidate pop-up look frames the auto-complete list, turned upside
// down when it opens above its field. The input-method window looks frame the candidate and
// reading windows in the panel look. They keep no object; the caret and selection materials
// and the indicator images are shared from the looks' registration to the frame system's end.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t UiCtlEditBoxProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlEditProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlEditAutoCompleteProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlCandidatePopupProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// Whether a candidate pop-up whose centre lies at popupCenterY is turned upside down against a
// parent centred at parentCenterY (y grows upwards): above its parent it is.
bool UiCtlCandidatePopupIsTurned(float popupCenterY, float parentCenterY);

// The indicator image (UI_CTL_EDIT_ART_IME_INDICATOR) for the input method's language and
// conversion mode; false when none shows: without the focus, without a language or with
// language 5, or with a mode the indicator has no image for. The mode comes from the input
// method, so an unknown one is shown as nothing rather than trusted.
bool UiCtlEditBoxImeIndicator(uint32_t language, uint32_t mode, bool focused, uint32_t* image);
constexpr uint32_t UI_CTL_EDIT_IME_INDICATOR_IMAGES = 24;

// The input-method windows' looks and their parts.
uint32_t UiCtlImeCandidateProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlImeReadingProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlImeNextPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlImePrevPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlImeEntryProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlImeTextProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The arts by data file id: the field and the focused field (32 by 16 grids), the indicator
// images (24 of 17 by 17 cut from 128 by 128) and the candidate pop-up (a 32 by 32 grid).
enum : uint32_t {
    UI_CTL_EDIT_ART_FIELD = 0x1F4D8,
    UI_CTL_EDIT_ART_FIELD_FOCUS,
    UI_CTL_EDIT_ART_IME_INDICATOR,
    UI_CTL_EDIT_ART_CANDIDATE_POPUP,
};
