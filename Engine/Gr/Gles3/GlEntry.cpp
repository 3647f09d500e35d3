#include "Engine/Gr/Gles3/GlEntry.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsUtil.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDdiDriver.h"
#include "Engine/Gr/Gles3/GlBuffer.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlDevice.h"
#include "Engine/Gr/Gles3/GlDraw.h"
#include "Engine/Gr/Gles3/GlShader.h"
#include "Engine/Gr/Gles3/GlTexture.h"

#include <string.h>

static GrDdiContextTable<GlContext> s_contexts;
static IGrDdiServices s_services;

const IGrDdiServices& GlServices() {
    return s_services;
}

void GlEntrySetServices(const IGrDdiServices* services) {
    memcpy(&s_services, services, sizeof(s_services));
}



static uint32_t CreateContext(uint32_t deviceId, const void* record) {
    DdiCmdCreateContext cmd = DdiRead<DdiCmdCreateContext>(record);
    ASSERT(cmd.services);
    memcpy(&s_services, cmd.services, sizeof(s_services));
    // A context replaced without a destroy would leak its window and EGL context.
    ASSERT(!s_contexts.Get(deviceId));
    GlContext* context = new GlContext{};
    s_contexts.Slot(deviceId) = context;
    context->devIndex = deviceId;
    return GlCreateDevice(context, record);
}

static uint32_t DestroyContext(uint32_t deviceId, GlContext* context) {
    uint32_t result = DDI_RESULT_OK;
    if (context) {
        result = GlDestroyDevice(context);
        delete context;
    }
    s_contexts.Slot(deviceId) = nullptr;
    s_contexts.Trim();
    return result;
}

static uint32_t FreeId(GlContext* context, const void* record) {
    DdiCmdFreeId cmd = DdiRead<DdiCmdFreeId>(record);
    switch (cmd.idType) {
    case DDI_ID_GEOSET:
        GlBufferFreeGeoset(context, cmd.id);
        break;
    case DDI_ID_PERF_GRAPH:
        break;
    case DDI_ID_SHADER:
        GlFreeShader(context, cmd.id);
        break;
    case DDI_ID_TEXTURE:
        GlFreeTexture(context, cmd.id);
        break;
    default:
        ASSERT_SWITCH(cmd.type);
    }
    return DDI_RESULT_OK;
}

static uint32_t NotImplemented(uint32_t type) {
    LogWrite(LOG_TYPE_DEBUG, "GlES DDI command not implemented: %d", (int)type);
    return DDI_RESULT_NOT_IMPLEMENTED;
}

uint32_t GlDdiDispatch(uint32_t deviceId, GlContext* context, const void* record, uint32_t* advance) {
    DdiCmd hdr = DdiRead<DdiCmd>(record);
    *advance = hdr.size;
    switch (hdr.type) {
    case DDI_CMD_CREATE_CONTEXT:
        return CreateContext(deviceId, record);
    case DDI_CMD_DESTROY_CONTEXT:
        return DestroyContext(deviceId, context);
    case DDI_CMD_PROBE_ADAPTER: {
        DdiCmdProbeAdapter cmd = DdiRead<DdiCmdProbeAdapter>(record);
        if (cmd.compatFlags)
            *cmd.compatFlags = GL_CAPS_WORD;
        s_contexts.Trim();
        return DDI_RESULT_OK;
    }
    case DDI_CMD_ENUM_MODES:
        return DDI_RESULT_NO_MORE;
    case DDI_CMD_BATCH_MATERIAL:
    case DDI_CMD_BATCH_SUBMODEL:
    case DDI_CMD_BATCH_GEOSET_SUBMODEL:
        AssertFail("Encountered draw command outside of draw batch", ASSERT_FILE, __LINE__);
    case DDI_CMD_COPY_BACK_BUFFER:
    case DDI_CMD_DISABLE_CAPS:
    case DDI_CMD_GET_ADAPTER_TEXT:
    case DDI_CMD_IME:
    case 19:
    case DDI_CMD_BATCH_SHADER:
    case 31:
        return NotImplemented(hdr.type);
    case DDI_CMD_SET_DEBUG_MODE:
    case DDI_CMD_PERF_GRAPH:
        return DDI_RESULT_OK;
    default:
        break;
    }
    if (hdr.type > DDI_CMD_UPDATE_TEXTURE)
        return NotImplemented(hdr.type);
    // A device without a context is one whose library never loaded.
    if (!context) {
        if (hdr.type == DDI_CMD_DRAW_BATCH)
            *advance = DdiRead<DdiCmdDrawBatch>(record).batchBytes;
        return DDI_RESULT_NO_LIBRARY;
    }
    switch (hdr.type) {
    case DDI_CMD_BEGIN_SCENE:
        return GlClear(context, record);
    case DDI_CMD_SET_CLIP_PLANES:
        return GlSetClipPlanes(context, record);
    case DDI_CMD_DESTROY_WINDOW:
        return GlDestroyWindow(context);
    case DDI_CMD_SET_CURSOR:
        return GlSetCursor(context, record);
    case DDI_CMD_GET_WINDOW:
        return GlGetWindow(context, record);
    case DDI_CMD_SET_HAZE:
        return GlSetHaze(context, record);
    case DDI_CMD_SET_HAZE_HEIGHT:
        return GlSetHazeHeight(context, record);
    case DDI_CMD_RESET:
        return GlResetDevice(context);
    case DDI_CMD_PRESENT:
        return GlPresent(context, record);
    case DDI_CMD_READ_PIXELS:
        return GlReadPixels(context, record);
    case DDI_CMD_CHECK_DEVICE:
        return GlApplyChanges(context, DdiRead<DdiCmdCheckDevice>(record).pending);
    case DDI_CMD_SET_RENDER_TARGET:
        return GlSetRenderTarget(context, record);
    case DDI_CMD_SET_VIEWPORT:
        return GlSetViewport(context, record);
    case DDI_CMD_DRAW_BATCH:
        *advance = DdiRead<DdiCmdDrawBatch>(record).batchBytes;
        return GlDrawBatch(context, record);
    case DDI_CMD_FREE_ID:
        return FreeId(context, record);
    case DDI_CMD_SET_LIGHT:
        return GlSetLight(context, record);
    case DDI_CMD_VALIDATE_MATERIAL:
        if (context->devContext == EGL_NO_CONTEXT)
            return DDI_RESULT_NO_DEVICE;
        return GlValidateMaterial(context, DdiRead<DdiCmdValidateMaterial>(record).shaderId);
    case DDI_CMD_CREATE_TEXTURES:
        if (context->devContext != EGL_NO_CONTEXT)
            GlCreateTextures(context, record);
        return DDI_RESULT_OK;
    case DDI_CMD_UPDATE_TEXTURE:
        return GlUpdateTexture(context, record);
    default:
        return NotImplemented(hdr.type);
    }
}

// Each device draws on its own surface: another device's commands may have made theirs
// current since.
static void MakeCurrent(GlContext* context) {
    if (!context || context->devSurface == EGL_NO_SURFACE || context->devContext == EGL_NO_CONTEXT)
        return;
    if (EGL_CALL(eglGetCurrentContext)() == context->devContext &&
        EGL_CALL(eglGetCurrentSurface)(EGL_DRAW) == context->devSurface)
        return;
    EGL_CALL(eglMakeCurrent)(GlEglGetDisplay(), context->devSurface, context->devSurface, context->devContext);
}

uint32_t GlDdiEntry(uint32_t deviceId, uint32_t bytes, const void* buffer) {
    s_contexts.Slot(deviceId);
    s_contexts.Bind();
    unsigned precision = OsFpuSetPrecision(OS_FPU_PRECISION_SINGLE);
    MakeCurrent(s_contexts.Get(deviceId));
    // The context is looked up for each record: creation and destruction change it mid-buffer.
    uint32_t result = GrDdiRunRecords(bytes, buffer, [deviceId](const void* record, uint32_t* advance) {
        return GlDdiDispatch(deviceId, s_contexts.Get(deviceId), record, advance);
    });
    OsFpuSetPrecision(precision);
    return result;
}

GlContext* GlEntryGetContext(uint32_t deviceId) {
    return s_contexts.Get(deviceId);
}

unsigned GlEntryGetContextCount() {
    return s_contexts.Count();
}

bool GlEntryIsBound() {
    return s_contexts.IsBound();
}
