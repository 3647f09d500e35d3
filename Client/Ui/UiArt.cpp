#include "Client/Ui/UiArt.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Handle.h"
#include "Client/Ui/UiRoot.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"

#include <map>
#include <string.h>
#include <string>

static const char16_t* const UI_ART_HIGHLIGHTS[3] = {
    UI_ART_FILE_HIGHLIGHT,
    UI_ART_FILE_HIGHLIGHT_SELECTED,
    UI_ART_FILE_HIGHLIGHT_SELECTED_HOT,
};

constexpr Coord2u HIGHLIGHT_ART_SIZE = {64, 64};
constexpr float HIGHLIGHT_CORNER = 16;
constexpr float HIGHLIGHT_GROWTH = 2;
constexpr uint32_t ART_TEX_OP = GR_TEXOP_BLEND;

const char16_t* UiArtFile(const char16_t* name) {
    // Map nodes stay where they are: the paths handed out live as long as the program.
    static std::map<std::u16string, std::u16string> s_paths;
    auto [at, added] = s_paths.try_emplace(name);
    if (added) {
        char16_t path[MAX_PATH];
        at->second = IUiProgramFile(name, path, MAX_PATH) ? path : name;
    }
    return at->second.c_str();
}

void UiArtAddImage(uint32_t frameId, float width, uint32_t layer) {
    const float rect[4] = {0, 0, width, UI_ART_BANNER_HEIGHT};
    FrameSetContentArt(frameId, rect, UiArtFile(UI_ART_FILE_BANNER), {256, 64}, {0, 0}, {256, 64}, ART_TEX_OP, 0, layer, nullptr);
}

int32_t UiArtHighlightIndex(bool selected, bool highlighted) {
    if (selected)
        return highlighted ? 2 : 1;
    return highlighted ? 0 : -1;
}

bool UiArtDrawHighlight(uint32_t frameId, const float rect[4], uint32_t layer, bool selected, bool highlighted,
                        HGrModel* model) {
    int32_t art = UiArtHighlightIndex(selected, highlighted);
    if (art < 0)
        return false;
    const float grown[4] = {rect[0] - HIGHLIGHT_GROWTH, rect[1] - HIGHLIGHT_GROWTH, rect[2] + HIGHLIGHT_GROWTH,
                            rect[3] + HIGHLIGHT_GROWTH};
    const float margins[4] = {HIGHLIGHT_CORNER, HIGHLIGHT_CORNER, HIGHLIGHT_CORNER, HIGHLIGHT_CORNER};
    FrameSetContentArtGridEx(frameId, grown, margins, UiArtFile(UI_ART_HIGHLIGHTS[art]), HIGHLIGHT_ART_SIZE, ART_TEX_OP, 0,
                             layer, model);
    return true;
}

uint32_t UiArtPanelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = UI_ART_PANEL_BORDERS;
        return 0;
    case FRAME_MSG_BUILD_CONTENT: {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        FrameSetContentArtGrid(hdr.frameId, msg.frameRect, UiArtFile(UI_ART_FILE_PANEL), {128, 128}, ART_TEX_OP, 0, 0, nullptr);
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void UiArtCornerIconRect(const float clientRect[4], float out[4]) {
    const float right = clientRect[2], bottom = clientRect[1];
    out[0] = right - 16;
    out[1] = bottom - 12;
    out[2] = right;
    out[3] = bottom + 4;
}

uint32_t UiArtCornerIconProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        float rect[4];
        UiArtCornerIconRect(msg.clientRect, rect);
        FrameSetContentArt(hdr.frameId, rect, UiArtFile(UI_ART_FILE_CORNER_ICON), {16, 16}, {0, 0}, {16, 16}, ART_TEX_OP, 0, 0,
                           nullptr);
    }
    return FrameDefProc(hdr, wparam, lparam);
}

constexpr uint32_t TOGGLE_IMAGES = 3;
constexpr Vec2 TOGGLE_SIZE = {32, 16};
static HFrameImageList s_toggleFaces;

uint32_t UiArtToggleImage(bool disabled, bool pressedOrHot) {
    if (disabled)
        return 2;
    return pressedOrHot ? 1 : 0;
}

static void ShowToggleFace(uint32_t frameId, bool hot) {
    if (!s_toggleFaces)
        return;
    const bool pressed = CtlBtnIsPushed(frameId) != 0;
    CtlBtnSetImage(frameId, s_toggleFaces, UiArtToggleImage(!FrameIsEnabledInTree(frameId), pressed || hot));
}

uint32_t UiArtToggleProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlBtnProc;
        return 0;
    case FRAME_MSG_CLASS_REGISTER:
        s_toggleFaces = FrameImageListLoad(GR_FORMAT_ARGB_8888, 0, 0, {32, 16}, {64, 32}, UiArtFile(UI_ART_FILE_TOGGLE),
                                           TOGGLE_IMAGES);
        break;
    case FRAME_MSG_CLASS_UNREGISTER:
        HandleCloseOptional(s_toggleFaces);
        s_toggleFaces = nullptr;
        break;
    case FRAME_MSG_MEASURE:
        *((const FrameMeasureMsg*)wparam)->size = TOGGLE_SIZE;
        return 0;
    case FRAME_MSG_CREATE: {
        uint32_t result = FrameDefProc(hdr, wparam, lparam);
        ShowToggleFace(hdr.frameId, false);
        return result;
    }
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_UP:
        ShowToggleFace(hdr.frameId, false);
        break;
    case FRAME_MSG_MOUSE_HOVER:
    case FRAME_MSG_MOUSE_DOWN:
        ShowToggleFace(hdr.frameId, true);
        break;
    default: break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// The backdrop art: 1024 wide, of which the strips use the first three quarters.
constexpr float BACKDROP_HEIGHT = 128;
constexpr float BACKDROP_STRIP = 384;
constexpr float BACKDROP_U_FIRST = 1.0f / 1024;
constexpr float BACKDROP_U_SEAM = 0.75f;
constexpr float BACKDROP_V_TOP = 1.0f / 256, BACKDROP_V_FOOT = 255.0f / 256;
constexpr uint32_t BACKDROP_TEXTURE_FLAGS = 0x20;
constexpr uint32_t BACKDROP_MATERIAL_FLAGS = 0x20003E0;

void UiArtBackdropGeometry(const Vec2& size, FrameModelVertex vertices[UI_ART_BACKDROP_VERTICES],
                           uint16_t indices[UI_ART_BACKDROP_INDICES]) {
    float left = BACKDROP_STRIP, right = size.x - BACKDROP_STRIP, seamU = BACKDROP_U_SEAM;
    if (right < left) {
        // Too narrow for a middle: both strips meet in the middle, cut short.
        left = right = size.x / 2;
        seamU = size.x / 2 / BACKDROP_STRIP * BACKDROP_U_SEAM;
    }
    const float xs[4] = {0, FrameRoundUpToPixel(left), FrameRoundUpToPixel(right), FrameRoundUpToPixel(size.x)};
    const float us[4] = {BACKDROP_U_FIRST, seamU, seamU, 0};
    const float top = FrameRoundUpToPixel(size.y), foot = FrameRoundUpToPixel(size.y - BACKDROP_HEIGHT);
    for (unsigned i = 0; i < 4; ++i) {
        vertices[i] = {xs[i], top, 0, us[i], BACKDROP_V_TOP};
        vertices[4 + i] = {xs[i], foot, 0, us[i], BACKDROP_V_FOOT};
    }
    for (uint16_t strip = 0; strip < 3; ++strip) {
        const uint16_t t0 = strip, t1 = strip + 1, f0 = strip + 4, f1 = strip + 5;
        const uint16_t quad[6] = {f0, t0, f1, f1, t0, t1};
        memcpy(indices + 6 * strip, quad, sizeof(quad));
    }
}

void UiArtAddBackdrop(uint32_t frameId, const Vec2& size, uint32_t layer) {
    FrameModelVertex vertices[UI_ART_BACKDROP_VERTICES];
    uint16_t indices[UI_ART_BACKDROP_INDICES];
    UiArtBackdropGeometry(size, vertices, indices);
    HGrGeoset geoset = GrGeosetCreate(UI_ART_BACKDROP_VERTICES, GR_FVF_POSITION | GR_FVF_TEXCOORD0, vertices,
                                      UI_ART_BACKDROP_INDICES, indices, 0);
    if (!geoset)
        return;
    HGrTexture texture = GrTextureCreateFromFile(UiArtFile(UI_ART_FILE_BACKDROP), BACKDROP_TEXTURE_FLAGS);
    const uint32_t texOp = ART_TEX_OP;
    const uint32_t texFlags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr,
                                            BACKDROP_MATERIAL_FLAGS, 0);
    HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
    HandleClose(geoset);
    HandleCloseOptional(material);
    HandleCloseOptional(texture);
    if (!model)
        return;
    FrameSetContentModels(frameId, 1, &model, layer);
    HandleClose(model);
}

uint32_t UiArtQuadFormat(unsigned count) {
    ASSERT(count >= 1 && count <= UI_ART_QUAD_SETS);
    return GR_FVF_POSITION | GR_FVF_TEXCOORDS(count);
}

void UiArtQuadVertices(const Vec2& size, const Vec2* origins, const Vec2* extents, unsigned count,
                       float vertices[4 * (3 + 2 * UI_ART_QUAD_SETS)]) {
    ASSERT(count >= 1 && count <= UI_ART_QUAD_SETS);
    // Corners: low-low, high-low, low-high, high-high.
    static const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    float* out = vertices;
    for (const auto& c : corners) {
        *out++ = c[0] * size.x;
        *out++ = c[1] * size.y;
        *out++ = 0;
        for (unsigned set = 0; set < count; ++set) {
            *out++ = origins[set].x + c[0] * extents[set].x;
            *out++ = origins[set].y + c[1] * extents[set].y;
        }
    }
}

HGrGeoset UiArtBuildQuad(const Vec2& size, const Vec2* origins, const Vec2* extents, unsigned count) {
    float vertices[4 * (3 + 2 * UI_ART_QUAD_SETS)];
    UiArtQuadVertices(size, origins, extents, count, vertices);
    static const uint16_t indices[6] = {0, 2, 1, 1, 2, 3};
    return GrGeosetCreate(4, UiArtQuadFormat(count), vertices, 6, indices, 0);
}
