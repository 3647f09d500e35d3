#include "Engine/Gr/GrDebug.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"

CGrDebug::CGrDebug(uint32_t mode)
    : m_mode(mode),
      m_clearMark(mode >= GR_DEBUG_OVERDRAW && mode <= GR_DEBUG_SOLID_WIREFRAME),
      m_slotCount(mode == GR_DEBUG_MATERIAL_CLASS ? 6 : 2),
      m_slots{} {}

CGrDebug::~CGrDebug() {
    for (unsigned i = 0; i < m_slotCount; ++i)
        if (m_slots[i].material)
            m_slots[i].material->DecRef();
}

CGrDebug* GrDebugCreate(uint32_t mode) {
    ASSERT(mode < GR_DEBUGS);
    DdiCmdSetDebugMode cmd = {{sizeof(cmd), DDI_CMD_SET_DEBUG_MODE}, mode == GR_DEBUG_PERF_OVERLAY};
    GrDeviceQueueAppendCopy(IGrDeviceGet(nullptr), 1, &cmd, sizeof(cmd));
    if (mode <= GR_DEBUG_PERF_OVERLAY)
        return nullptr;
    CGrDebug* debug = new CGrDebug(mode);
    debug->IncRef();
    return debug;
}

void GrDebugSubstitute(const CGrDebug* debug, uint32_t* shaderId, uint32_t* shaderFlags, uint32_t* textureSetId,
                       uint32_t* materialFlags) {
    unsigned slot = 0;
    if (debug->m_mode == GR_DEBUG_MATERIAL_CLASS) {
        unsigned pair = (*materialFlags & GR_MATERIAL_SORT_TRIS) ? 2 : (*shaderFlags & GR_SHADER_TRANSLUCENT) ? 1 : 0;
        slot = pair * 2;
    }
    if (*materialFlags & GR_MATERIAL_DISABLE_CULLING)
        ++slot;
    const GrDebugSlot& chosen = debug->m_slots[slot];
    if (!chosen.material)
        AssertFail("m_material", ASSERT_FILE, __LINE__);
    *shaderId = chosen.shaderId;
    *shaderFlags = chosen.shaderFlags;
    *textureSetId = chosen.textureSetId;
    *materialFlags = chosen.materialFlags;
}

void GrDebugAdjustClear(const CGrDebug* debug, uint32_t* clearFlags, uint32_t* clearValue) {
    if (!debug->m_clearMark)
        return;
    *clearFlags |= 1;
    *clearValue = GR_DEBUG_CLEAR_COLOR;
}
