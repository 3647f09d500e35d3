#pragma once
// The "MockDevice" overlay of the root: the bezel of the device the client imitates, drawn
// as nine pieces held at the frame's corners, edge middles and centre.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

struct UiMockBezelPiece {
    const char16_t* art;
    Coord2u size;
};
struct UiMockBezel {
    Coord2u artSize;  // the whole bezel as drawn at the device's own size
    UiMockBezelPiece pieces[9];
};

// Piece i sits at anchor i of the frame: (0,1), (0.5,1), (1,1), (0,0.5), (0.5,0.5), (1,0.5),
// (0,0), (0.5,0), (1,0) (y up), scaled by the frame to art ratio on each axis.
void UiMockBezelPieceRect(const Vec2& frameSize, const UiMockBezel& bezel, unsigned piece, float rect[4]);

// The overlay's procedure; the creation parameter is the mock device row.
uint32_t UiMockDeviceFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
