#include "Engine/Gr/GrStreak.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrEffectVec.h"

#include <algorithm>
#include <math.h>

namespace {

void Extend(GrStreakEmitter* e, const Vec3& p) {
    e->boundMin = {std::min(e->boundMin.x, p.x), std::min(e->boundMin.y, p.y), std::min(e->boundMin.z, p.z)};
    e->boundMax = {std::max(e->boundMax.x, p.x), std::max(e->boundMax.y, p.y), std::max(e->boundMax.z, p.z)};
}

void ClearBound(GrStreakEmitter* e) {
    e->boundMax = {-INFINITY, -INFINITY, -INFINITY};
    e->boundMin = {INFINITY, INFINITY, INFINITY};
}

// A smooth path through p1 (t = 0) to p2 (t = 1) that leaves p1 heading away from p0.
Vec3 Blend(float t, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const float f = 0.75f * t * t - 0.25f * t * t * t;
    return Add(Add(Scale(p0, f - t / 2), Scale(p1, 1 - 2 * f)), Scale(p2, f + t / 2));
}

GrStreakDrop& DropAt(GrStreakEmitter* e, uint32_t i) {
    return e->drops[(e->start + i) % e->capacity];
}

}  // namespace

CGrStreak::CGrStreak(uint32_t partIndex) : CIGrGeometry(1, nullptr, 1, &partIndex) {
    IGrGeometryClearBounds(this);
}

CGrStreak::~CGrStreak() {
    for (unsigned i = 0; i < m_emitters.Count(); ++i) {
        delete[] m_emitters[i]->drops;
        delete m_emitters[i];
    }
}

uint32_t CGrStreak::GetVertexFormat() {
    return Vertex::Fvf;
}

uint32_t CGrStreak::GetIndexCount() {
    uint32_t count = 0;
    for (unsigned i = 0; i < m_emitters.Count(); ++i) {
        if (m_emitters[i]->count)
            count += 6 * (m_emitters[i]->count - 1);
    }
    return count;
}

uint32_t CGrStreak::GetVertexCount() {
    return 2 * m_totalSegments;
}

CGrStreak* IGrStreakGet(HGrStreak handle) {
    CGrIdObject* ptr = IGrEffectGetObject(handle, GR_STREAK_ACCESS_KEY);
    CGrStreak* streak = dynamic_cast<CGrStreak*>(ptr);
    ASSERT(streak);
    return streak;
}

HGrStreak GrStreakCreate(uint32_t partIndex) {
    ASSERT(PropIsInteractive());
    if (partIndex == UINT32_MAX) {
        LogWrite(LOG_TYPE_ERROR, "Streak transform index %u is out of range.", partIndex);
        return nullptr;
    }
    CGrStreak* streak = new CGrStreak(partIndex);
    streak->IncRef();
    HGrStreak handle = HandleCreate(streak, "HGrStreak", GR_STREAK_ACCESS_KEY);
    streak->DecRef();
    return handle;
}

uint32_t GrStreakAddEmitter(HGrStreak handle, float lifeTime, float dropPeriod, float textureRate, uint32_t flags) {
    CGrStreak* streak = IGrStreakGet(handle);
    if (!(dropPeriod > 0) || !(lifeTime > 0)) {
        LogWrite(LOG_TYPE_ERROR, "Streak emitter refused; its period %g and lifetime %g must be positive.", dropPeriod,
                 lifeTime);
        return (uint32_t)-1;
    }
    const double capacity = ceil((double)lifeTime / dropPeriod) + 3;
    if (!(capacity <= (double)(GR_STREAK_MAX_DROPS - streak->m_totalCapacity))) {
        LogWrite(LOG_TYPE_ERROR, "Streak emitter refused; its %g drops do not fit beside the %u of the others.",
                 capacity, streak->m_totalCapacity);
        return (uint32_t)-1;
    }
    GrStreakEmitter* e = new GrStreakEmitter;
    e->dropPeriod = dropPeriod;
    e->flags = flags;
    e->lifeTime = lifeTime;
    ClearBound(e);
    e->capacity = (uint32_t)capacity;
    e->drops = new GrStreakDrop[e->capacity];
    e->textureRate = textureRate;
    streak->m_totalCapacity += e->capacity;
    return streak->m_emitters.Add(e);
}

bool GrStreakSetEmitterColor(HGrStreak handle, uint32_t emitter, uint32_t color) {
    CGrStreak* streak = IGrStreakGet(handle);
    if (emitter >= streak->m_emitters.Count()) {
        LogWrite(LOG_TYPE_ERROR, "Streak emitter %u of %u refused.", emitter, streak->m_emitters.Count());
        return false;
    }
    streak->m_emitters[emitter]->color = color;
    return true;
}

bool GrStreakUpdate(HGrStreak handle, uint32_t emitter, float seconds, const Vec3& a, const Vec3& velocityA,
                    const Vec3& b, const Vec3& velocityB) {
    CGrStreak* streak = IGrStreakGet(handle);
    if (emitter >= streak->m_emitters.Count()) {
        LogWrite(LOG_TYPE_ERROR, "Streak emitter %u of %u refused.", emitter, streak->m_emitters.Count());
        return false;
    }
    GrStreakEmitter* e = streak->m_emitters[emitter];
    const uint32_t countBefore = e->count;
    ClearBound(e);
    if (e->first) {
        e->first = 0;
        e->beforeLastA = e->lastA = a;
        e->beforeLastB = e->lastB = b;
    }
    // The head drop of the last update is rewritten below.
    if (e->count > 1)
        --e->count;

    float s = seconds;
    if (e->flags & GR_STREAK_BY_DISTANCE) {
        const Vec3 d = Sub(a, e->lastA);
        s = d.x * d.x + d.y * d.y + d.z * d.z;
        MathFastSqrt(&s);
    }

    const float k = s / e->lifeTime;
    while (e->count > 1 && DropAt(e, 1).fade <= k) {
        e->start = (e->start + 1) % e->capacity;
        --e->count;
    }
    for (uint32_t i = 0; i < e->count; ++i) {
        GrStreakDrop& drop = DropAt(e, i);
        drop.fade = std::max(drop.fade - k, 0.0f);
        drop.pointA = Add(drop.pointA, Scale(drop.velocityA, s));
        drop.pointB = Add(drop.pointB, Scale(drop.velocityB, s));
        Extend(e, drop.pointA);
        Extend(e, drop.pointB);
    }

    e->time += s;
    if (e->time > e->lifeTime)
        e->time -= roundf((e->time - e->lifeTime) / e->dropPeriod) * e->dropPeriod;
    while (e->time >= e->dropPeriod) {
        // One slot stays for the head.
        if (e->count + 1 >= e->capacity) {
            e->time = fmodf(e->time, e->dropPeriod);
            break;
        }
        e->stamp += e->dropPeriod;
        e->time -= e->dropPeriod;
        const float t = (s - e->time) / s;
        GrStreakDrop& drop = DropAt(e, e->count++);
        drop.pointA = Blend(t, e->beforeLastA, e->lastA, a);
        drop.pointB = Blend(t, e->beforeLastB, e->lastB, b);
        drop.velocityA = velocityA;
        drop.velocityB = velocityB;
        drop.fade = 1 - e->time / e->lifeTime;
        drop.stamp = e->stamp;
        drop.pointA = Add(drop.pointA, Scale(velocityA, e->time));
        drop.pointB = Add(drop.pointB, Scale(velocityB, e->time));
        Extend(e, drop.pointA);
        Extend(e, drop.pointB);
    }

    e->beforeLastA = e->lastA;
    e->beforeLastB = e->lastB;
    e->lastA = a;
    e->lastB = b;
    DropAt(e, e->count++) = {a, b, velocityA, velocityB, 1, e->stamp + e->time};
    Extend(e, a);
    Extend(e, b);
    streak->m_totalSegments = streak->m_totalSegments - countBefore + e->count;
    return true;
}

void GrStreakUpdateBounds(HGrStreak handle) {
    CGrStreak* streak = IGrStreakGet(handle);
    Vec3 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
    for (unsigned i = 0; i < streak->m_emitters.Count(); ++i) {
        const GrStreakEmitter* e = streak->m_emitters[i];
        lo = {std::min(lo.x, e->boundMin.x), std::min(lo.y, e->boundMin.y), std::min(lo.z, e->boundMin.z)};
        hi = {std::max(hi.x, e->boundMax.x), std::max(hi.y, e->boundMax.y), std::max(hi.z, e->boundMax.z)};
    }
    // Nothing to bound: no emitter has drops yet.
    if (lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)
        IGrGeometrySetBounds(streak, lo, hi);
    else
        IGrGeometryClearBounds(streak);
}

void CGrStreak::OutputVertices(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                               uint16_t* indices, const GrMatrix*, const GrMatrix*, uint32_t* outFlag,
                               uint32_t renderFlags) {
    if (vertexCount != m_totalSegments * 2)
        AssertFail("vertexCount == m_totalSegments * 2", ASSERT_FILE, __LINE__);
    if (vertexFvf != Vertex::Fvf)
        AssertFail("vertexFvf == Vertex::Fvf", ASSERT_FILE, __LINE__);
    *outFlag = 0;
    Vertex* pv = static_cast<Vertex*>(vertices);
    Vertex* const pvTerm = pv + vertexCount;
    for (unsigned i = 0; i < m_emitters.Count(); ++i) {
        GrStreakEmitter* e = m_emitters[i];
        const float alphaByte = (float)(e->color >> 24);
        const float head = e->stamp + e->time;
        for (uint32_t d = 0; d < e->count; ++d) {
            const GrStreakDrop& drop = DropAt(e, d);
            // A drop fades within 0 to 1 but the times that made it are outside data.
            const float faded = drop.fade * alphaByte;
            const uint32_t alpha = (e->flags & GR_STREAK_OPAQUE) ? 255u
                                   : faded >= 255                ? 255u
                                   : faded > 0                   ? (uint32_t)floorf(faded)
                                                                 : 0u;
            uint32_t color = (e->color & 0x00FFFFFF) | (alpha << 24);
            if (renderFlags & 0x2000)
                color = (color >> 1) & 0x7F7F7F7F;
            const float u = (e->flags & GR_STREAK_ABSOLUTE_TEXTURE) ? e->textureRate * drop.stamp / e->lifeTime
                                                                     : e->textureRate * (drop.stamp - head) / e->lifeTime + 1;
            *pv++ = {drop.pointA.x, drop.pointA.y, drop.pointA.z, color, u, 0};
            *pv++ = {drop.pointB.x, drop.pointB.y, drop.pointB.z, color, u, 1};
        }
    }
    if (pv != pvTerm)
        AssertFail("pv == pvTerm", ASSERT_FILE, __LINE__);

    if (indexCount != GetIndexCount())
        AssertFail("pi == piTerm", ASSERT_FILE, __LINE__);
    uint16_t* pi = indices;
    uint16_t* const piTerm = indices + indexCount;
    uint32_t v = 0;
    for (unsigned i = 0; i < m_emitters.Count(); ++i) {
        const uint32_t count = m_emitters[i]->count;
        for (uint32_t d = 0; d + 1 < count; ++d, v += 2) {
            *pi++ = (uint16_t)v;
            *pi++ = (uint16_t)(v + 2);
            *pi++ = (uint16_t)(v + 3);
            *pi++ = (uint16_t)v;
            *pi++ = (uint16_t)(v + 3);
            *pi++ = (uint16_t)(v + 1);
        }
        if (count)
            v += 2;
    }
    if (pi != piTerm)
        AssertFail("pi == piTerm", ASSERT_FILE, __LINE__);
}
