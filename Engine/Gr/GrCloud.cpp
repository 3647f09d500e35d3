#include "Engine/Gr/GrCloud.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Random.h"
#include "Engine/Gr/GrEffectVec.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrFvfConvert.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"

#include <algorithm>
#include <math.h>

namespace {

constexpr float RAND_MAX_F = (float)RANDOM_RAND_MAX;
constexpr float BOUND_LIMIT = 1000000.0f;
constexpr float PI = 3.14159265358979f;

inline float Rand() {
    return (float)RandomRand();
}

inline void Extend(Vec3* min, Vec3* max, const Vec3& p) {
    min->x = std::min(min->x, p.x);
    min->y = std::min(min->y, p.y);
    min->z = std::min(min->z, p.z);
    max->x = std::max(max->x, p.x);
    max->y = std::max(max->y, p.y);
    max->z = std::max(max->z, p.z);
}

// Vertex positions and normals of a mesh emitter's submodel, reused between emissions.
struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

}  // namespace

bool GrRangeSet(GrRange* range, float min, float max) {
    if (!(min <= max)) {
        LogWrite(LOG_TYPE_ERROR, "Effect range [%g, %g] refused; its maximum is below its minimum.", min, max);
        return false;
    }
    if (!isfinite(min) || !isfinite(max - min)) {
        LogWrite(LOG_TYPE_ERROR, "Effect range [%g, %g] refused; it is not finite.", min, max);
        return false;
    }
    range->min = min;
    range->span = max - min;
    return true;
}

bool GrRangeIsZero(const GrRange& range) {
    return range.min == 0 && range.span == 0;
}

float GrRangeRandom(const GrRange& range) {
    if (range.span == 0)
        return range.min;
    return range.min + Rand() * range.span / RAND_MAX_F;
}

Vec3 GrRangeRandomVector(const GrRange& range) {
    if (GrRangeIsZero(range))
        return {0, 0, 0};
    if (range.min == 0) {
        const float scale = 2 * range.span / RAND_MAX_F, limit = range.span * range.span;
        for (;;) {
            Vec3 v = {Rand() * scale - range.span, Rand() * scale - range.span, Rand() * scale - range.span};
            if (!(Dot(v, v) > limit))
                return v;
        }
    }
    constexpr float scale = 2 / RAND_MAX_F;
    Vec3 v;
    float lengthSq;
    do {
        v = {Rand() * scale - 1, Rand() * scale - 1, Rand() * scale - 1};
        lengthSq = Dot(v, v);
    } while (lengthSq == 0 || lengthSq > 1);
    float length = lengthSq;
    MathFastSqrt(&length);
    return Scale(v, GrRangeRandom(range) / length);
}

Vec3 GrRangeRandomHemisphere(const GrRange& range, const Vec3& normal) {
    Vec3 v = GrRangeRandomVector(range);
    return Dot(v, normal) < 0 ? Scale(v, -1) : v;
}

// One group placed by one part transform.
CGrCloud::CGrCloud(uint32_t partIndex) : CIGrGeometry(1, nullptr, 1, &partIndex) {
    IGrGeometryClearBounds(this);
    m_colorRamp.Add(0xFFFFFFFF);
}

CGrCloud::~CGrCloud() {
    if (m_rebirthCloud)
        m_rebirthCloud->DecRef();
    for (unsigned i = 0; i < m_emitters.Count(); ++i) {
        if (m_emitters[i]->model)
            m_emitters[i]->model->DecRef();
        delete m_emitters[i];
    }
    delete m_flipbook;
}

uint32_t CGrCloud::GetVertexFormat() {
    return CloudVertex::Fvf;
}

uint32_t CGrCloud::GetIndexCount() {
    return (m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 6 * m_particleArray.Count() : 0;
}

uint32_t CGrCloud::GetVertexCount() {
    return (m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 4 * m_particleArray.Count() : 3 * m_particleArray.Count();
}

uint32_t CGrCloud::MaxParticles() const {
    return GR_EFFECT_MAX_VERTICES / ((m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 4 : 3);
}

static float LifetimeMax(const CGrCloud* cloud) {
    return cloud->particleLifetime.min + cloud->particleLifetime.span;
}

void CGrCloud::OutputVertices(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                              uint16_t* indices, const GrMatrix* transform, const GrMatrix* view, uint32_t* outFlag,
                              uint32_t renderFlags) {
    if (vertexFvf != CloudVertex::Fvf)
        AssertFail("vertexFvf == CloudVertex::Fvf", ASSERT_FILE, __LINE__);
    if (vertexCount != GetVertexCount())
        AssertFail("vertexCount == ((m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 4 * m_particleArray.Count() : 3 * "
                   "m_particleArray.Count())",
                   ASSERT_FILE, __LINE__);
    if (indexCount != GetIndexCount())
        AssertFail("indexCount == ((m_flags & GR_CLOUD_QUAD_GEOMETRY) ? 6 * m_particleArray.Count() : 0)",
                   ASSERT_FILE, __LINE__);
    *outFlag = 1;
    const GrMatrix& t = transform[0];
    const unsigned count = m_particleArray.Count();

    // Back to front along the viewing direction, taken into the cloud's space.
    if ((renderFlags & 0xE0000) && count >= 2) {
        const float* d = view->m[2];
        const Vec3 dir = {t.m[0][0] * d[0] + t.m[1][0] * d[1] + t.m[2][0] * d[2],
                          t.m[0][1] * d[0] + t.m[1][1] * d[1] + t.m[2][1] * d[2],
                          t.m[0][2] * d[0] + t.m[1][2] * d[1] + t.m[2][2] * d[2]};
        // Not-a-number depths go last, so the order stays strict.
        auto depth = [&dir](const GrCloudParticle& p) {
            const float d = Dot(dir, p.position);
            return d == d ? d : -INFINITY;
        };
        std::sort(m_particleArray.Ptr(), m_particleArray.Term(),
                  [&depth](const GrCloudParticle& a, const GrCloudParticle& b) { return depth(a) > depth(b); });
    }

    float s = t.m[0][0] * t.m[0][0] + t.m[0][1] * t.m[0][1] + t.m[0][2] * t.m[0][2];
    MathFastSqrt(&s);
    const bool quads = (m_flags & GR_CLOUD_QUAD_GEOMETRY) != 0;
    const bool sizeRamp = m_sizeRamp.Count() != 0;
    const unsigned lastSample = m_colorRamp.Count() - 1;

    // Corner offsets before the particle's size.
    Vec3 facing[4];
    if (quads) {
        const float h = 0.5f * s;
        const float corners[4][2] = {{-h, h}, {h, h}, {h, -h}, {-h, -h}};
        for (int j = 0; j < 4; ++j)
            GrMatrixApplyInverseVector(*view, &facing[j], corners[j][0], corners[j][1], 0);
    } else {
        const float k = sizeRamp ? s : m_size * s;
        const float corners[3][2] = {{0, 1.5f * k}, {k, -0.5f * k}, {-k, -0.5f * k}};
        for (int j = 0; j < 3; ++j)
            GrMatrixApplyInverseVector(*view, &facing[j], corners[j][0], corners[j][1], 0);
    }
    Vec3 flatCorners[16];
    if (m_flags & GR_CLOUD_FLAT) {
        for (int k = 0; k < 16; ++k)
            flatCorners[k] = {0.5f * s * cosf(k * PI / 8), -0.5f * s * sinf(k * PI / 8), 0};
    }
    static const Vec2 QUAD_UV[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    static const Vec2 TRIANGLE_UV[3] = {{0.5f, -1}, {1.5f, 1}, {-0.5f, 1}};

    CloudVertex* pv = static_cast<CloudVertex*>(vertices);
    const GrCloudParticle* particles = m_particleArray.Ptr();
    const uint32_t* colorRamp = m_colorRamp.Ptr();
    const float* sizes = m_sizeRamp.Ptr();
    const unsigned lastSize = sizeRamp ? m_sizeRamp.Count() - 1 : 0;
    // Locals, as the vertex stores could otherwise alias the members.
    const float rampRate = m_rampRate, baseSize = m_size;
    const bool flat = (m_flags & GR_CLOUD_FLAT) != 0, halve = (renderFlags & 0x2000) != 0;
    for (unsigned q = 0; q < count; ++q) {
        const GrCloudParticle& p = particles[q];
        float sample = roundf(p.age * rampRate);
        unsigned i = sample > 0 ? (sample < (float)lastSample ? (unsigned)sample : lastSample) : 0;
        const Vec3 centre = {
            t.m[0][0] * p.position.x + t.m[0][1] * p.position.y + t.m[0][2] * p.position.z + t.m[0][3],
            t.m[1][0] * p.position.x + t.m[1][1] * p.position.y + t.m[1][2] * p.position.z + t.m[1][3],
            t.m[2][0] * p.position.x + t.m[2][1] * p.position.y + t.m[2][2] * p.position.z + t.m[2][3]};
        const float size = sizeRamp ? sizes[i < lastSize ? i : lastSize] : baseSize;
        uint32_t color = colorRamp[i];
        if (halve)
            color = (color >> 1) & 0x7F7F7F7F;
        if (quads) {
            const Vec2* uv = QUAD_UV;
            if (m_flipbook) {
                const double count = m_flipbook->flipbookCount;
                double cell = fmod(round((double)m_flipbook->flipbookFps * p.age) + m_flipbook->flipbookStart, count);
                if (cell < 0)
                    cell += count;
                if (!(cell >= 0 && cell < count))
                    cell = 0;
                uv = m_flipbook->texCoords.Ptr() + 4 * (uint32_t)cell;
            }
            for (int j = 0; j < 4; ++j) {
                const Vec3& k = flat ? flatCorners[(p.variant + 4 * j) & 15] : facing[j];
                const Vec3 at = Add(centre, Scale(k, size));
                *pv++ = {at.x, at.y, at.z, color, uv[j].x, uv[j].y};
            }
        } else {
            for (int j = 0; j < 3; ++j) {
                const Vec3 at = Add(centre, sizeRamp ? Scale(facing[j], size) : facing[j]);
                *pv++ = {at.x, at.y, at.z, color, TRIANGLE_UV[j].x, TRIANGLE_UV[j].y};
            }
        }
    }
    if (quads) {
        for (unsigned q = 0; q < count; ++q) {
            const uint16_t b = (uint16_t)(4 * q);
            *indices++ = b;
            *indices++ = (uint16_t)(b + 1);
            *indices++ = (uint16_t)(b + 3);
            *indices++ = (uint16_t)(b + 3);
            *indices++ = (uint16_t)(b + 1);
            *indices++ = (uint16_t)(b + 2);
        }
    }
}

CGrIdObject* IGrEffectGetObject(HandleRec* handle, uint32_t key) {
    CGrIdObject* ptr = static_cast<CGrIdObject*>(HandleGetObject(handle, key));
    ASSERT(ptr);
    constexpr uint32_t type = DDI_ID_GEOMETRY;
    if (ptr->m_type != type) {
        LogWrite(LOG_TYPE_ERROR, "Unexpected type on id object.  Expected %u, got %u.\n", type, ptr->m_type);
        AssertFail("ptr->m_type == type", ASSERT_FILE, __LINE__);
    }
    return ptr;
}

CGrCloud* IGrCloudGet(HGrCloud handle) {
    CGrIdObject* ptr = IGrEffectGetObject(handle, GR_CLOUD_ACCESS_KEY);
    CGrCloud* cloud = dynamic_cast<CGrCloud*>(ptr);
    ASSERT(cloud);
    return cloud;
}

HGrCloud GrCloudCreate(uint32_t partIndex, float size, const Vec3& force, const Vec3& acceleration, float drag,
                       float lifetimeMin, float lifetimeMax, float rebirthProbability, HGrCloud rebirthCloud,
                       uint32_t flags) {
    ASSERT(PropIsInteractive());
    GrRange lifetime;
    if (!GrRangeSet(&lifetime, lifetimeMin, lifetimeMax))
        return nullptr;
    if (!(lifetime.min > 0)) {
        LogWrite(LOG_TYPE_ERROR, "Cloud refused; its particles' shortest lifetime %g is not positive.", lifetimeMin);
        return nullptr;
    }
    if (partIndex == UINT32_MAX) {
        LogWrite(LOG_TYPE_ERROR, "Cloud transform index %u is out of range.", partIndex);
        return nullptr;
    }
    CGrCloud* rebirth = rebirthCloud ? IGrCloudGet(rebirthCloud) : nullptr;
    if (rebirthProbability != 0 && !rebirth) {
        LogWrite(LOG_TYPE_ERROR, "Cloud refused; a rebirth probability of %g needs a rebirth cloud.",
                 rebirthProbability);
        return nullptr;
    }
    CGrCloud* cloud = new CGrCloud(partIndex);
    cloud->m_size = size;
    cloud->m_force = force;
    cloud->m_acceleration = acceleration;
    cloud->m_drag = drag;
    cloud->particleLifetime = lifetime;
    if (rebirth) {
        const float p = rebirthProbability > 1 ? 1.0f : (rebirthProbability > 0 ? rebirthProbability : 0.0f);
        cloud->m_rebirthProbability = (uint32_t)lroundf(p * RAND_MAX_F);
        cloud->m_rebirthCloud = rebirth;
        rebirth->IncRef();
    }
    cloud->m_flags = (flags & GR_CLOUD_FLAT) ? (flags | GR_CLOUD_QUAD_GEOMETRY) : flags;
    cloud->IncRef();
    HGrCloud handle = HandleCreate(cloud, "HGrCloud", GR_CLOUD_ACCESS_KEY);
    cloud->DecRef();
    return handle;
}

// Room for a lifetime of emission from every emitter (at most 128 particles each).
static void ReserveParticles(CGrCloud* cloud) {
    const double lifetimeMax = LifetimeMax(cloud);
    uint64_t want = cloud->m_particleArray.Count();
    for (unsigned i = 0; i < cloud->m_emitters.Count(); ++i)
        want += (uint64_t)std::min(floor(lifetimeMax / cloud->m_emitters[i]->period) + 1, 128.0);
    want = std::min<uint64_t>(want, cloud->MaxParticles());
    if (want > cloud->m_particleArray.Capacity())
        cloud->m_particleArray.SetCapacity((unsigned)want);
}

uint32_t GrCloudAddEmitter(HGrCloud handle, uint32_t shape, float period, const float radius[2],
                           const Vec3& velocity, const float inherit[2], const float radialSpeed[2],
                           const float randomSpeed[2], const float particleMass[2]) {
    CGrCloud* cloud = IGrCloudGet(handle);
    if (shape >= GR_CLOUD_SHAPES) {
        LogWrite(LOG_TYPE_ERROR, "Cloud emitter of shape %u refused.", shape);
        return (uint32_t)-1;
    }
    if (!(period > 0)) {
        LogWrite(LOG_TYPE_ERROR, "Cloud emitter refused; its period %g is not positive.", period);
        return (uint32_t)-1;
    }
    GrCloudEmitter emitter;
    if (!GrRangeSet(&emitter.radius, radius[0], radius[1]) || !GrRangeSet(&emitter.inherit, inherit[0], inherit[1]) ||
        !GrRangeSet(&emitter.radialSpeed, radialSpeed[0], radialSpeed[1]) ||
        !GrRangeSet(&emitter.randomSpeed, randomSpeed[0], randomSpeed[1]) ||
        !GrRangeSet(&emitter.particleMass, particleMass[0], particleMass[1]))
        return (uint32_t)-1;
    if (!(emitter.particleMass.min > 0)) {
        LogWrite(LOG_TYPE_ERROR, "Cloud emitter refused; its particles' least mass %g is not positive.",
                 particleMass[0]);
        return (uint32_t)-1;
    }
    GrCloudEmitter* e = new GrCloudEmitter;
    e->shape = shape;
    e->time = period;
    e->period = period;
    e->radius = emitter.radius;
    e->velocity = velocity;
    e->inherit = emitter.inherit;
    e->radialSpeed = emitter.radialSpeed;
    e->randomSpeed = emitter.randomSpeed;
    e->particleMass = emitter.particleMass;
    e->prevPosition = {0, 0, 0};
    e->prevVelocity = {0, 0, 0};
    e->model = nullptr;
    GrMatrixSetIdentity(&e->matrix);
    uint32_t index = cloud->m_emitters.Add(e);
    ReserveParticles(cloud);
    return index;
}

bool GrCloudSetEmitterModel(HGrCloud handle, uint32_t emitter, HGrModel model, uint32_t submodelCount,
                            const uint32_t* submodels) {
    CGrCloud* cloud = IGrCloudGet(handle);
    CGrModel* modelPtr = model ? IGrModelGet(model) : nullptr;
    if (emitter == (uint32_t)-1 || !submodelCount || !submodels) {
        LogWrite(LOG_TYPE_ERROR, "Cloud emitter %d model refused; it names %u submodels.", (int)emitter,
                 submodelCount);
        return false;
    }
    if (modelPtr) {
        for (uint32_t i = 0; i < submodelCount; ++i) {
            if (submodels[i] >= modelPtr->m_submodel.Count()) {
                LogWrite(LOG_TYPE_ERROR, "Cloud emitter %u refused submodel %u of a model of %u.", emitter,
                         submodels[i], modelPtr->m_submodel.Count());
                return false;
            }
        }
    }
    if (emitter >= cloud->m_emitters.Count())
        return true;
    GrCloudEmitter* e = cloud->m_emitters[emitter];
    if (modelPtr)
        modelPtr->IncRef();
    if (e->model)
        e->model->DecRef();
    e->model = modelPtr;
    e->submodels.SetCount(0);
    e->submodels.Add(submodels, submodelCount);
    return true;
}

void GrCloudSetEmitterTransform(HGrCloud handle, uint32_t emitter) {
    CGrCloud* cloud = IGrCloudGet(handle);
    if (emitter >= cloud->m_emitters.Count())
        return;
    GrCloudEmitter* e = cloud->m_emitters[emitter];
    e->matrix = *GrTransformGetMatrix(GR_TRANSFORM_WORLD);
    if (!cloud->m_updated)
        e->prevPosition = {e->matrix.m[0][3], e->matrix.m[1][3], e->matrix.m[2][3]};
}

namespace {

// Walks the keys forward as the samples advance in age.
struct RampWalk {
    uint32_t count;
    const float* times;
    uint32_t current = 0;
    uint32_t previous = 0;
    float previousTime = 0;

    // The weight of the current key against the previous one at age t.
    float Weight(float t) {
        while (times[current] < t) {
            previous = current;
            previousTime = times[current];
            if (current + 1 < count)
                ++current;
            else
                break;
        }
        const float currentTime = times[current];
        if (!(previousTime < currentTime))
            return 0;
        if (t >= currentTime)
            return 1;
        return (t - previousTime) / (currentTime - previousTime);
    }
};

uint32_t LerpColor(uint32_t a, uint32_t b, float w) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float value = (float)((a >> shift) & 0xFF) * (1 - w) + (float)((b >> shift) & 0xFF) * w;
        // Key times out of order or not numbers give weights outside 0 to 1.
        const uint32_t byte = value >= 255 ? 255u : (value > 0 ? (uint32_t)value : 0u);
        out |= byte << shift;
    }
    return out;
}

}  // namespace

// Sample count n and rate for ramps over lifetimes up to lifetimeMax (> 0).
uint32_t IGrEffectRampSamples(float lifetimeMax, uint32_t limit, float* rate) {
    const double n = std::min(floor((double)lifetimeMax * 60) + 1, (double)limit);
    *rate = (float)((n - 1) / lifetimeMax);
    return (uint32_t)n;
}

void IGrEffectSampleColors(TArray<uint32_t>* out, uint32_t samples, float rate, uint32_t count, const float* times,
                         const uint32_t* colors) {
    out->SetCount(samples);
    RampWalk walk{count, times};
    float t = 0;
    for (uint32_t i = 0; i < samples; ++i, t += 1 / rate) {
        const float w = walk.Weight(t);
        const uint32_t previous = walk.previous, current = walk.current;
        // Before the walk moves the previous colour is the first key's.
        (*out)[i] = LerpColor(colors[previous], colors[current], w);
    }
}

bool GrCloudSetColorRamp(HGrCloud handle, uint32_t rampKeyCount, const float* rampTime, const uint32_t* rampColor) {
    CGrCloud* cloud = IGrCloudGet(handle);
    if (!rampKeyCount || !rampTime || !rampColor) {
        LogWrite(LOG_TYPE_ERROR, "Cloud colour ramp of %u keys refused.", rampKeyCount);
        return false;
    }
    if (rampKeyCount < 2 && !cloud->m_sizeRamp.Count()) {
        cloud->m_colorRamp.SetCount(1);
        cloud->m_colorRamp[0] = rampColor[0];
        cloud->m_rampRate = 0;
        return true;
    }
    float rate;
    const uint32_t n = IGrEffectRampSamples(LifetimeMax(cloud), GR_CLOUD_MAX_RAMP_SAMPLES, &rate);
    cloud->m_rampRate = rate;
    IGrEffectSampleColors(&cloud->m_colorRamp, n, rate, rampKeyCount, rampTime, rampColor);
    return true;
}

bool GrCloudSetScaleRamp(HGrCloud handle, uint32_t rampKeyCount, const float* rampTime, const float* rampScale) {
    CGrCloud* cloud = IGrCloudGet(handle);
    if (!rampKeyCount || !rampTime || !rampScale) {
        LogWrite(LOG_TYPE_ERROR, "Cloud size ramp of %u keys refused.", rampKeyCount);
        return false;
    }
    if (rampKeyCount < 2) {
        cloud->m_sizeRamp.SetCount(0);
        cloud->m_size = rampScale[0];
        return true;
    }
    float rate;
    const uint32_t n = IGrEffectRampSamples(LifetimeMax(cloud), GR_CLOUD_MAX_RAMP_SAMPLES, &rate);
    cloud->m_rampRate = rate;
    cloud->m_sizeRamp.SetCount(n);
    RampWalk walk{rampKeyCount, rampTime};
    float t = 0;
    for (uint32_t i = 0; i < n; ++i, t += 1 / rate) {
        const float w = walk.Weight(t);
        cloud->m_sizeRamp[i] = rampScale[walk.previous] * (1 - w) + rampScale[walk.current] * w;
    }
    if (cloud->m_colorRamp.Count() != n) {
        const uint32_t first = cloud->m_colorRamp[0];
        cloud->m_colorRamp.SetCount(n);
        for (uint32_t i = 0; i < n; ++i)
            cloud->m_colorRamp[i] = first;
    }
    float largest = 0;
    for (uint32_t i = 0; i < rampKeyCount; ++i)
        largest = std::max(largest, rampScale[i]);
    cloud->m_size = largest;
    return true;
}

bool GrCloudSetFlipbook(HGrCloud handle, uint32_t flipbookCellX, uint32_t flipbookCellY, uint32_t flipbookStart,
                        uint32_t flipbookCount, float flipbookFps) {
    CGrCloud* cloud = IGrCloudGet(handle);
    if (!flipbookCellX || !flipbookCellY || !flipbookCount || flipbookCount > GR_CLOUD_MAX_FLIPBOOK_CELLS) {
        LogWrite(LOG_TYPE_ERROR, "Cloud flipbook of %u x %u cells showing %u refused.", flipbookCellX, flipbookCellY,
                 flipbookCount);
        return false;
    }
    GrCloudFlipbook* book = cloud->m_flipbook ? cloud->m_flipbook : new GrCloudFlipbook;
    book->flipbookCellX = flipbookCellX;
    book->flipbookCellY = flipbookCellY;
    book->flipbookStart = flipbookStart;
    book->flipbookCount = flipbookCount;
    book->flipbookFps = flipbookFps;
    book->texCoords.SetCount(4 * flipbookCount);
    const float cellW = 1.0f / flipbookCellX, cellH = 1.0f / flipbookCellY;
    for (uint32_t k = 0; k < flipbookCount; ++k) {
        const uint64_t c = (uint64_t)flipbookStart + k;
        const float left = (float)(c % flipbookCellX) / flipbookCellX;
        const float top = (float)(c / flipbookCellX) / flipbookCellY;
        Vec2* corner = book->texCoords.Ptr() + 4 * k;
        corner[0] = {left, top};
        corner[1] = {left + cellW, top};
        corner[2] = {left + cellW, top + cellH};
        corner[3] = {left, top + cellH};
    }
    cloud->m_flipbook = book;
    cloud->m_flags |= GR_CLOUD_QUAD_GEOMETRY;
    return true;
}

bool GrCloudSetObstacles(HGrCloud handle, uint32_t count, const float* planes, const uint32_t* types,
                         const float* frictions) {
    CGrCloud* cloud = IGrCloudGet(handle);
    if (count && (!planes || !types || !frictions)) {
        LogWrite(LOG_TYPE_ERROR, "Cloud obstacles refused; %u are given without their data.", count);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (types[i] >= GR_CLOUD_OBSTACLE_TYPES) {
            LogWrite(LOG_TYPE_ERROR, "Cloud obstacle %u of type %u refused.", i, types[i]);
            return false;
        }
    }
    cloud->m_obstacles.SetCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        GrCloudObstacle& o = cloud->m_obstacles[i];
        o.plane = {planes[4 * i], planes[4 * i + 1], planes[4 * i + 2], planes[4 * i + 3]};
        o.type = types[i];
        o.friction = frictions[i];
    }
    return true;
}

namespace {

inline float PlaneDistance(const GrVec4& plane, const Vec3& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}

inline void RemoveAlong(Vec3* v, const Vec3& n) {
    *v = Sub(*v, Scale(n, Dot(n, *v)));
}

// false: the particle hit a kill plane.
bool ApplyObstacles(const CGrCloud* cloud, GrCloudParticle* particle, const Vec3& p, Vec3 w, float dt) {
    for (unsigned i = 0; i < cloud->m_obstacles.Count(); ++i) {
        const GrCloudObstacle& o = cloud->m_obstacles[i];
        const float e = PlaneDistance(o.plane, p), e2 = PlaneDistance(o.plane, particle->position);
        if (!(e2 <= 0 && 0 < e))
            continue;
        if (o.type == GR_CLOUD_OBSTACLE_KILL)
            return false;
        const float s = e / (e - e2);
        particle->position = Add(Scale(p, 1 - s), Scale(particle->position, s));
        particle->velocity = Add(Scale(w, 1 - s), Scale(particle->velocity, s));
        const Vec3 n = {o.plane.x, o.plane.y, o.plane.z};
        if (PlaneDistance(o.plane, Add(particle->position, particle->velocity)) > 0) {
            RemoveAlong(&particle->velocity, n);
            RemoveAlong(&w, n);
            RemoveAlong(&particle->acceleration, n);
        }
        switch (o.type) {
        case GR_CLOUD_OBSTACLE_BOUNCE:
            particle->velocity = Sub(particle->velocity, Scale(n, 2 * Dot(n, particle->velocity)));
            w = Sub(w, Scale(n, 2 * Dot(n, w)));
            break;
        case GR_CLOUD_OBSTACLE_SLIDE:
            break;
        case GR_CLOUD_OBSTACLE_STICK:
            particle->velocity = w = particle->acceleration = {0, 0, 0};
            continue;
        default:
            ASSERT_SWITCH(obstacle->type);
        }
        particle->velocity = Scale(particle->velocity, 1 - o.friction);
        w = Scale(w, 1 - o.friction);
        particle->position = Add(particle->position, Scale(particle->velocity, dt * (1 - s)));
    }
    return true;
}

struct Bounds {
    Vec3 min = {INFINITY, INFINITY, INFINITY};
    Vec3 max = {-INFINITY, -INFINITY, -INFINITY};
};

// Ages and moves one particle over dt; false when it died of age or on a kill plane.
inline bool Advance(const CGrCloud* cloud, GrCloudParticle* particle, float dt, float drag) {
    particle->age += dt;
    if (particle->age > particle->lifetime)
        return false;
    const Vec3 p = particle->position, w = particle->velocity;
    const Vec3 k = Scale(Sub(particle->acceleration, Scale(w, drag)), dt);
    particle->position = Add(p, Scale(Add(w, Scale(k, 0.5f)), dt));
    particle->velocity = Add(w, k);
    return !cloud->m_obstacles.Count() || ApplyObstacles(cloud, particle, p, w, dt);
}

// Moves particle index over dt; false when it died and the last particle took its place.
bool MoveParticle(CGrCloud* cloud, unsigned index, float dt, Bounds* bounds) {
    GrCloudParticle* particle = &cloud->m_particleArray[index];
    if (!Advance(cloud, particle, dt, cloud->m_drag)) {
        cloud->m_particleArray.DeleteUnordered(index);
        return false;
    }
    Extend(&bounds->min, &bounds->max, particle->position);
    return true;
}

// Every particle from the last down, the dead replaced by the last one.
void MoveAll(CGrCloud* cloud, float dt, Bounds* bounds) {
    GrCloudParticle* particles = cloud->m_particleArray.Ptr();
    unsigned count = cloud->m_particleArray.Count();
    const float drag = cloud->m_drag;
    Vec3 lo = bounds->min, hi = bounds->max;
    for (unsigned i = count; i-- > 0;) {
        if (!Advance(cloud, &particles[i], dt, drag)) {
            particles[i] = particles[--count];
            continue;
        }
        Extend(&lo, &hi, particles[i].position);
    }
    cloud->m_particleArray.Trim(count);
    bounds->min = lo;
    bounds->max = hi;
}

Vec3 Row(const GrMatrix& m, int row) {
    return {m.m[row][0], m.m[row][1], m.m[row][2]};
}

// The vertices of a random submodel of a mesh emitter's model, when it draws a geoset.
void MeshVertices(const GrCloudEmitter* e, TArray<MeshVertex>* out) {
    out->SetCount(0);
    if (!e->model || !e->submodels.Count())
        return;
    const CGrModel* model = static_cast<const CGrModel*>(e->model);
    const uint32_t submodel = e->submodels[RandomRand() % e->submodels.Count()];
    CGrIdObject* geometry = IGrModelGetSubmodelGeometry(model, submodel);
    if (!geometry || geometry->m_type != DDI_ID_GEOSET)
        return;
    uint32_t count, fvf;
    const void* data;
    IGrGeosetGetVertexData(geometry->m_id, &count, &data, &fvf);
    if (!count)
        return;
    unsigned transformCount;
    const GrMatrix* transforms;
    IGrModelGetSubmodelTransform(model, submodel, &transformCount, &transforms);
    out->SetCount(count);
    ConvertFvfNoTransform(out->Ptr(), GR_FVF_POSITION | GR_FVF_NORMAL, data, fvf, count, transforms);
}

void Emit(CGrCloud* cloud, GrCloudEmitter* e, float dt, Bounds* bounds, TArray<MeshVertex>* mesh) {
    const float t = e->time + dt;
    if (t < e->period) {
        e->time = t;
        return;
    }
    const Vec3 p1 = {e->matrix.m[0][3], e->matrix.m[1][3], e->matrix.m[2][3]};
    const Vec3 p0 = e->prevPosition;
    const Vec3 v1 = Scale(Sub(p1, p0), 1 / dt);
    // The emitter's path over the frame: a Hermite segment between the two placements.
    const Vec3 t0 = Scale(e->prevVelocity, dt), t1 = Scale(v1, dt);
    const Vec3 c0 = p0, c1 = t0;
    const Vec3 c2 = Sub(Sub(Sub(Scale(p1, 3), Scale(p0, 3)), Scale(t0, 2)), t1);
    const Vec3 c3 = Add(Add(Sub(Scale(p0, 2), Scale(p1, 2)), t0), t1);
    auto path = [&](float f) { return Add(c0, Scale(Add(c1, Scale(Add(c2, Scale(c3, f)), f)), f)); };
    auto slope = [&](float f) { return Add(c1, Scale(Add(Scale(c2, 2), Scale(c3, 3 * f)), f)); };

    if (e->shape == GR_CLOUD_SHAPE_MESH)
        MeshVertices(e, mesh);
    else
        mesh->SetCount(0);

    e->time = t;
    const float lifetimeMax = LifetimeMax(cloud);
    if (e->time > lifetimeMax)
        e->time -= roundf((e->time - lifetimeMax) / e->period) * e->period;
    const Vec3 r0 = Row(e->matrix, 0), r1 = Row(e->matrix, 1);
    const uint32_t maxParticles = cloud->MaxParticles();
    // Particles that die within the frame count too: a frame makes no more than a full cloud.
    uint32_t made = 0;
    while (e->time >= e->period) {
        if (cloud->m_particleArray.Count() >= maxParticles || made++ >= maxParticles) {
            // Full: this frame's remaining particles are not made.
            e->time = fmodf(e->time, e->period);
            break;
        }
        e->time -= e->period;
        const float f = (dt - e->time) / dt;
        Vec3 position, offset = {0, 0, 0};
        switch (e->shape) {
        case GR_CLOUD_SHAPE_RING:
            position = path(f);
            if (!GrRangeIsZero(e->radius)) {
                const float angle = 2 * PI * Rand() / RAND_MAX_F;
                const float r = GrRangeRandom(e->radius);
                offset = Add(Scale(r0, r * cosf(angle)), Scale(r1, r * sinf(angle)));
            }
            break;
        case GR_CLOUD_SHAPE_LINE:
            position = path(f);
            offset = Scale(r0, GrRangeRandom(e->radius));
            break;
        case GR_CLOUD_SHAPE_MESH:
            if (mesh->Count()) {
                const MeshVertex& v = (*mesh)[RandomRand() % mesh->Count()];
                position = v.position;
                if (!GrRangeIsZero(e->radius))
                    offset = GrRangeRandomHemisphere(e->radius, v.normal);
            } else {
                position = path(f);
            }
            break;
        case GR_CLOUD_SHAPE_RECT: {
            position = path(f);
            const float u = 2 * (Rand() / RAND_MAX_F - 0.5f), v = 2 * (Rand() / RAND_MAX_F - 0.5f);
            offset = Add(Scale(r0, (e->radius.min + e->radius.span) * u), Scale(r1, e->radius.min * v));
            break;
        }
        case GR_CLOUD_SHAPE_SPHERE:
            position = path(f);
            offset = GrRangeRandomVector(e->radius);
            break;
        default:
            ASSERT_SWITCH(emitter->shape);
        }
        GrCloudParticle particle;
        particle.position = Add(position, offset);
        particle.velocity = e->velocity;
        if (!GrRangeIsZero(e->inherit))
            particle.velocity = Add(particle.velocity, Scale(slope(f), GrRangeRandom(e->inherit) / dt));
        if (!GrRangeIsZero(e->radialSpeed))
            particle.velocity = Add(particle.velocity, Scale(offset, GrRangeRandom(e->radialSpeed)));
        if (!GrRangeIsZero(e->randomSpeed))
            particle.velocity = Add(particle.velocity, GrRangeRandomVector(e->randomSpeed));
        particle.inverseMass = 1 / GrRangeRandom(e->particleMass);
        particle.age = 0;
        particle.lifetime = GrRangeRandom(cloud->particleLifetime);
        particle.acceleration = Add(cloud->m_acceleration, Scale(cloud->m_force, particle.inverseMass));
        particle.variant = RandomRand() & 15;
        const unsigned index = cloud->m_particleArray.Add(particle);
        MoveParticle(cloud, index, e->time, bounds);
    }
    e->prevPosition = p1;
    e->prevVelocity = v1;
}

}  // namespace

uint32_t GrCloudUpdate(HGrCloud handle, float seconds, const Vec3&, uint32_t n, const uint32_t* on) {
    CGrCloud* cloud = IGrCloudGet(handle);
    cloud->m_updated = 1;
    if (seconds == 0)
        return cloud->m_particleArray.Count() != 0;
    Bounds bounds;
    if (cloud->m_particleArray.Count())
        bounds.min = bounds.max = cloud->m_particleArray[0].position;
    MoveAll(cloud, seconds, &bounds);
    if (!on)
        n = 0;
    static TArray<MeshVertex> s_mesh;
    for (uint32_t i = std::min<uint32_t>(n, cloud->m_emitters.Count()); i-- > 0;) {
        if (on[i])
            Emit(cloud, cloud->m_emitters[i], seconds, &bounds, &s_mesh);
    }
    const Vec3& lo = bounds.min;
    const Vec3& hi = bounds.max;
    // Not-a-number coordinates count as far off.
    if (!(fabsf(lo.x) < BOUND_LIMIT && fabsf(lo.y) < BOUND_LIMIT && fabsf(lo.z) < BOUND_LIMIT &&
          fabsf(hi.x) < BOUND_LIMIT && fabsf(hi.y) < BOUND_LIMIT && fabsf(hi.z) < BOUND_LIMIT)) {
        IGrGeometryClearBounds(cloud);
    } else {
        const float pad = 1.5f * cloud->m_size;
        IGrGeometrySetBounds(cloud, {lo.x - pad, lo.y - pad, lo.z - pad}, {hi.x + pad, hi.y + pad, hi.z + pad});
    }
    return cloud->m_particleArray.Count() != 0;
}

float GrCloudGetTimeLeft(HGrCloud handle) {
    const CGrCloud* cloud = IGrCloudGet(handle);
    float longest = 0;
    for (unsigned i = 0; i < cloud->m_particleArray.Count(); ++i)
        longest = std::max(longest, cloud->m_particleArray[i].lifetime - cloud->m_particleArray[i].age);
    return longest;
}

float GrCloudRemoveEmitters(HGrCloud handle) {
    CGrCloud* cloud = IGrCloudGet(handle);
    for (unsigned i = 0; i < cloud->m_emitters.Count(); ++i) {
        if (cloud->m_emitters[i]->model)
            cloud->m_emitters[i]->model->DecRef();
        delete cloud->m_emitters[i];
    }
    cloud->m_emitters.SetCount(0);
    float longest = 0;
    for (unsigned i = 0; i < cloud->m_particleArray.Count(); ++i)
        longest = std::max(longest, cloud->m_particleArray[i].lifetime - cloud->m_particleArray[i].age);
    return longest;
}
