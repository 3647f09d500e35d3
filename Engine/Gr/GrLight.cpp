#include "Engine/Gr/GrLight.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTransform.h"

#include <string.h>

static uint32_t s_batchTag;
static uint32_t s_maxBound;  // largest count of one zone collection since the last frame end

static GrLightZone* s_globalZone;   // reference held
static GrLightZone* s_defaultZone;  // no reference

// Stamps partition lights already gathered by the current query; never -1, the stamp of a
// light no query has seen.
static int32_t s_stamp;
static TArray<CGrLight*> s_found;  // scratch of partition queries

// The slot table: s_slotLight[slot] is the light bound to a slot; s_order lists the slots
// from least to most recently used. Bound slots always form the most recently used end.
static CGrLight* s_slotLight[BIT_COUNT];
static uint32_t s_order[BIT_COUNT] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                      16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

static void MoveSlot(uint32_t slot, bool toMostRecent) {
    unsigned at = 0;
    while (s_order[at] != slot)
        ++at;
    if (toMostRecent) {
        for (; at + 1 < BIT_COUNT; ++at)
            s_order[at] = s_order[at + 1];
        s_order[BIT_COUNT - 1] = slot;
    } else {
        for (; at > 0; --at)
            s_order[at] = s_order[at - 1];
        s_order[0] = slot;
    }
}

static void Unbind(CGrLight* light) {
    uint32_t bit = light->m_slot;
    ASSERT(bit < BIT_COUNT);
    if (s_slotLight[bit] != light)
        return;
    s_slotLight[bit] = nullptr;
    MoveSlot(bit, false);
}

static void SendLight(uint32_t deviceId, const CGrLight* light) {
    DdiCmdSetLight cmd = {{sizeof(cmd), DDI_CMD_SET_LIGHT},
                          light->m_slot,
                          light->m_type,
                          {light->m_color[0], light->m_color[1], light->m_color[2]},
                          {light->m_color2[0], light->m_color2[1], light->m_color2[2]},
                          {light->m_vector.x, light->m_vector.y, light->m_vector.z},
                          light->m_nearDist,
                          light->m_farDist};
    memcpy(GrDeviceAllocCommand(deviceId, 2, sizeof(cmd)), &cmd, sizeof(cmd));
}

// usedMask: the slots the batch being built already uses. Returns the slot, BIT_COUNT when
// none is left.
static uint32_t Bind(uint32_t deviceId, CGrLight* light, uint32_t usedMask) {
    uint32_t slot = light->m_slot;
    if (s_slotLight[slot] == light) {
        MoveSlot(slot, true);
        return slot;
    }
    // A free recorded slot is taken back, unless another light of the batch used it before
    // it was freed: two lights of one batch never share a slot.
    if (s_slotLight[slot] || (usedMask & 1u << slot)) {
        slot = BIT_COUNT;
        for (uint32_t candidate : s_order)
            if (!(usedMask & 1u << candidate)) {
                slot = candidate;
                break;
            }
        if (slot == BIT_COUNT)
            return BIT_COUNT;
    }
    s_slotLight[slot] = light;
    MoveSlot(slot, true);
    light->m_slot = slot;
    SendLight(deviceId, light);
    return slot;
}

static int32_t NextStamp() {
    if (++s_stamp == -1)
        ++s_stamp;
    return s_stamp;
}

// A zone's partition is created for it and holds only its own lights.
static Partition* NewPartition(const RectF& rect, uint32_t cellTiles) {
    Partition* partition = new Partition;
    PartitionInit(partition, &CGrLight::m_partition);
    PartitionCreate(partition, rect, cellTiles);
    return partition;
}

static void DeletePartition(GrLightZone* zone) {
    ASSERT(!zone->m_partitioned.Head());
    delete zone->m_partition;
    zone->m_partition = nullptr;
}

// Leaves the list or the list of partitioned lights, and the partition.
static void TakeOut(CGrLight* light) {
    light->m_zoneLink.Unlink();
    if (light->m_zone->m_partition)
        PartitionRemove(light->m_zone->m_partition, light);
}

// Where an enabled light belongs: in the partition when the zone has one and it is an omni
// light of finite range, else in the list, directional lights at the head.
static void Place(CGrLight* light) {
    GrLightZone* zone = light->m_zone;
    if (!light->m_enabled) {
        TakeOut(light);
        return;
    }
    if (zone->m_partition && light->IsOmni()) {
        if (light->m_farDist != UNATTENUATING_NEAR_DIST) {
            PartitionUpdateCircle(zone->m_partition, light, light->m_vector.x, light->m_vector.y, light->m_farDist);
            zone->m_partitioned.Link(light);
        } else {
            PartitionRemove(zone->m_partition, light);
            zone->m_lights.Link(light, LIST_LINK_BEFORE);
        }
        return;
    }
    if (light->IsOmni())
        zone->m_lights.Link(light, LIST_LINK_BEFORE);
    else
        zone->m_lights.Link(light, LIST_LINK_AFTER);
}

void CGrLight::AssertDirectional() const {
    ASSERT(m_type == GR_LIGHT_DIRECTIONAL);
}

void CGrLight::AssertNotDirectional() const {
    ASSERT(m_type != GR_LIGHT_DIRECTIONAL);
}

CGrLight::~CGrLight() {
    Unbind(this);
    TakeOut(this);
    if (!m_ownedByZone)
        m_zone->DecRef();
}

GrLightZone::GrLightZone() : m_lights(&CGrLight::m_zoneLink), m_partitioned(&CGrLight::m_zoneLink) {}

GrLightZone::~GrLightZone() {
    // Lights that are not a copy hold a reference: only the zone's own are left.
    for (TList<CGrLight>* list : {&m_lights, &m_partitioned})
        while (CGrLight* light = list->Head()) {
            ASSERT(light->m_ownedByZone);
            list->Unlink(light);
            light->DecRef();
        }
    if (m_partition)
        DeletePartition(this);
    if (s_globalZone == this)
        s_globalZone = nullptr;
    if (s_defaultZone == this)
        s_defaultZone = s_globalZone;
}

static void SetColor(float out[3], const uint8_t color[3], float intensity) {
    for (int c = 0; c < 3; ++c)
        out[c] = (float)color[c] * intensity / 255.0f;
}

// Not yet placed in its zone.
static CGrLight* NewLight(GrLightZone* zone, uint32_t type) {
    CGrLight* light = new CGrLight;
    light->m_zone = zone;
    light->m_type = type;
    memset(light->m_color, 0, sizeof(light->m_color));
    memset(light->m_color2, 0, sizeof(light->m_color2));
    light->m_vector = {0, 0, 0};
    return light;
}

static HGrLight CreateIn(GrLightZone* zone, uint32_t type, const uint8_t color[3], float intensity) {
    ASSERT(type < GR_LIGHTTYPES);
    ASSERT(PropIsInteractive());
    CGrLight* light = NewLight(zone, type);
    zone->IncRef();
    SetColor(light->m_color, color, intensity);
    Place(light);
    return HandleCreate(light, "HGrLight", GR_LIGHT_ACCESS_KEY);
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

void GrLightSetSecondaryColor(HGrLight handle, const uint8_t color[3], float intensity) {
    CGrLight* light = Get(handle);
    SetColor(light->m_color2, color, intensity);
    Unbind(light);
}

void GrLightSetDirection(HGrLight handle, const Vec3& direction, int useWorld) {
    CGrLight* light = Get(handle);
    light->AssertDirectional();
    Vec3 v = direction;
    if (useWorld)
        GrTransformApplyToVectors(GR_TRANSFORM_WORLD, 0, 1, &v);
    light->m_vector = MathNormalize3(v);
    Unbind(light);
}

void GrLightSetPosition(HGrLight handle, const Vec3& position, int useWorld) {
    CGrLight* light = Get(handle);
    light->AssertNotDirectional();
    Vec3 p = position;
    if (useWorld)
        GrTransformApplyToPoints(GR_TRANSFORM_WORLD, 0, 1, &p);
    if (light->m_vector.x == p.x && light->m_vector.y == p.y && light->m_vector.z == p.z)
        return;
    light->m_vector = p;
    Place(light);
    Unbind(light);
}

void GrLightSetRange(HGrLight handle, float nearDist, float farDist) {
    CGrLight* light = Get(handle);
    light->AssertNotDirectional();
    if (light->m_nearDist == nearDist && light->m_farDist == farDist)
        return;
    light->m_nearDist = nearDist;
    light->m_farDist = farDist;
    Place(light);
    Unbind(light);
}

void GrLightEnable(HGrLight handle) {
    CGrLight* light = Get(handle);
    if (light->m_enabled)
        return;
    light->m_enabled = 1;
    Place(light);
    Unbind(light);
}

void GrLightDisable(HGrLight handle) {
    CGrLight* light = Get(handle);
    if (!light->m_enabled)
        return;
    light->m_enabled = 0;
    Place(light);
    Unbind(light);
}

HGrLightZone GrLightZoneCreate(uint32_t flags) {
    ASSERT(PropIsInteractive());
    GrLightZone* zone = new GrLightZone;
    zone->m_flags = flags;
    return HandleCreate(zone, "HGrLightZone", GR_LIGHT_ZONE_ACCESS_KEY);
}

GrLightZone* IGrLightZoneGet(HGrLightZone zone) {
    GrLightZone* ptr = static_cast<GrLightZone*>(HandleGetObject(zone, GR_LIGHT_ZONE_ACCESS_KEY));
    ASSERT(ptr);
    return ptr;
}

void GrLightZoneSetPartition(HGrLightZone handle, const RectF& rect, uint32_t cellTiles) {
    GrLightZone* zone = handle ? IGrLightZoneGet(handle) : GlobalZone();
    // The lights of a replaced partition would vanish with it: they go back to the list
    // first and are placed in the new one below like the others.
    if (zone->m_partition) {
        while (CGrLight* light = zone->m_partitioned.Head()) {
            PartitionRemove(zone->m_partition, light);
            zone->m_lights.Link(light, LIST_LINK_BEFORE);
        }
        DeletePartition(zone);
    }
    zone->m_partition = NewPartition(rect, cellTiles);
    zone->m_rect = rect;
    zone->m_cellTiles = cellTiles;
    for (CGrLight* light = zone->m_lights.Head(); light;) {
        CGrLight* next = zone->m_lights.Next(light);
        if (light->IsOmni() && light->m_farDist != UNATTENUATING_NEAR_DIST)
            Place(light);
        light = next;
    }
}

void GrLightZoneSetDefault(HGrLightZone zone) {
    s_defaultZone = IGrLightZoneGet(zone);
}

void GrLightZoneResetDefault() {
    s_defaultZone = s_globalZone;
}

GrLightZone* IGrLightGetDefaultZone() {
    return s_defaultZone;
}

static void CopyInto(GrLightZone* zone, const CGrLight* source) {
    CGrLight* light = NewLight(zone, source->m_type);
    light->m_ownedByZone = true;
    memcpy(light->m_color, source->m_color, sizeof(light->m_color));
    memcpy(light->m_color2, source->m_color2, sizeof(light->m_color2));
    light->m_vector = source->m_vector;
    light->m_nearDist = source->m_nearDist;
    light->m_farDist = source->m_farDist;
    light->m_enabled = source->m_enabled;
    light->IncRef();
    if (zone->m_partition && light->IsOmni() && light->m_farDist != UNATTENUATING_NEAR_DIST)
        Place(light);
    else
        zone->m_lights.Link(light, LIST_LINK_BEFORE);  // keeps the source's order
}

GrLightZone* IGrLightZoneClone(const GrLightZone* source) {
    GrLightZone* zone = new GrLightZone;
    zone->m_flags = source->m_flags;
    zone->m_rect = source->m_rect;
    zone->m_cellTiles = source->m_cellTiles;
    if (source->m_partition)
        zone->m_partition = NewPartition(source->m_rect, source->m_cellTiles);
    for (const CGrLight* light = source->m_lights.Head(); light; light = source->m_lights.Next(light))
        CopyInto(zone, light);
    for (const CGrLight* light = source->m_partitioned.Head(); light; light = source->m_partitioned.Next(light))
        CopyInto(zone, light);
    zone->IncRef();
    return zone;
}

static bool Touches(const CGrLight* light, const GrBound& bound) {
    if (light->m_nearDist == UNATTENUATING_NEAR_DIST)
        return true;
    float r = light->m_farDist;
    const Vec3& p = light->m_vector;
    return GrBoundOverlapsBox(bound, {p.x - r, p.y - r, p.z - r}, {p.x + r, p.y + r, p.z + r});
}

// The partition's lights whose cells the square around the bound's sphere touches, each once.
static void QueryPartition(Partition* partition, const GrBound& bound) {
    s_found.Trim(0);
    const Vec3& c = bound.m_center;
    float r = bound.m_sphereRadius;
    RectI cells = PartitionGetCellRect(partition, {c.x - r, c.y - r, c.x + r, c.y + r});
    unsigned count = PartitionCollectCells(partition, cells);
    int32_t stamp = NextStamp();
    for (unsigned i = 0; i < count; ++i) {
        const PartitionCell* cell = partition->m_results[i];
        for (const IPartition::Tag* tag = cell->m_tags.Head(); tag; tag = cell->m_tags.Next(tag)) {
            CGrLight* light = static_cast<CGrLight*>(tag->m_object);
            if (light->m_partition.m_queryWords[0] == stamp)
                continue;
            light->m_partition.m_queryWords[0] = stamp;
            s_found.Add(light);
        }
    }
}

static bool BindCounted(uint32_t deviceId, CGrLight* light, uint32_t* lightMask, uint32_t* usedMask) {
    uint32_t slot = Bind(deviceId, light, *usedMask);
    if (slot == BIT_COUNT)
        return false;
    *lightMask |= 1u << slot;
    *usedMask |= 1u << slot;
    return true;
}

static bool CollectZone(uint32_t deviceId, const GrLightZone* zone, const GrBound& bound, uint32_t includeOmni,
                        uint32_t* lightMask, uint32_t* usedMask) {
    uint32_t count = 0;
    bool ok = true;
    for (CGrLight* light = zone->m_lights.Head(); light && ok; light = zone->m_lights.Next(light)) {
        if (zone->m_partition)
            ASSERT(!light->IsOmni() || light->GetFarDist() == UNATTENUATING_NEAR_DIST);
        if ((light->IsOmni() && !includeOmni) || !Touches(light, bound))
            continue;
        ok = BindCounted(deviceId, light, lightMask, usedMask);
        count += ok;
    }
    if (ok && zone->m_partition && includeOmni) {
        QueryPartition(zone->m_partition, bound);
        for (unsigned i = 0; i < s_found.Count() && ok; ++i) {
            if (!Touches(s_found[i], bound))
                continue;
            ok = BindCounted(deviceId, s_found[i], lightMask, usedMask);
            count += ok;
        }
    }
    s_maxBound = count > s_maxBound ? count : s_maxBound;
    return ok;
}

uint32_t IGrLightCollect(uint32_t deviceId, const GrLightZone* zone, const GrLightZone* privateZone,
                         const GrBound& bound, uint32_t includeOmni, uint32_t* lightMask, uint32_t* usedMask) {
    *lightMask = 0;
    if (privateZone && !CollectZone(deviceId, privateZone, bound, includeOmni, lightMask, usedMask))
        return 0;
    const GrLightZone* main = zone ? zone : s_defaultZone;
    // Before the first light there is no zone at all: nothing more lights the object.
    if (!main)
        return 1;
    if (!CollectZone(deviceId, main, bound, includeOmni, lightMask, usedMask))
        return 0;
    if (s_globalZone && main != s_globalZone && !(main->m_flags & GR_LIGHT_ZONE_EXCLUSIVE))
        return CollectZone(deviceId, s_globalZone, bound, includeOmni, lightMask, usedMask) ? 1 : 0;
    return 1;
}

void IGrLightReleaseSlots() {
    for (unsigned at = BIT_COUNT; at-- > 0;) {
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

uint32_t IGrLightGetBatchTag() {
    return s_batchTag;
}
