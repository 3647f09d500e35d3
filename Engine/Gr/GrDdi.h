#pragma once
// The driver command stream: the records the device front end writes into its three byte
// queues and hands, one call per queue, to the driver entry of its interface. The stream
// never leaves the process, so records that carry pointers hold them at full width: those
// structs are larger than their 32-bit layouts, and since a queue keeps records only 4-byte
// aligned they are written and read with memory copies (GrDeviceQueueAppendCopy, DdiRead).

#include "Engine/Gr/GrId.h"

#include <stdint.h>
#include <stddef.h>
#include <string.h>

enum : uint32_t {
    GR_INTERFACE_DX9 = 1,
    GR_INTERFACE_GLES = 2,
    GR_INTERFACE_NULL = 3,
};

enum : uint32_t {
    DDI_RESULT_OK = 0,
    DDI_RESULT_FAILED = 1,
    DDI_RESULT_DEVICE_LOST = 2,
    DDI_RESULT_SKIPPED = 3,
    DDI_RESULT_NO_DEVICE = 4,
    DDI_RESULT_NO_LIBRARY = 5,
    DDI_RESULT_NO_MORE = 6,
    DDI_RESULT_UNAVAILABLE = 7,
    DDI_RESULT_NO_MEMORY = 8,
    DDI_RESULT_NOT_IMPLEMENTED = 9,
};

enum : uint32_t {
    DDI_CMD_BEGIN_SCENE = 0,
    DDI_CMD_SET_CLIP_PLANES = 1,
    DDI_CMD_DESTROY_WINDOW = 2,
    DDI_CMD_COPY_BACK_BUFFER = 3,
    DDI_CMD_SET_CURSOR = 4,
    DDI_CMD_DESTROY_CONTEXT = 5,
    DDI_CMD_DISABLE_CAPS = 6,
    DDI_CMD_GET_ADAPTER_TEXT = 7,
    DDI_CMD_GET_WINDOW = 8,
    DDI_CMD_SET_HAZE = 9,
    DDI_CMD_SET_HAZE_HEIGHT = 10,
    DDI_CMD_IME = 11,
    DDI_CMD_CREATE_CONTEXT = 12,
    DDI_CMD_RESET = 13,
    DDI_CMD_SET_DEBUG_MODE = 14,
    DDI_CMD_PRESENT = 15,
    DDI_CMD_READ_PIXELS = 16,
    DDI_CMD_CHECK_DEVICE = 17,
    DDI_CMD_SET_RENDER_TARGET = 18,
    DDI_CMD_SET_VIEWPORT = 20,
    DDI_CMD_DRAW_BATCH = 21,
    DDI_CMD_BATCH_MATERIAL = 22,
    DDI_CMD_BATCH_SUBMODEL = 23,
    DDI_CMD_BATCH_GEOSET_SUBMODEL = 24,
    DDI_CMD_BATCH_SHADER = 25,
    DDI_CMD_PROBE_ADAPTER = 26,
    DDI_CMD_ENUM_MODES = 27,
    DDI_CMD_FREE_ID = 28,
    DDI_CMD_SET_LIGHT = 29,
    DDI_CMD_PERF_GRAPH = 30,
    DDI_CMD_VALIDATE_MATERIAL = 32,
    DDI_CMD_CREATE_TEXTURES = 33,
    DDI_CMD_UPDATE_TEXTURE = 34,
};

// Queue 0 carries only frees, queue 1 texture creation, updates and the debug-mode switch,
// queue 2 everything else; they reach the driver in that order at every flush.
constexpr unsigned GR_QUEUES = 3;
constexpr unsigned GR_QUEUE_GROWTH_STEP = 65536;

// (device id, byte count, buffer) -> DDI_RESULT_*.
typedef uint32_t (*DdiEntry)(uint32_t deviceId, uint32_t bytes, const void* buffer);

// The driver services table (44 operations); its layout belongs to the services module.
struct IGrDdiServices;
// Window handles are pointer-sized; null when the driver has no window.
typedef void* DdiWindow;
// (dest pixels, dest format, dest {width, height}, source pixels or null, source format,
// source {width, height}, source pitch in bytes).
typedef void (*DdiReadPixelsCallback)(void* dest, uint32_t destFormat, const uint32_t* destSize, const void* source,
                                      uint32_t sourceFormat, const uint32_t* sourceSize, uint32_t sourcePitch);

struct DdiCmd {
    uint32_t size;  // the whole record, header included; a multiple of 4
    uint32_t type;
};

struct DdiCmdBeginScene {
    DdiCmd hdr;
    uint32_t clearFlags;  // bit 0 colour, bit 1 depth, bit 2 stencil
    uint32_t clearColor;  // ARGB
};
struct DdiClipPlane {
    float a, b, c, d;
};
// Followed by planeCount planes.
struct DdiCmdSetClipPlanes {
    DdiCmd hdr;
    uint32_t inFrame;
    uint32_t planeCount;
};
struct DdiCmdCopyBackBuffer {
    DdiCmd hdr;
    uint32_t textureId;
};
struct DdiCmdSetCursor {
    DdiCmd hdr;
    uint32_t textureId;  // DDI_INVALID_ID: no cursor image
    int32_t hotSpotX;
    int32_t hotSpotY;
};
struct DdiCmdDisableCaps {
    DdiCmd hdr;
    uint32_t caps;
};
struct DdiCmdGetAdapterText {
    DdiCmd hdr;
    uint32_t* compatFlag;
    uint32_t bufferChars;
    char16_t* buffer;
};
struct DdiCmdGetWindow {
    DdiCmd hdr;
    DdiWindow* window;
};
struct DdiCmdSetHaze {
    DdiCmd hdr;
    uint32_t color;
    float start;
    float end;
    uint32_t inFrame;
};
struct DdiCmdSetHazeHeight {
    DdiCmd hdr;
    float first;
    float second;
    uint32_t inFrame;
};
struct DdiCmdIme {
    DdiCmd hdr;
    uint32_t op;  // 0 detach .. 6 complete the composition
    uint32_t value1;
    uint32_t value2;
};
struct DdiCmdCreateContext {
    DdiCmd hdr;
    uint32_t adapter;
    const IGrDdiServices* services;
};
struct DdiCmdSetDebugMode {
    DdiCmd hdr;
    uint32_t debugOn;
};
struct DdiCmdPresent {
    DdiCmd hdr;
    uint32_t resetSeen;
};
struct DdiCmdReadPixels {
    DdiCmd hdr;
    DdiReadPixelsCallback callback;
    uint32_t format;
    uint32_t width;  // width and height are the pair the callback is given
    uint32_t height;
    void* pixels;
};
struct DdiCmdCheckDevice {
    DdiCmd hdr;
    uint32_t pending;
};
struct DdiCmdSetRenderTarget {
    DdiCmd hdr;
    uint32_t colorId;
    uint32_t depthId;
    uint32_t useDepthBuffer;
};
struct DdiCmdSetViewport {
    DdiCmd hdr;
    float x0, y0, x1, y1;
    uint32_t inFrame;
};
// Followed by its items; batchBytes counts the header and every item.
struct DdiCmdDrawBatch {
    DdiCmd hdr;
    uint32_t ambient;
    uint32_t batchBytes;
};
struct DdiCmdBatchMaterial {
    DdiCmd hdr;
    uint32_t materialId;
    float sortDistance;
};
struct DdiSubmodelConstant {
    uint32_t id;
    float value[4];
};
struct DdiCmdBatchSubmodel {
    DdiCmd hdr;
    uint32_t modelId;
    uint32_t submodel;
    uint32_t geometryId;  // geometry provider (23) or geoset (24)
    uint32_t frustumId;
    uint32_t materialFlags;
    uint32_t color;
    uint32_t sequence;
    uint32_t lightMask;
    const DdiSubmodelConstant* constants;  // sorted by id
    uint32_t constantCount;
};
struct DdiCmdBatchShader {
    DdiCmd hdr;
    uint32_t shaderId;
    uint32_t shaderFlags;
};
// Outputs may be null.
struct DdiCmdProbeAdapter {
    DdiCmd hdr;
    uint32_t adapter;
    uint32_t nameChars;
    char16_t* name;
    uint32_t* compatFlags;
    uint32_t* videoMemory;
};
struct DdiCmdEnumModes {
    DdiCmd hdr;
    uint32_t adapter;
    uint32_t mode;
    uint32_t* width;
    uint32_t* height;
    uint32_t* colorBits;
    uint32_t* refreshRate;
};
struct DdiCmdFreeId {
    DdiCmd hdr;
    uint32_t idType;
    uint32_t id;
};
struct DdiCmdSetLight {
    DdiCmd hdr;
    uint32_t slot;
    uint32_t lightType;
    float color[3];
    float color2[3];
    float vector[3];  // direction or position
    float nearDistance;
    float range;
};
struct DdiCmdPerfGraph {
    DdiCmd hdr;
    uint32_t graphId;
    const float* values;
};
struct DdiCmdValidateMaterial {
    DdiCmd hdr;
    uint32_t shaderId;
};
// Followed by wordCount words of the needed-texture bit set.
struct DdiCmdCreateTextures {
    DdiCmd hdr;
    uint32_t wordCount;
};
struct DdiCmdUpdateTexture {
    DdiCmd hdr;
    uint32_t textureId;
    uint32_t change[4];
};

// The records without pointers keep their 32-bit layout.
static_assert(sizeof(DdiCmdBeginScene) == 16 && sizeof(DdiCmdSetClipPlanes) == 16);
static_assert(sizeof(DdiCmdSetHaze) == 24 && sizeof(DdiCmdSetViewport) == 28 && sizeof(DdiCmdSetLight) == 60);
static_assert(sizeof(DdiCmdCreateTextures) == 12 && sizeof(DdiCmdUpdateTexture) == 28);
static_assert(offsetof(DdiCmdSetClipPlanes, inFrame) == 8);

// Copies a record out of a buffer whatever its alignment there.
template <class T>
T DdiRead(const void* record) {
    T value;
    memcpy(&value, record, sizeof(T));
    return value;
}

class CGrDevice;

// Reserves bytes in the queue the type asks for (the next one while that queue is being
// handed over), writes bytes into the first word and returns the record to fill.
void* GrDeviceQueueAppend(CGrDevice* device, unsigned queueType, uint32_t bytes);
// Appends a copy of a whole record whose size word the caller has set.
void GrDeviceQueueAppendCopy(CGrDevice* device, unsigned queueType, const void* record, uint32_t bytes);
// The same for a device named by its driver id.
void* GrDeviceAllocCommand(uint32_t deviceId, unsigned queueType, uint32_t bytes);
// Hands the queues to the driver; 1 when the last queue that held bytes was accepted or
// none held any.
bool GrDeviceFlushQueues(CGrDevice* device);

// The null driver reads nothing and refuses every buffer.
uint32_t NullDdiEntry(uint32_t deviceId, uint32_t bytes, const void* buffer);
