#include "Engine/Frame/FrCache.h"

#include "Base/Rtl/Log.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Gr/GrDeviceRender.h"

#include <algorithm>

static unsigned s_cacheCount;
static HGrDevice s_device;
static int32_t s_interfaceCounter;
static bool s_drawListValid;
static TArray<Frame*> s_drawList;
static TArray<uint32_t> s_drawIds;
static bool s_commandsValid;
static TArray<FrameCacheCommand> s_commands;
static TArray<HGrModel> s_models;  // one cache reference on each
static TArray<Frame*> s_commandFrames;
static unsigned s_drawListBuilds, s_commandBuilds;

// The layer groups of a frame, in drawing order.
struct LayerGroup {
    unsigned first, end;
    uint32_t viewportKind;
};
static const LayerGroup s_groups[3] = {
    {0, 4, FRAME_CACHE_FRAME_VIEWPORT},
    {4, 9, FRAME_CACHE_CLIENT_VIEWPORT},
    {9, 10, FRAME_CACHE_FRAME_VIEWPORT},
};

constexpr unsigned PENDING_SLOTS = 1 + 10;  // the veil and every layer

static void ReleaseModels() {
    if (s_models.Count())
        GrModelReleaseCache(s_models.Count(), s_models.Ptr());
    s_models.Trim(0);
}

void IFrameCacheInvalidateCommands() {
    if (!s_commandsValid)
        return;
    ReleaseModels();
    s_commands.Trim(0);
    s_commandFrames.Trim(0);
    s_commandsValid = false;
}

void IFrameCacheInvalidateOrder() {
    s_drawListValid = false;
    IFrameCacheInvalidateCommands();
}

void IFrameCacheSetDevice(HGrDevice device) {
    s_device = device;
}

static bool IsHiddenInTree(const Frame* frame) {
    for (; frame; frame = IFrameGetParent(frame)) {
        if (frame->state.Test(FRAME_STATE_VISIBILITY_MASK))
            return true;
    }
    return false;
}

static uint32_t Walk(Frame* frame, uint32_t order) {
    if (frame->state.Test(FRAME_STATE_VISIBILITY_MASK))
        return order;
    if (s_interfaceCounter >= 0 || !frame->state.Test(FRAME_STATE_INTERFACE)) {
        frame->cache.m_drawOrder = order;
        s_drawList.Add(frame);
    }
    uint32_t max = order, next = order + 1;
    bool first = true;
    int32_t previousLayer = 0;
    const TList<FrameRelation>& children = frame->relation.m_depthList;
    for (FrameRelation* child = children.Head(); child; child = children.Next(child)) {
        Frame* node = child->m_frame;
        if (!node)
            continue;  // an iteration marker
        if (!first && child->m_layer != previousLayer)
            next = max + 1;
        first = false;
        previousLayer = child->m_layer;
        if (node->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
            continue;
        uint32_t used = Walk(node, next);
        if (used > max)
            max = used;
    }
    return max;
}

static void BuildDrawList() {
    ++s_drawListBuilds;
    s_drawList.Trim(0);
    s_drawIds.Trim(0);
    Frame* root = IFrameGetRoot();
    if (root) {
        uint32_t top = Walk(root, 0);
        TArray<Frame*> tops;
        IFrameGetOverlays(&tops);
        for (unsigned i = 0; i < tops.Count(); ++i) {
            if (!IsHiddenInTree(tops[i]))
                top = std::max(top, Walk(tops[i], top + 1));
        }
        tops.Trim(0);
        IFrameGetPopups(&tops);
        // Stable, so pop-ups of one layer keep their front-to-back order.
        std::stable_sort(tops.Ptr(), tops.Ptr() + tops.Count(), [](const Frame* a, const Frame* b) {
            return a->relation.m_layer < b->relation.m_layer;
        });
        for (unsigned i = 0; i < tops.Count(); ++i) {
            if (!IsHiddenInTree(tops[i]))
                top = std::max(top, Walk(tops[i], top + 1));
        }
    }
    // Stable, so frames of one order number keep the tree's order.
    std::stable_sort(s_drawList.Ptr(), s_drawList.Ptr() + s_drawList.Count(), [](const Frame* a, const Frame* b) {
        return a->cache.m_drawOrder < b->cache.m_drawOrder;
    });
    for (unsigned i = 0; i < s_drawList.Count(); ++i)
        s_drawIds.Add(IFrameGetId(s_drawList[i]));
    s_drawListValid = true;
}

const TArray<Frame*>& IFrameCacheGetDrawList() {
    if (!s_drawListValid) {
        IFrameCacheInvalidateCommands();
        BuildDrawList();
    }
    return s_drawList;
}

void FrameGetDrawList(uint32_t* count, const uint32_t** frameIds) {
    IFrameCacheGetDrawList();
    *count = s_drawIds.Count();
    *frameIds = s_drawIds.Ptr();
}

uint32_t FrameGetDrawOrder(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    Frame* frame = IFrameGet(frameId);
    IFrameCacheGetDrawList();
    return frame->cache.m_drawOrder;
}

void FrameShowInterface(bool show) {
    const bool shown = s_interfaceCounter >= 0;
    s_interfaceCounter += show ? 1 : -1;
    if (shown != (s_interfaceCounter >= 0)) {
        IFrameCacheInvalidateOrder();
        // The frame under the pointer may have come or gone with the interface.
        IFrameMouseReevaluate();
    }
}

bool FrameIsInterfaceShown() {
    return s_interfaceCounter >= 0;
}

struct PendingSlots {
    TArray<HGrModel> slot[PENDING_SLOTS];

    void Flush() {
        for (unsigned k = 0; k < PENDING_SLOTS; ++k) {
            TArray<HGrModel>& models = slot[k];
            if (!models.Count())
                continue;
            const uint32_t first = s_models.Count();
            s_models.Add(models.Ptr(), models.Count());
            GrModelAddCache(models.Count(), models.Ptr());
            s_commands.Add(FrameCacheCommand{FRAME_CACHE_DRAW_MODELS, first, models.Count()});
            models.Trim(0);
        }
    }
};

static FrameBox GroupRect(const Frame* frame, const LayerGroup& group) {
    return group.viewportKind == FRAME_CACHE_CLIENT_VIEWPORT ? IFrameRectSnap(frame->rect.m_clipRect)
                                                             : IFrameGetParentClip(frame);
}

static bool OnScreen(const FrameBox& rect) {
    const Vec2 screen = IFrameGetScreenSize();
    const float x0 = std::max(rect.x0, 0.0f), y0 = std::max(rect.y0, 0.0f);
    const float x1 = std::min(rect.x1, screen.x), y1 = std::min(rect.y1, screen.y);
    return x1 > x0 && y1 > y0;
}

// Whether any layer from first on holds models.
static bool HasModelsFrom(const Frame* frame, unsigned first) {
    if (first == 0 && IFrameContentGetVeilModel(frame))
        return true;
    for (unsigned layer = first; layer < FRAME_CONTENT_LAYERS; ++layer) {
        if (IFrameContentGetLayer(frame, layer).Count())
            return true;
    }
    return false;
}

static void BuildCommands() {
    ++s_commandBuilds;
    static PendingSlots pending;
    bool haveLast = false, lastVisible = false;
    FrameBox last = {};
    bool haveOrder = false;
    uint32_t order = 0;
    for (unsigned i = 0; i < s_drawList.Count(); ++i) {
        Frame* frame = s_drawList[i];
        if (!haveOrder || frame->cache.m_drawOrder != order)
            pending.Flush();
        haveOrder = true;
        order = frame->cache.m_drawOrder;
        bool wants3d = (frame->style & FRAME_STYLE_CLIP) != 0;
        unsigned slot = 0;
        for (const LayerGroup& group : s_groups) {
            const bool isClient = group.viewportKind == FRAME_CACHE_CLIENT_VIEWPORT;
            // A frame with nothing more to draw sets no viewport, unless it still has its
            // render-3-D command ahead in the client group.
            if (!HasModelsFrom(frame, group.first) && !(wants3d && isClient)) {
                if (!wants3d)
                    break;
                continue;
            }
            const FrameBox rect = GroupRect(frame, group);
            bool visible;
            if (!haveLast || !IFrameRectSame(rect, last)) {
                pending.Flush();
                last = rect;
                haveLast = true;
                visible = lastVisible = OnScreen(rect);
                if (visible) {
                    s_commands.Add(FrameCacheCommand{group.viewportKind, s_commandFrames.Count(), 0});
                    s_commandFrames.Add(frame);
                }
            } else {
                visible = lastVisible;
            }
            if (isClient)
                wants3d = false;
            if (!visible)
                continue;
            if (isClient && (frame->style & FRAME_STYLE_CLIP)) {
                pending.Flush();
                s_commands.Add(FrameCacheCommand{FRAME_CACHE_RENDER_3D, s_commandFrames.Count(), 0});
                s_commandFrames.Add(frame);
            }
            for (unsigned layer = group.first; layer < group.end; ++layer) {
                const TArray<HGrModel>& models = IFrameContentGetLayer(frame, layer);
                TArray<HGrModel>& target = pending.slot[slot];
                bool added = false;
                if (layer == 0) {
                    // A run of its own: the device reorders the models of one run by their
                    // sort groups, and the veil must lie over everything drawn before the
                    // frame and under all of the frame's own layers.
                    if (HGrModel veil = IFrameContentGetVeilModel(frame)) {
                        pending.Flush();
                        target.Add(veil);
                        pending.Flush();
                        added = true;
                    }
                }
                target.Add(models.Ptr(), models.Count());
                if (added || models.Count())
                    ++slot;
            }
        }
    }
    pending.Flush();
    s_commandsValid = true;
}

const TArray<FrameCacheCommand>& IFrameCacheGetCommands() {
    IFrameCacheGetDrawList();
    if (!s_commandsValid)
        BuildCommands();
    return s_commands;
}

const TArray<HGrModel>& IFrameCacheGetModels() {
    IFrameCacheGetCommands();
    return s_models;
}

const TArray<Frame*>& IFrameCacheGetCommandFrames() {
    IFrameCacheGetCommands();
    return s_commandFrames;
}

unsigned IFrameCacheGetBuildCount(bool commands) {
    return commands ? s_commandBuilds : s_drawListBuilds;
}

static bool ToFractions(const FrameBox& rect, GrViewport* viewport) {
    const Vec2 screen = IFrameGetScreenSize();
    auto clamp = [](float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
    viewport->x0 = clamp(rect.x0 / screen.x);
    viewport->y0 = clamp(rect.y0 / screen.y);
    viewport->x1 = clamp(rect.x1 / screen.x);
    viewport->y1 = clamp(rect.y1 / screen.y);
    return viewport->x1 >= viewport->x0 && viewport->y1 >= viewport->y0;
}

void FrameRenderFrames(float seconds) {
    const TArray<FrameCacheCommand>& commands = IFrameCacheGetCommands();
    for (unsigned i = 0; i < commands.Count(); ++i) {
        const FrameCacheCommand command = commands[i];
        switch (command.kind) {
        case FRAME_CACHE_DRAW_MODELS:
            GrDeviceRenderModels(s_device, command.count, s_models.Ptr() + command.index, 0);
            break;
        case FRAME_CACHE_RENDER_3D: {
            Frame* frame = s_commandFrames[command.index];
            if (frame->state.Test(FRAME_STATE_NO_RENDER_3D))
                break;
            GrViewport v;
            ToFractions(frame->rect.m_clipRect, &v);
            FrameRender3dMsg msg = {seconds, {v.x0, v.y0, v.x1, v.y1}};
            IFrameSendMessage(frame, FRAME_MSG_RENDER_3D, (uintptr_t)&msg, 0);
            // The handler may have changed the tree or content: what is left is rebuilt
            // on the next tick.
            if (!s_commandsValid)
                goto done;
            break;
        }
        case FRAME_CACHE_CLIENT_VIEWPORT:
        case FRAME_CACHE_FRAME_VIEWPORT: {
            const bool client = command.kind == FRAME_CACHE_CLIENT_VIEWPORT;
            const Frame* frame = s_commandFrames[command.index];
            const FrameBox rect = client ? IFrameRectSnap(frame->rect.m_clipRect) : IFrameGetParentClip(frame);
            GrViewport viewport;
            if (rect.x1 < rect.x0 || rect.y1 <= rect.y0 || !ToFractions(rect, &viewport)) {
                LogWrite(1,
                         client ? "FrCache: ignored invalid client viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)"
                                : "FrCache: ignored invalid frame viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)",
                         rect.x0, rect.y0, rect.x1, rect.y1);
                break;
            }
            GrDeviceSetViewport(s_device, viewport);
            break;
        }
        }
    }
done:
    GrDeviceSetViewport(s_device, GrViewport{0, 0, 1, 1});
}

void IFrameCacheInit(Frame* frame) {
    frame->cache.m_drawOrder = 0;
    ++s_cacheCount;
    IFrameCacheInvalidateOrder();
}

void IFrameCacheOnState(Frame*, uint32_t state, uint32_t changed) {
    if (IFrameVisibilityChanged(state, changed))
        IFrameCacheInvalidateOrder();
}

void IFrameCacheDestroy(Frame*) {
    FRAME_CHECK(s_cacheCount, "s_cacheCount");
    --s_cacheCount;
    IFrameCacheInvalidateOrder();
    if (!s_cacheCount) {
        ReleaseModels();
        s_drawList.Trim(0);
        s_drawIds.Trim(0);
        s_commands.Trim(0);
        s_commandFrames.Trim(0);
    }
}
