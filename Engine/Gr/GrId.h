#pragma once
// Driver ids: the small numbers that the command stream and the driver services use to name
// engine objects, so that drivers never hold engine pointers. Each kind has its own id
// manager. Per device, bit arrays record which ids the driver has made an object for (so a
// free reaches only those devices) and which textures it must create before the next draw.

#include "Base/Rtl/RefObject.h"

#include <stdint.h>

enum : uint32_t {
    DDI_ID_MATERIAL = 0,
    DDI_ID_DEVICE = 1,
    DDI_ID_GEOMETRY = 2,
    DDI_ID_FRUSTUM = 3,
    DDI_ID_GEOSET = 4,
    DDI_ID_MODEL = 5,
    DDI_ID_PERF_GRAPH = 6,
    DDI_ID_SHADER = 7,
    DDI_ID_PIXEL_PROGRAM = 8,
    DDI_ID_VERTEX_PROGRAM = 9,
    DDI_ID_TEXTURE = 10,
    DDI_IDS = 11,
};

constexpr uint32_t DDI_INVALID_ID = 0xFFFFFFFF;

// The base of every object a driver may mirror. Destruction frees the id (and tells the
// devices whose drivers made an object for it) and stops if references remain.
class CGrIdObject : public CRefObject {
public:
    CGrIdObject() : m_id(DDI_INVALID_ID), m_type(DDI_IDS) {}
    ~CGrIdObject() override;

    uint32_t m_id;
    uint32_t m_type;  // DDI_IDS while no id is assigned
};

// Constructors call this once; a second assignment stops.
void IGrIdObjectAssignId(CGrIdObject* object, uint32_t type);
void IGrIdObjectDestroy(CGrIdObject* object);
// Stops on a free id, on id 0 and on an object of another kind.
CGrIdObject* IGrIdGetObject(uint32_t type, uint32_t id);
// 1 while a texture holds the id, else 0; never stops.
uint32_t IGrTextureExists(uint32_t textureId);

// The driver reports that it made its own object for an id on a device.
void IGrIdMarkCreated(uint32_t deviceId, uint32_t type, uint32_t id);
// Every device whose driver made an object for the id is sent a free, in its queue 0.
void GrIdFree(uint32_t type, uint32_t id);
// Lists of 32 or more entries are taken whole; shorter ones by the bits of stageMask.
void IGrIdMarkTexturesUsed(uint32_t deviceId, uint32_t count, const uint32_t* textureIds, uint32_t stageMask,
                           int depth);
// Flush steps: send the needed-texture set (once any was marked), then clear it.
void IGrIdSendNeededTextures(uint32_t deviceId);
void IGrIdClearNeeded(uint32_t deviceId);
void IGrIdForgetDevice(uint32_t deviceId);
// change: the four words the texture module describes the changed part with.
void GrIdTextureChanged(uint32_t textureId, const uint32_t change[4]);

// Releases the managers and the per-device marks; the next use starts afresh from id 1.
void IGrIdShutdown();
