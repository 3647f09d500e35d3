#include "Client/Ui/Controls/UiCtlProgress.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/Const/Programmer/ConstColor.h"
#include "Client/Ui/Controls/UiCtlArt.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/Fnt/FntConvert.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTextureFile.h"

#include <algorithm>
#include <math.h>

namespace {

// Materials as the frame art builds them (blended, clamped), their texels modulated by the
// model's colour so that a tint or a fade needs no material of its own.
constexpr uint32_t FILL_TEXTURE_FLAGS = 0x30;
constexpr uint32_t FILL_LAYER_FLAGS = GR_TEXFLAG_CLAMP_U | GR_TEXFLAG_CLAMP_V | GR_TEXFLAG_MODULATE_ARG |
                                      GR_TEXFLAG_ARG_COLOR_CONSTANT | GR_TEXFLAG_ARG_ALPHA_CONSTANT;
constexpr uint32_t FILL_MATERIAL_FLAGS = 0x20003e0;

constexpr int32_t TEXT_STYLE = 21;
constexpr uint32_t TEXT_COLOR = 0xFFF0F0F0;
constexpr uint32_t TEXT_LAYOUT = FRAME_TEXT_CENTER | FRAME_TEXT_MIDDLE | FRAME_TEXT_SINGLE_LINE;
// A bar lower than this many text lines shows no text.
constexpr float TEXT_MIN_LINES = 0.7f;
// An upright text is not cut by the bar's width.
constexpr float UPRIGHT_TEXT_WIDEN = 5000;

constexpr float STAT_FADE_SECONDS = 0.2f;
constexpr uint32_t STAT_FAINT_ALPHA = 60;
constexpr float COLOR_FADE_SECONDS = 0.5f;

enum : uint32_t {
    LAYER_FILL = 4,
    LAYER_FILL_OLD = 5,
    LAYER_FRAME_ART = 6,
    LAYER_TEXT = 8,
    LAYER_OVERLAY = 9,
};

// Images of the rate-arrow art: left, right.
constexpr uint32_t ARROW_LEFT = 0, ARROW_RIGHT = 1;
constexpr unsigned ARROWS_MAX = 16;

UiCtlProgressFillSource s_statFill[UI_CTL_PROGRESS_FILL_SOURCE_INDICES];
UiCtlProgressFillSource s_actionFill[UI_CTL_PROGRESS_ACTION_SKINS];
UiCtlProgressFillSource sm_fillBaseFillSource;
UiCtlProgressFillSource sm_fillMarkerFillSource;
HGrMaterial s_placeholder[2];  // filled, empty
HFrameImageList sm_rateArrowImageList;
unsigned sm_referenceCount;
HGrMaterial s_whiteMaterial;  // the flat bars' rectangles, coloured per model

HGrMaterial TextureMaterial(HGrTexture texture) {
    const uint32_t op = GR_TEXOP_BLEND, layerFlags = FILL_LAYER_FLAGS;
    return GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, FILL_MATERIAL_FLAGS, 0);
}

HGrMaterial FillMaterial(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    UiCtlArtPath(fileId, path);
    HGrTexture texture = GrTextureCreateFromFile(path, FILL_TEXTURE_FLAGS);
    HGrMaterial material = TextureMaterial(texture);
    HandleClose(texture);
    return material;
}

// Each source an image of its own (16 by 16 unless said); the whole texture is its rectangle.
void MakeFillSource(UiCtlProgressFillSource* source, uint32_t fileId, uint32_t color, float edge1 = 5,
                    float edge2 = 4, float width = 16) {
    ASSERT(!source->material);
    *source = {FillMaterial(fileId), 0, 0, 1, 1, width, 16, edge1, edge2, color};
    ASSERT(source->material);
}

void ReleaseFillSource(UiCtlProgressFillSource* source) {
    HandleCloseOptional(source->material);
    *source = {};
}

// The rate arrows and the placeholder fills, shared by the textured looks.
void AddSharedUser() {
    if (!sm_referenceCount++) {
        sm_rateArrowImageList = UiCtlArtImageList(UI_CTL_PROGRESS_ART_RATE_ARROWS, {10, 16}, {32, 16}, 3);
        s_placeholder[0] = GrBuildColorMaterialEx(UI_CTL_PROGRESS_PLACEHOLDER_FILLED, FILL_MATERIAL_FLAGS, 0);
        s_placeholder[1] = GrBuildColorMaterialEx(UI_CTL_PROGRESS_PLACEHOLDER_EMPTY, FILL_MATERIAL_FLAGS, 0);
    }
}

void ReleaseSharedUser() {
    ASSERT(sm_referenceCount);
    if (sm_referenceCount && !--sm_referenceCount) {
        HandleCloseOptional(sm_rateArrowImageList);
        sm_rateArrowImageList = nullptr;
        for (HGrMaterial& material : s_placeholder) {
            HandleCloseOptional(material);
            material = nullptr;
        }
    }
}

void RegisterStat() {
    for (uint32_t i = 0; i < 10; ++i)
        MakeFillSource(&s_statFill[i], UI_CTL_PROGRESS_ART_STAT_FILL_FIRST + i, 0xFFFFFFFF);
    for (uint32_t i = 0; i < UI_CTL_PROGRESS_FILL_SOURCE_TEAM_HEALTH_TERM - UI_CTL_PROGRESS_FILL_SOURCE_TEAM_HEALTH_FIRST;
         ++i) {
        uint32_t color;
        ConstColorGetArgb(&color, i ? i : COLOR_NUMBERED_LAST);
        MakeFillSource(&s_statFill[UI_CTL_PROGRESS_FILL_SOURCE_TEAM_HEALTH_FIRST + i],
                       UI_CTL_PROGRESS_ART_STAT_TEAM_FILL, color);
    }
    AddSharedUser();
}

void RegisterAction() {
    for (uint32_t i = 0; i < UI_CTL_PROGRESS_ACTION_SKINS; ++i)
        MakeFillSource(&s_actionFill[i], UI_CTL_PROGRESS_ART_ACTION_FILL_FIRST + i, 0xFFFFFFFF, 180, 186, 256);
    AddSharedUser();
}

void UnregisterAction() {
    for (UiCtlProgressFillSource& source : s_actionFill)
        ReleaseFillSource(&source);
    ReleaseSharedUser();
}

void RegisterMarker() {
    MakeFillSource(&sm_fillBaseFillSource, UI_CTL_PROGRESS_ART_MARKER_BASE, 0xFFFFFFFF, 6, 5);
    MakeFillSource(&sm_fillMarkerFillSource, UI_CTL_PROGRESS_ART_MARKER_FILL, 0xFFFFFFFF, 6, 5);
    AddSharedUser();
}

void UnregisterMarker() {
    ReleaseFillSource(&sm_fillBaseFillSource);
    ReleaseFillSource(&sm_fillMarkerFillSource);
    ReleaseSharedUser();
}

void UnregisterStat() {
    for (UiCtlProgressFillSource& source : s_statFill) {
        HandleCloseOptional(source.material);
        source = {};
    }
    ReleaseSharedUser();
}

float Round(float x) {
    return floorf(x + 0.5f);
}

void Grow(const float rect[4], float lowX, float lowY, float highX, float highY, float out[4]) {
    out[0] = rect[0] - lowX;
    out[1] = rect[1] - lowY;
    out[2] = rect[2] + highX;
    out[3] = rect[3] + highY;
}

// The models a pass builds, kept to turn them or dim them at its end.
struct Pass {
    explicit Pass(uint32_t id) : frameId(id) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    uint32_t frameId;
    TArray<HGrModel> turned;
    TArray<HGrModel> upright;

    ~Pass() {
        for (unsigned i = 0; i < turned.Count(); ++i)
            HandleClose(turned[i]);
        for (unsigned i = 0; i < upright.Count(); ++i)
            HandleClose(upright[i]);
    }
};

// Models a look keeps past the pass that built them, to fade or colour them later.
struct Models {
    Models() = default;
    Models(const Models&) = delete;
    Models& operator=(const Models&) = delete;
    ~Models() { Clear(); }
    void Clear() {
        for (unsigned i = 0; i < list.Count(); ++i)
            HandleClose(list[i]);
        list.SetCount(0);
    }
    void Keep(HGrModel model) { list.Add((HGrModel)HandleDuplicate(model)); }
    void SetAlpha(uint32_t alpha) const {
        for (unsigned i = 0; i < list.Count(); ++i)
            GrModelSetAlpha(list[i], alpha);
    }
    void SetColor(uint32_t color) const {
        for (unsigned i = 0; i < list.Count(); ++i)
            GrModelSetColor(list[i], color);
    }
    TArray<HGrModel> list;
};

void AddModel(Pass* pass, HGrModel model, uint32_t layer, bool turned = true) {
    FrameSetContentModels(pass->frameId, 1, &model, layer);
    (turned ? pass->turned : pass->upright).Add(model);
}

void AddFill(Pass* pass, const float rect[4], float fraction, const UiCtlProgressFillSource* source, uint32_t layer,
             Models* kept = nullptr) {
    UiCtlProgressQuad quads[3];
    const unsigned count = UiCtlProgressFillQuads(rect, fraction, source, quads);
    for (unsigned i = 0; i < count; ++i) {
        const UiCtlProgressQuad& q = quads[i];
        HGrModel model;
        if (q.textured) {
            model = FrameBuildQuad(q.rect, {q.u0, source->v0}, {q.u1, source->v1}, source->material);
            if (source->color != 0xFFFFFFFF)
                GrModelSetColor(model, source->color);
        } else {
            HGrMaterial material = s_placeholder[q.color == UI_CTL_PROGRESS_PLACEHOLDER_FILLED ? 0 : 1];
            model = FrameBuildQuad(q.rect, {0, 0}, {1, 1}, material);
        }
        if (kept)
            kept->Keep(model);
        AddModel(pass, model, layer);
    }
}

// Arts whose model colour tints them take the colour into their texture stage.
constexpr uint32_t ART_TINTED = GR_TEXFLAG_ARG_COLOR_CONSTANT;

void AddArtGrid(Pass* pass, const float rect[4], uint32_t fileId, uint32_t layer, uint32_t materialFlags = 0) {
    char16_t path[FILE_ID_MAX_PATH];
    UiCtlArtPath(fileId, path);
    HGrModel model = nullptr;
    FrameSetContentArtGrid(pass->frameId, rect, path, {32, 32}, GR_TEXOP_BLEND, materialFlags, layer, &model);
    if (model)
        pass->turned.Add(model);
}

void AddRateArrows(Pass* pass, const float rect[4], int32_t count, float arrowHeight, float textWidth,
                   uint32_t layer) {
    ASSERT(layer < FRAME_CONTENT_LAYERS);
    if (!sm_rateArrowImageList || !count || arrowHeight <= 0)
        return;
    const Vec2 dims = FrameImageListGetDims(sm_rateArrowImageList);
    float arrows[ARROWS_MAX][4];
    const unsigned n = UiCtlProgressRateArrows(rect, count, arrowHeight, dims.x / dims.y, textWidth, arrows, ARROWS_MAX);
    for (unsigned i = 0; i < n; ++i) {
        HGrModel model = nullptr;
        FrameSetContentImage(pass->frameId, arrows[i], sm_rateArrowImageList, count > 0 ? ARROW_RIGHT : ARROW_LEFT,
                             layer, &model);
        if (model)
            pass->turned.Add(model);
    }
}

// The bar's text in its unturned rect moved down a pixel, upright texts not cut at its ends;
// returns the text's width.
float AddText(Pass* pass, const CtlProgressDrawMsg& draw, bool upright, uint32_t layer) {
    const float p = FrameGetUnitsPerPixel();
    float textRect[4] = {draw.rect[0], draw.rect[1] - p, draw.rect[2], draw.rect[3] - p};
    if (upright)
        textRect[0] -= UPRIGHT_TEXT_WIDEN, textRect[2] += UPRIGHT_TEXT_WIDEN;
    float bounds[4] = {0, 0, 0, 0};
    TextLayoutParams params = {TEXT_LAYOUT_BOUNDS, bounds, nullptr, nullptr, nullptr};
    TArray<HGrModel> models;
    FrameSetContentText(pass->frameId, draw.text, -1, textRect, TEXT_LAYOUT, TEXT_STYLE, GR_FONT_SHADOW, TEXT_COLOR,
                        &params, &models, layer);
    for (unsigned i = 0; i < models.Count(); ++i)
        pass->upright.Add(models[i]);
    return bounds[2] - bounds[0];
}

// A text shows on a horizontal bar at least 0.7 lines high.
bool TextFits(uint32_t frameId, const CtlProgressDrawMsg& draw, bool vertical) {
    return !vertical && draw.rect[3] - draw.rect[1] >= TEXT_MIN_LINES * FrameGetFontHeight(frameId);
}

// ---- The stat bar

struct StatBar {
    explicit StatBar(uint32_t id) : frameId(id) {}
    uint32_t frameId;
    float fadeTimer = 0;
    uint32_t previousFill = UI_CTL_PROGRESS_FILL_SOURCE_INDICES;
    Models fadeModels;
    uint32_t currentFill = UI_CTL_PROGRESS_FILL_SOURCE_INDICES;
    uint32_t second = UINT32_MAX;  // none until set
    int32_t arrows = 0;
    uint32_t skin = UI_CTL_PROGRESS_STAT_SKINS;
    uint32_t colorId = UI_CTL_PROGRESS_COLOR_IDS;
    uint32_t overlay = 0;
    float textWidth = 0;  // the widest text drawn so far
    bool timing = false;
};

const UiCtlProgressFillSource* StatSource(uint32_t index) {
    return index < UI_CTL_PROGRESS_FILL_SOURCE_INDICES && s_statFill[index].material ? &s_statFill[index] : nullptr;
}

void ApplyStatFadeAlpha(StatBar* bar) {
    bar->fadeModels.SetAlpha((uint32_t)Round((1 - UiCtlProgressFade(bar->fadeTimer, STAT_FADE_SECONDS)) * 255));
}

void UpdateStatFill(const FrameMsgHdr& hdr, StatBar* bar) {
    const uint32_t fill = UiCtlProgressStatFillSource(bar->skin, bar->colorId);
    if (fill == bar->currentFill)
        return;
    const bool real = fill != UI_CTL_PROGRESS_FILL_SOURCE_INDICES;
    if (real && bar->currentFill != UI_CTL_PROGRESS_FILL_SOURCE_INDICES &&
        !(hdr.style & UI_CTL_PROGRESS_STAT_STYLE_FAINT)) {
        bar->previousFill = bar->currentFill;
        bar->fadeTimer = STAT_FADE_SECONDS;
        if (!bar->timing) {
            bar->timing = true;
            FrameRegisterMessage(hdr.frameId, FRAME_MSG_FRAME_TIME);
        }
    }
    bar->currentFill = fill;
    FrameInvalidateLayers(hdr.frameId, (1u << LAYER_FILL) | (1u << LAYER_FILL_OLD));
}

uint32_t OverlayArt(uint32_t flags) {
    if ((flags & 3) == 3)
        return UI_CTL_PROGRESS_ART_STAT_OVERLAY_BOTH;
    return flags & 2 ? UI_CTL_PROGRESS_ART_STAT_OVERLAY_1 : UI_CTL_PROGRESS_ART_STAT_OVERLAY_0;
}

void DrawStat(const FrameMsgHdr& hdr, StatBar* bar, const CtlProgressDrawMsg& draw) {
    const uint32_t frameId = hdr.frameId;
    const uint32_t style = hdr.style;
    Pass pass(frameId);
    const bool vertical = CtlProgressRectIsVertical(draw.rect);
    float rect[4] = {draw.rect[0], draw.rect[1], draw.rect[2], draw.rect[3]};
    if (vertical)
        CtlProgressRectTranspose(rect);
    const float fraction = draw.max ? (float)draw.curr / (float)draw.max : 0.0f;
    const uint32_t layers = draw.layers;
    if (layers & (1u << LAYER_FILL))
        AddFill(&pass, rect, fraction, StatSource(bar->currentFill), LAYER_FILL);
    if (layers & (1u << LAYER_FILL_OLD)) {
        bar->fadeModels.Clear();
        if (bar->second < draw.max) {
            AddFill(&pass, rect, (float)bar->second / (float)draw.max, StatSource(UI_CTL_PROGRESS_FILL_SOURCE_SECOND),
                    LAYER_FILL_OLD);
        } else if (bar->fadeTimer > 0 && StatSource(bar->previousFill)) {
            AddFill(&pass, rect, fraction, StatSource(bar->previousFill), LAYER_FILL_OLD, &bar->fadeModels);
            ApplyStatFadeAlpha(bar);
        }
    }
    if (layers & (1u << LAYER_FRAME_ART)) {
        float grown[4];
        if (style & UI_CTL_PROGRESS_STAT_STYLE_WIDE_FRAME) {
            uint32_t art = UI_CTL_PROGRESS_ART_STAT_FRAME_WIDE;
            float lowX = 7, highX = 7;
            if (style & UI_CTL_PROGRESS_STAT_STYLE_LEFT_PIECE)
                art = UI_CTL_PROGRESS_ART_STAT_FRAME_LEFT, highX = 0;
            else if (style & UI_CTL_PROGRESS_STAT_STYLE_RIGHT_PIECE)
                art = UI_CTL_PROGRESS_ART_STAT_FRAME_RIGHT, lowX = 0;
            Grow(rect, lowX, 2, highX, 2, grown);
            AddArtGrid(&pass, grown, art, LAYER_FRAME_ART);
        } else {
            Grow(rect, 2, 2, 2, 2, grown);
            AddArtGrid(&pass, grown, UI_CTL_PROGRESS_ART_STAT_FRAME, LAYER_FRAME_ART);
        }
    }
    if (layers & (1u << LAYER_TEXT)) {
        const float line = FrameGetFontHeight(frameId);
        const bool upright = style & UI_CTL_PROGRESS_STAT_STYLE_UPRIGHT_TEXT;
        if (draw.text && (upright || TextFits(frameId, draw, vertical)))
            bar->textWidth = std::max(bar->textWidth, AddText(&pass, draw, upright, LAYER_TEXT));
        if (bar->arrows)
            AddRateArrows(&pass, rect, bar->arrows, line, draw.text ? bar->textWidth : 0, LAYER_TEXT);
    }
    if ((layers & (1u << LAYER_OVERLAY)) && bar->overlay) {
        float grown[4];
        Grow(rect, 2, 2, 2, 2, grown);
        AddArtGrid(&pass, grown, OverlayArt(bar->overlay), LAYER_OVERLAY);
    }
    if (vertical && pass.turned.Count())
        CtlProgressRotateModels(pass.turned.Count(), pass.turned.Ptr());
    if (style & UI_CTL_PROGRESS_STAT_STYLE_FAINT) {
        for (unsigned i = 0; i < pass.turned.Count(); ++i)
            GrModelSetAlpha(pass.turned[i], STAT_FAINT_ALPHA);
        for (unsigned i = 0; i < pass.upright.Count(); ++i)
            GrModelSetAlpha(pass.upright[i], STAT_FAINT_ALPHA);
    }
}

void SetOverlayBit(uint32_t frameId, StatBar* bar, uint32_t bit, bool on) {
    const uint32_t overlay = on ? bar->overlay | bit : bar->overlay & ~bit;
    if (overlay != bar->overlay) {
        bar->overlay = overlay;
        FrameInvalidateLayers(frameId, 1u << LAYER_OVERLAY);
    }
}

// ---- The action bar

constexpr float ACTION_FADE_SECONDS = 0.3f;
constexpr float PULSE_IN_SECONDS = 0.2f;
constexpr uint32_t PULSE_OFF = 2;
enum : uint32_t {
    ACTION_LAYER_TEXT = 6,
    ACTION_LAYER_OVERLAY = 8,
    ACTION_LAYER_PULSE = 9,
};

struct ActionBar {
    explicit ActionBar(uint32_t id) : frameId(id) {}
    uint32_t frameId;
    Models models[FRAME_CONTENT_LAYERS];  // what it drew, by layer, but for the two below
    float opacity = 1;
    float fadeTimer = 0;
    uint32_t previousFill = UI_CTL_PROGRESS_ACTION_SKINS;
    uint32_t currentFill = UI_CTL_PROGRESS_ACTION_SKINS;
    Models fadeModels;
    Models pulseModels;
    float pulseAlpha = 0;
    uint32_t pulseMode = PULSE_OFF;
    float pulseTime = 0;
    uint32_t skin = UI_CTL_PROGRESS_ACTION_SKINS;
    bool timing = false;
};

// Each model's alpha from the bar's own opacity, the cross-fade and the pulse.
void ApplyActionAlpha(ActionBar* bar) {
    const uint32_t alpha = (uint32_t)Round(bar->opacity * 255);
    for (const Models& models : bar->models)
        models.SetAlpha(alpha);
    bar->fadeModels.SetAlpha(
        (uint32_t)Round((1 - UiCtlProgressFade(bar->fadeTimer, ACTION_FADE_SECONDS)) * bar->opacity * 255));
    bar->pulseModels.SetAlpha((uint32_t)Round(bar->opacity * 255 * bar->pulseAlpha));
}

void StartTiming(uint32_t frameId, bool* timing) {
    if (!*timing) {
        *timing = true;
        FrameRegisterMessage(frameId, FRAME_MSG_FRAME_TIME);
    }
}

const UiCtlProgressFillSource* ActionSource(uint32_t index) {
    return index < UI_CTL_PROGRESS_ACTION_SKINS && s_actionFill[index].material ? &s_actionFill[index] : nullptr;
}

// The models a pass added since the marks, kept.
void KeepSince(const Pass& pass, unsigned turned, unsigned upright, Models* kept) {
    for (unsigned i = turned; i < pass.turned.Count(); ++i)
        kept->Keep(pass.turned[i]);
    for (unsigned i = upright; i < pass.upright.Count(); ++i)
        kept->Keep(pass.upright[i]);
}

void AddArtGridEx(Pass* pass, const float rect[4], const float margins[4], uint32_t fileId, uint32_t layer) {
    char16_t path[FILE_ID_MAX_PATH];
    UiCtlArtPath(fileId, path);
    HGrModel model = nullptr;
    FrameSetContentArtGridEx(pass->frameId, rect, margins, path, {32, 32}, GR_TEXOP_BLEND, 0, layer, &model);
    if (model)
        pass->turned.Add(model);
}

void DrawAction(const FrameMsgHdr& hdr, ActionBar* bar, const CtlProgressDrawMsg& draw) {
    const uint32_t frameId = hdr.frameId;
    Pass pass(frameId);
    const bool vertical = CtlProgressRectIsVertical(draw.rect);
    float rect[4] = {draw.rect[0], draw.rect[1], draw.rect[2], draw.rect[3]};
    if (vertical)
        CtlProgressRectTranspose(rect);
    const float fraction = draw.max ? (float)draw.curr / (float)draw.max : 0.0f;
    const uint32_t layers = draw.layers;
    // Every layer drawn starts its kept models afresh.
    for (uint32_t layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer)
        if (layers & (1u << layer))
            bar->models[layer].Clear();
    if (layers & (1u << LAYER_FILL))
        AddFill(&pass, rect, fraction, ActionSource(bar->currentFill), LAYER_FILL, &bar->models[LAYER_FILL]);
    if (layers & (1u << LAYER_FILL_OLD)) {
        bar->fadeModels.Clear();
        if (bar->fadeTimer > 0 && ActionSource(bar->previousFill))
            AddFill(&pass, rect, fraction, ActionSource(bar->previousFill), LAYER_FILL_OLD, &bar->fadeModels);
    }
    if ((layers & (1u << ACTION_LAYER_TEXT)) && draw.text && TextFits(frameId, draw, vertical)) {
        const unsigned upright = pass.upright.Count();
        AddText(&pass, draw, false, ACTION_LAYER_TEXT);
        KeepSince(pass, pass.turned.Count(), upright, &bar->models[ACTION_LAYER_TEXT]);
    }
    float grown[4];
    Grow(rect, 3, 3, 4, 2, grown);
    const float margins[4] = {16, 16, 16, 16};
    if (layers & (1u << ACTION_LAYER_OVERLAY)) {
        const unsigned turned = pass.turned.Count();
        AddArtGridEx(&pass, grown, margins, UI_CTL_PROGRESS_ART_ACTION_OVERLAY, ACTION_LAYER_OVERLAY);
        KeepSince(pass, turned, pass.upright.Count(), &bar->models[ACTION_LAYER_OVERLAY]);
    }
    if (layers & (1u << ACTION_LAYER_PULSE)) {
        bar->pulseModels.Clear();
        if (bar->pulseMode != PULSE_OFF) {
            const unsigned turned = pass.turned.Count();
            AddArtGridEx(&pass, grown, margins,
                         bar->pulseMode ? UI_CTL_PROGRESS_ART_ACTION_PULSE_1 : UI_CTL_PROGRESS_ART_ACTION_PULSE_0,
                         ACTION_LAYER_PULSE);
            KeepSince(pass, turned, pass.upright.Count(), &bar->pulseModels);
        }
    }
    if (vertical && pass.turned.Count())
        CtlProgressRotateModels(pass.turned.Count(), pass.turned.Ptr());
    ApplyActionAlpha(bar);
}

void ActionFrameTime(uint32_t frameId, ActionBar* bar, float seconds) {
    if (bar->fadeTimer > 0) {
        bar->fadeTimer = std::max(0.0f, bar->fadeTimer - seconds);
        if (bar->fadeTimer == 0)
            FrameInvalidateLayers(frameId, (1u << LAYER_FILL) | (1u << LAYER_FILL_OLD));
    }
    if (bar->pulseMode != PULSE_OFF) {
        ASSERT(bar->pulseMode < PULSE_OFF);
        bar->pulseTime += seconds;
        const float alpha = UiCtlProgressPulseAlpha(bar->pulseTime);
        if (alpha < 0) {
            bar->pulseMode = PULSE_OFF;
            bar->pulseAlpha = 0;
            FrameInvalidateLayers(frameId, 1u << ACTION_LAYER_PULSE);
        } else {
            bar->pulseAlpha = alpha;
        }
    }
    ApplyActionAlpha(bar);
}

// ---- The marker bar

enum : uint32_t {
    MARKER_LAYER_BASE = 4,
    MARKER_LAYER_MARKER = 5,
    MARKER_LAYER_ARROWS = 6,
    MARKER_LAYER_BORDER = 8,
};

struct MarkerBar {
    explicit MarkerBar(uint32_t id) : frameId(id) {}
    uint32_t frameId;
    int32_t arrows = 0;
    Models borderModels;
    float borderTimer = 0;
    uint32_t borderFrom = 0xFFFFFFFF, borderTo = 0xFFFFFFFF;
    Models fillModels;
    float fillTimer = 0;
    uint32_t fillFrom = 0xFFFFFFFF, fillTo = 0xFFFFFFFF;
};

void ColorMarker(MarkerBar* bar) {
    bar->borderModels.SetColor(UiCtlProgressFadeColor(bar->borderFrom, bar->borderTo, bar->borderTimer));
    bar->fillModels.SetColor(UiCtlProgressFadeColor(bar->fillFrom, bar->fillTo, bar->fillTimer));
}

// A new colour fades in from the one shown now.
void FadeTo(float* timer, uint32_t* from, uint32_t* to, uint32_t color) {
    *from = UiCtlProgressFadeColor(*from, *to, *timer);
    *to = color;
    *timer = COLOR_FADE_SECONDS;
}

const UiCtlProgressFillSource* MarkerSource(const UiCtlProgressFillSource& source) {
    return source.material ? &source : nullptr;
}

void DrawMarker(uint32_t frameId, MarkerBar* bar, const CtlProgressDrawMsg& draw) {
    Pass pass(frameId);
    const bool vertical = CtlProgressRectIsVertical(draw.rect);
    float rect[4] = {draw.rect[0], draw.rect[1], draw.rect[2], draw.rect[3]};
    if (vertical)
        CtlProgressRectTranspose(rect);
    const float fraction = draw.max ? (float)draw.curr / (float)draw.max : 0.0f;
    const uint32_t layers = draw.layers;
    if (layers & (1u << MARKER_LAYER_BASE)) {
        bar->fillModels.Clear();
        AddFill(&pass, rect, fraction, MarkerSource(sm_fillBaseFillSource), MARKER_LAYER_BASE, &bar->fillModels);
    }
    if (layers & (1u << MARKER_LAYER_MARKER))
        AddFill(&pass, rect, fraction, MarkerSource(sm_fillMarkerFillSource), MARKER_LAYER_MARKER);
    if ((layers & (1u << MARKER_LAYER_ARROWS)) && bar->arrows)
        AddRateArrows(&pass, rect, bar->arrows, FrameGetFontHeight(frameId), 0, MARKER_LAYER_ARROWS);
    if (layers & (1u << MARKER_LAYER_BORDER)) {
        bar->borderModels.Clear();
        float grown[4];
        Grow(rect, 3, 3, 3, 3, grown);
        const unsigned turned = pass.turned.Count();
        AddArtGrid(&pass, grown, UI_CTL_PROGRESS_ART_MARKER_BORDER, MARKER_LAYER_BORDER, ART_TINTED);
        KeepSince(pass, turned, pass.upright.Count(), &bar->borderModels);
    }
    if (vertical && pass.turned.Count())
        CtlProgressRotateModels(pass.turned.Count(), pass.turned.Ptr());
    ColorMarker(bar);
}

// ---- The flat bar

struct FlatBar {
    explicit FlatBar(uint32_t id) : frameId(id) {}
    ~FlatBar();
    uint32_t frameId;
    float flash = 0;
    float target = 0;
    float velocity = 0;
    float opacity = 1;
    HGrModel background = nullptr;
    HGrModel foreground = nullptr;
    uint32_t color = 0xFFFFFFFF;
    bool timing = false;
};

void ColorFlat(FlatBar* bar) {
    const uint32_t alpha = (uint32_t)Round(bar->opacity * bar->opacity * 255);
    if (bar->background)
        GrModelSetColor(bar->background, alpha << 24);
    if (bar->foreground)
        GrModelSetColor(bar->foreground, UiCtlProgressFlatColor(bar->color, bar->flash, bar->opacity));
}

FlatBar::~FlatBar() {
    HandleCloseOptional(background);
    HandleCloseOptional(foreground);
}

void RegisterFlat() {
    ASSERT(!s_whiteMaterial);
    if (HGrTexture white = GrBuildColorTexture(0xFFFFFFFF)) {
        s_whiteMaterial = TextureMaterial(white);
        HandleClose(white);
    }
}

void UnregisterFlat() {
    ASSERT(s_whiteMaterial);
    HandleCloseOptional(s_whiteMaterial);
    s_whiteMaterial = nullptr;
}

void CreatedAction(uint32_t frameId) {
    // The models' alpha is the look's: it mixes the opacity with its fades.
    FrameSetOwnOpacity(frameId, true);
}

void CreatedMarker(uint32_t frameId) {
    FrameRegisterMessage(frameId, FRAME_MSG_FRAME_TIME);
}

void CreatedFlat(uint32_t frameId) {
    // The bar's alpha is its own: the square of the frame's opacity.
    FrameSetOwnOpacity(frameId, true);
}

// What tells one look's class from another's in the messages they all answer alike.
struct LookClass {
    void (*registerClass)();
    void (*unregisterClass)();
    void (*created)(uint32_t frameId);  // null when a new bar needs nothing more
};

constexpr LookClass STAT_LOOK = {RegisterStat, UnregisterStat, nullptr};
constexpr LookClass ACTION_LOOK = {RegisterAction, UnregisterAction, CreatedAction};
constexpr LookClass MARKER_LOOK = {RegisterMarker, UnregisterMarker, CreatedMarker};
constexpr LookClass FLAT_LOOK = {RegisterFlat, UnregisterFlat, CreatedFlat};

// The class messages and the bar's making and freeing (it lives in the frame's parameter),
// alike for every look over the engine bar. Returns the bar for a message the look answers
// itself; null when the message is answered here, its answer in *result.
template <typename Bar>
Bar* LookBar(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, const LookClass& look, uint32_t* result) {
    Bar* bar = hdr.param ? (Bar*)*hdr.param : nullptr;
    *result = 0;
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = CtlProgressProc;
        return nullptr;
    case FRAME_MSG_CLASS_REGISTER:
        look.registerClass();
        return nullptr;
    case FRAME_MSG_CLASS_UNREGISTER:
        look.unregisterClass();
        return nullptr;
    case FRAME_MSG_CREATE:
        ASSERT(!bar);
        *hdr.param = (uintptr_t) new Bar(hdr.frameId);
        if (look.created)
            look.created(hdr.frameId);
        bar = nullptr;
        break;
    case FRAME_MSG_DESTROY:
        if (bar) {
            delete bar;
            *hdr.param = 0;
        }
        bar = nullptr;
        break;
    default:
        break;
    }
    if (!bar || !hdr.frameId) {
        *result = FrameDefProc(hdr, wparam, lparam);
        return nullptr;
    }
    return bar;
}

// Bars of the textured looks are one text line high, the frame art included.
void MeasureTextBar(uint32_t frameId, uintptr_t wparam) {
    const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
    *msg.size = {msg.width, FrameGetFontHeight(frameId) + 2};
}

void DrawFlat(uint32_t frameId, FlatBar* bar, const CtlProgressDrawMsg& draw) {
    const float p = FrameGetUnitsPerPixel();
    const float width = Round((draw.frameRect[2] - draw.frameRect[0]) / p) * p;
    const float height = Round((draw.frameRect[3] - draw.frameRect[1]) / p) * p;
    if (width <= 0 || height <= 0)
        return;
    const float fraction = draw.max ? (float)draw.curr / (float)draw.max : 0.0f;
    const float x0 = draw.frameRect[0], y0 = draw.frameRect[1];
    if (draw.layers & 1) {
        HandleCloseOptional(bar->background);
        const float rect[4] = {x0, y0, x0 + width, y0 + height};
        bar->background = FrameBuildQuad(rect, {0, 0}, {1, 1}, s_whiteMaterial);
        FrameSetContentModels(frameId, 1, &bar->background, 0);
    }
    if (draw.layers & 2) {
        HandleCloseOptional(bar->foreground);
        const float n = std::max(Round((width - 2 * p) * fraction / p), 0.001f);
        const float rect[4] = {x0 + p, y0 + p, x0 + p + n * p, y0 + height - p};
        bar->foreground = FrameBuildQuad(rect, {0, 0}, {1, 1}, s_whiteMaterial);
        FrameSetContentModels(frameId, 1, &bar->foreground, 1);
    }
    ColorFlat(bar);
}

}  // namespace

float UiCtlProgressFade(float t, float seconds) {
    if (seconds <= 0)
        return 1;
    // Timers run inside 0 to seconds; outside it the curve stays at its ends.
    const float c = std::clamp(1 - t / seconds, 0.0f, 1.0f);
    return std::clamp(3 * c * c - 2 * c * c * c, 0.0f, 1.0f);
}

uint32_t UiCtlProgressFadeColor(uint32_t from, uint32_t to, float timer) {
    if (timer <= 0)
        return to;
    if (timer >= COLOR_FADE_SECONDS)
        return from;
    const float f = UiCtlProgressFade(timer, COLOR_FADE_SECONDS);
    uint32_t out = 0;
    for (unsigned shift = 0; shift < 32; shift += 8) {
        const float a = (float)((from >> shift) & 0xFF), b = (float)((to >> shift) & 0xFF);
        out |= (uint32_t)std::clamp(Round(a + f * (b - a)), 0.0f, 255.0f) << shift;
    }
    return out;
}

unsigned UiCtlProgressFillQuads(const float rect[4], float fraction, const UiCtlProgressFillSource* source,
                                UiCtlProgressQuad quads[3]) {
    const float x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    unsigned n = 0;
    auto add = [&](float a, float b, float u0, float u1, bool textured, uint32_t color) {
        if (b > a)
            quads[n++] = {{a, y0, b, y1}, u0, u1, textured, color};
    };
    if (!source) {
        const float m = x0 + (x1 - x0) * f;
        add(x0, m, 0, 0, false, UI_CTL_PROGRESS_PLACEHOLDER_FILLED);
        add(m, x1, 0, 0, false, UI_CTL_PROGRESS_PLACEHOLDER_EMPTY);
        return n;
    }
    const float d = source->edge2 - source->edge1;
    const float A = source->width;
    const float m = Round(x0 + (x1 - x0 - d) * f);
    const float lo = d < 0 ? m + d : m, hi = d < 0 ? m : m + d;
    const float L = lo - source->edge1, R = hi + A - source->edge2;
    const float a = std::max(x0, L), b = std::min(x1, R);
    const float du = source->u1 - source->u0;
    add(x0, std::min(L, x1), source->u0, source->u0, true, 0);
    add(a, b, source->u0 + du * (a - L) / A, source->u1 - du * (R - b) / A, true, 0);
    add(std::max(R, x0), x1, source->u1, source->u1, true, 0);
    return n;
}

unsigned UiCtlProgressRateArrows(const float rect[4], int32_t count, float arrowHeight, float aspect,
                                 float textWidth, float arrows[][4], unsigned max) {
    ASSERT(count != 0);
    ASSERT(arrowHeight > 0.0f);
    ASSERT(textWidth >= 0.0f);
    ASSERT(rect[0] <= rect[2] && rect[1] <= rect[3]);
    const float x0 = rect[0], x1 = rect[2];
    const float w = arrowHeight * aspect;
    const unsigned n = (unsigned)(count < 0 ? -(int64_t)count : count);
    const float cx = (x0 + x1) / 2, cy = (rect[1] + rect[3]) / 2;
    const float gap = textWidth > 0 ? textWidth + 2 * w : 3 * w;
    const float s = count > 0 ? std::min(x1 - w * (float)(n + 1), cx + gap / 2)
                              : std::max(x0 + w * (float)(n + 1), cx - gap / 2);
    unsigned placed = 0;
    for (unsigned k = 0; k < n && placed < max; ++k) {
        const float a = count > 0 ? s + (float)k * w : s - (float)(k + 1) * w;
        const float b = a + w;
        if (a < x0 || b > x1)
            break;
        arrows[placed][0] = a;
        arrows[placed][1] = cy - arrowHeight / 2;
        arrows[placed][2] = b;
        arrows[placed][3] = cy + arrowHeight / 2;
        ++placed;
    }
    return placed;
}

void UiCtlProgressFlashStep(float* amount, float* velocity, float target, float dt) {
    const float w = 2 / 0.5f;
    const float x = w * dt;
    const float e = 1 / (1 + x + x * x / 2 + x * x * x / 6);
    const float change = *amount - target;
    const float temp = (*velocity + w * change) * dt;
    *velocity = (*velocity - w * temp) * e;
    *amount = target + (change + temp) * e;
}

uint32_t UiCtlProgressStatFillSource(uint32_t skin, uint32_t colorId) {
    const uint32_t none = UI_CTL_PROGRESS_FILL_SOURCE_INDICES;
    if (skin >= UI_CTL_PROGRESS_STAT_SKINS)
        return none;
    if (colorId >= UI_CTL_PROGRESS_COLOR_IDS) {
        if (skin <= 6)
            return skin;
        return skin == 7 ? 8 : 9;
    }
    return skin == UI_CTL_PROGRESS_STAT_TEAM_SKIN ? UI_CTL_PROGRESS_FILL_SOURCE_TEAM_HEALTH_FIRST + colorId : none;
}

const UiCtlProgressFillSource* IUiCtlProgressGetStatFillSource(uint32_t index) {
    return StatSource(index);
}

uint32_t UiCtlProgressStatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    uint32_t result;
    StatBar* bar = LookBar<StatBar>(hdr, wparam, lparam, STAT_LOOK, &result);
    if (!bar)
        return result;
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_GET_BORDERS:
        if (!(hdr.style & UI_CTL_PROGRESS_STAT_STYLE_WIDE_FRAME))
            *(FrameBorders*)lparam = {2, 2, 2, 2};
        return 0;
    case FRAME_MSG_MEASURE:
        MeasureTextBar(frameId, wparam);
        return 0;
    case FRAME_MSG_FRAME_TIME:
        if (bar->fadeTimer > 0) {
            bar->fadeTimer = std::max(0.0f, bar->fadeTimer - ((const FrameTimeMsg*)wparam)->smoothed);
            ApplyStatFadeAlpha(bar);
            if (bar->fadeTimer == 0)
                FrameInvalidateLayers(frameId, (1u << LAYER_FILL) | (1u << LAYER_FILL_OLD));
        }
        break;
    case CTL_PROGRESS_MSG_DRAW:
        DrawStat(hdr, bar, *(const CtlProgressDrawMsg*)wparam);
        return 0;
    case CTL_PROGRESS_MSG_INVALIDATE: {
        uint32_t layers = 0;
        if (wparam & CTL_PROGRESS_PART_BAR_BACK)
            layers = (1u << LAYER_FILL) | (1u << LAYER_FILL_OLD);
        else if (wparam & CTL_PROGRESS_PART_BAR)
            layers = 1u << LAYER_FILL;
        if (wparam & CTL_PROGRESS_PART_TEXT)
            layers |= 1u << LAYER_TEXT;
        if (layers)
            FrameInvalidateLayers(frameId, layers);
        return 0;
    }
    case UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_0:
        SetOverlayBit(frameId, bar, 1, wparam != 0);
        return 0;
    case UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_1:
        SetOverlayBit(frameId, bar, 2, wparam != 0);
        return 0;
    case UI_CTL_PROGRESS_STAT_MSG_SET_SECOND:
        if (bar->second != (uint32_t)wparam) {
            bar->second = (uint32_t)wparam;
            FrameInvalidateLayers(frameId, 1u << LAYER_FILL_OLD);
        }
        return 0;
    case UI_CTL_PROGRESS_STAT_MSG_SET_RATE_ARROWS:
        if (bar->arrows != (int32_t)wparam) {
            bar->arrows = (int32_t)wparam;
            FrameInvalidateLayers(frameId, 1u << LAYER_TEXT);
        }
        return 0;
    case UI_CTL_PROGRESS_STAT_MSG_SET_SKIN: {
        uint32_t skin = (uint32_t)wparam;
        // Skins and team colours come from the server: an unknown one is drawn as none.
        if (skin > UI_CTL_PROGRESS_STAT_SKINS) {
            LogWrite(LOG_TYPE_ERROR, "Progress: stat bar skin %u out of range, drawn as none", skin);
            skin = UI_CTL_PROGRESS_STAT_SKINS;
        }
        bar->skin = skin;
        UpdateStatFill(hdr, bar);
        return 0;
    }
    case UI_CTL_PROGRESS_STAT_MSG_SET_COLOR_ID: {
        uint32_t colorId = (uint32_t)wparam;
        if (colorId > UI_CTL_PROGRESS_COLOR_IDS) {
            LogWrite(LOG_TYPE_ERROR, "Progress: stat bar colour id %u out of range, drawn as none", colorId);
            colorId = UI_CTL_PROGRESS_COLOR_IDS;
        }
        bar->colorId = colorId;
        UpdateStatFill(hdr, bar);
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlProgressFlatColor(uint32_t color, float flash, float opacity) {
    const float amount = std::clamp(flash, 0.0f, 1.0f);
    uint32_t out = (uint32_t)Round(std::clamp(opacity, 0.0f, 1.0f) * std::clamp(opacity, 0.0f, 1.0f) * 255) << 24;
    for (unsigned shift = 0; shift < 24; shift += 8) {
        const float c = (float)((color >> shift) & 0xFF);
        out |= (uint32_t)Round(c + (255 - c) * amount) << shift;
    }
    return out;
}

uint32_t UiCtlProgressFlatProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    uint32_t result;
    FlatBar* bar = LookBar<FlatBar>(hdr, wparam, lparam, FLAT_LOOK, &result);
    if (!bar)
        return result;
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_GET_BORDERS:
        return 0;
    case FRAME_MSG_MEASURE: {
        const FrameMeasureMsg& msg = *(const FrameMeasureMsg*)wparam;
        *msg.size = {msg.width, 3 * FrameGetUnitsPerPixel()};
        return 0;
    }
    case FRAME_MSG_LAYOUT:
        FrameInvalidateLayers(frameId, 3);
        break;
    case FRAME_MSG_OPACITY: {
        const float opacity = ((const FrameOpacityMsg*)wparam)->opacity;
        if (opacity != bar->opacity) {
            bar->opacity = opacity;
            ColorFlat(bar);
        }
        return 0;
    }
    case FRAME_MSG_FRAME_TIME:
        UiCtlProgressFlashStep(&bar->flash, &bar->velocity, bar->target, ((const FrameTimeMsg*)wparam)->smoothed);
        ColorFlat(bar);
        break;
    case CTL_PROGRESS_MSG_DRAW:
        DrawFlat(frameId, bar, *(const CtlProgressDrawMsg*)wparam);
        return 0;
    case CTL_PROGRESS_MSG_INVALIDATE:
        if (wparam & (CTL_PROGRESS_PART_BAR | CTL_PROGRESS_PART_BAR_BACK))
            FrameInvalidateLayers(frameId, 3);
        return 0;
    case UI_CTL_PROGRESS_FLAT_MSG_FLASH:
        bar->flash = 1;
        if (!bar->timing) {
            bar->timing = true;
            FrameRegisterMessage(frameId, FRAME_MSG_FRAME_TIME);
        }
        ColorFlat(bar);
        return 0;
    case UI_CTL_PROGRESS_FLAT_MSG_SET_COLOR:
        if (bar->color != (uint32_t)wparam) {
            bar->color = (uint32_t)wparam;
            ColorFlat(bar);
        }
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

float UiCtlProgressPulseAlpha(float time) {
    if (time < PULSE_IN_SECONDS)
        return UiCtlProgressFade(PULSE_IN_SECONDS - time, PULSE_IN_SECONDS);
    if (time < UI_CTL_PROGRESS_PULSE_SECONDS)
        return UiCtlProgressFade(time - PULSE_IN_SECONDS, UI_CTL_PROGRESS_PULSE_SECONDS - PULSE_IN_SECONDS);
    return -1;
}

uint32_t UiCtlProgressActionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    uint32_t result;
    ActionBar* bar = LookBar<ActionBar>(hdr, wparam, lparam, ACTION_LOOK, &result);
    if (!bar)
        return result;
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {4, 2, 4, 2};
        return 0;
    case FRAME_MSG_MEASURE:
        MeasureTextBar(frameId, wparam);
        return 0;
    case FRAME_MSG_OPACITY: {
        const float opacity = ((const FrameOpacityMsg*)wparam)->opacity;
        if (opacity != bar->opacity) {
            bar->opacity = opacity;
            ApplyActionAlpha(bar);
        }
        return 0;
    }
    case FRAME_MSG_FRAME_TIME:
        ActionFrameTime(frameId, bar, ((const FrameTimeMsg*)wparam)->smoothed);
        break;
    case CTL_PROGRESS_MSG_DRAW:
        DrawAction(hdr, bar, *(const CtlProgressDrawMsg*)wparam);
        return 0;
    case CTL_PROGRESS_MSG_INVALIDATE: {
        uint32_t layers = 0;
        if (wparam & (CTL_PROGRESS_PART_BAR | CTL_PROGRESS_PART_BAR_BACK))
            layers |= (1u << LAYER_FILL) | (1u << LAYER_FILL_OLD);
        if (wparam & CTL_PROGRESS_PART_TEXT)
            layers |= 1u << ACTION_LAYER_TEXT;
        if (layers)
            FrameInvalidateLayers(frameId, layers);
        return 0;
    }
    case UI_CTL_PROGRESS_ACTION_MSG_PULSE_0:
    case UI_CTL_PROGRESS_ACTION_MSG_PULSE_1:
        bar->pulseMode = hdr.msgId == UI_CTL_PROGRESS_ACTION_MSG_PULSE_0 ? 0 : 1;
        bar->pulseTime = 0;
        bar->pulseAlpha = 0;
        StartTiming(frameId, &bar->timing);
        FrameInvalidateLayers(frameId, 1u << ACTION_LAYER_PULSE);
        return 0;
    case UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN: {
        const uint32_t skin = (uint32_t)wparam;
        ASSERT(skin <= UI_CTL_PROGRESS_ACTION_SKINS);
        if (skin > UI_CTL_PROGRESS_ACTION_SKINS || skin == bar->skin)
            return 0;
        // Skins 0 to 3 are the fill sources of the same numbers.
        if (skin < UI_CTL_PROGRESS_ACTION_SKINS && bar->currentFill < UI_CTL_PROGRESS_ACTION_SKINS) {
            bar->previousFill = bar->currentFill;
            bar->fadeTimer = ACTION_FADE_SECONDS;
            StartTiming(frameId, &bar->timing);
        }
        bar->skin = skin;
        bar->currentFill = skin;
        FrameInvalidateLayers(frameId, (1u << LAYER_FILL) | (1u << LAYER_FILL_OLD));
        return 0;
    }
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t UiCtlProgressMarkerProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    uint32_t result;
    MarkerBar* bar = LookBar<MarkerBar>(hdr, wparam, lparam, MARKER_LOOK, &result);
    if (!bar)
        return result;
    const uint32_t frameId = hdr.frameId;
    switch (hdr.msgId) {
    case FRAME_MSG_GET_BORDERS:
        *(FrameBorders*)lparam = {2, 2, 2, 2};
        return 0;
    case FRAME_MSG_MEASURE:
        MeasureTextBar(frameId, wparam);
        return 0;
    case FRAME_MSG_FRAME_TIME: {
        const float seconds = ((const FrameTimeMsg*)wparam)->smoothed;
        if (bar->borderTimer > 0 || bar->fillTimer > 0) {
            bar->borderTimer = std::max(0.0f, bar->borderTimer - seconds);
            bar->fillTimer = std::max(0.0f, bar->fillTimer - seconds);
            ColorMarker(bar);
        }
        break;
    }
    case CTL_PROGRESS_MSG_DRAW:
        DrawMarker(frameId, bar, *(const CtlProgressDrawMsg*)wparam);
        return 0;
    case CTL_PROGRESS_MSG_INVALIDATE:
        if (wparam & (CTL_PROGRESS_PART_BAR | CTL_PROGRESS_PART_BAR_BACK))
            FrameInvalidateLayers(frameId, (1u << MARKER_LAYER_BASE) | (1u << MARKER_LAYER_MARKER));
        return 0;
    case UI_CTL_PROGRESS_MARKER_MSG_SET_BORDER_COLOR:
        FadeTo(&bar->borderTimer, &bar->borderFrom, &bar->borderTo, (uint32_t)wparam);
        ColorMarker(bar);
        return 0;
    case UI_CTL_PROGRESS_MARKER_MSG_SET_FILL_COLOR:
        FadeTo(&bar->fillTimer, &bar->fillFrom, &bar->fillTo, (uint32_t)wparam);
        ColorMarker(bar);
        return 0;
    case UI_CTL_PROGRESS_MARKER_MSG_SET_RATE_ARROWS:
        if (bar->arrows != (int32_t)wparam) {
            bar->arrows = (int32_t)wparam;
            FrameInvalidateLayers(frameId, 1u << MARKER_LAYER_ARROWS);
        }
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
