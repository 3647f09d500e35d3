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
#include "Engine/Gr/GrDdiDriver.h"

#include <string.h>

static GrDdiContextTable<Dx9Context> s_contexts;
static IGrDdiServices s_services;

const IGrDdiServices& Dx9Services() {
    return s_services;
}

void Dx9EntrySetServices(const IGrDdiServices* services) {
    memcpy(&s_services, services, sizeof(s_services));
}


static Dx9Context* Dx9ContextCreate() {
    return new Dx9Context{};
}

static void Dx9ContextDestroy(Dx9Context* context) {
    delete context;
}


static uint32_t CreateContext(uint32_t deviceId, const void* record) {
    DdiCmdCreateContext cmd = DdiRead<DdiCmdCreateContext>(record);
    ASSERT(cmd.services);
    memcpy(&s_services, cmd.services, sizeof(s_services));
    Dx9Context* context = Dx9ContextCreate();
    // A context replaced without a destroy would leak its window and device.
    ASSERT(!s_contexts.Get(deviceId));
    s_contexts.Slot(deviceId) = context;
    context->devIndex = deviceId;
    return Dx9DeviceSetup(context, cmd.adapter);
}

static uint32_t DestroyContext(uint32_t deviceId, Dx9Context* context) {
    uint32_t result = DDI_RESULT_OK;
    if (context) {
        result = Dx9DeviceDestroy(context);
        Dx9ContextDestroy(context);
    }
    s_contexts.Slot(deviceId) = nullptr;
    s_contexts.Trim();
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
            s_contexts.Trim();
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
        s_contexts.Trim();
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
    case DDI_CMD_SET_DEBUG_MODE:
        return Dx9PerfHudSetDebugMode(context, record);
    case DDI_CMD_PERF_GRAPH:
        return Dx9PerfHudSampleCommand(context, record);
    // Not built yet: the input method answers as an unknown command.
    default:
        return DDI_RESULT_NOT_IMPLEMENTED;
    }
}

uint32_t Dx9DdiEntry(uint32_t deviceId, uint32_t bytes, const void* buffer) {
    s_contexts.Bind();
    s_contexts.Slot(deviceId);
    unsigned precision = OsFpuSetPrecision(OS_FPU_PRECISION_SINGLE);
    // The context is looked up for each record: creation and destruction change it mid-buffer.
    uint32_t result = GrDdiRunRecords(bytes, buffer, [deviceId](const void* record, uint32_t* advance) {
        return Dx9DdiDispatch(deviceId, s_contexts.Get(deviceId), record, advance);
    });
    OsFpuSetPrecision(precision);
    return result;
}

Dx9Context* Dx9EntryGetContext(uint32_t deviceId) {
    return s_contexts.Get(deviceId);
}

unsigned Dx9EntryGetContextCount() {
    return s_contexts.Count();
}

bool Dx9EntryIsBound() {
    return s_contexts.IsBound();
}
