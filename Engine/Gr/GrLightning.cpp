#include "Engine/Gr/GrLightning.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Random.h"
#include "Engine/Gr/GrEffectVec.h"

#include <algorithm>
#include <math.h>

namespace {

constexpr float RAND_MAX_F = (float)RANDOM_RAND_MAX;
constexpr float PI = 3.14159265358979f;

inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool ShapeValid(uint32_t shape) {
    if (shape < GR_LIGHTNING_END_SHAPES)
        return true;
    LogWrite(LOG_TYPE_ERROR, "Lightning end point of shape %u refused.", shape);
    return false;
}

// A point of an end's shape; toward is the direction to the other end.
Vec3 EndPoint(const Vec3& position, uint32_t shape, const GrRange& radius, const Vec3& toward) {
    switch (shape) {
    case GR_LIGHTNING_END_DISC: {
        const float a = 2 * PI * (float)RandomRand() / RAND_MAX_F;
        const float r = GrRangeRandom(radius);
        return Add(position, {r * cosf(a), r * sinf(a), 0});
    }
    case GR_LIGHTNING_END_HEMISPHERE:
        return Add(position, GrRangeRandomHemisphere(radius, toward));
    case GR_LIGHTNING_END_SPHERE:
        return Add(position, GrRangeRandomVector(radius));
    default:
        ASSERT_SWITCH(ep.shape);
    }
}

}  // namespace

CGrLightning::CGrLightning(uint32_t partIndex, const GrLightningParams& params)
    : CIGrGeometry(1, nullptr, 1, &partIndex), m_params(params) {
    IGrGeometryClearBounds(this);
    m_colorRamp.Add(0xFFFFFFFF);
    m_flickerTimer = 1 / params.flickerRate;
}

CGrLightning::~CGrLightning() {
    for (unsigned i = 0; i < m_bolts.Count(); ++i)
        delete[] m_bolts[i].jag;
    for (unsigned i = 0; i < m_freeBlocks.Count(); ++i)
        delete[] m_freeBlocks[i];
}

uint32_t CGrLightning::GetVertexFormat() {
    return Vertex::Fvf;
}

uint32_t CGrLightning::GetIndexCount() {
    return 6 * m_params.numSegments * m_bolts.Count();
}

uint32_t CGrLightning::GetVertexCount() {
    return BoltVertices() * m_bolts.Count();
}

CGrLightning* IGrLightningGet(HGrLightning handle) {
    CGrIdObject* ptr = IGrEffectGetObject(handle, GR_LIGHTNING_ACCESS_KEY);
    CGrLightning* effect = dynamic_cast<CGrLightning*>(ptr);
    ASSERT(effect);
    return effect;
}

HGrLightning GrLightningCreate(uint32_t partIndex, const float lifetime[2], float flickerRate, uint32_t numSegments,
                               float scrollRate, float textureLength, float halfWidth, float jagAmplitude,
                               uint32_t randomPhase) {
    ASSERT(PropIsInteractive());
    GrRange range;
    if (!GrRangeSet(&range, lifetime[0], lifetime[1]))
        return nullptr;
    if (!(lifetime[0] >= 0 && lifetime[1] > 0)) {
        LogWrite(LOG_TYPE_ERROR, "Lightning refused; its bolts' lifetime [%g, %g] is not positive.", lifetime[0],
                 lifetime[1]);
        return nullptr;
    }
    // One bolt of 2 (N + 1) vertices must fit the 16-bit indices.
    if (numSegments >= GR_EFFECT_MAX_VERTICES / 2) {
        LogWrite(LOG_TYPE_ERROR, "Lightning of %u segments a bolt refused.", numSegments);
        return nullptr;
    }
    if (partIndex == UINT32_MAX) {
        LogWrite(LOG_TYPE_ERROR, "Lightning transform index %u is out of range.", partIndex);
        return nullptr;
    }
    GrLightningParams params = {lifetime[0], lifetime[1], randomPhase ? GR_LIGHTNING_RANDOM_PHASE : 0u,
                                flickerRate, numSegments, scrollRate, textureLength, halfWidth, jagAmplitude};
    CGrLightning* effect = new CGrLightning(partIndex, params);
    effect->IncRef();
    HGrLightning handle = HandleCreate(effect, "HGrLightning", GR_LIGHTNING_ACCESS_KEY);
    effect->DecRef();
    return handle;
}

uint32_t GrLightningAddSource(HGrLightning handle, uint32_t shape, float period, const float radius[2],
                              const Vec3& position, uint32_t targetMask) {
    CGrLightning* effect = IGrLightningGet(handle);
    GrLightningSource source;
    if (!ShapeValid(shape) || !GrRangeSet(&source.radius, radius[0], radius[1]))
        return (uint32_t)-1;
    source.position = position;
    source.shape = shape;
    source.period = period >= GR_LIGHTNING_MIN_PERIOD ? period : GR_LIGHTNING_MIN_PERIOD;
    source.time = source.period * (float)RandomRand() / RAND_MAX_F;
    source.targetMask = targetMask;
    return effect->m_sources.Add(source);
}

uint32_t GrLightningAddTarget(HGrLightning handle, uint32_t shape, const float radius[2], const Vec3& position) {
    CGrLightning* effect = IGrLightningGet(handle);
    if (effect->m_targets.Count() >= GR_LIGHTNING_MAX_TARGETS) {
        LogWrite(LOG_TYPE_ERROR, "Lightning target refused; it already has %u.", effect->m_targets.Count());
        return (uint32_t)-1;
    }
    GrLightningTarget target;
    if (!ShapeValid(shape) || !GrRangeSet(&target.radius, radius[0], radius[1]))
        return (uint32_t)-1;
    target.position = position;
    target.shape = shape;
    const uint32_t index = effect->m_targets.Add(target);
    effect->origBits |= 1u << index;
    return index;
}

bool GrLightningSetSource(HGrLightning handle, uint32_t index, const Vec3& position, uint32_t shape,
                          const float radius[2], float period, uint32_t targetMask) {
    CGrLightning* effect = IGrLightningGet(handle);
    if (index >= effect->m_sources.Count()) {
        LogWrite(LOG_TYPE_ERROR, "Lightning source %u of %u refused.", index, effect->m_sources.Count());
        return false;
    }
    GrRange range;
    if (!ShapeValid(shape) || !GrRangeSet(&range, radius[0], radius[1]))
        return false;
    // A short period is kept here, but the source must not fire without end.
    if (!(period > 0)) {
        LogWrite(LOG_TYPE_ERROR, "Lightning source %u refused; its period %g is not positive.", index, period);
        return false;
    }
    GrLightningSource& source = effect->m_sources[index];
    const Vec3 move = Sub(position, source.position);
    source.position = position;
    source.shape = shape;
    source.radius = range;
    source.period = period;
    source.targetMask = targetMask;
    for (unsigned i = 0; i < effect->m_bolts.Count(); ++i) {
        if (effect->m_bolts[i].source == index)
            effect->m_bolts[i].start = Add(effect->m_bolts[i].start, move);
    }
    return true;
}

bool GrLightningSetTarget(HGrLightning handle, uint32_t index, const Vec3& position, uint32_t shape,
                          const float radius[2]) {
    CGrLightning* effect = IGrLightningGet(handle);
    if (index >= effect->m_targets.Count()) {
        LogWrite(LOG_TYPE_ERROR, "Lightning target %u of %u refused.", index, effect->m_targets.Count());
        return false;
    }
    GrRange range;
    if (!ShapeValid(shape) || !GrRangeSet(&range, radius[0], radius[1]))
        return false;
    GrLightningTarget& target = effect->m_targets[index];
    const Vec3 move = Sub(position, target.position);
    target.position = position;
    target.shape = shape;
    target.radius = range;
    for (unsigned i = 0; i < effect->m_bolts.Count(); ++i) {
        if (effect->m_bolts[i].target == index)
            effect->m_bolts[i].end = Add(effect->m_bolts[i].end, move);
    }
    return true;
}

bool GrLightningSetColorRamp(HGrLightning handle, uint32_t keyCount, const float* keyTimes,
                             const uint32_t* keyColors) {
    CGrLightning* effect = IGrLightningGet(handle);
    if (!keyCount || !keyTimes || !keyColors) {
        LogWrite(LOG_TYPE_ERROR, "Lightning colour ramp of %u keys refused.", keyCount);
        return false;
    }
    if (keyCount < 2) {
        effect->m_colorRamp.SetCount(1);
        effect->m_colorRamp[0] = keyColors[0];
        effect->m_colorRampRate = 0;
        return true;
    }
    float rate;
    const uint32_t n = IGrEffectRampSamples(effect->m_params.lifetimeMax, GR_LIGHTNING_MAX_RAMP_SAMPLES, &rate);
    effect->m_colorRampRate = rate;
    IGrEffectSampleColors(&effect->m_colorRamp, n, rate, keyCount, keyTimes, keyColors);
    return true;
}

// Midpoint displacement between pairs a and b.
static void JagSpan(const CGrLightning* effect, Vec2* jag, uint32_t a, uint32_t b) {
    if (b - a <= 1)
        return;
    const uint32_t m = a + (b - a) / 2;
    const float amplitude = effect->m_params.jagAmplitude * (float)(b - a) / (float)effect->m_params.numSegments;
    const float r0 = (float)RandomRand(), r1 = (float)RandomRand();
    jag[m].x = (jag[a].x + jag[b].x) / 2 + amplitude * (2 * r1 / RAND_MAX_F - 1);
    jag[m].y = (jag[a].y + jag[b].y) / 2 + amplitude * (2 * r0 / RAND_MAX_F - 1);
    JagSpan(effect, jag, a, m);
    JagSpan(effect, jag, m, b);
}

static void Jag(const CGrLightning* effect, GrLightningBolt* bolt) {
    const uint32_t last = effect->m_params.numSegments + 1;
    bolt->jag[0] = bolt->jag[last] = {0, 0};
    JagSpan(effect, bolt->jag, 0, last);
    bolt->phase = (float)RandomRand() / RAND_MAX_F;
}

static void Fire(CGrLightning* effect, uint32_t sourceIndex, uint32_t allowed) {
    const GrLightningSource& source = effect->m_sources[sourceIndex];
    const uint32_t candidates = source.targetMask & allowed;
    // A source that reaches none of the allowed targets fires nothing.
    if (!candidates)
        return;
    // Bolts of no segments draw nothing but are counted as two vertices, so firing ends.
    if ((uint64_t)(effect->m_bolts.Count() + 1) * 2 * (effect->m_params.numSegments + 1) > GR_EFFECT_MAX_VERTICES)
        return;
    uint32_t k = RandomRand() % (uint32_t)__builtin_popcount(candidates);
    uint32_t bits = candidates;
    while (k--)
        bits &= bits - 1;
    const uint32_t targetIndex = (uint32_t)__builtin_ctz(bits);
    if (!((1u << targetIndex) & effect->origBits))
        AssertFail("(1 << index) & origBits", ASSERT_FILE, __LINE__);
    const GrLightningTarget& target = effect->m_targets[targetIndex];
    const Vec3 d = Sub(target.position, source.position);

    GrLightningBolt bolt;
    bolt.age = 0;
    bolt.source = sourceIndex;
    bolt.target = targetIndex;
    bolt.end = EndPoint(target.position, target.shape, target.radius, Scale(d, -1));
    const float min = effect->m_params.lifetimeMin, max = effect->m_params.lifetimeMax;
    bolt.lifetime = min == max ? min : min + (float)RandomRand() * (max - min) / RAND_MAX_F;
    bolt.start = EndPoint(source.position, source.shape, source.radius, d);
    bolt.jag = effect->m_freeBlocks.Count() ? effect->m_freeBlocks.Pop() : new Vec2[effect->m_params.numSegments + 2];
    Jag(effect, &bolt);
    effect->m_bolts.Add(bolt);
}

uint32_t GrLightningUpdate(HGrLightning handle, float seconds, uint32_t sourceMask, uint32_t targetMask) {
    CGrLightning* effect = IGrLightningGet(handle);
    // Negative and not-a-number times pass as none.
    const float dt = seconds > 1 ? 1 : (seconds >= 0 ? seconds : 0);

    Vec3 lo = {INFINITY, INFINITY, INFINITY}, hi = {-INFINITY, -INFINITY, -INFINITY};
    for (unsigned i = 0; i < effect->m_bolts.Count();) {
        GrLightningBolt& bolt = effect->m_bolts[i];
        bolt.age += dt;
        if (bolt.age > bolt.lifetime) {
            effect->m_freeBlocks.Add(bolt.jag);
            effect->m_bolts.DeleteUnordered(i);
            continue;
        }
        // Ends at infinity stay in: they make the bound far off, which clears it.
        for (const Vec3* p : {&bolt.start, &bolt.end}) {
            lo = {std::min(lo.x, p->x), std::min(lo.y, p->y), std::min(lo.z, p->z)};
            hi = {std::max(hi.x, p->x), std::max(hi.y, p->y), std::max(hi.z, p->z)};
        }
        ++i;
    }
    if (effect->m_bolts.Count()) {
        if (lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z)
            IGrGeometrySetBounds(effect, lo, hi);
        else
            IGrGeometryClearBounds(effect);
    }

    effect->m_flickerTimer -= dt;
    if (effect->m_flickerTimer <= 0 && effect->m_params.flickerRate > 0) {
        effect->m_flickerOffset = (float)RandomRand() * (2 / RAND_MAX_F) - 1;
        effect->m_flickerTimer = 1 / effect->m_params.flickerRate;
        for (unsigned i = 0; i < effect->m_bolts.Count(); ++i)
            Jag(effect, &effect->m_bolts[i]);
    }

    const uint32_t sourceCount = effect->m_sources.Count();
    const uint32_t sourceBits = sourceCount >= 32 ? 0xFFFFFFFFu : (1u << sourceCount) - 1;
    const uint32_t targetBits = targetMask & effect->origBits;
    for (uint32_t bits = sourceMask & sourceBits; bits; bits &= bits - 1) {
        const uint32_t index = (uint32_t)__builtin_ctz(bits);
        GrLightningSource& source = effect->m_sources[index];
        source.time += dt;
        while (source.time > source.period) {
            source.time -= source.period;
            const unsigned before = effect->m_bolts.Count();
            Fire(effect, index, targetBits);
            if (effect->m_bolts.Count() == before) {
                // Nothing can fire now (no target, or full): the backlog goes as the
                // loop would have taken it, leaving (0, period].
                source.time = fmodf(source.time, source.period);
                if (source.time <= 0)
                    source.time = source.period;
                break;
            }
        }
    }
    return effect->m_bolts.Count() != 0;
}

void CGrLightning::OutputVertices(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                                  uint16_t* indices, const GrMatrix* transform, const GrMatrix* view,
                                  uint32_t* outFlag, uint32_t renderFlags) {
    if (vertexFvf != Vertex::Fvf)
        AssertFail("vertexFvf == Vertex::Fvf", ASSERT_FILE, __LINE__);
    if (vertexCount != GetVertexCount())
        AssertFail("vertexCount == m_bolts.Count() * (m_params.numSegments * 2 + 2)", ASSERT_FILE, __LINE__);
    if (indexCount != GetIndexCount())
        AssertFail("indexCount == m_bolts.Count() * ((m_params.numSegments - 1) * 6 + 6)", ASSERT_FILE, __LINE__);
    *outFlag = 0;
    const uint32_t n = m_params.numSegments;
    if (!n)
        return;

    Vec3 eyeWorld, eye;
    GrMatrixApplyInversePoint(*view, &eyeWorld, 0, 0, 0);
    GrMatrixApplyInversePoint(transform[0], &eye, eyeWorld.x, eyeWorld.y, eyeWorld.z);

    Vertex* pv = static_cast<Vertex*>(vertices);
    uint16_t* pi = indices;
    const unsigned lastSample = m_colorRamp.Count() - 1;
    for (unsigned b = 0; b < m_bolts.Count(); ++b) {
        const GrLightningBolt& bolt = m_bolts[b];
        const Vec3 along = Sub(bolt.end, bolt.start);
        float length = Dot(along, along);
        MathFastSqrt(&length);
        const Vec3 u = length > 0 ? Scale(along, 1 / length) : Vec3{0, 0, 0};
        Vec3 side = Cross(Sub(eye, bolt.start), u);
        float sideSq = Dot(side, side);
        if (sideSq > 0) {
            MathFastRecipSqrt(&sideSq);
            side = Scale(side, sideSq * m_params.halfWidth);
        } else {
            side = {0, 0, 0};
        }
        const Vec3 q = {u.y, -u.x, 0};
        const Vec3 w = Cross(u, q);

        float t0 = m_flickerOffset;
        if (m_params.scrollRate != 0)
            t0 += m_params.scrollRate * fmodf(-bolt.age, 1 / m_params.scrollRate);
        if (m_params.flags & GR_LIGHTNING_RANDOM_PHASE)
            t0 += bolt.phase;
        const float sample = roundf(bolt.age * m_colorRampRate);
        uint32_t color = m_colorRamp[sample > 0 ? (sample < (float)lastSample ? (unsigned)sample : lastSample) : 0];
        if (renderFlags & 0x2000)
            color = (color >> 1) & 0x7F7F7F7F;
        const float du = (length / (float)(n + 1)) / m_params.textureLength;

        const uint16_t base = (uint16_t)(pv - static_cast<Vertex*>(vertices));
        *pv++ = {bolt.start.x, bolt.start.y, bolt.start.z, color, t0, 0.5f};
        for (uint32_t i = 1; i <= n; ++i) {
            const Vec2& jag = bolt.jag[i];
            const Vec3 c = Add(Add(bolt.start, Scale(u, length * (float)i / (float)(n + 1))),
                               Scale(Add(Scale(q, jag.y), Scale(w, jag.x)), length));
            const float tu = t0 + (float)i * du;
            const Vec3 a = Add(c, side), z = Sub(c, side);
            *pv++ = {a.x, a.y, a.z, color, tu, 0};
            *pv++ = {z.x, z.y, z.z, color, tu, 1};
        }
        *pv++ = {bolt.end.x, bolt.end.y, bolt.end.z, color, t0 + (float)(n + 1) * du, 0.5f};

        *pi++ = base;
        *pi++ = (uint16_t)(base + 2);
        *pi++ = (uint16_t)(base + 1);
        for (uint32_t j = 0; j + 1 < n; ++j) {
            const uint16_t k = (uint16_t)(base + 1 + 2 * j);
            *pi++ = k;
            *pi++ = (uint16_t)(k + 1);
            *pi++ = (uint16_t)(k + 2);
            *pi++ = (uint16_t)(k + 1);
            *pi++ = (uint16_t)(k + 3);
            *pi++ = (uint16_t)(k + 2);
        }
        *pi++ = (uint16_t)(base + 2 * n - 1);
        *pi++ = (uint16_t)(base + 2 * n);
        *pi++ = (uint16_t)(base + 2 * n + 1);
    }
    if (pv != static_cast<Vertex*>(vertices) + vertexCount)
        AssertFail("pv == (Vertex *)vertices + vertexCount", ASSERT_FILE, __LINE__);
    if (pi != indices + indexCount)
        AssertFail("pi == indices + indexCount", ASSERT_FILE, __LINE__);
}
