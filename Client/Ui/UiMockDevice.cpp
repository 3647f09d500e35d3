#include "Client/Ui/UiMockDevice.h"

#include "Client/Ui/UiRoot.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Gr/GrStage.h"

static const float s_anchors[9][2] = {
    {0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0},
};

void UiMockBezelPieceRect(const Vec2& frameSize, const UiMockBezel& bezel, unsigned piece, float rect[4]) {
    const float sx = frameSize.x / (float)bezel.artSize.x, sy = frameSize.y / (float)bezel.artSize.y;
    const float w = (float)bezel.pieces[piece].size.x * sx, h = (float)bezel.pieces[piece].size.y * sy;
    rect[0] = s_anchors[piece][0] * (frameSize.x - w);
    rect[1] = s_anchors[piece][1] * (frameSize.y - h);
    rect[2] = rect[0] + w;
    rect[3] = rect[1] + h;
}

uint32_t UiMockDeviceFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE:
        // The row lives in the mock table for the run.
        FrameSetUserData(hdr.frameId, *(const uintptr_t*)wparam);
        break;
    case FRAME_MSG_BUILD_CONTENT: {
        const UiMockDevice* row = (const UiMockDevice*)FrameGetUserData(hdr.frameId);
        if (!row || !row->bezelArt)
            break;
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        const Vec2 size = {msg.frameRect[2] - msg.frameRect[0], msg.frameRect[3] - msg.frameRect[1]};
        for (unsigned i = 0; i < 9; ++i) {
            const UiMockBezelPiece& piece = row->bezelArt->pieces[i];
            if (!piece.art)
                continue;
            float rect[4];
            UiMockBezelPieceRect(size, *row->bezelArt, i, rect);
            FrameSetContentArt(hdr.frameId, rect, piece.art, piece.size, {0, 0}, piece.size, GR_TEXOP_BLEND, 0, 0,
                               nullptr);
        }
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
