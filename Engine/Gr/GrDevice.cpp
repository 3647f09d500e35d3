#include "Engine/Gr/GrDevice.h"

#include "Base/Rtl/Prop.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Engine/Gr/Img/ImgFmt.h"

// Do not use this interface on this adapter.
constexpr uint32_t DDI_COMPAT_REJECT = 0x80000;

static CGrDevice* s_defaultDevice;
static unsigned s_deviceCount;
static uint32_t s_chosenInterface;  // 0 until chosen

bool GrDeviceValidate(HGrDevice device) {
    // No pending changes are kept yet, so a device that resolves has nothing left to send
    // and is usable.
    if (!device)
        return s_defaultDevice != nullptr;
    return HandleGetObject(device, GR_DEVICE_ACCESS_KEY) != nullptr;
}

// The Direct3D 9 and OpenGL ES drivers are not built yet: their entries answer as a driver
// whose graphics library is not loaded.
static uint32_t UnloadedDdiEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_NO_LIBRARY;
}

static DdiEntry s_driverEntries[GR_QUEUES] = {UnloadedDdiEntry, UnloadedDdiEntry, NullDdiEntry};

CGrDevice::CGrDevice(uint32_t interfaceId)
    : m_interfaceId(interfaceId),
      m_queueFlushing(GR_QUEUES),
      m_resetCount(0),
      m_inFrame(0),
      m_pending(GR_PENDING_CREATION) {
    for (TArray<uint8_t>& queue : m_queues)
        queue.SetGrowthStep(GR_QUEUE_GROWTH_STEP);
    m_hazeStack.Add(GrHaze{0, 0, 0, 0, 0});
    IGrIdObjectAssignId(this, DDI_ID_DEVICE);
    ++s_deviceCount;
}

CGrDevice::~CGrDevice() {
    static_cast<DdiCmd*>(GrDeviceQueueAppend(this, 2, sizeof(DdiCmd)))->type = DDI_CMD_DESTROY_CONTEXT;
    GrDeviceFlushQueues(this);
    IGrIdForgetDevice(m_id);
    if (s_defaultDevice == this)
        s_defaultDevice = nullptr;
    --s_deviceCount;
}

CGrDevice* IGrDeviceGet(HGrDevice device) {
    CGrDevice* ptr = device ? static_cast<CGrDevice*>(HandleGetObject(device, GR_DEVICE_ACCESS_KEY)) : s_defaultDevice;
    ASSERT(ptr);
    return ptr;
}

HGrDevice GrDeviceCreate(uint32_t interfaceId, uint32_t adapter, HGrDevice templateDevice) {
    if (templateDevice)
        IGrDeviceGet(templateDevice);
    if (!interfaceId)
        interfaceId = GrDeviceChooseInterface();
    CGrDevice* device = new CGrDevice(interfaceId);
    // The services table is not built yet: the context is created without one.
    DdiCmdCreateContext create = {{sizeof(create), DDI_CMD_CREATE_CONTEXT}, adapter, nullptr};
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

uint32_t GrDeviceGetInterface(HGrDevice device) {
    return IGrDeviceGet(device)->m_interfaceId;
}

uint32_t GrDeviceGetResetCount(HGrDevice device) {
    return IGrDeviceGet(device)->m_resetCount;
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

static void QueueHaze(CGrDevice* device, const GrHaze& haze) {
    DdiCmdSetHaze cmd = {{sizeof(cmd), DDI_CMD_SET_HAZE}, haze.color, haze.start, haze.end, device->m_inFrame};
    memcpy(GrDeviceQueueAppend(device, 2, sizeof(cmd)), &cmd, sizeof(cmd));
}

static void QueueHazeHeight(CGrDevice* device, const GrHaze& haze) {
    DdiCmdSetHazeHeight cmd = {
        {sizeof(cmd), DDI_CMD_SET_HAZE_HEIGHT}, haze.firstHeight, haze.secondHeight, device->m_inFrame};
    memcpy(GrDeviceQueueAppend(device, 2, sizeof(cmd)), &cmd, sizeof(cmd));
}

// Outside a frame the driver may not apply the state now; the next check re-applies it.
static void MarkHazePending(CGrDevice* device) {
    if (!device->m_inFrame)
        device->m_pending |= GR_PENDING_HAZE;
}

void GrDeviceSetHaze(HGrDevice device, uint32_t color, float start, float end) {
    CGrDevice* ptr = IGrDeviceGet(device);
    GrHaze& top = ptr->m_hazeStack.Top();
    top.color = color;
    top.start = start;
    top.end = end;
    QueueHaze(ptr, top);
    MarkHazePending(ptr);
}

void GrDeviceSetHazeHeight(HGrDevice device, float first, float second) {
    CGrDevice* ptr = IGrDeviceGet(device);
    GrHaze& top = ptr->m_hazeStack.Top();
    top.firstHeight = first;
    top.secondHeight = second;
    QueueHazeHeight(ptr, top);
    MarkHazePending(ptr);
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
    MarkHazePending(ptr);
}

bool IGrDeviceSendPendingChanges(CGrDevice* device) {
    if (!device->m_pending)
        return true;
    DdiCmdCheckDevice cmd = {{sizeof(cmd), DDI_CMD_CHECK_DEVICE}, device->m_pending};
    memcpy(GrDeviceQueueAppend(device, 2, sizeof(cmd)), &cmd, sizeof(cmd));
    if (!GrDeviceFlushQueues(device))
        return false;
    device->m_pending = 0;
    return true;
}
