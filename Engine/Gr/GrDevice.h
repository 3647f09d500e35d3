#pragma once
// The graphics device: a handle (access key "grdv") to a device object that owns the
// command queues feeding one driver context, and the settings the engine and the driver
// share (modes, metrics, pending changes, haze, shader constants, title). Drawing happens
// in frames: a frame-opening call opens the frame and a sub-frame, flushes close
// sub-frames, and GrDeviceEndFrame presents and runs the other modules' per-frame steps.
// The first device created is the default, which a null handle names.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"

typedef HandleRec* HGrDevice;

constexpr uint32_t GR_DEVICE_ACCESS_KEY = HandleKey("grdv");

enum : uint32_t {
    GR_MODE_FULL_SCREEN = 0,
    GR_MODE_HIDDEN = 1,
    GR_MODE_WINDOWED = 2,
    GR_MODES = 3,  // also: no mode set yet
};

enum : uint32_t {
    GR_METRIC_SHADER_QUALITY = 9,  // 1 low, 2 medium, 3 high; 3 in every mode from creation on
    GR_METRIC_WIDTH = 10,
    GR_METRIC_HEIGHT = 11,
    GR_METRIC_FRAME_STYLE = 16,
    GR_METRIC_TEXTURE_MAX_CX = 23,  // set by the driver only
    GR_METRIC_TEXTURE_MAX_CY = 24,
    GR_METRICS = 26,
};

// Pending-change bits: what the driver must apply again at the next DDI_CMD_CHECK_DEVICE.
enum : uint32_t {
    GR_PENDING_CLIP_PLANES = 0x2,  // queued outside a frame
    GR_PENDING_HAZE = 0x40,
    GR_PENDING_TITLE = 0x10000,
    GR_PENDING_VIEWPORT = 0x40000,
    GR_PENDING_FRAME_STYLE = 0x82400,  // style, with size and position applied again
    GR_PENDING_CREATION = 0xFFF7FFFF,  // also what a mode change sets
};

// One haze setting; the heights are kept second first.
struct GrHaze {
    uint32_t color;
    float start;
    float end;
    float secondHeight;
    float firstHeight;
};

// Fractions 0..1 of the render target.
struct GrViewport {
    float x0, y0, x1, y1;
};

class CGrDebug;
class CGrPerfGraph;

class CGrDevice : public CGrIdObject {
public:
    // Assigns the device's driver id and makes its frame-time graph; nothing is sent to the
    // driver yet.
    explicit CGrDevice(uint32_t interfaceId);
    // Tells the driver, releases what the device holds; the last device also shuts the
    // transform stacks and the glyph ramps down.
    ~CGrDevice() override;

    bool InFrame() const { return m_inFrame != 0; }
    bool InSubFrame() const { return m_inSubFrame != 0; }

    CGrDebug* m_debug;  // null in debug modes 0 and 1
    uint32_t m_debugMode;
    uint32_t m_resetFlag;  // the driver reset its device since the last present
    TArray<GrHaze> m_hazeStack;  // never empty; the top is the current haze
    uint32_t m_inFrame;
    uint32_t m_inSubFrame;
    uint32_t m_interfaceId;
    TArray<GrVec4> m_constants;  // by constant id
    uint32_t m_metrics[GR_MODES][GR_METRICS];
    uint32_t m_valid[GR_MODES];  // bit m: metric m of that mode is set
    uint32_t m_mode;             // GR_MODES while none is set
    DdiWindow m_parentWindow;    // always null: the device window is top-level
    TArray<uint8_t> m_queues[GR_QUEUES];
    uint32_t m_queueFlushing;  // GR_QUEUES while none
    CIGrTexture* m_cursor;
    CIGrTexture* m_colorTarget;
    CIGrTexture* m_depthTarget;
    uint32_t m_resetCount;
    char* m_title;  // narrow (UTF-8), or null
    uint32_t m_pending;
    uint64_t m_lastFrameTime;  // 100 ns units
    CGrPerfGraph* m_frameGraph;
    float m_modelCounts[GR_MODEL_CATEGORIES];  // triangles queued per model category
};

// Creation and identity. The first device created becomes the default. Null when the driver
// refuses the context (the null driver refuses every one); interface 0 takes the chosen
// interface; the template device, when given, lends its modes, metrics and title.
HGrDevice GrDeviceCreate(uint32_t interfaceId, uint32_t adapter, HGrDevice templateDevice);
bool GrDeviceExists();
void GrDeviceSetDefault(HGrDevice device);
uint32_t GrDeviceGetDefaultId();  // DDI_INVALID_ID when there is no default device
// The number of live devices.
unsigned IGrDeviceGetCount();
uint32_t GrDeviceGetInterface(HGrDevice device);
uint32_t GrDeviceGetResetCount(HGrDevice device);
uint32_t GrDeviceGetDebugMode(HGrDevice device);

// The first interface of 3, 1, 2 whose probe of adapter 0 succeeds without the do-not-use
// flag; 1 when none does. Chosen once per process.
uint32_t GrDeviceChooseInterface();
// Outputs may be null; those given are cleared first. Interface 0 is the chosen one.
bool GrDeviceProbeInterface(uint32_t interfaceId, uint32_t adapter, uint32_t nameChars, char16_t* name,
                            uint32_t* flags, uint32_t* videoMemory);
// Every output is required.
bool GrDeviceEnumDisplayMode(uint32_t interfaceId, uint32_t adapter, uint32_t modeIndex, uint32_t* width,
                             uint32_t* height, uint32_t* colorBits, uint32_t* refreshRate);

// Frames. Clear, flush and model rendering open the frame and a sub-frame when needed; a
// flush closes the sub-frame; the end of frame presents and closes both.
// GrDeviceClear's flags.
constexpr uint32_t GR_CLEAR_COLOR = 1;
constexpr uint32_t GR_CLEAR_DEPTH = 2;
constexpr uint32_t GR_CLEAR_COLOR_AND_DEPTH = GR_CLEAR_COLOR | GR_CLEAR_DEPTH;
void GrDeviceClear(HGrDevice device, uint32_t flags, uint32_t color);
bool GrDeviceFlush(HGrDevice device);
void GrDeviceEndFrame(HGrDevice device);

// Driver requests. Those that need an empty pipeline stop inside a sub-frame.
// Flushes, then sends the reset straight to the driver; returns the flush result.
bool GrDeviceReset(HGrDevice device);
// Reads the render target back into bits (width x height pixels of an uncompressed format,
// rows packed); what the target lacks stays as it was, and a failed read clears bits.
void GrDeviceReadPixels(HGrDevice device, uint32_t format, const uint32_t size[2], void* bits);
// The driver's call back with the pixels it read, or with null source when it failed.
void GrDeviceReadPixelsCallback(void* dest, uint32_t destFormat, const uint32_t* destSize, const void* source,
                                uint32_t sourceFormat, const uint32_t* sourceSize, uint32_t sourcePitch);
bool GrDeviceCopyBackBuffer(HGrDevice device, HGrTexture texture);
// 0 for a material not ready to draw; else asks the driver whether it can draw the
// material's shader and returns the flush result.
bool GrDeviceValidateMaterial(HGrDevice device, HandleRec* material);
// A null texture draws into the window again; the device holds references to the targets.
void GrDeviceSetRenderTarget(HGrDevice device, HGrTexture texture, bool useDepthBuffer, HGrTexture depthTexture);
void GrDeviceSetViewport(HGrDevice device, const GrViewport& viewport);
void GrDeviceSetClipPlanes(HGrDevice device, uint32_t count, const Plane* planes);
// A null texture hides the cursor image; the hot spot is in pixels from the top left.
void GrDeviceSetCursor(HGrDevice device, HGrTexture texture, int32_t hotSpotX, int32_t hotSpotY);
// Only 0x8000, 0x1000000 and 0x2000000 may be cleared.
void GrDeviceDisableCaps(HGrDevice device, uint32_t caps);
DdiWindow GrDeviceGetWindow(HGrDevice device);
bool GrDeviceImeCommand(HGrDevice device, uint32_t op, uint32_t value1, uint32_t value2);
// Has the driver create the textures now.
void GrDevicePreloadTextures(HGrDevice device, uint32_t count, const HGrTexture* textures);
// Sends the pending changes; true when nothing was pending or the driver accepted them. A
// null handle without a default device answers false; a handle of another kind stops.
bool GrDeviceValidate(HGrDevice device);
void GrDeviceSetDebugMode(HGrDevice device, uint32_t mode);

// Modes and metrics. Queries outside a frame send the pending changes first.
uint32_t GrDeviceGetMode(HGrDevice device);  // GR_MODES while none is set
void GrDeviceSetMode(HGrDevice device, uint32_t mode);
// 0 for a metric not set in the current mode, and for the default device while there is
// none; stops while no mode is set.
uint32_t GrDeviceGetMetric(HGrDevice device, uint32_t metric);
uint32_t GrDeviceGetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric);
// Marks the metric's change when the mode is the current one.
void GrDeviceSetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric, uint32_t value);
void GrDeviceSetTitle(HGrDevice device, const char16_t* title);
// Stores the value of a shader constant; ids never set read as zero.
void GrDeviceSetConstant(HGrDevice device, uint32_t constantId, const GrVec4& value);

// The current haze is the top of a stack that starts with one zeroed entry. Pop re-sends the
// haze below; pushes and pops must pair.
void GrDeviceSetHaze(HGrDevice device, uint32_t color, float start, float end);
void GrDeviceSetHazeHeight(HGrDevice device, float first, float second);
void GrDevicePushHaze(HGrDevice device);
void GrDevicePopHaze(HGrDevice device);
// Sends the pending-change bits and clears them once the driver accepted; true when
// nothing was pending.
bool IGrDeviceSendPendingChanges(CGrDevice* device);
// Metric 9 of the current mode when set, else 3.
uint32_t IGrDeviceGetShaderQuality(uint32_t deviceId);

// The driver's services on the device (by device id).
void IGrDeviceGetConstants(uint32_t deviceId, uint32_t* count, const GrVec4** values);
// False, with value untouched, when the metric is not set in the current mode.
bool IGrDeviceGetMetric(uint32_t deviceId, uint32_t metric, uint32_t* value);
bool IGrDeviceGetMode(uint32_t deviceId, uint32_t* mode);
DdiWindow IGrDeviceGetParentWindow(uint32_t deviceId);
// "Untitled" when no title is set; valid until the title changes.
const char* IGrDeviceGetTitle(uint32_t deviceId);
// The driver's writes mark nothing unless asked to (mark, for the current mode only).
void IGrDeviceSetMetric(uint32_t deviceId, uint32_t mode, uint32_t metric, uint32_t value, bool mark);
void IGrDeviceSetMode(uint32_t deviceId, uint32_t mode, bool markAll);
// The driver reset its device: counted, and told back with the next present.
void IGrDeviceNotifyReset(uint32_t deviceId);

// Resolves a handle, null meaning the default device; stops when there is none.
CGrDevice* IGrDeviceGet(HGrDevice device);
CGrDevice* IGrDeviceFromIndex(uint32_t deviceId);
// Opens the frame, and a sub-frame after sending the pending changes.
void IGrDeviceOpenFrame(CGrDevice* device);
// Lets the interface be chosen again and the frame-time smoothing start afresh; for
// shutdown and tests.
void IGrDeviceForgetChoice();

// Passes a buffer straight to the entry of an interface (1, 2 or 3).
uint32_t GrDeviceCallDriver(uint32_t interfaceId, uint32_t deviceId, uint32_t bytes, const void* buffer);
// Replaces the entry of an interface and returns the one it had; for tests that watch the
// stream.
DdiEntry IGrDeviceSetDriverEntry(uint32_t interfaceId, DdiEntry entry);
