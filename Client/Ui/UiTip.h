#pragma once
// The game's two tooltip frames, handed to FrameSetTooltip with their create param. Both draw
// in the tip frame look and hold one multi-line mark-up text. The plain tip shows the coded
// text it was created with; the live tip asks a content object made by a factory for its
// text and refreshes it while open whenever the content's filter asks for it.

#include "Base/Rtl/Array.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// Frame styles of both tips: the width their text is wrapped to at most (400 without either).
enum : uint32_t {
    UI_TIP_STYLE_NARROW = 0x1000,  // 200
    UI_TIP_STYLE_WIDE = 0x2000,    // 600
};

// The widest text a tip of this frame style shows.
float UiTipWidthLimit(uint32_t style);

// The plain tip: its create param is the coded text (const char16_t*), which must stay good
// while the tooltip is set.
uint32_t UiTipTextProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// What a live tip shows, made by its factory when the tip opens and deleted when it closes.
class IUiTipContent {
public:
    virtual ~IUiTipContent() = default;
    // The coded text to show now.
    virtual const char16_t* Text() = 0;
    // Any message the tip gets that is not its own; true when the text must be asked again.
    virtual bool Filter(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) = 0;
    // The broadcast message ids the tip is to receive while open.
    virtual void Messages(TArray<uint32_t>* msgIds) = 0;
};

// The live tip's create param: a record of the caller's that begins with this one; the
// factory gets the record itself.
struct UiTipLiveParam {
    IUiTipContent* (*factory)(const UiTipLiveParam* param);
};

uint32_t UiTipLiveProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
