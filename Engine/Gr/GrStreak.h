#pragma once
// Streaks: fading ribbon trails behind moving things (a swung weapon, a projectile). Each
// emitter is fed every frame with two edge points and their velocities; it leaves drops
// (snapshots of the two points) at a fixed period of time or of travelled distance, lets them
// drift and fade over a lifetime and draws the chain of drops as a strip of quads. Points are
// in the effect's own space.
//
// The model runtime builds streaks from model files, so what the calls below are given is
// checked: a bad period, lifetime or emitter index is logged and the call refused. The drop
// rings stay within what 16-bit indices address: an emitter whose ring would not fit beside
// the others' is refused.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrCloud.h"

#include <stdint.h>

typedef HandleRec* HGrStreak;

constexpr uint32_t GR_STREAK_ACCESS_KEY = HandleKey("grgm");

enum : uint32_t {
    GR_STREAK_OPAQUE = 0x1,
    GR_STREAK_ABSOLUTE_TEXTURE = 0x2,
    GR_STREAK_BY_DISTANCE = 0x4,
};

// Two vertices a drop: the rings of one effect hold at most this many drops together.
constexpr uint32_t GR_STREAK_MAX_DROPS = GR_EFFECT_MAX_VERTICES / 2;

struct GrStreakDrop {
    Vec3 pointA;
    Vec3 pointB;
    Vec3 velocityA;
    Vec3 velocityB;
    float fade;  // 1 at birth, 0 when dead
    float stamp;
};

struct GrStreakEmitter {
    uint32_t color = 0xFFFFFFFF;
    float time = 0;
    float dropPeriod;
    uint32_t first = 1;
    uint32_t flags;
    Vec3 beforeLastA{}, beforeLastB{};
    Vec3 lastA{}, lastB{};
    float lifeTime;
    Vec3 boundMax;
    Vec3 boundMin;
    uint32_t capacity;
    uint32_t count = 0;
    GrStreakDrop* drops;
    uint32_t start = 0;
    float textureRate;
    float stamp = 0;
};

class CGrStreak : public CIGrGeometry {
public:
    using Vertex = CloudVertex;

    explicit CGrStreak(uint32_t partIndex);
    ~CGrStreak() override;

    uint32_t GetVertexFormat() override;
    void OutputVertices(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                        uint16_t* indices, const GrMatrix* transform, const GrMatrix* view, uint32_t* outFlag,
                        uint32_t renderFlags) override;
    uint32_t GetIndexCount() override;
    uint32_t GetVertexCount() override;

    Vec3 m_drift{};  // never changed: drops keep their velocities
    TArray<GrStreakEmitter*> m_emitters{64};
    uint32_t m_totalSegments = 0;
    uint32_t m_totalCapacity = 0;  // of all the rings
};

// Null (logged) when refused.
HGrStreak GrStreakCreate(uint32_t partIndex);
// The emitter's index, or (uint32_t)-1 when refused.
uint32_t GrStreakAddEmitter(HGrStreak streak, float lifeTime, float dropPeriod, float textureRate, uint32_t flags);
bool GrStreakSetEmitterColor(HGrStreak streak, uint32_t emitter, uint32_t color);
bool GrStreakUpdate(HGrStreak streak, uint32_t emitter, float seconds, const Vec3& pointA, const Vec3& velocityA,
                    const Vec3& pointB, const Vec3& velocityB);
// The provider's bound becomes the union of the emitters' bounds.
void GrStreakUpdateBounds(HGrStreak streak);

CGrStreak* IGrStreakGet(HGrStreak streak);
