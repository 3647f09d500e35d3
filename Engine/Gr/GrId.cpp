#include "Engine/Gr/GrId.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsLock.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/IdMgr.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrDdi.h"

#include <atomic>

// The stop texts name the fields as the object's own code reads them.
#define GRID_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

namespace {

// What one device's driver holds: created objects per kind, and textures it must create.
struct DeviceMarks {
    TBitArray created[DDI_IDS];
    TBitArray needed;
};

}  // namespace

static std::atomic<IdMgr*> s_mgrs{nullptr};
static CCritSect s_mgrsLock;

// Indexed by device id; null for ids without marks. The marks belong to the drawing thread.
static TArray<DeviceMarks*> s_devices;
static bool s_kindUsed[DDI_IDS];

static IdMgr* Mgr(uint32_t type) {
    ASSERT(type < DDI_IDS);
    IdMgr* mgrs = s_mgrs.load(std::memory_order_acquire);
    if (!mgrs) {
        CCritSectLock lock(&s_mgrsLock);
        mgrs = s_mgrs.load(std::memory_order_relaxed);
        if (!mgrs) {
            mgrs = new IdMgr[DDI_IDS];
            s_mgrs.store(mgrs, std::memory_order_release);
        }
    }
    return &mgrs[type];
}

static DeviceMarks* Marks(uint32_t deviceId) {
    return deviceId < s_devices.Count() ? s_devices[deviceId] : nullptr;
}

static DeviceMarks* MarksGrow(uint32_t deviceId) {
    ASSERT(deviceId && deviceId != DDI_INVALID_ID);
    if (deviceId >= s_devices.Count()) {
        unsigned old = s_devices.Count();
        s_devices.SetCount(deviceId + 1);
        for (unsigned i = old; i <= deviceId; ++i)
            s_devices[i] = nullptr;
    }
    if (!s_devices[deviceId])
        s_devices[deviceId] = new DeviceMarks;
    return s_devices[deviceId];
}

CGrIdObject::~CGrIdObject() {
    IGrIdObjectDestroy(this);
}

void IGrIdObjectAssignId(CGrIdObject* object, uint32_t type) {
    ASSERT(type < DDI_IDS);
    GRID_CHECK(object->m_id == DDI_INVALID_ID, "m_id == DDI_INVALID_ID");
    GRID_CHECK(object->m_type == DDI_IDS, "m_type == DDI_IDS");
    object->m_id = IdMgrAdd(Mgr(type), object);
    object->m_type = type;
}

void IGrIdObjectDestroy(CGrIdObject* object) {
    GRID_CHECK((object->m_id != DDI_INVALID_ID) == (object->m_type < DDI_IDS),
               "(m_id != DDI_INVALID_ID) == (m_type < DDI_IDS)");
    if (object->m_id != DDI_INVALID_ID) {
        GrIdFree(object->m_type, object->m_id);
        IdMgrRemove(Mgr(object->m_type), object->m_id);
        object->m_id = DDI_INVALID_ID;
        object->m_type = DDI_IDS;
    }
    // The reference check follows in the base destructor.
}

CGrIdObject* IGrIdGetObject(uint32_t type, uint32_t id) {
    CGrIdObject* ptr = static_cast<CGrIdObject*>(IdMgrGet(Mgr(type), id));
    if (!ptr)
        LogWrite(LOG_TYPE_ERROR, "Dereferenced id object of type %u is null.", type);
    ASSERT(ptr);
    ASSERT(ptr->m_type == type);
    return ptr;
}

uint32_t IGrTextureExists(uint32_t textureId) {
    // Drivers ask this of ids they may hold after the texture went; it never stops.
    return textureId && IdMgrExists(Mgr(DDI_ID_TEXTURE), textureId) ? 1 : 0;
}

void IGrIdMarkCreated(uint32_t deviceId, uint32_t type, uint32_t id) {
    ASSERT(type < DDI_IDS);
    MarksGrow(deviceId)->created[type].SetBit(id);
    s_kindUsed[type] = true;
}

void GrIdFree(uint32_t type, uint32_t id) {
    ASSERT(type < DDI_IDS);
    if (!s_kindUsed[type])
        return;
    for (uint32_t deviceId = s_devices.Count(); deviceId-- > 1;) {
        DeviceMarks* marks = s_devices[deviceId];
        if (!marks || !marks->created[type].TestBit(id))
            continue;
        marks->created[type].ClearBit(id);
        DdiCmdFreeId cmd = {{sizeof(DdiCmdFreeId), DDI_CMD_FREE_ID}, type, id};
        memcpy(GrDeviceAllocCommand(deviceId, 0, sizeof(cmd)), &cmd, sizeof(cmd));
    }
}

void IGrIdMarkTexturesUsed(uint32_t deviceId, uint32_t count, const uint32_t* textureIds, uint32_t stageMask,
                           int depth) {
    ASSERT(depth >= 0);
    DeviceMarks* marks = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t texture = textureIds[i];
        // A whole list of 32 or more outgrows the mask's bits.
        if (texture == DDI_INVALID_ID || (count <= 31 && !((stageMask >> i) & 1)))
            continue;
        if (!marks)
            marks = MarksGrow(deviceId);
        marks->needed.SetBit(texture);
    }
}

void IGrIdSendNeededTextures(uint32_t deviceId) {
    DeviceMarks* marks = Marks(deviceId);
    if (!marks || !marks->needed.Count())
        return;
    uint32_t words = marks->needed.Count();
    uint32_t bytes = (uint32_t)sizeof(DdiCmdCreateTextures) + 4 * words;
    uint8_t* record = (uint8_t*)GrDeviceAllocCommand(deviceId, 1, bytes);
    DdiCmdCreateTextures header = {{bytes, DDI_CMD_CREATE_TEXTURES}, words};
    memcpy(record, &header, sizeof(header));
    memcpy(record + sizeof(header), marks->needed.Ptr(), 4 * words);
}

void IGrIdClearNeeded(uint32_t deviceId) {
    DeviceMarks* marks = Marks(deviceId);
    if (marks && marks->needed.Count())
        memset(marks->needed.Ptr(), 0, 4 * marks->needed.Count());
}

void IGrIdForgetDevice(uint32_t deviceId) {
    if (deviceId < s_devices.Count()) {
        delete s_devices[deviceId];
        s_devices[deviceId] = nullptr;
    }
}

void GrIdTextureChanged(uint32_t textureId, const uint32_t change[4]) {
    if (!s_kindUsed[DDI_ID_TEXTURE])
        return;
    for (uint32_t deviceId = s_devices.Count(); deviceId-- > 1;) {
        DeviceMarks* marks = s_devices[deviceId];
        if (!marks || !marks->created[DDI_ID_TEXTURE].TestBit(textureId))
            continue;
        DdiCmdUpdateTexture cmd = {{sizeof(DdiCmdUpdateTexture), DDI_CMD_UPDATE_TEXTURE},
                                   textureId,
                                   {change[0], change[1], change[2], change[3]}};
        memcpy(GrDeviceAllocCommand(deviceId, 1, sizeof(cmd)), &cmd, sizeof(cmd));
    }
}

void IGrIdShutdown() {
    for (unsigned i = 0; i < s_devices.Count(); ++i)
        delete s_devices[i];
    s_devices.Clear();
    for (bool& used : s_kindUsed)
        used = false;
    CCritSectLock lock(&s_mgrsLock);
    delete[] s_mgrs.exchange(nullptr);
}
