#pragma once
// Lights, light zones and the 32 driver light slots lights are bound to, reused least
// recently used first. A zone keeps its lights in a list and, once given a spatial partition,
// its omni lights of finite range in the partition, so a drawn object looks only at the
// lights near it. A light's data reaches the driver only when it is (re)bound to a slot.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"
#include "Base/Rtl/RefObject.h"
#include "Engine/Services/Partition.h"

#include <math.h>
#include <stdint.h>

struct GrBound;

typedef HandleRec* HGrLight;
typedef HandleRec* HGrLightZone;

constexpr uint32_t GR_LIGHT_ACCESS_KEY = HandleKey("grlt");
constexpr uint32_t GR_LIGHT_ZONE_ACCESS_KEY = HandleKey("grlz");

// Driver light slots; slot numbers are below it, BIT_COUNT itself means none.
constexpr uint32_t BIT_COUNT = 32;
// The distances of a light without range.
constexpr float UNATTENUATING_NEAR_DIST = INFINITY;

enum : uint32_t {
    GR_LIGHT_DIRECTIONAL = 0,
    GR_LIGHT_OMNI = 1,
    GR_LIGHTTYPES = 2,
};

enum : uint32_t {
    GR_LIGHT_ZONE_EXCLUSIVE = 0x1,  // the global zone's lights are not added
};

struct GrLightZone;

class CGrLight : public CRefObject {
public:
    ~CGrLight() override;
    bool IsOmni() const { return m_type != GR_LIGHT_DIRECTIONAL; }
    float GetFarDist() const { return m_farDist; }
    void AssertDirectional() const;
    void AssertNotDirectional() const;

    GrLightZone* m_zone;  // reference held, unless the zone owns the light
    uint32_t m_type;
    float m_color[3];   // colour byte × intensity / 255
    float m_color2[3];  // second colour
    Vec3 m_vector;      // direction (unit length) or position
    float m_nearDist = UNATTENUATING_NEAR_DIST;
    float m_farDist = UNATTENUATING_NEAR_DIST;
    uint32_t m_enabled = 1;
    uint32_t m_slot = 0;  // the slot it was last bound to
    // In the zone's list, or, while in the zone's partition, in its list of partitioned lights.
    TLink m_zoneLink;
    PartitionEntry m_partition;  // m_queryWords[0]: the stamp of the last collection seeing it
    bool m_ownedByZone = false;  // a zone copy's light, released with its zone
};

struct GrLightZone : public CRefObject {
    GrLightZone();
    ~GrLightZone() override;

    TList<CGrLight> m_lights;  // directional lights at the head, omni lights at the tail
    uint32_t m_flags = 0;
    uint32_t m_cellTiles = 0;
    RectF m_rect = {0, 0, 0, 0};
    Partition* m_partition = nullptr;  // owned
    TList<CGrLight> m_partitioned;     // the lights in the partition, any order
};

// In the global zone, made on first use (and the default zone while there is none).
HGrLight GrLightCreate(uint32_t type, const uint8_t color[3], float intensity);
HGrLight GrLightCreateInZone(HGrLightZone zone, uint32_t type, const uint8_t color[3], float intensity);
void GrLightSetColor(HGrLight light, const uint8_t color[3], float intensity);
void GrLightSetSecondaryColor(HGrLight light, const uint8_t color[3], float intensity);
// Directional lights; useWorld rotates the vector by the current world matrix first.
void GrLightSetDirection(HGrLight light, const Vec3& direction, int useWorld);
// Omni lights; useWorld transforms the point by the current world matrix first.
void GrLightSetPosition(HGrLight light, const Vec3& position, int useWorld);
// Omni lights; an infinite near distance lights everything, else the far distance bounds it.
void GrLightSetRange(HGrLight light, float nearDist, float farDist);
void GrLightEnable(HGrLight light);
void GrLightDisable(HGrLight light);

HGrLightZone GrLightZoneCreate(uint32_t flags);
// A new partition over rect (cells of cellTiles map tiles) for the zone, null for the global
// zone; omni lights of finite range move into it.
void GrLightZoneSetPartition(HGrLightZone zone, const RectF& rect, uint32_t cellTiles);
// The zone of objects without one of their own; no reference is taken.
void GrLightZoneSetDefault(HGrLightZone zone);
void GrLightZoneResetDefault();

// Resolves a handle; an empty one stops.
GrLightZone* IGrLightZoneGet(HGrLightZone zone);
// May be null (before the first light).
GrLightZone* IGrLightGetDefaultZone();
// A copy with copies of the zone's lights, which it owns; the result holds one reference.
GrLightZone* IGrLightZoneClone(const GrLightZone* zone);

// Binds the lights of the object's zones (its private zone, its zone or the default one, then
// the global zone unless the zone is global or exclusive) that touch bound into driver slots
// not yet in *usedMask, setting their bits in *lightMask and *usedMask. Returns 0 as soon as a
// light finds no free slot.
uint32_t IGrLightCollect(uint32_t deviceId, const GrLightZone* zone, const GrLightZone* privateZone,
                         const GrBound& bound, uint32_t includeOmni, uint32_t* lightMask, uint32_t* usedMask);
// Forgets what the slots hold, so lights are sent again at their next use.
void IGrLightReleaseSlots();
// Adds the largest number of lights one zone collection bound to the frame's counters.
void IGrLightEndFrame();
// A word copied into every draw batch; nothing changes it.
uint32_t IGrLightGetBatchTag();
