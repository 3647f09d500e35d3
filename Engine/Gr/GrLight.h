#pragma once
// Lights and the 32 driver light slots they are bound to, reused least recently used first.
// A light lives in a light zone's list; a drawn object collects the lights of its zones that
// touch its bound, and each is bound to a slot (sent to the driver only when it changes
// slot or was changed). So far zones keep every light in their list (no spatial partition).

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/MathTypes.h"
#include "Base/Rtl/RefObject.h"

#include <math.h>
#include <stdint.h>

struct GrBound;

typedef HandleRec* HGrLight;
typedef HandleRec* HGrLightZone;

constexpr uint32_t GR_LIGHT_ACCESS_KEY = HandleKey("grlt");
constexpr uint32_t GR_LIGHT_ZONE_ACCESS_KEY = HandleKey("grlz");

constexpr unsigned GR_LIGHT_SLOTS = 32;
constexpr uint32_t GR_LIGHT_NO_SLOT = 32;
constexpr float GR_LIGHT_UNATTENUATING = INFINITY;  // the distances of a light without range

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

    GrLightZone* m_zone;  // reference held
    uint32_t m_type;
    float m_color[3];
    float m_color2[3];
    Vec3 m_vector;  // direction or position
    float m_nearDist = GR_LIGHT_UNATTENUATING;
    float m_farDist = GR_LIGHT_UNATTENUATING;
    uint32_t m_enabled = 1;
    uint32_t m_slot = 0;
};

struct GrLightZone : public CRefObject {
    ~GrLightZone() override;

    TArray<CGrLight*> m_lights;  // directional lights first, then omni lights
    uint32_t m_flags = 0;
};

// In the global zone, made on first use.
HGrLight GrLightCreate(uint32_t type, const uint8_t color[3], float intensity);
HGrLight GrLightCreateInZone(HGrLightZone zone, uint32_t type, const uint8_t color[3], float intensity);
HGrLightZone GrLightZoneCreate(uint32_t flags);
void GrLightSetColor(HGrLight light, const uint8_t color[3], float intensity);
void GrLightSetPosition(HGrLight light, const Vec3& position);
void GrLightSetRange(HGrLight light, float nearDist, float farDist);
GrLightZone* IGrLightZoneGet(HGrLightZone zone);
// The zone used for objects without one of their own; may be null.
GrLightZone* IGrLightGetDefaultZone();

// Binds the lights of the object's zones (its zone or the default one, then the global zone
// unless that is exclusive) that touch bound into driver slots not yet in *usedMask, setting
// their bits in *lightMask and *usedMask. Returns 0 when a light found no free slot.
uint32_t IGrLightCollect(uint32_t deviceId, const GrLightZone* zone, const GrLightZone* privateZone,
                         const GrBound& bound, uint32_t includeOmni, uint32_t* lightMask, uint32_t* usedMask);
// Forgets what the slots hold, so lights are sent again at their next use.
void IGrLightReleaseSlots();
// Adds the largest number of lights one collection bound to the frame's counters.
void IGrLightEndFrame();
uint32_t IGrLightGetAmbient();
// A word copied into every draw batch; nothing changes it.
uint32_t IGrLightGetBatchTag();
