#include "Engine/Gr/GrLight.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrPerf.h"

static uint32_t s_ambient;
static uint32_t s_batchTag;
static uint32_t s_maxBound;  // largest count of one collection since the last frame end

static GrLightZone* s_globalZone;   // reference held
static GrLightZone* s_defaultZone;  // no reference

// The slot table: s_order lists the slots from least to most recently used.
static CGrLight* s_slotLight[GR_LIGHT_SLOTS];
static uint32_t s_order[GR_LIGHT_SLOTS] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                           16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

static void MoveSlot(uint32_t slot, bool toMostRecent) {
    unsigned at = 0;
    while (s_order[at] != slot)
        ++at;
    if (toMostRecent) {
        for (; at + 1 < GR_LIGHT_SLOTS; ++at)
            s_order[at] = s_order[at + 1];
        s_order[GR_LIGHT_SLOTS - 1] = slot;
    } else {
        for (; at > 0; --at)
            s_order[at] = s_order[at - 1];
        s_order[0] = slot;
    }
}

static void Unbind(CGrLight* light) {
    ASSERT(light->m_slot < GR_LIGHT_SLOTS);
    if (s_slotLight[light->m_slot] != light)
        return;
    s_slotLight[light->m_slot] = nullptr;
    MoveSlot(light->m_slot, false);
}

static uint32_t Bind(uint32_t deviceId, CGrLight* light, uint32_t usedMask) {
    uint32_t slot = light->m_slot;
    if (s_slotLight[slot] == light) {
        MoveSlot(slot, true);
        return slot;
    }
    if (s_slotLight[slot]) {
        slot = GR_LIGHT_NO_SLOT;
        for (uint32_t candidate : s_order)
            if (!(usedMask & (1u << candidate))) {
                slot = candidate;
                break;
            }
        if (slot == GR_LIGHT_NO_SLOT)
            return GR_LIGHT_NO_SLOT;
    }
    s_slotLight[slot] = light;
    MoveSlot(slot, true);
    light->m_slot = slot;
    DdiCmdSetLight cmd = {{sizeof(cmd), DDI_CMD_SET_LIGHT},
                          slot,
                          light->m_type,
                          {light->m_color[0], light->m_color[1], light->m_color[2]},
                          {light->m_color2[0], light->m_color2[1], light->m_color2[2]},
                          {light->m_vector.x, light->m_vector.y, light->m_vector.z},
                          light->m_nearDist,
                          light->m_farDist};
    memcpy(GrDeviceAllocCommand(deviceId, 2, sizeof(cmd)), &cmd, sizeof(cmd));
    return slot;
}

CGrLight::~CGrLight() {
    Unbind(this);
    for (unsigned i = 0; i < m_zone->m_lights.Count(); ++i)
        if (m_zone->m_lights[i] == this) {
            m_zone->m_lights.DeleteOrdered(i);
            break;
        }
    m_zone->DecRef();
}

GrLightZone::~GrLightZone() {
    ASSERT(!m_lights.Count());
    if (s_defaultZone == this)
        s_defaultZone = s_globalZone != this ? s_globalZone : nullptr;
}

static void Place(CGrLight* light) {
    TArray<CGrLight*>& list = light->m_zone->m_lights;
    for (unsigned i = 0; i < list.Count(); ++i)
        if (list[i] == light) {
            list.DeleteOrdered(i);
            break;
        }
    if (!light->m_enabled)
        return;
    if (light->m_type == GR_LIGHT_DIRECTIONAL) {
        list.Add(nullptr);
        list.Move(1, 0, list.Count() - 1);
        list[0] = light;
    } else {
        list.Add(light);
    }
}

static void SetColor(float out[3], const uint8_t color[3], float intensity) {
    for (int c = 0; c < 3; ++c)
        out[c] = (float)color[c] * intensity / 255.0f;
}

static HGrLight CreateIn(GrLightZone* zone, uint32_t type, const uint8_t color[3], float intensity) {
    ASSERT(type < GR_LIGHTTYPES);
    ASSERT(PropIsInteractive());
    CGrLight* light = new CGrLight;
    zone->IncRef();
    light->m_zone = zone;
    light->m_type = type;
    SetColor(light->m_color, color, intensity);
    light->m_color2[0] = light->m_color2[1] = light->m_color2[2] = 0;
    light->m_vector = {0, 0, 0};
    Place(light);
    light->IncRef();
    HGrLight handle = HandleCreate(light, "HGrLight", GR_LIGHT_ACCESS_KEY);
    light->DecRef();
    return handle;
}

static GrLightZone* GlobalZone() {
    if (!s_globalZone) {
        s_globalZone = new GrLightZone;
        s_globalZone->IncRef();
        if (!s_defaultZone)
            s_defaultZone = s_globalZone;
    }
    return s_globalZone;
}

HGrLight GrLightCreate(uint32_t type, const uint8_t color[3], float intensity) {
    return CreateIn(GlobalZone(), type, color, intensity);
}

HGrLight GrLightCreateInZone(HGrLightZone zone, uint32_t type, const uint8_t color[3], float intensity) {
    return CreateIn(IGrLightZoneGet(zone), type, color, intensity);
}

HGrLightZone GrLightZoneCreate(uint32_t flags) {
    ASSERT(PropIsInteractive());
    GrLightZone* zone = new GrLightZone;
    zone->m_flags = flags;
    zone->IncRef();
    HGrLightZone handle = HandleCreate(zone, "HGrLightZone", GR_LIGHT_ZONE_ACCESS_KEY);
    zone->DecRef();
    return handle;
}

GrLightZone* IGrLightZoneGet(HGrLightZone zone) {
    GrLightZone* ptr = static_cast<GrLightZone*>(HandleGetObject(zone, GR_LIGHT_ZONE_ACCESS_KEY));
    ASSERT(ptr);
    return ptr;
}

static CGrLight* Get(HGrLight light) {
    CGrLight* ptr = static_cast<CGrLight*>(HandleGetObject(light, GR_LIGHT_ACCESS_KEY));
    ASSERT(ptr);
    return ptr;
}

void GrLightSetColor(HGrLight handle, const uint8_t color[3], float intensity) {
    CGrLight* light = Get(handle);
    SetColor(light->m_color, color, intensity);
    Unbind(light);
}

void GrLightSetPosition(HGrLight handle, const Vec3& position) {
    CGrLight* light = Get(handle);
    ASSERT(light->m_type != GR_LIGHT_DIRECTIONAL);
    if (light->m_vector.x == position.x && light->m_vector.y == position.y && light->m_vector.z == position.z)
        return;
    light->m_vector = position;
    Place(light);
    Unbind(light);
}

void GrLightSetRange(HGrLight handle, float nearDist, float farDist) {
    CGrLight* light = Get(handle);
    ASSERT(light->m_type != GR_LIGHT_DIRECTIONAL);
    if (light->m_nearDist == nearDist && light->m_farDist == farDist)
        return;
    light->m_nearDist = nearDist;
    light->m_farDist = farDist;
    Place(light);
    Unbind(light);
}

GrLightZone* IGrLightGetDefaultZone() {
    return s_defaultZone;
}

static bool Touches(const CGrLight* light, const GrBound& bound) {
    if (light->m_nearDist == GR_LIGHT_UNATTENUATING)
        return true;
    float r = light->m_farDist;
    const Vec3& p = light->m_vector;
    return GrBoundOverlapsBox(bound, {p.x - r, p.y - r, p.z - r}, {p.x + r, p.y + r, p.z + r});
}

static bool CollectZone(uint32_t deviceId, const GrLightZone* zone, const GrBound& bound, uint32_t includeOmni,
                        uint32_t* lightMask, uint32_t* usedMask) {
    uint32_t bound_ = 0;
    for (unsigned i = 0; i < zone->m_lights.Count(); ++i) {
        CGrLight* light = zone->m_lights[i];
        if ((light->m_type == GR_LIGHT_OMNI && !includeOmni) || !Touches(light, bound))
            continue;
        uint32_t slot = Bind(deviceId, light, *usedMask);
        if (slot == GR_LIGHT_NO_SLOT)
            return false;
        *lightMask |= 1u << slot;
        *usedMask |= 1u << slot;
        ++bound_;
    }
    s_maxBound = bound_ > s_maxBound ? bound_ : s_maxBound;
    return true;
}

uint32_t IGrLightCollect(uint32_t deviceId, const GrLightZone* zone, const GrLightZone* privateZone,
                         const GrBound& bound, uint32_t includeOmni, uint32_t* lightMask, uint32_t* usedMask) {
    *lightMask = 0;
    if (privateZone && !CollectZone(deviceId, privateZone, bound, includeOmni, lightMask, usedMask))
        return 0;
    const GrLightZone* main = zone ? zone : s_defaultZone;
    // Before the first light there is no zone at all: nothing lights the object.
    if (!main)
        return 1;
    if (!CollectZone(deviceId, main, bound, includeOmni, lightMask, usedMask))
        return 0;
    if (s_globalZone && main != s_globalZone && !(main->m_flags & GR_LIGHT_ZONE_EXCLUSIVE))
        return CollectZone(deviceId, s_globalZone, bound, includeOmni, lightMask, usedMask) ? 1 : 0;
    return 1;
}

void IGrLightReleaseSlots() {
    for (unsigned at = GR_LIGHT_SLOTS; at-- > 0;) {
        uint32_t slot = s_order[at];
        if (!s_slotLight[slot])
            break;
        s_slotLight[slot] = nullptr;
    }
}

void IGrLightEndFrame() {
    IGrPerfCount(GR_COUNTER_LIGHTS_BOUND, s_maxBound);
    s_maxBound = 0;
}

uint32_t IGrLightGetAmbient() {
    return s_ambient;
}

uint32_t IGrLightGetBatchTag() {
    return s_batchTag;
}
