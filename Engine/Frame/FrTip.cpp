#include "Engine/Frame/FrTip.h"

#include "Engine/Frame/FrFrame.h"

#include <new>
#include <stddef.h>
#include <string.h>

constexpr uint32_t TIP_CHILD_CODE = 0xFFFFFFFF;

// The copied create param, when there is one, lies right after the record.
struct FrameTipRecord {
    uint32_t style;
    FrameProc frameProc;  // null: no tooltip
    const void* createParam;
    uint32_t createBytes;
    uint32_t anchorFlags;
    uint32_t alignFlags;
    Vec2 offset;
    uint32_t capacity;  // bytes of room after the record
};


// The frame the pointer's last routed move found, whose tip is shown.
static Frame* s_active;

static FrameTipRecord* NewRecord(uint32_t capacity) {
    void* memory = ::operator new(sizeof(FrameTipRecord) + capacity);
    FrameTipRecord* record = new (memory) FrameTipRecord{0, nullptr, nullptr, 0, FRAME_TIP_ANCHOR_DEFAULT,
                                                         FRAME_TIP_ALIGN_DEFAULT, {0, 0}, capacity};
    return record;
}

static void FreeRecord(FrameTipRecord* record) {
    ::operator delete(record);
}

static void* CopyOf(FrameTipRecord* record) {
    return record + 1;
}

static Frame* FindTipFrame() {
    Frame* root = IFrameGetRoot();
    if (!root)
        return nullptr;
    return IFrameFind(FrameGetChild(IFrameGetId(root), TIP_CHILD_CODE));
}

static void DestroyTipFrame() {
    Frame* tip = FindTipFrame();
    if (tip && !tip->m_tearingDown)
        IFrameDestroy(tip);
}

bool IFrameTipIsTipFrame(const Frame* frame) {
    return frame && frame == FindTipFrame();
}

// Puts the tip frame's low corner where the record's anchor and alignment say.
static void Place(Frame* tip, const FrameTipRecord& record, uint32_t ownerId) {
    const uint32_t tipId = IFrameGetId(tip);
    const Vec2 size = IFrameMeasure(tip, {0, 0});
    // The measure handlers may have destroyed the tip or its owner.
    if (IFrameFind(tipId) != tip || !IFrameFind(ownerId))
        return;
    const FrameBox owner = FrameGetFrameRect(ownerId);
    Vec2 anchor = {(owner.x0 + owner.x1) / 2, (owner.y0 + owner.y1) / 2};
    if (record.anchorFlags & FRAME_TIP_LOW_X)
        anchor.x = owner.x0;
    else if (record.anchorFlags & FRAME_TIP_HIGH_X)
        anchor.x = owner.x1;
    if (record.anchorFlags & FRAME_TIP_LOW_Y)
        anchor.y = owner.y0;
    else if (record.anchorFlags & FRAME_TIP_HIGH_Y)
        anchor.y = owner.y1;
    Vec2 position = anchor;
    if (!(record.alignFlags & FRAME_TIP_LOW_X))
        position.x -= (record.alignFlags & FRAME_TIP_HIGH_X) ? size.x : size.x / 2;
    if (!(record.alignFlags & FRAME_TIP_LOW_Y))
        position.y -= (record.alignFlags & FRAME_TIP_HIGH_Y) ? size.y : size.y / 2;
    position.x += record.offset.x;
    position.y += record.offset.y;
    FrameSetOrigin(IFrameGetId(tip), position);
}

static void Show(Frame* owner) {
    FRAME_CHECK(owner == s_active, "this == s_active");
    const FrameTipRecord* record = owner->tip.m_record;
    if (!record || !record->frameProc)
        return;
    const uint32_t ownerId = IFrameGetId(owner);
    uint32_t cancel = 0;
    FrameTooltipMsg msg = {ownerId, record->frameProc, record->createParam, &cancel};
    IFrameBroadcast(FRAME_MSG_TOOLTIP, (uintptr_t)&msg, 0);
    if (cancel)
        return;
    // A receiver may have destroyed the owner or changed its tooltip meanwhile.
    if (IFrameFind(ownerId) != owner || s_active != owner || !owner->tip.m_record ||
        !owner->tip.m_record->frameProc)
        return;
    record = owner->tip.m_record;
    const uint32_t tipId = FrameCreate(0, record->style | FRAME_STYLE_POPUP, TIP_CHILD_CODE, record->frameProc,
                                       (uintptr_t)record->createParam, nullptr);
    Frame* tip = IFrameFind(tipId);
    FRAME_CHECK(tip, "frame");
    // The tip frame is never under the pointer.
    FrameSetMouseFlags(tipId, 0, ~0u);
    Place(tip, *record, ownerId);
}

void IFrameTipSetActive(Frame* frame) {
    if (frame == s_active)
        return;
    if (frame) {
        Frame* tip = FindTipFrame();
        if (tip && FrameIsAncestor(IFrameGetId(tip), IFrameGetId(frame)))
            return;
    }
    const uint32_t id = frame ? IFrameGetId(frame) : 0;
    DestroyTipFrame();
    // The tip frame's destroy handlers may have taken the frame along.
    if (frame && IFrameFind(id) != frame)
        frame = nullptr;
    s_active = frame;
    if (frame) {
        FRAME_CHECK(IFrameFind(id) == frame, "CMsg::Validate(id)");
        Show(frame);
    }
}

void IFrameTipHide() {
    IFrameTipSetActive(nullptr);
}

void FrameSetTooltip(uint32_t frameId, uint32_t style, FrameProc frameProc, const void* createParam,
                     uint32_t createBytes) {
    FRAME_CHECK(frameId, "frameId");
    FRAME_CHECK(frameProc, "frameProc");
    FRAME_CHECK(!createBytes || createParam, "!createBytes || createParam");
    Frame* frame = IFrameGet(frameId);
    const bool active = frame == s_active;
    // The shown tip may hold the old copy of the create param: it goes before the copy.
    if (active) {
        DestroyTipFrame();
        // Its destroy handlers may have destroyed the owner.
        if (IFrameFind(frameId) != frame)
            return;
    }
    FrameTipRecord* record = frame->tip.m_record;
    if (!record || record->capacity < createBytes) {
        FrameTipRecord* grown = NewRecord(createBytes);
        if (record) {
            grown->anchorFlags = record->anchorFlags;
            grown->alignFlags = record->alignFlags;
            grown->offset = record->offset;
        }
        // The caller's param may be the old record's own copy.
        if (createBytes)
            memcpy(CopyOf(grown), createParam, createBytes);
        FreeRecord(record);
        record = grown;
        frame->tip.m_record = record;
    } else if (createBytes) {
        memmove(CopyOf(record), createParam, createBytes);
    }
    record->style = style;
    record->frameProc = frameProc;
    record->createBytes = createBytes;
    record->createParam = createBytes ? CopyOf(record) : createParam;
    if (active && s_active == frame && IFrameFind(frameId) == frame)
        Show(frame);
}

void FrameSetTooltipPlacement(uint32_t frameId, uint32_t anchorFlags, uint32_t alignFlags, const Vec2& offset) {
    FRAME_CHECK(frameId, "frameId");
    Frame* frame = IFrameGet(frameId);
    if (!frame->tip.m_record)
        frame->tip.m_record = NewRecord(0);
    FrameTipRecord* record = frame->tip.m_record;
    record->anchorFlags = anchorFlags;
    record->alignFlags = alignFlags;
    record->offset = offset;
    if (frame == s_active) {
        DestroyTipFrame();
        if (s_active == frame && IFrameFind(frameId) == frame)
            Show(frame);
    }
}

void FrameClearTooltip(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    Frame* frame = IFrameGet(frameId);
    if (FrameTipRecord* record = frame->tip.m_record) {
        record->style = 0;
        record->frameProc = nullptr;
        record->createParam = nullptr;
        record->createBytes = 0;
    }
    if (frame == s_active)
        DestroyTipFrame();
}

bool FrameHasTooltip(uint32_t frameId) {
    FRAME_CHECK(frameId, "frameId");
    const FrameTipRecord* record = IFrameGet(frameId)->tip.m_record;
    return record && record->frameProc;
}

void IFrameTipInit(Frame* frame) {
    frame->tip.m_record = nullptr;
}

void IFrameTipRelease(Frame* frame) {
    if (frame == s_active) {
        s_active = nullptr;
        DestroyTipFrame();
    }
    FreeRecord(frame->tip.m_record);
    frame->tip.m_record = nullptr;
}
