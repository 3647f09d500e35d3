#include "Engine/Frame/FrApi.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/IdMgr.h"
#include "Engine/Frame/FrFrame.h"

// The id table: the id manager's entries, where a released id holds the released marker
// until the next time step, and the ids pending that step in the order they were released.
static void* const FRAME_RELEASED = (void*)~(uintptr_t)0;
static IdMgr s_frameIds;
static TArray<uint32_t> s_pendingIds;
static unsigned s_liveFrames;

static Frame* Lookup(uint32_t id) {
    if (!IdMgrExists(&s_frameIds, id))
        return nullptr;
    void* entry = IdMgrGet(&s_frameIds, id);
    return entry == FRAME_RELEASED ? nullptr : (Frame*)entry;
}

static bool Validate(uint32_t id) {
    return Lookup(id) != nullptr;
}

Frame* IFrameFind(uint32_t frameId) {
    return Lookup(frameId);
}

Frame* IFrameGet(uint32_t frameId) {
    ASSERT(frameId);
    uint32_t id = frameId;
    Frame* frame = Lookup(id);
    FRAME_CHECK(frame, "Validate(id)");
    return frame;
}

Frame* IFrameGetOrRoot(uint32_t frameId) {
    if (frameId)
        return IFrameGet(frameId);
    Frame* root = IFrameGetRoot();
    ASSERT(root);
    return root;
}

uint32_t IFrameIdAdd(Frame* frame) {
    ++s_liveFrames;
    return IdMgrAdd(&s_frameIds, frame);
}

unsigned IFrameIdRelease(uint32_t frameId) {
    // The manager frees an id onto the top of its free stack and gives out that top first,
    // so freeing the id and adding the marker puts the marker in the id's own entry.
    IdMgrRemove(&s_frameIds, frameId);
    uint32_t marked = IdMgrAdd(&s_frameIds, FRAME_RELEASED);
    ASSERT(marked == frameId);
    s_pendingIds.Add(frameId);
    ASSERT(s_liveFrames);
    return --s_liveFrames;
}

void IFrameReleaseIds() {
    // In pending order, so the id released last is the first to come back.
    for (unsigned i = 0; i < s_pendingIds.Count(); ++i)
        IdMgrRemove(&s_frameIds, s_pendingIds[i]);
    s_pendingIds.Trim(0);
}

bool FrameIsValid(uint32_t frameId) {
    return Validate(frameId);
}

void IFrameSetState(Frame* frame, uint32_t set, uint32_t clear, uint32_t toggle) {
    uint32_t old = frame->state.m_bits;
    uint32_t state = toggle ^ (set | (old & ~clear));
    uint32_t changed = state ^ old;
    frame->state.m_bits = state;
    IFrameCacheOnState(frame, state, changed);
    IFrameContentOnState(frame, state, changed);
    IFrameGamepadOnState(frame, state, changed);
    IFrameKeyOnState(frame, state, changed);
    IFrameMouseOnState(frame, state, changed);
}

bool FrameIsVisible(uint32_t frameId) {
    for (const Frame* frame = IFrameGet(frameId); frame; frame = IFrameGetParent(frame)) {
        if (frame->state.Test(FRAME_STATE_VISIBILITY_MASK))
            return false;
    }
    return true;
}

bool FrameIsEnabledInTree(uint32_t frameId) {
    for (const Frame* frame = IFrameGet(frameId); frame; frame = IFrameGetParent(frame)) {
        if (frame->state.Test(FRAME_STATE_DISABLED))
            return false;
        if (frame->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY))
            break;
    }
    return true;
}

// The frame's parts in record order; parent is null for the root.
static void BuildParts(Frame* frame, Frame* parent, uint32_t style, uint32_t childCode, const char16_t* name) {
    IFrameCacheInit(frame);
    IFrameContentInit(frame);
    IFrameCursorInit(frame);
    IFrameFormInit(frame);
    IFrameGamepadInit(frame);
    IFrameKeyInit(frame);
    IFrameLayoutInit(frame);
    IFrameMouseInit(frame);
    IFrameMsgInit(frame, childCode);
    IFrameRectInit(frame);
    IFrameRelationInit(frame, parent, childCode, name);
    frame->state.m_bits = FRAME_STATE_INTERFACE;
    frame->style = style;
    IFrameTextInit(frame, parent);
    IFrameTimerInit(frame);
    IFrameTipInit(frame);
    IFrameTouchInit(frame);
    frame->userValue = 0;
}

// The parts' reactions to the final style, once the classes have answered.
static void ApplyStyle(Frame* frame) {
    IFrameContentApplyStyle(frame);
    IFrameGamepadApplyStyle(frame);
    IFrameKeyApplyStyle(frame);
    IFrameMouseApplyStyle(frame);
    IFrameRectApplyStyle(frame);
    IFrameRelationApplyStyle(frame);
    uint32_t set = 0;
    if (frame->style & FRAME_STYLE_HIDDEN)
        set |= FRAME_STATE_HIDDEN;
    if (frame->style & FRAME_STYLE_DISABLED)
        set |= FRAME_STATE_DISABLED;
    if (set)
        IFrameSetState(frame, set, 0, 0);
}

// The parts let go of what other modules hold of the frame.
static void ReleaseParts(Frame* frame) {
    IFrameKeyRelease(frame);
    IFrameGamepadRelease(frame);
    IFrameMouseRelease(frame);
    IFrameTouchRelease(frame);
    IFrameTextRelease(frame);
    IFrameTouchReleaseFinal(frame);
    IFrameTipRelease(frame);
    IFrameTimerRelease(frame);
}

static void DestroyParts(Frame* frame) {
    IFrameRelationDestroy(frame);
    IFrameRectDestroy(frame);
    IFrameNonclientDestroy(frame);
    IFrameMsgDestroy(frame);
    IFrameMouseDestroy(frame);
    IFrameLayoutDestroy(frame);
    IFrameKeyDestroy(frame);
    IFrameGamepadDestroy(frame);
    IFrameCursorDestroy(frame);
    IFrameContentDestroy(frame);
    IFrameCacheDestroy(frame);
}

Frame* IFrameCreateRoot() {
    Frame* frame = new Frame;
    BuildParts(frame, nullptr, 0, 0, nullptr);
    IFrameSetState(frame, FRAME_STATE_CREATED, 0, 0);
    return frame;
}

void IFrameDestroyRoot() {
    if (Frame* root = IFrameGetRoot())
        IFrameDestroy(root);
}

// FrameCreate's steps; *id is the new frame's id even when the frame did not survive them.
static Frame* Create(Frame* parent, uint32_t style, uint32_t childCode, FrameProc proc, uintptr_t createParam,
                     const char16_t* name, uint32_t* id) {
    ASSERT(parent);
    // A child made while its parent is taken apart would outlive the parent's child list.
    ASSERT(!parent->m_tearingDown);
    Frame* frame = new Frame;
    BuildParts(frame, parent, style, childCode, name);
    *id = IFrameGetId(frame);
    TArray<uintptr_t> createParams;
    IFrameMsgBuildClasses(frame, IFrameGetId(parent), proc, createParam, &createParams);
    ApplyStyle(frame);
    IFrameMsgCreateClasses(frame, createParams);
    IFrameSetState(frame, FRAME_STATE_CREATED, 0, 0);
    IFrameNotify(frame, FRAME_NOTIFY_CREATED, 0, 0);
    // The frame itself or its parent may have destroyed it on the way.
    if (!Validate(*id))
        return nullptr;
    IFrameSendMessage(frame, FRAME_MSG_CREATED, 0, 0);
    return Validate(*id) ? frame : nullptr;
}

Frame* IFrameCreate(Frame* parent, uint32_t style, uint32_t childCode, FrameProc proc, uintptr_t createParam,
                    const char16_t* name) {
    uint32_t id;
    return Create(parent, style, childCode, proc, createParam, name, &id);
}

uint32_t FrameCreate(uint32_t parentId, uint32_t style, uint32_t childCode, FrameProc proc, uintptr_t createParam,
                     const char16_t* name) {
    uint32_t id;
    Create(IFrameGetOrRoot(parentId), style, childCode, proc, createParam, name, &id);
    return id;
}

void IFrameDestroy(Frame* frame) {
    ASSERT(frame->state.Test(FRAME_STATE_CREATED));
    ASSERT(!frame->m_tearingDown);
    uint32_t id = IFrameGetId(frame);
    if (!frame->state.Test(FRAME_STATE_DESTROYING)) {
        IFrameSetState(frame, FRAME_STATE_DESTROYING, 0, 0);
        IFrameNotify(frame, FRAME_NOTIFY_DESTROYED, 0, 0);
    }
    if (!Validate(id))
        return;
    while (Frame* child = IFrameGetLastChild(frame)) {
        IFrameDestroy(child);
        if (!Validate(id))
            return;
    }

    frame->m_tearingDown = true;
    IFrameRelationLeaveTables(frame);
    IFrameMsgDestroyClasses(frame);
    ReleaseParts(frame);
    DestroyParts(frame);
    delete frame;
}

void FrameDestroy(uint32_t frameId) {
    ASSERT(frameId);
    if (Frame* frame = IFrameFind(frameId))
        IFrameDestroy(frame);
}

void FrameDestroyChildren(uint32_t frameId) {
    Frame* frame = IFrameGet(frameId);
    while (Frame* child = IFrameGetLastChild(frame)) {
        IFrameDestroy(child);
        if (!Validate(frameId))
            return;
    }
}

int IFrameClose(Frame* frame) {
    uint32_t id = IFrameGetId(frame);
    uint32_t keep = 0;
    IFrameSendMessage(frame, FRAME_MSG_CLOSE_QUERY, 0, (uintptr_t)&keep);
    if (!Validate(id))
        return 1;
    if (keep)
        return 0;
    IFrameNotify(frame, FRAME_NOTIFY_CLOSE, 0, (uintptr_t)&keep);
    if (!Validate(id))
        return 1;
    if (keep)
        return 0;
    IFrameDestroy(frame);
    return 1;
}

void FrameClose(uint32_t frameId) {
    IFrameClose(IFrameGet(frameId));
}
