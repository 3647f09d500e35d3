#include "Client/Ui/Controls/UiCtlAnimSelection.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/UiArt.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTextureFile.h"

#include <math.h>

#include <algorithm>
#include <vector>

namespace {

constexpr float TIMER_SECONDS = 1.0f / 60;
constexpr uint32_t TIMER_CODE = 0;
constexpr uint32_t RING_LAYER = 9;
constexpr uint32_t TEXTURE_FLAGS = 0x20;
constexpr uint32_t MATERIAL_FLAGS = 0x20003E0;

struct Selection {
    uint32_t frameId;
    float offset;
    float speed;
    float ringWidth;
};
std::vector<Selection*> s_selections;

void Draw(const Selection& selection, const FrameBuildContentMsg& msg) {
    if (!(msg.layers & (1u << RING_LAYER)) || msg.width <= 0 || msg.height <= 0)
        return;
    HGrTexture texture = GrTextureCreateFromFile(UiArtFile(UI_ART_FILE_SELECTION_RING), TEXTURE_FLAGS);
    const uint32_t texOp = GR_TEXOP_BLEND, texFlags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, MATERIAL_FLAGS, 0);
    HGrGeoset geosets[2] = {};
    const float rows[2][2] = {{0.5f, 1.0f}, {0.0f, 0.5f}};
    for (unsigned pass = 0; pass < 2; ++pass) {
        UiCtlAnimSelectionVertex vertices[10];
        uint16_t indices[24];
        UiCtlAnimSelectionRing(selection.ringWidth, selection.offset, rows[pass][0], rows[pass][1], vertices, indices);
        // Scaled to the frame.
        for (UiCtlAnimSelectionVertex& v : vertices) {
            v.x *= msg.width;
            v.y *= msg.height;
        }
        geosets[pass] = GrGeosetCreate(10, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices, 24, indices, 0);
    }
    if (geosets[0] && geosets[1] && material) {
        const HGrMaterial materials[2] = {material, material};
        if (HGrModel model = GrModelCreate(2, geosets, materials, nullptr, nullptr)) {
            FrameSetContentModels(selection.frameId, 1, &model, RING_LAYER);
            HandleClose(model);
        }
    }
    for (HGrGeoset geoset : geosets)
        HandleCloseOptional(geoset);
    HandleCloseOptional(material);
    HandleCloseOptional(texture);
}

}  // namespace

float UiCtlAnimSelectionSpeed(uint32_t style) {
    return style & UI_CTL_ANIM_SELECTION_STYLE_SMALL ? 0.2f : 0.5f;
}

float UiCtlAnimSelectionRingWidth(uint32_t style) {
    return style & UI_CTL_ANIM_SELECTION_STYLE_SMALL ? 0.051948052f : 0.12987013f;
}

float UiCtlAnimSelectionStep(float offset, float speed, float elapsed) {
    float next = fmodf(offset + speed * elapsed, 1.0f);
    return next < 0 ? next + 1.0f : next;
}

void UiCtlAnimSelectionRing(float ringWidth, float offset, float v0, float v1, UiCtlAnimSelectionVertex out[10],
                            uint16_t indices[24]) {
    // Corners counter-clockwise from the low corner, the first again to close the ring.
    static const float corners[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    static const float inward[5][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};
    for (unsigned i = 0; i < 5; ++i) {
        float u = 0.25f * (float)i - offset;
        out[2 * i] = {corners[i][0], corners[i][1], 0, u, v0};
        out[2 * i + 1] = {corners[i][0] + inward[i][0] * ringWidth, corners[i][1] + inward[i][1] * ringWidth, 0, u, v1};
    }
    for (unsigned side = 0; side < 4; ++side) {
        uint16_t a = (uint16_t)(2 * side), b = (uint16_t)(2 * side + 1), c = (uint16_t)(2 * side + 2),
                 d = (uint16_t)(2 * side + 3);
        uint16_t* q = indices + 6 * side;
        q[0] = a, q[1] = c, q[2] = b, q[3] = b, q[4] = c, q[5] = d;
    }
}

uint32_t UiCtlAnimSelectionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(hdr.param && !*hdr.param, "!obj");
        Selection* selection = new Selection{hdr.frameId, 0, UiCtlAnimSelectionSpeed(hdr.style),
                                             UiCtlAnimSelectionRingWidth(hdr.style)};
        *hdr.param = (uintptr_t)selection;
        s_selections.push_back(selection);
        FrameSetTimer(hdr.frameId, TIMER_CODE, TIMER_SECONDS);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (hdr.param && *hdr.param) {
            Selection* selection = (Selection*)*hdr.param;
            s_selections.erase(std::find(s_selections.begin(), s_selections.end(), selection));
            delete selection;
            *hdr.param = 0;
        }
        break;
    case FRAME_MSG_TIMER:
        if (hdr.param && *hdr.param) {
            Selection* selection = (Selection*)*hdr.param;
            FrameSetTimer(hdr.frameId, TIMER_CODE, TIMER_SECONDS);
            selection->offset =
                UiCtlAnimSelectionStep(selection->offset, selection->speed, ((const FrameMsgTimer*)wparam)->elapsed);
            FrameInvalidateLayers(hdr.frameId, 1u << RING_LAYER);
            return 0;
        }
        break;
    case FRAME_MSG_BUILD_CONTENT:
        if (hdr.param && *hdr.param)
            Draw(*(const Selection*)*hdr.param, *(const FrameBuildContentMsg*)wparam);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

float IUiCtlAnimSelectionOffset(uint32_t frameId) {
    for (const Selection* selection : s_selections)
        if (selection->frameId == frameId)
            return selection->offset;
    return -1;
}
