#pragma once
// The fading labels over the game view: a large centred text with a subtext that fade in,
// hold and fade out (the map's name on arrival and texts the game shows over the view). Every
// live label is registered, so a new one can clear the others.

#include "Base/Rtl/Array.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// A fading label's create record (the frame keeps only the rounded hold and fade times).
struct GmLabelRecord {
    const char16_t* text;     // coded
    const char16_t* subtext;  // coded; may be null
    int32_t subtextStyle;
    uint32_t color;
    float delaySeconds;
    float holdSeconds;
    float fadeSeconds;
};

enum : uint32_t {
    GM_LABEL_CHILD_TEXT = 0,
    GM_LABEL_CHILD_SUBTEXT = 1,
    GM_LABEL_TIMER_SHOW = 0,
    GM_LABEL_TIMER_SUBTEXT = 1,
    GM_LABEL_TIMER_HIDE = 2,
};
constexpr float GM_LABEL_GAP = 12;
constexpr uint32_t GM_LABEL_NO_MAP = 646;  // a map that never shows its name

uint32_t GmLabelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// What the game shows over the view.
struct GmLabelText {
    const char16_t* text;     // coded
    const char16_t* subtext;  // coded; may be null
    bool subtextFlag;         // the larger subtext style, when there is a subtext
    float holdSeconds;        // 0 or less: 4
    uint32_t color;
};
// Clears every other label first; answers the new label's frame.
uint32_t GmLabelShowText(uint32_t parent, uint32_t childCode, const GmLabelText& text);

// The arrival label of the current map, as child 0 of parent; 0 when the map shows none.
uint32_t GmLabelShowMapName(uint32_t parent);
// The arrival subtext of a map by its region, with its style: false when the region has none.
bool GmLabelGetArrivalSubtext(uint32_t mapId, uint32_t region, TArray<char16_t>* subtext, int32_t* style);

// How often the map name was asked for since the last clear.
unsigned GmLabelGetMapNameShows();

// Every label fades out over 1 s and goes; the registry empties.
void GmLabelClearAll();
void GmLabelClearAllAlias();
unsigned GmLabelCount();
