#pragma once
// The graphics device: a handle (access key "grdv") to a device object that owns the
// command queues feeding one driver context. The first device created is the default,
// which a null handle names. Frames, metrics and modes are not built yet.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrDdi.h"

typedef HandleRec* HGrDevice;

constexpr uint32_t GR_DEVICE_ACCESS_KEY = HandleKey("grdv");

// True when the handle resolves to a device; a null handle names the default device. A
// handle of another kind stops the program.
bool GrDeviceValidate(HGrDevice device);

// Pending-change bits: what the driver must apply again at the next DDI_CMD_CHECK_DEVICE.
enum : uint32_t {
    GR_PENDING_HAZE = 0x40,  // haze queued outside a frame
    GR_PENDING_CREATION = 0xFFF7FFFF,
};

// One haze setting; the heights are kept second first.
struct GrHaze {
    uint32_t color;
    float start;
    float end;
    float secondHeight;
    float firstHeight;
};

class CGrDevice : public CGrIdObject {
public:
    // Assigns the device's driver id; nothing is sent to the driver yet.
    explicit CGrDevice(uint32_t interfaceId);
    // Sends DDI_CMD_DESTROY_CONTEXT and forgets the driver's marks for this device.
    ~CGrDevice() override;

    uint32_t m_interfaceId;
    TArray<uint8_t> m_queues[GR_QUEUES];
    uint32_t m_queueFlushing;  // GR_QUEUES while none
    uint32_t m_resetCount;
    uint32_t m_inFrame;  // no frame is opened yet: always 0
    uint32_t m_pending;
    TArray<GrHaze> m_hazeStack;  // never empty; the top is the current haze
};

// The first device created becomes the default, which a null handle names. Null when the
// driver refuses the context (the null driver refuses every one); interface 0 takes the
// chosen interface; the template device may be null.
HGrDevice GrDeviceCreate(uint32_t interfaceId, uint32_t adapter, HGrDevice templateDevice);
bool GrDeviceExists();
void GrDeviceSetDefault(HGrDevice device);
uint32_t GrDeviceGetDefaultId();  // DDI_INVALID_ID when there is no default device
uint32_t GrDeviceGetInterface(HGrDevice device);
uint32_t GrDeviceGetResetCount(HGrDevice device);

// The first interface of 3, 1, 2 whose probe of adapter 0 succeeds without the do-not-use
// flag; 1 when none does. Chosen once per process.
uint32_t GrDeviceChooseInterface();
// Outputs may be null; those given are cleared first. Interface 0 is the chosen one.
bool GrDeviceProbeInterface(uint32_t interfaceId, uint32_t adapter, uint32_t nameChars, char16_t* name,
                            uint32_t* flags, uint32_t* videoMemory);
// Every output is required.
bool GrDeviceEnumDisplayMode(uint32_t interfaceId, uint32_t adapter, uint32_t modeIndex, uint32_t* width,
                             uint32_t* height, uint32_t* colorBits, uint32_t* refreshRate);
// Flushes, then sends the reset straight to the driver; returns the flush result.
bool GrDeviceReset(HGrDevice device);

// Reads the render target back into bits (width x height pixels of an uncompressed format,
// rows packed); what the target lacks stays as it was, and a failed read clears bits.
void GrDeviceReadPixels(HGrDevice device, uint32_t format, const uint32_t size[2], void* bits);
// The driver's call back with the pixels it read, or with null source when it failed.
void GrDeviceReadPixelsCallback(void* dest, uint32_t destFormat, const uint32_t* destSize, const void* source,
                                uint32_t sourceFormat, const uint32_t* sourceSize, uint32_t sourcePitch);

// The current haze is the top of a stack that starts with one zeroed entry. Pop re-sends the
// haze below; pushes and pops must pair.
void GrDeviceSetHaze(HGrDevice device, uint32_t color, float start, float end);
void GrDeviceSetHazeHeight(HGrDevice device, float first, float second);
void GrDevicePushHaze(HGrDevice device);
void GrDevicePopHaze(HGrDevice device);
// Sends the pending-change bits and clears them once the driver accepted; true when
// nothing was pending.
bool IGrDeviceSendPendingChanges(CGrDevice* device);

// Resolves a handle, null meaning the default device; stops when there is none.
CGrDevice* IGrDeviceGet(HGrDevice device);
// Lets the interface be chosen again; for shutdown and tests.
void IGrDeviceForgetChoice();

// Passes a buffer straight to the entry of an interface (1, 2 or 3).
uint32_t GrDeviceCallDriver(uint32_t interfaceId, uint32_t deviceId, uint32_t bytes, const void* buffer);
// Replaces the entry of an interface and returns the one it had; for tests that watch the
// stream.
DdiEntry IGrDeviceSetDriverEntry(uint32_t interfaceId, DdiEntry entry);
