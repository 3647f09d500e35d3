#include "Engine/Gr/Dx9/Dx9Entry.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsUtil.h"
#include "Base/Rtl/Array.h"
#include "Engine/Gr/Dx9/Dx9Adapter.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Buffer.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Device.h"
#include "Engine/Gr/Dx9/Dx9Draw.h"
#include "Engine/Gr/Dx9/Dx9Frame.h"
#include "Engine/Gr/Dx9/Dx9PerfHud.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/Dx9/Dx9Texture.h"
#include "Engine/Gr/GrDdi.h"

#include <atomic>
#include <string.h>

static uint32_t s_threadId;
static TArray<Dx9Context*> s_contexts(64);
static IGrDdiServices s_services;

const IGrDdiServices& Dx9Services() {
    return s_services;
}

void Dx9EntrySetServices(const IGrDdiServices* services) {
    memcpy(&s_services, services, sizeof(s_services));
}

// A small number of the calling thread's own, never 0.
static uint32_t CurrentThreadId() {
    static std::atomic<uint32_t> s_next{1};
    thread_local uint32_t t_id = s_next.fetch_add(1);
    return t_id;
}

static Dx9Context* Dx9ContextCreate() {
    return new Dx9Context{};
}

static void Dx9ContextDestroy(Dx9Context* context) {
    delete context;
}

// Drops trailing empty entries; an empty table frees the driver for another thread.
static void TrimContexts() {
    while (s_contexts.Count() && !s_contexts.Top())
        s_contexts.Trim(s_contexts.Count() - 1);
    if (!s_contexts.Count())
        s_threadId = 0;
}

static uint32_t CreateContext(uint32_t deviceId, const void* record) {
    DdiCmdCreateContext cmd = DdiRead<DdiCmdCreateContext>(record);
    ASSERT(cmd.services);
    memcpy(&s_services, cmd.services, sizeof(s_services));
    Dx9Context* context = Dx9ContextCreate();
    // A context replaced without a destroy would leak its window and device.
    ASSERT(!s_contexts[deviceId]);
    s_contexts[deviceId] = context;
    context->devIndex = deviceId;
    return Dx9DeviceSetup(context, cmd.adapter);
}

static uint32_t DestroyContext(uint32_t deviceId, Dx9Context* context) {
    uint32_t result = DDI_RESULT_OK;
    if (context) {
        result = Dx9DeviceDestroy(context);
        Dx9ContextDestroy(context);
    }
    s_contexts[deviceId] = nullptr;
    TrimContexts();
    return result;
}

static uint32_t FreeId(Dx9Context* context, const void* record) {
    DdiCmdFreeId cmd = DdiRead<DdiCmdFreeId>(record);
    switch (cmd.idType) {
    case DDI_ID_GEOSET:
        Dx9BufferFreeGeoset(context, cmd.id);
        break;
    case DDI_ID_PERF_GRAPH:
        Dx9PerfHudFreeGraph(context, cmd.id);
        break;
    case DDI_ID_SHADER:
        Dx9ShaderFree(context, cmd.id);
        break;
    case DDI_ID_TEXTURE:
        Dx9TextureFreeId(context, cmd.id);
        break;
    default:
        ASSERT_SWITCH(cmd.type);
    }
    return DDI_RESULT_OK;
}

// Creation, destruction, the probe, the mode list and the types that do nothing come
// without a context; batch items stop before they could use one.
static bool NeedsContext(uint32_t type) {
    switch (type) {
    case DDI_CMD_CREATE_CONTEXT:
    case DDI_CMD_DESTROY_CONTEXT:
    case DDI_CMD_PROBE_ADAPTER:
    case DDI_CMD_ENUM_MODES:
    case DDI_CMD_BATCH_MATERIAL:
    case DDI_CMD_BATCH_SUBMODEL:
    case DDI_CMD_BATCH_GEOSET_SUBMODEL:
    case DDI_CMD_BATCH_SHADER:
    case 19:
    case 31:
        return false;
    default:
        return type <= DDI_CMD_UPDATE_TEXTURE;
    }
}

uint32_t Dx9DdiDispatch(uint32_t deviceId, Dx9Context* context, const void* record, uint32_t* advance) {
    DdiCmd hdr = DdiRead<DdiCmd>(record);
    *advance = hdr.size;
    if (!context && NeedsContext(hdr.type)) {
        // Without Direct3D no device can exist: the driver answers as one without its library
        // and, as after a probe, leaves no table grown for nothing.
        if (!Dx9BindGet()) {
            TrimContexts();
            return DDI_RESULT_NO_LIBRARY;
        }
        ASSERT(context);
    }
    switch (hdr.type) {
    case DDI_CMD_BEGIN_SCENE:
        return Dx9BeginScene(context, record);
    case DDI_CMD_SET_CLIP_PLANES:
        return Dx9SetClipPlanes(context, record);
    case DDI_CMD_DESTROY_WINDOW:
        return Dx9DestroyWindow(context);
    case DDI_CMD_SET_CURSOR:
        return Dx9SetCursor(context, record);
    case DDI_CMD_DESTROY_CONTEXT:
        return DestroyContext(deviceId, context);
    case DDI_CMD_DISABLE_CAPS:
        return Dx9DisableCaps(context, record);
    case DDI_CMD_GET_ADAPTER_TEXT:
        return Dx9GetAdapterText(context, record);
    case DDI_CMD_GET_WINDOW:
        return Dx9GetWindow(context, record);
    case DDI_CMD_SET_HAZE:
        return Dx9SetHaze(context, record);
    case DDI_CMD_SET_HAZE_HEIGHT:
        return Dx9SetHazeHeight(context, record);
    case DDI_CMD_CREATE_CONTEXT:
        return CreateContext(deviceId, record);
    case DDI_CMD_RESET:
        return Dx9ResetCommand(context);
    case DDI_CMD_PRESENT:
        return Dx9Present(context, record);
    case DDI_CMD_CHECK_DEVICE:
        return Dx9CheckDevice(context, record);
    case DDI_CMD_SET_VIEWPORT:
        return Dx9SetViewport(context, record);
    case DDI_CMD_DRAW_BATCH: {
        DdiCmdDrawBatch cmd = DdiRead<DdiCmdDrawBatch>(record);
        *advance = cmd.batchBytes;
        if ((context->devLost || context->needsRestore) && context->inScene)
            return DDI_RESULT_OK;
        return Dx9DrawBatch(context, record);
    }
    case DDI_CMD_BATCH_MATERIAL:
    case DDI_CMD_BATCH_SUBMODEL:
    case DDI_CMD_BATCH_GEOSET_SUBMODEL:
        AssertFail("Encountered draw command outside of draw batch", ASSERT_FILE, __LINE__);
    case DDI_CMD_PROBE_ADAPTER: {
        uint32_t result = Dx9AdapterProbe(record);
        TrimContexts();
        return result;
    }
    case DDI_CMD_ENUM_MODES:
        return Dx9AdapterEnumModes(record);
    case DDI_CMD_FREE_ID:
        return FreeId(context, record);
    case DDI_CMD_SET_LIGHT:
        return Dx9SetLight(context, record);
    case DDI_CMD_VALIDATE_MATERIAL: {
        if (!context->device)
            return DDI_RESULT_NO_DEVICE;
        if (context->devLost)
            return DDI_RESULT_DEVICE_LOST;
        DdiCmdValidateMaterial cmd = DdiRead<DdiCmdValidateMaterial>(record);
        return Dx9ShaderValidate(context, cmd.shaderId);
    }
    case DDI_CMD_CREATE_TEXTURES:
        if (context->device && !context->devLost)
            Dx9CreateTextures(context, record);
        return DDI_RESULT_OK;
    case DDI_CMD_UPDATE_TEXTURE:
        if (context->devLost)
            Dx9TextureFreeId(context, DdiRead<DdiCmdUpdateTexture>(record).textureId);
        else
            Dx9UpdateTexture(context, record);
        return DDI_RESULT_OK;
    case DDI_CMD_SET_RENDER_TARGET:
        return Dx9SetRenderTarget(context, record);
    case DDI_CMD_READ_PIXELS:
        return Dx9ReadPixels(context, record);
    case DDI_CMD_COPY_BACK_BUFFER:
        return Dx9CopyBackBuffer(context, record);
    // Not built yet: the input method, the debug overlay and graphs answer as unknown
    // commands.
    default:
        return DDI_RESULT_NOT_IMPLEMENTED;
    }
}

uint32_t Dx9DdiEntry(uint32_t deviceId, uint32_t bytes, const void* buffer) {
    uint32_t threadId = CurrentThreadId();
    if (!s_threadId)
        s_threadId = threadId;
    else
        ASSERT(s_threadId == threadId);
    if (s_contexts.Count() < deviceId + 1)
        s_contexts.SetCountZero(deviceId + 1);
    Dx9Context* context = s_contexts[deviceId];
    unsigned precision = OsFpuSetPrecision(OS_FPU_PRECISION_SINGLE);
    uint32_t result = DDI_RESULT_OK;
    const uint8_t* record = static_cast<const uint8_t*>(buffer);
    uint32_t remaining = bytes;
    while (remaining) {
        // Every record carries at least its header; a shorter size would never advance.
        if (remaining < sizeof(DdiCmd) || DdiRead<DdiCmd>(record).size < sizeof(DdiCmd))
            break;
        uint32_t advance = 0;
        result = Dx9DdiDispatch(deviceId, context, record, &advance);
        if (result == DDI_RESULT_DEVICE_LOST || result == DDI_RESULT_SKIPPED)
            result = DDI_RESULT_OK;
        if (advance < sizeof(DdiCmd))
            break;
        record += advance;
        remaining -= advance < remaining ? advance : remaining;
    }
    OsFpuSetPrecision(precision);
    return result;
}

Dx9Context* Dx9EntryGetContext(uint32_t deviceId) {
    return deviceId < s_contexts.Count() ? s_contexts[deviceId] : nullptr;
}

unsigned Dx9EntryGetContextCount() {
    return s_contexts.Count();
}

bool Dx9EntryIsBound() {
    return s_threadId != 0;
}
