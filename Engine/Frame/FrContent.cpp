#include "Engine/Frame/FrContent.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTransform.h"

#include <math.h>

struct FrameVeil {
    float elapsed = 0;
    HGrModel model = nullptr;
    TLink link;
};

constexpr float CARET_BLINK_SECONDS = 0.5f;
constexpr float VEIL_SECONDS = 0.25f;
constexpr uint32_t VEIL_SORT_ORDER = 10;
constexpr uint32_t FRAME_LAYER_GROUP_MASK = 0x20f;  // 0-3 and 9: over the parent clip

static TList<FrameContent> s_dirty(&FrameContent::m_contentLink);
static TList<FrameContent> s_fading(&FrameContent::m_fadeLink);
static TArray<uint32_t> s_destroyAfterFade;  // ids: the frames may go before their turn
static TList<FrameVeil> s_veils(&FrameVeil::link);
static HGrMaterial s_veilMaterial;
static unsigned s_veilCount;
static Frame* s_caret;
static bool s_caretShown;
static float s_caretTimer;
static uint32_t s_layerInvalid;  // the layers being built, only while a frame builds

static void Queue(Frame* frame) {
    if (!frame->content.m_contentLink.IsLinked())
        s_dirty.Link(&frame->content);
}

static void ReleaseLayer(Frame* frame, unsigned layer) {
    TArray<HGrModel>& models = frame->content.m_layers[layer];
    if (!models.Count())
        return;
    // The cache lets go of its references before the models can go.
    IFrameCacheInvalidateCommands();
    for (unsigned i = 0; i < models.Count(); ++i)
        HandleClose(models[i]);
    models.Trim(0);
}

static void ReleaseLayers(Frame* frame, uint32_t mask) {
    for (unsigned layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
        if (mask & 1u << layer)
            ReleaseLayer(frame, layer);
    }
}

static uint32_t AlphaOf(float opacity) {
    return (uint32_t)lrintf(opacity * 255.0f);
}

static uint32_t VeilAlpha(float elapsed) {
    float f = (VEIL_SECONDS - elapsed) * 4;
    if (f < 0)
        f = 0;
    return (uint32_t)lrintf((0.2f - 0.2f * f * f) * 255.0f);
}

static bool CaretShownIn(const Frame* frame) {
    return frame == s_caret && s_caretShown;
}

static void SetCaretModels(Frame* frame, bool shown) {
    const TArray<HGrModel>& models = frame->content.m_layers[FRAME_CONTENT_CARET_LAYER];
    for (unsigned i = 0; i < models.Count(); ++i)
        GrModelSetVisible(models[i], shown ? 1 : 0);
}

// The common step of every builder.
static void AddModels(Frame* frame, unsigned layer, unsigned count, const HGrModel* models) {
    if (!count)
        return;
    TArray<HGrModel>& list = frame->content.m_layers[layer];
    list.Add(models, count);
    if (!frame->state.Test(FRAME_STATE_OWN_OPACITY)) {
        const uint32_t alpha = AlphaOf(IFrameContentGetEffectiveOpacity(frame));
        if (alpha < 255) {
            for (unsigned i = 0; i < count; ++i)
                GrModelSetAlpha(models[i], alpha);
        }
    }
    if (layer == FRAME_CONTENT_CARET_LAYER && !CaretShownIn(frame)) {
        for (unsigned i = 0; i < count; ++i)
            GrModelSetVisible(models[i], 0);
    }
    IFrameCacheInvalidateCommands();
}

// The frame of a builder's call, once the layer is known to be open for building.
static Frame* Builder(uint32_t frameId, uint32_t layer) {
    FRAME_CHECK(frameId, "frameId");
    FRAME_CHECK(layer < FRAME_CONTENT_LAYERS, "layer < FRAME_CONTENT_LAYERS");
    FRAME_CHECK(s_layerInvalid & 1u << layer, "s_layerInvalid & 1 << layer");
    return IFrameGet(frameId);
}

static float SnapUp(float v, float unit) {
    return ceilf(v / unit - 0.01f) * unit;
}

static void SnapRect(const float rect[4], float out[4]) {
    const float unit = FrameGetUnitsPerPixel();
    for (int i = 0; i < 4; ++i)
        out[i] = SnapUp(rect[i], unit);
}

// Hands a newly built model (one reference) to the layer and the caller.
static void Keep(Frame* frame, uint32_t layer, HGrModel built, HGrModel* model) {
    if (model)
        *model = built;
    if (!built)
        return;
    HGrModel kept = model ? HandleDuplicate(built) : built;
    AddModels(frame, layer, 1, &kept);
}

static void CheckArt(const char16_t* artFilename, Coord2u artSize) {
    FRAME_CHECK(artFilename, "artFilename");
    FRAME_CHECK(MathIsPow2(artSize.x), "MathIsPow2(artDims.x)");
    FRAME_CHECK(MathIsPow2(artSize.y), "MathIsPow2(artDims.y)");
    FRAME_CHECK(artSize.x >= artSize.y, "artDims.x >= artDims.y");
}

void FrameSetContentImage(uint32_t frameId, const float rect[4], HFrameImageList list, uint32_t index,
                          uint32_t layer, HGrModel* model) {
    Frame* frame = Builder(frameId, layer);
    float r[4];
    SnapRect(rect, r);
    Vec2 texDims, texPos;
    HGrMaterial material = FrameImageListGetImage(list, index, &texDims, &texPos);
    HGrModel built = FrameBuildQuad(r, texPos, {texPos.x + texDims.x, texPos.y + texDims.y}, material);
    HandleClose(material);
    Keep(frame, layer, built, model);
}

void FrameSetContentTexture(uint32_t frameId, const float rect[4], HGrMaterial material, Vec2 texSize,
                            Vec2 texPos, uint32_t layer, HGrModel* model) {
    Frame* frame = Builder(frameId, layer);
    float r[4];
    SnapRect(rect, r);
    Keep(frame, layer, FrameBuildQuad(r, texPos, {texPos.x + texSize.x, texPos.y + texSize.y}, material), model);
}

void FrameSetContentOutline(uint32_t frameId, const float rect[4], uint32_t color, uint32_t dashMask,
                            uint32_t layer, HGrModel* model) {
    Frame* frame = Builder(frameId, layer);
    float r[4];
    SnapRect(rect, r);
    Keep(frame, layer, FrameBuildOutline(r, color, dashMask), model);
}

void FrameSetContentArt(uint32_t frameId, const float rect[4], const char16_t* artFilename, Coord2u artSize,
                        Coord2u artPos, Coord2u regionSize, uint32_t texOp, uint32_t materialFlags,
                        uint32_t layer, HGrModel* model) {
    Frame* frame = Builder(frameId, layer);
    CheckArt(artFilename, artSize);
    float r[4];
    SnapRect(rect, r);
    if (model)
        *model = nullptr;
    if (!(r[2] > r[0]) || !(r[3] > r[1]))
        return;
    Keep(frame, layer, FrameBuildArtQuad(r, artFilename, artSize, artPos, regionSize, texOp, materialFlags), model);
}

void FrameSetContentArtGridEx(uint32_t frameId, const float rect[4], const float margins[4],
                              const char16_t* artFilename, Coord2u artSize, uint32_t texOp,
                              uint32_t materialFlags, uint32_t layer, HGrModel* model) {
    Frame* frame = Builder(frameId, layer);
    CheckArt(artFilename, artSize);
    float r[4];
    SnapRect(rect, r);
    Keep(frame, layer, FrameBuildArtGrid(r, margins, artFilename, artSize, texOp, materialFlags), model);
}

void FrameSetContentArtGrid(uint32_t frameId, const float rect[4], const char16_t* artFilename, Coord2u artSize,
                            uint32_t texOp, uint32_t materialFlags, uint32_t layer, HGrModel* model) {
    const float x = artSize.x / 3.0f, y = artSize.y / 3.0f;
    const float margins[4] = {x, y, x, y};
    FrameSetContentArtGridEx(frameId, rect, margins, artFilename, artSize, texOp, materialFlags, layer, model);
}

void FrameSetContentModels(uint32_t frameId, uint32_t count, const HGrModel* models, uint32_t layer) {
    Frame* frame = Builder(frameId, layer);
    ASSERT(!count || models);
    for (uint32_t i = 0; i < count; ++i) {
        HGrModel kept = HandleDuplicate(models[i]);
        AddModels(frame, layer, 1, &kept);
    }
}

void FrameSetContentText(uint32_t frameId, const char16_t* text, int32_t count, const float rect[4], uint32_t flags,
                         int32_t style, uint32_t effects, uint32_t color, TextLayoutParams* params,
                         TArray<HGrModel>* models, uint32_t layer) {
    Frame* frame = Builder(frameId, layer);
    TArray<HGrModel> temporary;
    TArray<HGrModel>* list = models ? models : &temporary;
    const unsigned first = list->Count();
    FrameBuildTextModels(frameId, text, count, rect, flags, style, effects, color, params, list);
    // The text's own procedures may have destroyed the frame on the way.
    if (!FrameIsValid(frameId)) {
        for (unsigned i = first; i < temporary.Count(); ++i)
            HandleClose(temporary[i]);
        return;
    }
    for (unsigned i = first; i < list->Count(); ++i) {
        HGrModel kept = models ? HandleDuplicate((*list)[i]) : (*list)[i];
        AddModels(frame, layer, 1, &kept);
    }
}

void FrameSetContentTextParams(uint32_t frameId, const TextLayoutRequest* request) {
    FRAME_CHECK(request, "request");
    FrameSetContentText(frameId, request->text, request->count, request->rect, request->layoutFlags,
                        FRAME_TEXT_STYLE_DEFAULT, request->fontEffects, 0, request->params, request->models,
                        FRAME_CONTENT_TEXT_LAYER);
}

void FrameRenderContent(uint32_t frameId, uint32_t element, uint32_t param, const float rect[4], uint32_t layer,
                        HGrModel* model) {
    FRAME_CHECK(frameId, "frameId");
    FRAME_CHECK(layer < FRAME_CONTENT_LAYERS, "layer < FRAME_CONTENT_LAYERS");
    FrameRenderContentMsg msg = {element, param, {rect[0], rect[1], rect[2], rect[3]}, layer, model};
    if (model)
        *model = nullptr;
    // A framework message: the frame's top class gets it directly.
    IFrameSendMessage(IFrameGet(frameId), FRAME_MSG_RENDER_CONTENT, (uintptr_t)&msg, 0);
}

// Places the models of the built layers with the projection of their group; the veil goes
// with layer 0, whose viewport it is drawn in.
static void CaptureProjections(Frame* frame, uint32_t mask) {
    GrTransformPush(GR_TRANSFORM_PROJECTION);
    GrTransformPush(GR_TRANSFORM_VIEW);
    for (int group = 0; group < 2; ++group) {
        const uint32_t groupMask = mask & (group ? ~FRAME_LAYER_GROUP_MASK : FRAME_LAYER_GROUP_MASK);
        bool setUp = false;
        for (unsigned layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
            const TArray<HGrModel>& models = frame->content.m_layers[layer];
            HGrModel veil = layer == 0 && frame->content.m_veil ? frame->content.m_veil->model : nullptr;
            if (!(groupMask & 1u << layer) || (!models.Count() && !veil))
                continue;
            if (!setUp) {
                if (group)
                    FrameSetupClientProjection(frame);
                else
                    FrameSetupFrameProjection(frame);
                setUp = true;
            }
            if (veil)
                GrModelSetFrustum(veil);
            if (models.Count())
                GrModelSetFrustums(models.Count(), models.Ptr());
        }
    }
    GrTransformPop(GR_TRANSFORM_VIEW, 1);
    GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
}

static bool IsShown(const Frame* frame) {
    for (; frame; frame = IFrameGetParent(frame)) {
        if (frame->state.Test(FRAME_STATE_VISIBILITY_MASK))
            return false;
    }
    return true;
}

static void Rebuild(Frame* frame) {
    FrameContent& content = frame->content;
    const FrameBox& frameRect = frame->rect.m_frameRect;
    if (!IsShown(frame) || !(frameRect.x1 > frameRect.x0) || !(frameRect.y1 > frameRect.y0)) {
        ReleaseLayers(frame, FRAME_CONTENT_ALL_LAYERS);
        return;
    }
    const uint32_t mask = content.m_invalidLayers;
    if (!mask)
        return;
    ReleaseLayers(frame, mask);
    s_layerInvalid = mask;
    content.m_invalidLayers = 0;
    const uint32_t id = IFrameGetId(frame);
    const FrameBox& client = frame->rect.m_clientRect;
    const float local[4] = {frameRect.x0 - client.x0, frameRect.y0 - client.y0, frameRect.x1 - client.x0,
                            frameRect.y1 - client.y0};
    if (mask & 1) {
        if (FrameVeil* veil = content.m_veil) {
            IFrameCacheInvalidateCommands();
            HandleCloseOptional(veil->model);
            // Placed with layer 0 once the layers are built.
            veil->model = FrameBuildQuad(local, {0, 0}, {1, 1}, s_veilMaterial);
            GrModelSetAlpha(veil->model, VeilAlpha(veil->elapsed));
        }
        FrameRenderContentMsg msg = {0, 0, {local[0], local[1], local[2], local[3]}, 0, nullptr};
        IFrameSendMessage(frame, FRAME_MSG_RENDER_CONTENT, (uintptr_t)&msg, 0);
    }
    if (FrameIsValid(id)) {
        const float width = client.x1 - client.x0, height = client.y1 - client.y0;
        FrameBuildContentMsg msg = {mask, width, height, {0, 0, width, height},
                                    {local[0], local[1], local[2], local[3]}, {0, 0}};
        IFrameSendMessage(frame, FRAME_MSG_BUILD_CONTENT, (uintptr_t)&msg, 0);
    }
    if (FrameIsValid(id)) {
        CaptureProjections(frame, mask);
        if (content.m_invalidLayers)
            LogWrite(1, "Frame: Cyclical model invalidation detected (layers:%u)", content.m_invalidLayers);
    }
    s_layerInvalid = 0;
}

void IFrameContentInvalidate(Frame* frame, uint32_t element, uint32_t layers) {
    switch (element) {
    case FRAME_CONTENT_CLIENT_RESIZED:
    case FRAME_CONTENT_FRAME_RESIZED:
        frame->content.m_invalidLayers = FRAME_CONTENT_ALL_LAYERS;
        Queue(frame);
        break;
    case FRAME_CONTENT_CLIENT_MOVED:
    case FRAME_CONTENT_FRAME_MOVED:
        CaptureProjections(frame, FRAME_CONTENT_ALL_LAYERS & ~frame->content.m_invalidLayers);
        break;
    case FRAME_CONTENT_LAYERS_CHANGED:
        FRAME_CHECK(layers, "layerFlags");
        frame->content.m_invalidLayers |= layers & FRAME_CONTENT_ALL_LAYERS;
        Queue(frame);
        break;
    default:
        AssertFail("No valid case for switch variable 'element'", ASSERT_FILE, __LINE__);
    }
}

void FrameInvalidate(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    IFrameContentInvalidate(IFrameGet(frameId), FRAME_CONTENT_LAYERS_CHANGED, FRAME_CONTENT_ALL_LAYERS);
}

void FrameInvalidateLayers(uint32_t frameId, uint32_t layers) {
    FRAME_CHECK(frameId, "frameId");
    FRAME_CHECK(layers, "flags");
    IFrameContentInvalidate(IFrameGet(frameId), FRAME_CONTENT_LAYERS_CHANGED, layers);
}

float IFrameContentGetEffectiveOpacity(const Frame* frame) {
    float opacity = 1.0f;
    for (; frame; frame = IFrameGetParent(frame)) {
        opacity *= frame->content.m_opacity;
        if (frame->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
            break;
    }
    return opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
}

// Applies an effective opacity to the frame and, multiplied on, to its children up to the
// next popups and overlays. False when the frame went away on the way.
static bool ApplyOpacity(Frame* frame, float effective) {
    const uint32_t id = IFrameGetId(frame);
    const uint32_t alpha = AlphaOf(effective);
    if ((alpha == 0) != (frame->state.Test(FRAME_STATE_TRANSPARENT) != 0))
        IFrameSetState(frame, 0, 0, FRAME_STATE_TRANSPARENT);
    if (!frame->state.Test(FRAME_STATE_OWN_OPACITY)) {
        for (unsigned layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
            const TArray<HGrModel>& models = frame->content.m_layers[layer];
            for (unsigned i = 0; i < models.Count(); ++i)
                GrModelSetAlpha(models[i], alpha);
        }
    } else {
        FrameOpacityMsg msg = {effective};
        IFrameSendMessage(frame, FRAME_MSG_OPACITY, (uintptr_t)&msg, 0);
        if (!FrameIsValid(id))
            return false;
    }
    // A marker keeps the walk safe from children that go while they are told.
    FrameRelation marker;
    IFrameMarkerStart(&marker, frame, FRAME_RELATION_NEXT_SIBLING);
    while (Frame* child = IFrameMarkerAdvance(&marker, frame, FRAME_RELATION_NEXT_SIBLING)) {
        if (child->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
            continue;
        float opacity = child->content.m_opacity * effective;
        ApplyOpacity(child, opacity < 0 ? 0 : opacity > 1 ? 1 : opacity);
        if (!FrameIsValid(id))
            return false;
    }
    return true;
}

// The elapsed time at which the frame's fade passes its opacity.
static void JoinFade(FrameContent& content) {
    const float span = content.m_fadeTarget - content.m_fadeSource;
    if (content.m_fadeSeconds > 0 && span != 0) {
        content.m_fadeElapsed = content.m_fadeSeconds * (content.m_opacity - content.m_fadeSource) / span;
    } else {
        content.m_fadeElapsed = content.m_fadeSeconds;
    }
}

void FrameSetOpacity(uint32_t frameId, float opacity) {
    FRAME_CHECK(frameId, "frameId");
    FRAME_CHECK(opacity >= 0.0f, "opacity >= 0.0f");
    FRAME_CHECK(opacity <= 1.0f, "opacity <= 1.0f");
    Frame* frame = IFrameGet(frameId);
    FrameContent& content = frame->content;
    if (content.m_opacity == opacity)
        return;
    content.m_opacity = opacity;
    if (content.m_fadeLink.IsLinked())
        JoinFade(content);
    ApplyOpacity(frame, IFrameContentGetEffectiveOpacity(frame));
}

float FrameGetOpacity(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    return IFrameGet(frameId)->content.m_opacity;
}

void FrameFade(uint32_t frameId, float seconds, float sourceOpacity, float targetOpacity, uint32_t flags) {
    FRAME_CHECK(frameId, "frameId");
    FRAME_CHECK(seconds >= 0.0f, "seconds >= 0.0f");
    FRAME_CHECK(sourceOpacity >= 0.0f, "sourceOpacity >= 0.0f");
    FRAME_CHECK(sourceOpacity <= 1.0f, "sourceOpacity <= 1.0f");
    FRAME_CHECK(targetOpacity >= 0.0f, "targetOpacity >= 0.0f");
    FRAME_CHECK(targetOpacity <= 1.0f, "targetOpacity <= 1.0f");
    Frame* frame = IFrameGet(frameId);
    if (flags & FRAME_FADE_FROM_SOURCE) {
        FrameSetOpacity(frameId, sourceOpacity);
        if (!FrameIsValid(frameId))
            return;
    }
    FrameContent& content = frame->content;
    content.m_fadeSeconds = seconds;
    content.m_fadeFlags = flags;
    content.m_fadeSource = sourceOpacity;
    content.m_fadeTarget = targetOpacity;
    JoinFade(content);
    if (content.m_fadeLink.IsLinked())
        s_fading.Unlink(&content);
    s_fading.Link(&content);
}

static void TickFades(float seconds) {
    // Fading frames may be destroyed or start other fades while one is applied: take the
    // ids first and find each again.
    TArray<uint32_t> ids;
    for (FrameContent* content = s_fading.Head(); content; content = s_fading.Next(content))
        ids.Add(IFrameGetId(content->m_frame));
    for (unsigned i = 0; i < ids.Count(); ++i) {
        Frame* frame = IFrameFind(ids[i]);
        if (!frame || !frame->content.m_fadeLink.IsLinked())
            continue;
        FrameContent& content = frame->content;
        content.m_fadeElapsed += seconds;
        float t = content.m_fadeSeconds > 0 ? content.m_fadeElapsed / content.m_fadeSeconds : 1.0f;
        if (t > 1)
            t = 1;
        float opacity = content.m_fadeSource + (content.m_fadeTarget - content.m_fadeSource) * t;
        opacity = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity;
        const bool done = content.m_fadeElapsed >= content.m_fadeSeconds;
        content.m_opacity = opacity;
        if (!ApplyOpacity(frame, IFrameContentGetEffectiveOpacity(frame)) || !done)
            continue;
        s_fading.Unlink(&content);
        const uint32_t flags = content.m_fadeFlags;
        // The focus handlers may destroy the frame; its id is all the destroy list needs.
        if (flags & FRAME_FADE_FOCUS)
            FrameSetFocus(ids[i]);
        if (flags & FRAME_FADE_DESTROY)
            s_destroyAfterFade.Add(ids[i]);
    }
}

static void TickVeils(float seconds) {
    FrameVeil* next;
    for (FrameVeil* veil = s_veils.Head(); veil; veil = next) {
        next = s_veils.Next(veil);
        veil->elapsed += seconds;
        if (veil->model)
            GrModelSetAlpha(veil->model, VeilAlpha(veil->elapsed));
        if (veil->elapsed >= VEIL_SECONDS)
            s_veils.Unlink(veil);
    }
}

void FrameContentTick(float seconds) {
    // Frames queued again while they build wait for the next tick.
    TList<FrameContent> batch(&FrameContent::m_contentLink);
    while (FrameContent* content = s_dirty.Head()) {
        s_dirty.Unlink(content);
        batch.Link(content);
    }
    while (FrameContent* content = batch.Head()) {
        batch.Unlink(content);
        Rebuild(content->m_frame);
    }
    TArray<uint32_t> doomed;
    doomed.Add(s_destroyAfterFade.Ptr(), s_destroyAfterFade.Count());
    s_destroyAfterFade.Trim(0);
    for (unsigned i = 0; i < doomed.Count(); ++i)
        FrameDestroy(doomed[i]);
    s_caretTimer += seconds;
    if (s_caretTimer > CARET_BLINK_SECONDS) {
        s_caretTimer = 0;
        s_caretShown = !s_caretShown;
        if (s_caret)
            SetCaretModels(s_caret, s_caretShown);
    }
    TickFades(seconds);
    TickVeils(seconds);
}

static void InvalidateTree(Frame* frame) {
    frame->content.m_invalidLayers = FRAME_CONTENT_ALL_LAYERS;
    Queue(frame);
    FrameRelation& relation = frame->relation;
    for (FrameRelation* child = relation.m_childList.Head(); child; child = relation.m_childList.Next(child)) {
        if (child->m_frame)
            InvalidateTree(child->m_frame);
    }
}

void IFrameContentInit(Frame* frame) {
    FrameContent& content = frame->content;
    content.m_frame = frame;
    content.m_invalidLayers = FRAME_CONTENT_ALL_LAYERS;
    content.m_opacity = 1.0f;
    Queue(frame);
}

void IFrameContentApplyStyle(Frame* frame) {
    if (!(frame->style & FRAME_STYLE_MODAL) || frame->content.m_veil)
        return;
    if (!s_veilCount++) {
        HGrTexture texture = GrBuildColorTexture(0xFF000000);
        // Blended by the model's alpha, which the veil's rise sets.
        const uint32_t op = GR_TEXOP_BLEND, texFlags = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_ALPHA_CONSTANT;
        s_veilMaterial = GrMaterialCreate(1, &texture, &op, &texFlags, nullptr, nullptr, 0, VEIL_SORT_ORDER);
        HandleClose(texture);
    }
    FrameVeil* veil = new FrameVeil;
    frame->content.m_veil = veil;
    s_veils.Link(veil);
}

void IFrameContentOnState(Frame* frame, uint32_t state, uint32_t changed) {
    if (changed & FRAME_STATE_FOCUS) {
        if (state & FRAME_STATE_FOCUS) {
            if (s_caret && s_caret != frame)
                SetCaretModels(s_caret, false);
            s_caret = frame;
            s_caretShown = true;
            s_caretTimer = 0;
            SetCaretModels(frame, true);
        } else if (s_caret == frame) {
            SetCaretModels(frame, false);
            s_caret = nullptr;
        }
    }
    if (IFrameVisibilityChanged(state, changed))
        InvalidateTree(frame);
}

void IFrameContentDestroy(Frame* frame) {
    FrameContent& content = frame->content;
    ReleaseLayers(frame, FRAME_CONTENT_ALL_LAYERS);
    if (FrameVeil* veil = content.m_veil) {
        if (veil->model) {
            IFrameCacheInvalidateCommands();
            HandleClose(veil->model);
        }
        delete veil;
        content.m_veil = nullptr;
        if (!--s_veilCount) {
            HandleClose(s_veilMaterial);
            s_veilMaterial = nullptr;
        }
    }
    if (s_caret == frame)
        s_caret = nullptr;
    content.m_fadeLink.Unlink();
    content.m_contentLink.Unlink();
}

const TArray<HGrModel>& IFrameContentGetLayer(const Frame* frame, unsigned layer) {
    return frame->content.m_layers[layer];
}

HGrModel IFrameContentGetVeilModel(const Frame* frame) {
    return frame->content.m_veil ? frame->content.m_veil->model : nullptr;
}

unsigned IFrameContentPendingCount() {
    unsigned count = s_destroyAfterFade.Count() + s_veilCount;
    for (FrameContent* content = s_fading.Head(); content; content = s_fading.Next(content))
        ++count;
    return count;
}

Frame* IFrameContentGetCaret(bool* shown) {
    if (shown)
        *shown = s_caretShown;
    return s_caret;
}
