#include "Engine/Gr/GrDevice.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsStr.h"
#include "Base/Rtl/Log.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/Dx9/Dx9Entry.h"
#include "Engine/Gr/Fnt/FntRamp.h"
#include "Engine/Gr/Gles3/GlEntry.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrDebug.h"
#include "Engine/Gr/GrFont.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrMaterialFile.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTextureCube.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgFmt.h"

// Do not use this interface on this adapter.
constexpr uint32_t DDI_COMPAT_REJECT = 0x80000;
// The only capabilities the engine may take away from a driver.
constexpr uint32_t GR_CAPS_DISABLEABLE = 0x8000 | 0x1000000 | 0x2000000;
constexpr uint32_t GR_CONSTANT_GROWTH_STEP = 16;
constexpr uint32_t GR_SHADER_QUALITY_HIGH = 3;

// Frame times: 100 ns units per millisecond; a frame this long or longer is a pause.
constexpr uint64_t FILE_TIME_PER_MS = 10000;
constexpr float GR_FRAME_PAUSE_SECONDS = 0.25f;
constexpr float GR_FRAME_SMOOTHING = 0.125f;
constexpr float GR_FRAME_TIME_START = 0.03f;

static CGrDevice* s_defaultDevice;
static unsigned s_deviceCount;
static uint32_t s_chosenInterface;  // 0 until chosen
// The smoothed frame time (seconds) and the carry of what the shown time left out.
static float s_smoothTime = GR_FRAME_TIME_START;
static float s_smoothCarry;

static DdiEntry s_driverEntries[GR_QUEUES] = {Dx9DdiEntry, GlDdiEntry, NullDdiEntry};

// The pending bit each metric's change sets; the adapter facts (17 to 25) set none.
static const uint32_t s_metricPending[GR_METRICS] = {
    0x1, 0x4, 0x8, 0x10, 0x20, 0x100,                      // 0-5
    0x400, 0x400, 0x800, 0x1000, 0x2000, 0x2000,           // 6-11
    0x4000, 0x8000, 0x20000, 0x800, GR_PENDING_FRAME_STYLE, // 12-16
    0, 0, 0, 0, 0, 0, 0, 0, 0,                             // 17-25
};

static void CheckOutsideSubFrame(const CGrDevice* ptr) {
    if (ptr->InSubFrame())
        AssertFail("!ptr->InSubFrame()", ASSERT_FILE, __LINE__);
}

// Unlike the textures, the device's targets and cursor are held through their instances.
static void ReplaceTexture(CIGrTexture** held, CIGrTexture* texture) {
    if (texture)
        texture->IncRef();
    if (*held)
        (*held)->DecRef();
    *held = texture;
}

CGrDevice::CGrDevice(uint32_t interfaceId)
    : m_debug(nullptr),
      m_debugMode(GR_DEBUG_NONE),
      m_resetFlag(0),
      m_inFrame(0),
      m_inSubFrame(0),
      m_interfaceId(interfaceId),
      m_constants(GR_CONSTANT_GROWTH_STEP),
      m_metrics{},
      m_valid{},
      m_mode(GR_MODES),
      m_parentWindow(nullptr),
      m_queueFlushing(GR_QUEUES),
      m_cursor(nullptr),
      m_colorTarget(nullptr),
      m_depthTarget(nullptr),
      m_resetCount(0),
      m_title(nullptr),
      m_pending(GR_PENDING_CREATION),
      m_lastFrameTime(0),
      m_frameGraph(nullptr),
      m_modelCounts{} {
    for (TArray<uint8_t>& queue : m_queues)
        queue.SetGrowthStep(GR_QUEUE_GROWTH_STEP);
    m_hazeStack.Add(GrHaze{0, 0, 0, 0, 0});
    for (uint32_t mode = 0; mode < GR_MODES; ++mode) {
        m_metrics[mode][GR_METRIC_SHADER_QUALITY] = GR_SHADER_QUALITY_HIGH;
        m_valid[mode] = 1u << GR_METRIC_SHADER_QUALITY;
    }
    IGrIdObjectAssignId(this, DDI_ID_DEVICE);
    ++s_deviceCount;
    static const char16_t* const seriesNames[] = {u"Time", u"Smooth time"};
    static const uint32_t seriesColors[] = {0xFF4040FF, 0xFFFFFF00};
    static const float range[2] = {0, 100};
    m_frameGraph = GrPerfGraphCreateObject(u"Frame Time (ms)", 2, seriesNames, seriesColors, range, 0, nullptr);
}

CGrDevice::~CGrDevice() {
    IGrModelReleaseRenderRefs(m_id);
    GrFontEndFrame();
    static_cast<DdiCmd*>(GrDeviceQueueAppend(this, 2, sizeof(DdiCmd)))->type = DDI_CMD_DESTROY_CONTEXT;
    GrDeviceFlushQueues(this);
    IGrIdForgetDevice(m_id);
    if (m_debug)
        m_debug->DecRef();
    ReplaceTexture(&m_cursor, nullptr);
    ReplaceTexture(&m_colorTarget, nullptr);
    ReplaceTexture(&m_depthTarget, nullptr);
    MemFree(m_title);
    m_title = nullptr;
    if (m_frameGraph)
        m_frameGraph->DecRef();
    if (s_defaultDevice == this)
        s_defaultDevice = nullptr;
    ASSERT(s_deviceCount);
    if (!--s_deviceCount) {
        IGrTransformShutdown();
        FntRampAge(true);
    }
    // The queues, constants and haze stack go with the members; the id goes last.
}

CGrDevice* IGrDeviceGet(HGrDevice device) {
    CGrDevice* ptr;
    if (device) {
        // Only id objects are held under the device key.
        CGrIdObject* object = static_cast<CGrIdObject*>(HandleGetObject(device, GR_DEVICE_ACCESS_KEY));
        if (object && object->m_type != DDI_ID_DEVICE) {
            LogWrite(LOG_TYPE_ERROR, "Unexpected type on id object.  Expected %u, got %u.", DDI_ID_DEVICE,
                     object->m_type);
            AssertFail("ptr->m_type == type", ASSERT_FILE, __LINE__);
        }
        ptr = static_cast<CGrDevice*>(object);
    } else {
        ptr = s_defaultDevice;
    }
    ASSERT(ptr);
    return ptr;
}

CGrDevice* IGrDeviceFromIndex(uint32_t deviceId) {
    return static_cast<CGrDevice*>(IGrIdGetObject(DDI_ID_DEVICE, deviceId));
}

HGrDevice GrDeviceCreate(uint32_t interfaceId, uint32_t adapter, HGrDevice templateDevice) {
    CGrDevice* templatePtr = templateDevice ? IGrDeviceGet(templateDevice) : nullptr;
    if (!interfaceId)
        interfaceId = GrDeviceChooseInterface();
    CGrDevice* device = new CGrDevice(interfaceId);
    if (templatePtr) {
        memcpy(device->m_metrics, templatePtr->m_metrics, sizeof(device->m_metrics));
        memcpy(device->m_valid, templatePtr->m_valid, sizeof(device->m_valid));
        device->m_mode = templatePtr->m_mode;
        device->m_title = templatePtr->m_title ? StrDupA(templatePtr->m_title) : nullptr;
    }
    DdiCmdCreateContext create = {{sizeof(create), DDI_CMD_CREATE_CONTEXT}, adapter, IGrDdiServicesGet()};
    GrDeviceQueueAppendCopy(device, 2, &create, sizeof(create));
    if (!GrDeviceFlushQueues(device)) {
        delete device;
        return nullptr;
    }
    if (!s_defaultDevice)
        s_defaultDevice = device;
    ASSERT(PropIsInteractive());
    return HandleCreate(device, "HGrDevice", GR_DEVICE_ACCESS_KEY);
}

bool GrDeviceExists() {
    return s_defaultDevice != nullptr;
}

void GrDeviceSetDefault(HGrDevice device) {
    ASSERT(device);
    s_defaultDevice = IGrDeviceGet(device);
}

uint32_t GrDeviceGetDefaultId() {
    return s_defaultDevice ? s_defaultDevice->m_id : DDI_INVALID_ID;
}

unsigned IGrDeviceGetCount() {
    return s_deviceCount;
}

uint32_t GrDeviceGetInterface(HGrDevice device) {
    return IGrDeviceGet(device)->m_interfaceId;
}

uint32_t GrDeviceGetResetCount(HGrDevice device) {
    return IGrDeviceGet(device)->m_resetCount;
}

uint32_t GrDeviceGetDebugMode(HGrDevice device) {
    return IGrDeviceGet(device)->m_debugMode;
}

uint32_t GrDeviceChooseInterface() {
    if (s_chosenInterface)
        return s_chosenInterface;
    static const uint32_t order[] = {GR_INTERFACE_NULL, GR_INTERFACE_DX9, GR_INTERFACE_GLES};
    s_chosenInterface = GR_INTERFACE_DX9;
    for (uint32_t interfaceId : order) {
        uint32_t flags = 0;
        if (GrDeviceProbeInterface(interfaceId, 0, 0, nullptr, &flags, nullptr) && !(flags & DDI_COMPAT_REJECT)) {
            s_chosenInterface = interfaceId;
            break;
        }
    }
    return s_chosenInterface;
}

void IGrDeviceForgetChoice() {
    s_chosenInterface = 0;
    s_smoothTime = GR_FRAME_TIME_START;
    s_smoothCarry = 0;
}

bool GrDeviceProbeInterface(uint32_t interfaceId, uint32_t adapter, uint32_t nameChars, char16_t* name,
                            uint32_t* flags, uint32_t* videoMemory) {
    if (name && nameChars)
        name[0] = 0;
    if (flags)
        *flags = 0;
    if (videoMemory)
        *videoMemory = 0;
    if (!interfaceId)
        interfaceId = GrDeviceChooseInterface();
    DdiCmdProbeAdapter probe = {{sizeof(probe), DDI_CMD_PROBE_ADAPTER}, adapter, nameChars, name, flags, videoMemory};
    return GrDeviceCallDriver(interfaceId, 0, sizeof(probe), &probe) == DDI_RESULT_OK;
}

bool GrDeviceEnumDisplayMode(uint32_t interfaceId, uint32_t adapter, uint32_t modeIndex, uint32_t* width,
                             uint32_t* height, uint32_t* colorBits, uint32_t* refreshRate) {
    ASSERT(width);
    ASSERT(height);
    ASSERT(refreshRate);
    ASSERT(colorBits);
    *width = *height = *colorBits = *refreshRate = 0;
    if (!interfaceId)
        interfaceId = GrDeviceChooseInterface();
    DdiCmdEnumModes modes = {
        {sizeof(modes), DDI_CMD_ENUM_MODES}, adapter, modeIndex, width, height, colorBits, refreshRate};
    return GrDeviceCallDriver(interfaceId, 0, sizeof(modes), &modes) == DDI_RESULT_OK;
}

// Frames.

void IGrDeviceOpenFrame(CGrDevice* device) {
    device->m_inFrame = 1;
    if (!device->m_inSubFrame) {
        IGrDeviceSendPendingChanges(device);
        device->m_inSubFrame = 1;
    }
}

// The flush that ends a sub-frame also lets go of what the drawn models and lights held.
static bool FlushSubFrame(CGrDevice* device) {
    bool accepted = GrDeviceFlushQueues(device);
    IGrModelReleaseRenderRefs(device->m_id);
    IGrLightReleaseSlots();
    device->m_inSubFrame = 0;
    return accepted;
}

void GrDeviceClear(HGrDevice device, uint32_t flags, uint32_t color) {
    CGrDevice* ptr = IGrDeviceGet(device);
    IGrDeviceOpenFrame(ptr);
    if (ptr->m_debug)
        GrDebugAdjustClear(ptr->m_debug, &flags, &color);
    DdiCmdBeginScene cmd = {{sizeof(cmd), DDI_CMD_BEGIN_SCENE}, flags, color};
    GrDeviceQueueAppendCopy(ptr, 2, &cmd, sizeof(cmd));
}

bool GrDeviceFlush(HGrDevice device) {
    CGrDevice* ptr = IGrDeviceGet(device);
    IGrDeviceOpenFrame(ptr);
    return FlushSubFrame(ptr);
}

// Smooths the frame time and feeds the device's graph {raw ms, shown ms}.
static void RecordFrameTime(CGrDevice* device) {
    uint64_t now = TimeGet64();
    float ms = (float)(now - device->m_lastFrameTime) / (float)FILE_TIME_PER_MS;
    float seconds = ms / 1000;
    float shown;
    if (seconds < GR_FRAME_PAUSE_SECONDS) {
        s_smoothTime += (seconds - s_smoothTime) * GR_FRAME_SMOOTHING;
        shown = s_smoothTime + GR_FRAME_SMOOTHING * s_smoothCarry;
        s_smoothCarry += seconds - shown;
    } else {
        // A pause: shown as it was, and the smoothing does not learn from it.
        shown = seconds + s_smoothCarry;
        s_smoothCarry = 0;
    }
    device->m_lastFrameTime = now;
    const float values[2] = {ms, shown * 1000};
    GrPerfGraphUpdateObject(device->m_frameGraph, values);
}

void GrDeviceEndFrame(HGrDevice device) {
    CGrDevice* ptr = IGrDeviceGet(device);
    IGrDeviceOpenFrame(ptr);
    if (!ptr->InFrame())
        AssertFail("InFrame()", ASSERT_FILE, __LINE__);
    // The graph's samples travel on the default device; a device that outlived the default
    // one has nowhere to send them.
    if (ptr->m_frameGraph && s_defaultDevice)
        RecordFrameTime(ptr);
    DdiCmdPresent present = {{sizeof(present), DDI_CMD_PRESENT}, ptr->m_resetFlag};
    GrDeviceQueueAppendCopy(ptr, 2, &present, sizeof(present));
    ptr->m_resetFlag = 0;
    if (ptr->InSubFrame())
        FlushSubFrame(ptr);
    ptr->m_inFrame = 0;
    GrFontEndFrame();
    IGrLightEndFrame();
    GrPerfFrameEnd();
    IGrTextureResetFrameCount();
    GrMaterialPollFiles();
    IGrTextureEndFrame();
    IGrTextureCubeEndFrame();
    FntRampAge(false);
}

// Driver requests.

bool GrDeviceReset(HGrDevice device) {
    CGrDevice* ptr = IGrDeviceGet(device);
    bool accepted = GrDeviceFlushQueues(ptr);
    DdiCmd reset = {sizeof(DdiCmd), DDI_CMD_RESET};
    GrDeviceCallDriver(ptr->m_interfaceId, ptr->m_id, sizeof(reset), &reset);
    ++ptr->m_resetCount;
    return accepted;
}

uint32_t GrDeviceCallDriver(uint32_t interfaceId, uint32_t deviceId, uint32_t bytes, const void* buffer) {
    switch (interfaceId) {
    case GR_INTERFACE_DX9:
    case GR_INTERFACE_GLES:
    case GR_INTERFACE_NULL:
        return s_driverEntries[interfaceId - 1](deviceId, bytes, buffer);
    default:
        ASSERT_SWITCH(interfaceId);
    }
}

DdiEntry IGrDeviceSetDriverEntry(uint32_t interfaceId, DdiEntry entry) {
    ASSERT(interfaceId >= GR_INTERFACE_DX9 && interfaceId <= GR_INTERFACE_NULL);
    ASSERT(entry);
    DdiEntry previous = s_driverEntries[interfaceId - 1];
    s_driverEntries[interfaceId - 1] = entry;
    return previous;
}

void GrDeviceReadPixels(HGrDevice device, uint32_t format, const uint32_t size[2], void* bits) {
    CGrDevice* ptr = IGrDeviceGet(device);
    ASSERT(bits);
    uint32_t flags = ImgFmtClassify(format);
    ASSERT(!(flags & IMG_FMT_COMPRESSED));
    if (ptr->InSubFrame())
        FlushSubFrame(ptr);
    DdiCmdReadPixels read = {
        {sizeof(read), DDI_CMD_READ_PIXELS}, GrDeviceReadPixelsCallback, format, size[0], size[1], bits};
    GrDeviceQueueAppendCopy(ptr, 2, &read, sizeof(read));
    GrDeviceFlushQueues(ptr);
}

void GrDeviceReadPixelsCallback(void* dest, uint32_t destFormat, const uint32_t* destSize, const void* source,
                                uint32_t sourceFormat, const uint32_t* sourceSize, uint32_t sourcePitch) {
    unsigned destPitch = destSize[0] * ImgFmtGetBitCount(destFormat) / 8;
    if (!source) {
        memset(dest, 0, (size_t)destPitch * destSize[1]);
        return;
    }
    Coord2u overlap = {destSize[0] < sourceSize[0] ? destSize[0] : sourceSize[0],
                       destSize[1] < sourceSize[1] ? destSize[1] : sourceSize[1]};
    if (!overlap.x || !overlap.y)
        return;
    void* destLevels[1] = {dest};
    const void* sourceLevels[1] = {source};
    unsigned destPitches[1] = {destPitch};
    unsigned sourcePitches[1] = {sourcePitch};
    ImgBltLevels(destLevels, nullptr, destFormat, destPitches, sourceLevels, nullptr, sourceFormat, sourcePitches,
                 overlap, 1, 0, nullptr);
}

bool GrDeviceCopyBackBuffer(HGrDevice device, HGrTexture texture) {
    CGrDevice* ptr = IGrDeviceGet(device);
    CheckOutsideSubFrame(ptr);
    CIGrTexture* texturePtr = IGrTextureGet(texture);
    DdiCmdCopyBackBuffer cmd = {{sizeof(cmd), DDI_CMD_COPY_BACK_BUFFER}, IGrTextureGetId(texturePtr)};
    GrDeviceQueueAppendCopy(ptr, 2, &cmd, sizeof(cmd));
    return GrDeviceFlushQueues(ptr);
}

bool GrDeviceValidateMaterial(HGrDevice device, HandleRec* material) {
    CGrDevice* devicePtr = IGrDeviceGet(device);
    if (!devicePtr)
        AssertFail("devicePtr", ASSERT_FILE, __LINE__);
    GrMaterial* materialPtr = static_cast<GrMaterial*>(HandleGetObject(material, GR_MATERIAL_ACCESS_KEY));
    if (!materialPtr)
        AssertFail("materialPtr", ASSERT_FILE, __LINE__);
    if (devicePtr->InSubFrame())
        AssertFail("!devicePtr->InSubFrame()", ASSERT_FILE, __LINE__);
    if (!GrMaterialIsReady(material))
        return false;
    uint32_t shaderId, shaderFlags, textureSetId, materialFlags, sortOrder;
    IGrMaterialGetDrawInfo(materialPtr, &shaderId, &shaderFlags, &textureSetId, &materialFlags, &sortOrder);
    DdiCmdValidateMaterial cmd = {{sizeof(cmd), DDI_CMD_VALIDATE_MATERIAL}, shaderId};
    GrDeviceQueueAppendCopy(devicePtr, 2, &cmd, sizeof(cmd));
    return GrDeviceFlushQueues(devicePtr);
}

void GrDeviceSetRenderTarget(HGrDevice device, HGrTexture texture, bool useDepthBuffer, HGrTexture depthTexture) {
    CGrDevice* ptr = IGrDeviceGet(device);
    ASSERT(texture || useDepthBuffer);
    ASSERT(!depthTexture || useDepthBuffer);
    CIGrTexture* texturePtr = nullptr;
    if (texture) {
        texturePtr = static_cast<CIGrTexture*>(HandleGetObject(texture, GR_TEXTURE_ACCESS_KEY));
        ASSERT(texturePtr);
    }
    CIGrTexture* depthPtr = nullptr;
    if (depthTexture) {
        depthPtr = static_cast<CIGrTexture*>(HandleGetObject(depthTexture, GR_TEXTURE_ACCESS_KEY));
        ASSERT(depthPtr);
    }
    CheckOutsideSubFrame(ptr);
    // Everything queued so far is drawn into the old target.
    IGrDeviceSendPendingChanges(ptr);
    GrDeviceFlushQueues(ptr);
    ReplaceTexture(&ptr->m_colorTarget, texturePtr);
    ReplaceTexture(&ptr->m_depthTarget, depthPtr);
    DdiCmdSetRenderTarget cmd = {{sizeof(cmd), DDI_CMD_SET_RENDER_TARGET},
                                 texturePtr ? IGrTextureGetId(texturePtr) : DDI_INVALID_ID,
                                 depthPtr ? IGrTextureGetId(depthPtr) : DDI_INVALID_ID,
                                 useDepthBuffer};
    GrDeviceQueueAppendCopy(ptr, 2, &cmd, sizeof(cmd));
    IGrDeviceOpenFrame(ptr);
    if (!texturePtr)
        FlushSubFrame(ptr);
}

// Outside a frame the driver may not apply the state now; the next check re-applies it.
static void MarkPendingOutsideFrame(CGrDevice* device, uint32_t bit) {
    if (!device->m_inFrame)
        device->m_pending |= bit;
}

void GrDeviceSetViewport(HGrDevice device, const GrViewport& viewport) {
    CGrDevice* ptr = IGrDeviceGet(device);
    ASSERT(viewport.x0 >= 0);
    ASSERT(viewport.y0 >= 0);
    ASSERT(viewport.x1 >= viewport.x0);
    ASSERT(viewport.y1 >= viewport.y0);
    ASSERT(viewport.x1 <= 1);
    ASSERT(viewport.y1 <= 1);
    DdiCmdSetViewport cmd = {
        {sizeof(cmd), DDI_CMD_SET_VIEWPORT}, viewport.x0, viewport.y0, viewport.x1, viewport.y1, ptr->m_inFrame};
    GrDeviceQueueAppendCopy(ptr, 2, &cmd, sizeof(cmd));
    MarkPendingOutsideFrame(ptr, GR_PENDING_VIEWPORT);
}

void GrDeviceSetClipPlanes(HGrDevice device, uint32_t count, const Plane* planes) {
    CGrDevice* ptr = IGrDeviceGet(device);
    ASSERT(!count || planes);
    uint32_t bytes = (uint32_t)(sizeof(DdiCmdSetClipPlanes) + count * sizeof(DdiClipPlane));
    uint8_t* record = static_cast<uint8_t*>(GrDeviceQueueAppend(ptr, 2, bytes));
    DdiCmdSetClipPlanes header = {{bytes, DDI_CMD_SET_CLIP_PLANES}, ptr->m_inFrame, count};
    memcpy(record, &header, sizeof(header));
    static_assert(sizeof(Plane) == sizeof(DdiClipPlane));
    if (count)
        memcpy(record + sizeof(header), planes, count * sizeof(DdiClipPlane));
    MarkPendingOutsideFrame(ptr, GR_PENDING_CLIP_PLANES);
}

void GrDeviceSetCursor(HGrDevice device, HGrTexture texture, int32_t hotSpotX, int32_t hotSpotY) {
    CGrDevice* ptr = IGrDeviceGet(device);
    CIGrTexture* texturePtr = texture ? IGrTextureGet(texture) : nullptr;
    CheckOutsideSubFrame(ptr);
    IGrDeviceSendPendingChanges(ptr);
    GrDeviceFlushQueues(ptr);
    if (texturePtr)
        IGrTexturePrepare(texturePtr);
    ReplaceTexture(&ptr->m_cursor, texturePtr);
    DdiCmdSetCursor cmd = {{sizeof(cmd), DDI_CMD_SET_CURSOR},
                           texturePtr ? IGrTextureGetId(texturePtr) : DDI_INVALID_ID,
                           hotSpotX,
                           hotSpotY};
    GrDeviceQueueAppendCopy(ptr, 2, &cmd, sizeof(cmd));
}

void GrDeviceDisableCaps(HGrDevice device, uint32_t caps) {
    CGrDevice* ptr = IGrDeviceGet(device);
    ASSERT(!(caps & ~GR_CAPS_DISABLEABLE));
    DdiCmdDisableCaps cmd = {{sizeof(cmd), DDI_CMD_DISABLE_CAPS}, caps};
    GrDeviceQueueAppendCopy(ptr, 2, &cmd, sizeof(cmd));
    GrDeviceFlushQueues(ptr);
}

DdiWindow GrDeviceGetWindow(HGrDevice device) {
    CGrDevice* ptr = IGrDeviceGet(device);
    CheckOutsideSubFrame(ptr);
    IGrDeviceSendPendingChanges(ptr);
    DdiWindow window = nullptr;
    DdiCmdGetWindow cmd = {{sizeof(cmd), DDI_CMD_GET_WINDOW}, &window};
    GrDeviceQueueAppendCopy(ptr, 2, &cmd, sizeof(cmd));
    GrDeviceFlushQueues(ptr);
    return window;
}

bool GrDeviceImeCommand(HGrDevice device, uint32_t op, uint32_t value1, uint32_t value2) {
    CGrDevice* ptr = IGrDeviceGet(device);
    CheckOutsideSubFrame(ptr);
    DdiCmdIme cmd = {{sizeof(cmd), DDI_CMD_IME}, op, value1, value2};
    GrDeviceQueueAppendCopy(ptr, 2, &cmd, sizeof(cmd));
    return GrDeviceFlushQueues(ptr);
}

void GrDevicePreloadTextures(HGrDevice device, uint32_t count, const HGrTexture* textures) {
    CGrDevice* ptr = IGrDeviceGet(device);
    if (!count)
        return;
    ASSERT(textures);
    TArray<uint32_t> ids;
    ids.SetCount(count);
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = IGrTextureGetId(IGrTextureGet(textures[i]));
    IGrIdMarkTexturesUsed(ptr->m_id, count, ids.Ptr(), 0xFFFFFFFF, 0);
    GrDeviceFlushQueues(ptr);
}

bool GrDeviceValidate(HGrDevice device) {
    // Asked before anything may draw: without a default device the answer is simply no.
    if (!device && !s_defaultDevice)
        return false;
    CGrDevice* ptr = IGrDeviceGet(device);
    CheckOutsideSubFrame(ptr);
    return IGrDeviceSendPendingChanges(ptr);
}

void GrDeviceSetDebugMode(HGrDevice device, uint32_t mode) {
    CGrDevice* ptr = IGrDeviceGet(device);
    if (mode >= GR_DEBUGS)
        AssertFail("debugMode < GR_DEBUGS", ASSERT_FILE, __LINE__);
    if (ptr->m_debug) {
        ptr->m_debug->DecRef();
        ptr->m_debug = nullptr;
    }
    ptr->m_debug = GrDebugCreate(mode);
    ptr->m_debugMode = mode;
}

// Modes and metrics.

static void CheckMode(uint32_t mode) {
    if (mode >= GR_MODES)
        AssertFail("mode < GR_MODES", ASSERT_FILE, __LINE__);
}

static void CheckMetric(uint32_t metric) {
    if (metric >= GR_METRICS)
        AssertFail("metric < GR_METRICS", ASSERT_FILE, __LINE__);
}

static void SendPendingOutsideFrame(CGrDevice* device) {
    if (!device->m_inFrame)
        IGrDeviceSendPendingChanges(device);
}

static void StoreMetric(CGrDevice* device, uint32_t mode, uint32_t metric, uint32_t value, bool mark) {
    device->m_metrics[mode][metric] = value;
    device->m_valid[mode] |= 1u << metric;
    if (mark && mode == device->m_mode)
        device->m_pending |= s_metricPending[metric];
}

static void SetMode(CGrDevice* device, uint32_t mode, bool markAll) {
    if (mode == device->m_mode)
        return;
    device->m_mode = mode;
    if (markAll)
        device->m_pending |= GR_PENDING_CREATION;
}

static uint32_t ReadMetric(const CGrDevice* device, uint32_t mode, uint32_t metric) {
    return (device->m_valid[mode] >> metric) & 1 ? device->m_metrics[mode][metric] : 0;
}

uint32_t GrDeviceGetMode(HGrDevice device) {
    CGrDevice* ptr = IGrDeviceGet(device);
    SendPendingOutsideFrame(ptr);
    return ptr->m_mode;
}

void GrDeviceSetMode(HGrDevice device, uint32_t mode) {
    CGrDevice* ptr = IGrDeviceGet(device);
    CheckMode(mode);
    SetMode(ptr, mode, true);
}

uint32_t GrDeviceGetMetric(HGrDevice device, uint32_t metric) {
    // Callers size things by the default device's metrics before one may exist.
    if (!device && !s_defaultDevice)
        return 0;
    CGrDevice* ptr = IGrDeviceGet(device);
    CheckMetric(metric);
    // The driver may set the mode while it applies the pending changes.
    SendPendingOutsideFrame(ptr);
    CheckMode(ptr->m_mode);
    return ReadMetric(ptr, ptr->m_mode, metric);
}

uint32_t GrDeviceGetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric) {
    CGrDevice* ptr = IGrDeviceGet(device);
    CheckMode(mode);
    CheckMetric(metric);
    SendPendingOutsideFrame(ptr);
    return ReadMetric(ptr, mode, metric);
}

void GrDeviceSetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric, uint32_t value) {
    CGrDevice* ptr = IGrDeviceGet(device);
    CheckMode(mode);
    CheckMetric(metric);
    if (metric == GR_METRIC_TEXTURE_MAX_CX)
        AssertFail("metric != GR_METRIC_TEXTURE_MAX_CX", ASSERT_FILE, __LINE__);
    if (metric == GR_METRIC_TEXTURE_MAX_CY)
        AssertFail("metric != GR_METRIC_TEXTURE_MAX_CY", ASSERT_FILE, __LINE__);
    StoreMetric(ptr, mode, metric, value, true);
}

void GrDeviceSetTitle(HGrDevice device, const char16_t* title) {
    CGrDevice* ptr = IGrDeviceGet(device);
    ASSERT(title);
    // The narrow form is UTF-8: at most three bytes for each UTF-16 unit.
    unsigned bytes = 4 * StrLen(title) + 1;
    char* copy = static_cast<char*>(MemAlloc(bytes, 0, ASSERT_FILE, __LINE__));
    OsStrWideToAnsi(copy, title, bytes);
    MemFree(ptr->m_title);
    ptr->m_title = copy;
    ptr->m_pending |= GR_PENDING_TITLE;
}

void GrDeviceSetConstant(HGrDevice device, uint32_t constantId, const GrVec4& value) {
    CGrDevice* ptr = IGrDeviceGet(device);
    if (constantId >= ptr->m_constants.Count())
        ptr->m_constants.SetCountZero(constantId + 1);
    ptr->m_constants[constantId] = value;
}

uint32_t IGrDeviceGetShaderQuality(uint32_t deviceId) {
    CGrDevice* ptr = IGrDeviceFromIndex(deviceId);
    if (ptr->m_mode >= GR_MODES || !((ptr->m_valid[ptr->m_mode] >> GR_METRIC_SHADER_QUALITY) & 1))
        return GR_SHADER_QUALITY_HIGH;
    return ptr->m_metrics[ptr->m_mode][GR_METRIC_SHADER_QUALITY];
}

// Haze.

static void QueueHaze(CGrDevice* device, const GrHaze& haze) {
    DdiCmdSetHaze cmd = {{sizeof(cmd), DDI_CMD_SET_HAZE}, haze.color, haze.start, haze.end, device->m_inFrame};
    GrDeviceQueueAppendCopy(device, 2, &cmd, sizeof(cmd));
}

static void QueueHazeHeight(CGrDevice* device, const GrHaze& haze) {
    DdiCmdSetHazeHeight cmd = {
        {sizeof(cmd), DDI_CMD_SET_HAZE_HEIGHT}, haze.firstHeight, haze.secondHeight, device->m_inFrame};
    GrDeviceQueueAppendCopy(device, 2, &cmd, sizeof(cmd));
}

void GrDeviceSetHaze(HGrDevice device, uint32_t color, float start, float end) {
    CGrDevice* ptr = IGrDeviceGet(device);
    GrHaze& top = ptr->m_hazeStack.Top();
    top.color = color;
    top.start = start;
    top.end = end;
    QueueHaze(ptr, top);
    MarkPendingOutsideFrame(ptr, GR_PENDING_HAZE);
}

void GrDeviceSetHazeHeight(HGrDevice device, float first, float second) {
    CGrDevice* ptr = IGrDeviceGet(device);
    GrHaze& top = ptr->m_hazeStack.Top();
    top.firstHeight = first;
    top.secondHeight = second;
    QueueHazeHeight(ptr, top);
    MarkPendingOutsideFrame(ptr, GR_PENDING_HAZE);
}

void GrDevicePushHaze(HGrDevice device) {
    CGrDevice* ptr = IGrDeviceGet(device);
    GrHaze top = ptr->m_hazeStack.Top();
    ptr->m_hazeStack.Add(top);
}

void GrDevicePopHaze(HGrDevice device) {
    CGrDevice* ptr = IGrDeviceGet(device);
    // The entry of creation stays: a pop without its push is the caller's mistake.
    if (ptr->m_hazeStack.Count() < 2)
        AssertFail("m_count", ASSERT_FILE, __LINE__);
    ptr->m_hazeStack.Pop();
    const GrHaze& top = ptr->m_hazeStack.Top();
    QueueHaze(ptr, top);
    QueueHazeHeight(ptr, top);
    MarkPendingOutsideFrame(ptr, GR_PENDING_HAZE);
}

bool IGrDeviceSendPendingChanges(CGrDevice* device) {
    if (!device->m_pending)
        return true;
    DdiCmdCheckDevice cmd = {{sizeof(cmd), DDI_CMD_CHECK_DEVICE}, device->m_pending};
    GrDeviceQueueAppendCopy(device, 2, &cmd, sizeof(cmd));
    if (!GrDeviceFlushQueues(device))
        return false;
    device->m_pending = 0;
    return true;
}

// The driver's services.

void IGrDeviceGetConstants(uint32_t deviceId, uint32_t* count, const GrVec4** values) {
    const CGrDevice* ptr = IGrDeviceFromIndex(deviceId);
    *count = ptr->m_constants.Count();
    *values = ptr->m_constants.Ptr();
}

bool IGrDeviceGetMetric(uint32_t deviceId, uint32_t metric, uint32_t* value) {
    const CGrDevice* ptr = IGrDeviceFromIndex(deviceId);
    CheckMetric(metric);
    CheckMode(ptr->m_mode);
    if (!((ptr->m_valid[ptr->m_mode] >> metric) & 1))
        return false;
    *value = ptr->m_metrics[ptr->m_mode][metric];
    return true;
}

bool IGrDeviceGetMode(uint32_t deviceId, uint32_t* mode) {
    const CGrDevice* ptr = IGrDeviceFromIndex(deviceId);
    if (ptr->m_mode >= GR_MODES)
        return false;
    *mode = ptr->m_mode;
    return true;
}

DdiWindow IGrDeviceGetParentWindow(uint32_t deviceId) {
    return IGrDeviceFromIndex(deviceId)->m_parentWindow;
}

const char* IGrDeviceGetTitle(uint32_t deviceId) {
    const CGrDevice* ptr = IGrDeviceFromIndex(deviceId);
    return ptr->m_title ? ptr->m_title : "Untitled";
}

void IGrDeviceSetMetric(uint32_t deviceId, uint32_t mode, uint32_t metric, uint32_t value, bool mark) {
    CGrDevice* ptr = IGrDeviceFromIndex(deviceId);
    CheckMode(mode);
    CheckMetric(metric);
    StoreMetric(ptr, mode, metric, value, mark);
}

void IGrDeviceSetMode(uint32_t deviceId, uint32_t mode, bool markAll) {
    CGrDevice* ptr = IGrDeviceFromIndex(deviceId);
    CheckMode(mode);
    SetMode(ptr, mode, markAll);
}

void IGrDeviceNotifyReset(uint32_t deviceId) {
    CGrDevice* ptr = IGrDeviceFromIndex(deviceId);
    ++ptr->m_resetCount;
    ptr->m_resetFlag = 1;
}
