#include "Engine/Frame/FrApi.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/IdMgr.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/StrFormat.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtGr.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Frame/FrEvent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgFmt.h"

#include <math.h>

#include <algorithm>
#include <atomic>

// The id table: the id manager's entries, where a released id holds the released marker
// until the next time step, and the ids pending that step in the order they were released.
// The manager hands out the ids; lookups read a plain mirror of its entries instead, which
// only the frame thread writes (every change of the manager's entries goes through the
// three functions below): a live frame's entry is the frame, every other entry is null.
static void* const FRAME_RELEASED = (void*)~(uintptr_t)0;
static IdMgr s_frameIds;
static TArray<uint32_t> s_pendingIds;
static unsigned s_liveFrames;
static TArray<Frame*> s_frameTable;

static Frame* Lookup(uint32_t id) {
    return id < s_frameTable.Count() ? s_frameTable[id] : nullptr;
}

Frame* IFrameFindThroughIdMgr(uint32_t frameId) {
    if (!IdMgrExists(&s_frameIds, frameId))
        return nullptr;
    void* entry = IdMgrGet(&s_frameIds, frameId);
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
    uint32_t id = IdMgrAdd(&s_frameIds, frame);
    while (s_frameTable.Count() <= id)
        s_frameTable.Add(nullptr);
    s_frameTable[id] = frame;
    return id;
}

unsigned IFrameIdRelease(uint32_t frameId) {
    // The manager frees an id onto the top of its free stack and gives out that top first,
    // so freeing the id and adding the marker puts the marker in the id's own entry.
    IdMgrRemove(&s_frameIds, frameId);
    uint32_t marked = IdMgrAdd(&s_frameIds, FRAME_RELEASED);
    ASSERT(marked == frameId);
    s_frameTable[frameId] = nullptr;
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
    // The hooks act only on changes of these bits (the visibility bits for all of them,
    // focus for the content, disabling for keys and mouse, being laid out for the gamepad
    // alone); the layout pass changes other bits of every frame it lays out.
    if (!(changed & (FRAME_STATE_VISIBILITY_MASK | FRAME_STATE_FOCUS | FRAME_STATE_DISABLED))) {
        if (changed & FRAME_STATE_LAID_OUT)
            IFrameGamepadOnState(frame, state, changed);
        return;
    }
    IFrameCacheOnState(frame, state, changed);
    IFrameContentOnState(frame, state, changed);
    IFrameGamepadOnState(frame, state, changed);
    const uint32_t id = IFrameGetId(frame);
    IFrameKeyOnState(frame, state, changed);
    // Lost focus and withdrawn keys run handlers, which may destroy the frame.
    if (Lookup(id) != frame)
        return;
    IFrameMouseOnState(frame, state, changed);
}

void IFrameSetStateCallingEveryHook(Frame* frame, uint32_t set, uint32_t clear, uint32_t toggle) {
    uint32_t old = frame->state.m_bits;
    uint32_t state = toggle ^ (set | (old & ~clear));
    uint32_t changed = state ^ old;
    frame->state.m_bits = state;
    IFrameCacheOnState(frame, state, changed);
    IFrameContentOnState(frame, state, changed);
    IFrameGamepadOnState(frame, state, changed);
    const uint32_t id = IFrameGetId(frame);
    IFrameKeyOnState(frame, state, changed);
    if (Lookup(id) != frame)
        return;
    IFrameMouseOnState(frame, state, changed);
}

bool FrameIsVisible(uint32_t frameId) {
    for (const Frame* frame = IFrameGet(frameId); frame; frame = IFrameGetParent(frame)) {
        if (frame->state.Test(FRAME_STATE_VISIBILITY_MASK))
            return false;
    }
    return true;
}

uint32_t FrameTestState32(uint32_t frameId) {
    return IFrameTestState(IFrameGet(frameId), FRAME_STATE_FOCUS) ? 1 : 0;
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

// ---- The frame system

namespace {

constexpr float SMOOTHING_START = 0.03f;
constexpr float SMOOTHING_RATE = 0.125f;
// Steps this long or longer are taken as they come: a hitch, not jitter.
constexpr float SMOOTHING_LIMIT = 0.25f;
// A window smaller than this shows the interface as if it were this big.
constexpr uint32_t SMALL_WIDTH = 792;
constexpr uint32_t SMALL_HEIGHT = 536;
// Windows with a diagonal under 1280 pixels get texts one tenth smaller.
constexpr uint64_t SMALL_DIAGONAL_SQUARED = 1280 * 1280;
constexpr uint32_t DEFAULT_WIDTH = 1024;
constexpr uint32_t DEFAULT_HEIGHT = 768;
constexpr uint32_t CAPTURE_WIDTH = 640;
constexpr uint32_t CAPTURE_HEIGHT = 480;
constexpr uint32_t CAPTURE_MODE = GR_MODE_HIDDEN;
// The input-method metrics of device mode 0 that status 3 turns on.
constexpr uint32_t IME_STATUS_READY = 3;
constexpr uint32_t IME_METRIC_ENABLED = 2;
constexpr uint32_t IME_METRIC_RESET = 5;

bool s_initialized;
HGrDevice s_device;
float s_rootSize[2];
float s_unitsPerPixel = 1;
uint32_t s_pixelSize[2];
float s_dpiScale = 1;
bool s_sized;
float s_smoothed, s_raw, s_average = SMOOTHING_START, s_carry, s_unsizedTime;
bool s_dpiScaling;
uint32_t s_forcedDpi;
int32_t s_sizeClass;
bool s_clearPending;
void** s_captureBits;
void** s_bufferBits;
uint32_t s_captureCount;
// Written by the event context's thread, read by the game commands' thread.
std::atomic<bool> s_gamepadMode;
int32_t s_gamepadIndex = -1;

float DpiScale(const uint32_t dpi[2]) {
    if (!s_dpiScaling)
        return 1;
    if (s_forcedDpi)
        return (float)s_forcedDpi / 96;
    uint32_t x = dpi[0] ? dpi[0] : 96, y = dpi[1] ? dpi[1] : 96;
    return (float)(x < y ? x : y) / 96;
}

void SetRootSize(uint32_t width, uint32_t height, float scale) {
    if (scale < 1)
        scale = 1;
    FrameFontSetScale(scale);
    float w = (float)width, h = (float)height;
    float textScale = FrameGetTextScale();
    if (width < SMALL_WIDTH || height < SMALL_HEIGHT) {
        float k = std::min(h / SMALL_HEIGHT, w / SMALL_WIDTH);
        if (k > 0) {
            w /= k;
            h /= k;
        }
    } else if ((uint64_t)width * width + (uint64_t)height * height < SMALL_DIAGONAL_SQUARED) {
        textScale *= 0.9f;
    }
    s_unitsPerPixel = 1 / textScale;
    s_rootSize[0] = w / textScale;
    s_rootSize[1] = h / textScale;
    IFrameSetScreenSize(s_rootSize[0], s_rootSize[1]);
    IFrameSetUnitsPerPixel(s_unitsPerPixel);
    if (width == s_pixelSize[0] && height == s_pixelSize[1])
        return;
    s_dpiScale = scale;
    s_pixelSize[0] = width;
    s_pixelSize[1] = height;
    IFrameBroadcast(FRAME_MSG_ROOT_RESIZED, 0, 0);
}

// From the window's client size and DPI; a window without a size yet counts as the default.
void SetRootFromWindow() {
    uint32_t size[2], dpi[2];
    EventOsGetClientSize(size);
    EventOsGetDpi(dpi);
    if (size[0] && size[1])
        SetRootSize(size[0], size[1], DpiScale(dpi));
    else
        SetRootSize(DEFAULT_WIDTH, DEFAULT_HEIGHT, 1);
}

void OnScreenChanged() {
    FrameLayoutReset();
    IFrameCursorOnScreenChange();
    s_clearPending = true;
}

bool CaptureFolderExists() {
    TArray<PathFindEntry> entries;
    PathFindFiles(&entries, u"Capture", PATH_FIND_DIRECTORIES);
    return entries.Count() != 0;
}

void StartCapture(HGrDevice device) {
    FrameShowCursor(false);
    GrDeviceSetModeMetric(device, CAPTURE_MODE, GR_METRIC_WIDTH, CAPTURE_WIDTH);
    GrDeviceSetModeMetric(device, CAPTURE_MODE, GR_METRIC_HEIGHT, CAPTURE_HEIGHT);
    GrDeviceSetMode(device, CAPTURE_MODE);
    const Coord2u dims = {CAPTURE_WIDTH, CAPTURE_HEIGHT};
    FRAME_CHECK(!s_captureBits, "!s_captureBits");
    s_captureBits = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    FRAME_CHECK(!s_bufferBits, "!s_bufferBits");
    s_bufferBits = GrImageCreate(GR_FORMAT_RGB_888, dims, 1, nullptr);
}

void CaptureFrame() {
    const uint32_t size[2] = {CAPTURE_WIDTH, CAPTURE_HEIGHT};
    GrDeviceReadPixels(s_device, GR_FORMAT_ARGB_8888, size, s_captureBits[0]);
    const Coord2u dims = {CAPTURE_WIDTH, CAPTURE_HEIGHT};
    char16_t name[32];
    StrPrintf(name, 32, u"Capture\\%08u.bmp", s_captureCount++);
    if (!GrImageBlt(s_bufferBits, nullptr, GR_FORMAT_RGB_888, s_captureBits, nullptr, GR_FORMAT_ARGB_8888, dims, 1,
                    0) ||
        !GrImageSaveToFile(name, s_bufferBits, nullptr, GR_FORMAT_RGB_888, dims, 1))
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Frame: capture file %S not written", name);
}

void FreeCapture() {
    if (s_captureBits)
        GrImageFree(s_captureBits);
    s_captureBits = nullptr;
    if (s_bufferBits)
        GrImageFree(s_bufferBits);
    s_bufferBits = nullptr;
}

// Engine event handlers.

void OnTimeStep(const EventHeader* header, const void* data) {
    if (!IFrameEventSizeOk(header, sizeof(uint32_t)))
        return;
    const float raw = (float)EventGetU32(data, 0) / 1000;
    s_raw = raw;
    if (raw < SMOOTHING_LIMIT) {
        s_average += (raw - s_average) * SMOOTHING_RATE;
        s_smoothed = s_average + s_carry * SMOOTHING_RATE;
        s_carry += raw - s_smoothed;
    } else {
        s_smoothed = raw + s_carry;
        s_carry = 0;
    }
    if (s_smoothed <= 0)
        return;
    IFrameReleaseIds();
    FrameTimeMsg msg = {s_smoothed, raw};
    IFrameBroadcast(FRAME_MSG_FRAME_TIME, (uintptr_t)&msg, 0);
}

void OnRenderTick(const EventHeader* header, const void* data) {
    // The event system gives every render event its frame report, replayed ones too.
    FRAME_CHECK(header->param, "param");
    if (!IFrameEventSizeOk(header, sizeof(uint32_t)))
        return;
    if (s_smoothed <= 0)
        return;
    FrameUpdateMsg update = {s_smoothed, s_raw, header->param};
    IFrameBroadcast(FRAME_MSG_UPDATE, (uintptr_t)&update, 0);
    IFrameTimerRun(s_raw);
    if (!s_sized) {
        s_unsizedTime += s_smoothed;
        return;
    }
    float renderElapsed = s_smoothed;
    if (s_unsizedTime != 0) {
        renderElapsed = s_unsizedTime;
        s_unsizedTime = 0;
    }
    FRAME_CHECK(renderElapsed >= 0, "renderElapsed >= 0");
    float clamped = std::min(renderElapsed, 1.0f);

    FrameLayoutPass();
    IFrameMouseUpdate();
    IFrameGamepadUpdate(EventGetU32(data, 0));
    GrDeviceValidate(s_device);
    IFrameBroadcast(FRAME_MSG_PREPARE, (uintptr_t)&clamped, 0);
    FrameContentTick(clamped);
    IFrameCursorUpdate();
    if (s_clearPending) {
        GrDeviceClear(s_device, GR_CLEAR_COLOR_AND_DEPTH, 0);
        s_clearPending = false;
    }
    FrameRenderFrames(clamped);
    IFrameCursorDraw();
    if (s_captureBits)
        CaptureFrame();
    IFrameBroadcast(FRAME_MSG_RENDER_DONE, 0, 0);
    GrDeviceEndFrame(s_device);
}

void OnDpiChanged(const EventHeader* header, const void* data) {
    if (!IFrameEventSizeOk(header, 2 * sizeof(uint32_t)) || !s_sized)
        return;
    const uint32_t dpi[2] = {EventGetU32(data, 0), EventGetU32(data, 1)};
    uint32_t size[2];
    EventOsGetClientSize(size);
    SetRootSize(size[0], size[1], DpiScale(dpi));
    OnScreenChanged();
}

void OnClientSize(const EventHeader* header, const void* data) {
    if (!IFrameEventSizeOk(header, 2 * sizeof(uint32_t)))
        return;
    const uint32_t width = EventGetU32(data, 0), height = EventGetU32(data, 1);
    const bool usable = width && height;
    if (!s_sized || usable) {
        s_sized = usable;
        if (usable) {
            uint32_t dpi[2];
            EventOsGetDpi(dpi);
            SetRootSize(width, height, DpiScale(dpi));
            OnScreenChanged();
        }
    } else {
        // Minimised: nothing is drawn, and the time till the restore is not made up for.
        s_sized = false;
        s_unsizedTime = 0;
    }
}

void OnImeStatus(const EventHeader* header, const void* data) {
    if (!IFrameEventSizeOk(header, 3 * sizeof(uint32_t)))
        return;
    const uint32_t first = EventGetU32(data, 0), status = EventGetU32(data, 2);
    if (status == IME_STATUS_READY && first == 0 &&
        GrDeviceGetModeMetric(s_device, GR_MODE_FULL_SCREEN, IME_METRIC_ENABLED) == 0) {
        GrDeviceSetModeMetric(s_device, GR_MODE_FULL_SCREEN, IME_METRIC_ENABLED, 1);
        GrDeviceSetModeMetric(s_device, GR_MODE_FULL_SCREEN, IME_METRIC_RESET, 0);
    }
    const uint32_t old = IFrameKeyGetImeStatus();
    IFrameKeyOnImeStatus(header, data);
    if (old != status) {
        FrameImeStatusMsg msg = {old, status};
        IFrameBroadcast(FRAME_MSG_IME_STATUS, (uintptr_t)&msg, 0);
    }
}

void OnPosted(const EventHeader* header, const void* data) {
    EventMessage message;
    if (!EventMessageGet(data, header->bytes, &message)) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Frame: posted event dropped: %u data bytes do not hold its message",
                            header->bytes);
        return;
    }
    FramePostedMsg msg = {message.messageId, message.target, message.bytes, message.data};
    IFrameBroadcast(FRAME_MSG_POSTED, (uintptr_t)&msg, 0);
}

void OnEvent37(const EventHeader* header, const void*) {
    if (IFrameEventSizeOk(header, 0))
        IFrameBroadcast(FRAME_MSG_ENGINE_EVENT_37, 0, 0);
}

struct HandlerEntry {
    unsigned id;
    EventHandler handler;
};

const HandlerEntry s_handlers[] = {
    {EVENT_TICK, OnTimeStep},
    {EVENT_FRAME, OnRenderTick},
    {EVENT_CHAR, IFrameKeyOnChar},
    {EVENT_MOUSE_LOCK, IFrameCursorOnShowState},
    {EVENT_DPI_CHANGED, OnDpiChanged},
    {EVENT_IME_CANDIDATE_CLOSE, IFrameKeyOnImeEvent},
    {EVENT_IME_CANDIDATE_OPEN, IFrameKeyOnImeEvent},
    {EVENT_IME_CANDIDATE_CHANGE, IFrameKeyOnImeEvent},
    {EVENT_IME_CHAR, IFrameKeyOnImeEvent},
    {EVENT_IME_STATE, OnImeStatus},
    {EVENT_IME_READING, IFrameKeyOnImeEvent},
    {EVENT_IME_READING_CLOSE, IFrameKeyOnImeEvent},
    {EVENT_IME_SELECTION, IFrameKeyOnImeEvent},
    {EVENT_IME_COMPOSITION, IFrameKeyOnImeEvent},
    {EVENT_KEY_DOWN, IFrameKeyOnKeyDown},
    {EVENT_KEY_UP, IFrameKeyOnKeyUp},
    {EVENT_MOUSE_DOWN, IFrameMouseOnButtonDown},
    {EVENT_MOUSE_LEAVE, IFrameMouseOnLeave},
    {EVENT_MOUSE_MOVE, IFrameMouseOnMove},
    {EVENT_MOUSE_DELTA, IFrameMouseOnLockedDelta},
    {EVENT_MOUSE_UP, IFrameMouseOnButtonUp},
    {EVENT_MOUSE_WHEEL, IFrameMouseOnWheel},
    {EVENT_MESSAGE, OnPosted},
    {EVENT_IME_NOTIFY, OnEvent37},
    {EVENT_CLIENT_SIZE, OnClientSize},
    {EVENT_PAD_CONNECTED, IFrameGamepadOnAdded},
    {EVENT_PAD_DISCONNECTED, IFrameGamepadOnRemoved},
    {EVENT_PAD_AXIS, IFrameGamepadOnAxis},
    {EVENT_PAD_BUTTON_DOWN, IFrameGamepadOnButtonDown},
    {EVENT_PAD_BUTTON_UP, IFrameGamepadOnButtonUp},
    {EVENT_TOUCH_RESERVED, IFrameTouchOnCancel},
    {EVENT_TOUCH_DOWN, IFrameTouchOnDown},
    {EVENT_TOUCH_MOVE, IFrameTouchOnMove},
    {EVENT_TOUCH_UP, IFrameTouchOnUp},
};

// The context the handlers were registered on.
EventContext* s_context;

}  // namespace

void FrameSystemInit(HGrDevice device) {
    FRAME_CHECK(!s_initialized, "!s_initialized");
    FRAME_CHECK(device, "device");
    if (EventIsPlayback() && CaptureFolderExists())
        StartCapture(device);
    // The binding lasts as long as the interactive context: a frame system started again
    // on it finds its device bound.
    HGrDevice bound = EventGetGrDevice();
    if (!bound)
        EventSetGrDevice(device);
    else
        FRAME_CHECK(IGrDeviceGet(bound) == IGrDeviceGet(device), "device == EventGetGrDevice()");
    s_device = device;
    IFrameCacheSetDevice(device);
    s_context = EventContextGetActive();
    for (const HandlerEntry& entry : s_handlers)
        EventSetHandler(entry.id, entry.handler, 0);

    s_smoothed = s_raw = s_carry = s_unsizedTime = 0;
    s_average = SMOOTHING_START;
    s_clearPending = false;
    s_pixelSize[0] = s_pixelSize[1] = 0;
    uint32_t size[2], dpi[2];
    EventOsGetClientSize(size);
    EventOsGetDpi(dpi);
    s_sized = size[0] && size[1] && dpi[0] && dpi[1];
    if (s_sized)
        SetRootSize(size[0], size[1], DpiScale(dpi));
    else
        SetRootSize(DEFAULT_WIDTH, DEFAULT_HEIGHT, 1);
    IFrameCreateRoot();
    s_initialized = true;
}

void FrameSystemShutdown() {
    if (!s_initialized)
        return;
    IFrameDestroyRoot();
    // No time step comes any more to give the tree's ids back.
    IFrameReleaseIds();
    FreeCapture();
    IFrameGamepadShutdown();
    FrameFlushArtCache();
    FrameFontShutdown();
    if (!PropIsDefault() && EventContextGetActive() == s_context) {
        for (const HandlerEntry& entry : s_handlers)
            EventRemoveHandler(entry.id, entry.handler);
    }
    s_context = nullptr;
    IFrameCacheSetDevice(nullptr);
    s_device = nullptr;
    s_initialized = false;
}

bool FrameSystemIsInitialized() {
    return s_initialized;
}

void FrameSetDpiScaling(bool enabled, uint32_t forcedDpi) {
    if (enabled == s_dpiScaling && forcedDpi == s_forcedDpi)
        return;
    s_dpiScaling = enabled;
    s_forcedDpi = forcedDpi;
    SetRootFromWindow();
    FrameLayoutReset();
}

void FrameSetInterfaceSize(int32_t sizeClass) {
    s_sizeClass = sizeClass;
    FrameFontSetSizeClass(sizeClass);
    SetRootFromWindow();
    FrameLayoutReset();
}

int32_t FrameGetInterfaceSize() {
    return s_sizeClass;
}

bool FrameIsInterfaceSizeAuto() {
    return false;
}

void FrameSetLanguage(uint32_t language, uint32_t flags) {
    if (!(flags & 1)) {
        FrameFontSetGroup((int32_t)language);
        SetRootFromWindow();
        FrameLayoutReset();
    }
    FrameNcRedecodeTitles();
    FrameLanguageMsg msg = {language, (flags >> 1) & 1};
    IFrameBroadcast(FRAME_MSG_LANGUAGE, (uintptr_t)&msg, 0);
}

void FrameSetSizeOffset(int32_t offset) {
    FrameFontSetSizeOffset(offset);
    FrameLayoutReset();
}

bool FrameIsMouseButtonDown(uint32_t button) {
    FRAME_CHECK(button < EVENT_BUTTONS, "button < BUTTONS");
    return EventIsButtonDown(button);
}

bool FrameIsKeyDown(uint32_t key) {
    FRAME_CHECK(key < EVENT_KEYS, "key < KEYS");
    return EventIsKeyDown(key);
}

bool FrameIsKeyToggled(uint32_t key) {
    FRAME_CHECK(key < EVENT_KEYS, "key < KEYS");
    return EventIsKeyToggled(key);
}

void FrameRoundRectToPixel(const float rect[4], float out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = ceilf(rect[i] / s_unitsPerPixel - 0.01f) * s_unitsPerPixel;
}

float FrameGetFrameTime() {
    return s_smoothed;
}

float FrameGetRawFrameTime() {
    return s_raw;
}

bool FrameIsGamepadMode() {
    return s_gamepadMode.load();
}

void FrameSetGamepadMode(bool on, int32_t gamepadIndex) {
    if (!IFrameGamepadIsEnabled())
        return;
    if (!on)
        gamepadIndex = -1;
    const bool changed = on != s_gamepadMode.load();
    if (changed) {
        s_gamepadMode = on;
        if (on)
            IFrameTipHide();
        IFrameGamepadOnModeSwitch(on);
    } else if (gamepadIndex == s_gamepadIndex) {
        return;
    }
    s_gamepadIndex = gamepadIndex;
    FrameGamepadModeMsg msg = {gamepadIndex, on ? 1u : 0u};
    IFrameBroadcast(FRAME_MSG_GAMEPAD_MODE, (uintptr_t)&msg, 0);
}

// The gamepad in use, or -1 outside gamepad mode.
int32_t FrameGetGamepadIndex() {
    return s_gamepadMode.load() ? s_gamepadIndex : -1;
}
