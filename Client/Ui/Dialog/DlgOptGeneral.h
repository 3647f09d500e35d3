#pragma once
// The general page of the options window: interface, mouse, chat, targeting and name-plate
// switches, the languages, the chat filter, the clock, the pre-game scene, the floater
// scale and the camera's field of view and rotation speed. Every change is stored at once.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// A check box and the flag preference it shows; an inverted box shows the opposite.
struct DlgOptCheckRow {
    uint32_t child;
    const char16_t* name;
    uint32_t textId;
    unsigned flag;
    bool inverted;
};

extern const DlgOptCheckRow DLG_OPT_GENERAL_CHECKS[];
extern const unsigned DLG_OPT_GENERAL_CHECK_COUNT;

enum : uint32_t {
    DLG_OPT_GENERAL_CHILD_CLOCK = 4,
    DLG_OPT_GENERAL_CHILD_SCENE = 6,
    DLG_OPT_GENERAL_CHILD_KOREAN_RATINGS = 12,
    DLG_OPT_GENERAL_CHILD_HEADER = 34,
    DLG_OPT_GENERAL_CHILD_LANGUAGE = 35,
    DLG_OPT_GENERAL_CHILD_LANGUAGE_AUDIO = 36,
    DLG_OPT_GENERAL_CHILD_FILTER = 37,
    DLG_OPT_GENERAL_CHILD_FLOATER = 38,
    DLG_OPT_GENERAL_CHILD_FOV = 39,
    DLG_OPT_GENERAL_CHILD_ROTATE = 40,
};

// Native language names decoded before the language lists fill.
constexpr unsigned DLG_OPT_NATIVE_LANGUAGES = 11;
constexpr int32_t DLG_OPT_AUDIO_SAME_AS_TEXT = 0xFFFF;

// createParam non-zero: the chat filter list is disabled.
uint32_t DlgOptGeneralProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// A refused language choice: reasons 1 and 3 show their error box, others nothing. The box,
// or 0.
uint32_t DlgOptReportLanguageRefusal(uint32_t reason, int32_t language);
