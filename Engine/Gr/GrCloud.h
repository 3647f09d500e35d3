#pragma once
// Particle clouds: smoke, sparks, dust and flames spawned by emitters riding on a model,
// moved under a constant acceleration with drag, bounced off or killed by obstacle planes,
// coloured and sized by their age and drawn as camera-facing quads, flat turned squares or
// single triangles. A cloud is the geometry of one submodel; the model runtime sets the
// emitters' matrices and advances it every frame.
//
// Also here: the ranges and random vectors the effects share (clouds, lightning, streaks),
// all drawn from the 15-bit generator RandomRand.
//
// The model runtime builds clouds from model files, so what the calls below are given is
// checked: a bad range, period, mass, lifetime, shape, obstacle type or submodel index is
// logged and the call refused. The drawn vertices stay within what 16-bit indices address:
// emitters stop spawning while the cloud is full.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrGeometry.h"
#include "Engine/Gr/GrMatrix.h"

#include <stdint.h>

typedef HandleRec* HGrCloud;
typedef HandleRec* HGrModel;

// The effects share the geosets' access key.
constexpr uint32_t GR_CLOUD_ACCESS_KEY = HandleKey("grgm");

// A range kept as its minimum and its span.
struct GrRange {
    float min;
    float span;
};

// false (logged) when max is below min, or either or the span is not a finite number.
bool GrRangeSet(GrRange* range, float min, float max);
bool GrRangeIsZero(const GrRange& range);
float GrRangeRandom(const GrRange& range);
// min 0: uniform in the ball of radius span; else a random direction times a random value.
Vec3 GrRangeRandomVector(const GrRange& range);
// The vector above, turned to the side of normal.
Vec3 GrRangeRandomHemisphere(const GrRange& range, const Vec3& normal);

// 16-bit indices address this many vertices of one effect.
constexpr uint32_t GR_EFFECT_MAX_VERTICES = 65536;

// Position, colour word, one texture-coordinate pair: the effects' vertex (format 0x109).
struct CloudVertex {
    static constexpr uint32_t Fvf = 0x109;
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(CloudVertex) == 24, "24-byte vertices");

enum : uint32_t {
    GR_CLOUD_QUAD_GEOMETRY = 0x1,
    GR_CLOUD_FLAT = 0x2,  // implies quads
};

enum : uint32_t {
    GR_CLOUD_SHAPE_RING = 0,
    GR_CLOUD_SHAPE_LINE = 1,
    GR_CLOUD_SHAPE_MESH = 2,
    GR_CLOUD_SHAPE_RECT = 3,
    GR_CLOUD_SHAPE_SPHERE = 4,
    GR_CLOUD_SHAPES = 5,
};

enum : uint32_t {
    GR_CLOUD_OBSTACLE_BOUNCE = 0,
    GR_CLOUD_OBSTACLE_SLIDE = 1,
    GR_CLOUD_OBSTACLE_STICK = 2,
    GR_CLOUD_OBSTACLE_KILL = 3,
    GR_CLOUD_OBSTACLE_TYPES = 4,
};

// Ramps are sampled at most this often, 60 samples a second of age.
constexpr uint32_t GR_CLOUD_MAX_RAMP_SAMPLES = 256;
constexpr uint32_t GR_CLOUD_MAX_FLIPBOOK_CELLS = 65536;

struct GrCloudEmitter {
    uint32_t shape;
    float time;  // toward the next particle
    float period;
    GrRange radius;
    Vec3 velocity;
    GrRange inherit;
    GrRange radialSpeed;
    GrRange randomSpeed;
    GrRange particleMass;
    Vec3 prevPosition;
    Vec3 prevVelocity;
    CRefObject* model;  // CGrModel, for the mesh shape
    TArray<uint32_t> submodels{4};
    GrMatrix matrix;
};

struct GrCloudParticle {
    Vec3 position;
    Vec3 velocity;
    Vec3 acceleration;
    float inverseMass;
    float age;
    float lifetime;
    uint32_t variant;  // 0 to 15
};

struct GrCloudObstacle {
    GrVec4 plane;
    uint32_t type;
    float friction;
};

struct GrCloudFlipbook {
    uint32_t flipbookCellX;
    uint32_t flipbookCellY;
    uint32_t flipbookStart;
    uint32_t flipbookCount;
    float flipbookFps;
    TArrayExact<Vec2> texCoords;  // four corners per cell
};

class CGrCloud : public CIGrGeometry {
public:
    explicit CGrCloud(uint32_t partIndex);
    ~CGrCloud() override;

    uint32_t GetVertexFormat() override;
    void OutputVertices(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                        uint16_t* indices, const GrMatrix* transform, const GrMatrix* view, uint32_t* outFlag,
                        uint32_t renderFlags) override;
    uint32_t GetIndexCount() override;
    uint32_t GetVertexCount() override;

    // The most particles the 16-bit indices allow.
    uint32_t MaxParticles() const;

    uint32_t m_updated = 0;
    Vec3 m_force{};
    Vec3 m_acceleration{};
    float m_drag = 0;
    GrRange particleLifetime{};
    uint32_t m_rebirthProbability = 0;
    CGrCloud* m_rebirthCloud = nullptr;
    uint32_t m_flags = 0;
    GrCloudFlipbook* m_flipbook = nullptr;
    TArray<GrCloudEmitter*> m_emitters{1};
    TArray<GrCloudParticle> m_particleArray{4};
    TArray<GrCloudObstacle> m_obstacles{4};
    TArray<uint32_t> m_colorRamp{16};
    TArray<float> m_sizeRamp{16};
    float m_size = 0;
    float m_rampRate = 0;
};

// Null (logged) when refused. rebirthCloud may be 0.
HGrCloud GrCloudCreate(uint32_t partIndex, float size, const Vec3& force, const Vec3& acceleration, float drag,
                       float lifetimeMin, float lifetimeMax, float rebirthProbability, HGrCloud rebirthCloud,
                       uint32_t flags);
// Ranges are {min, max} pairs. Returns the emitter's index, or (uint32_t)-1 when refused.
uint32_t GrCloudAddEmitter(HGrCloud cloud, uint32_t shape, float period, const float radius[2],
                           const Vec3& velocity, const float inherit[2], const float radialSpeed[2],
                           const float randomSpeed[2], const float particleMass[2]);
// model may be 0. Returns false (logged) when refused; an emitter beyond the count is ignored.
bool GrCloudSetEmitterModel(HGrCloud cloud, uint32_t emitter, HGrModel model, uint32_t submodelCount,
                            const uint32_t* submodels);
// The emitter's matrix becomes the current world matrix.
void GrCloudSetEmitterTransform(HGrCloud cloud, uint32_t emitter);
// Key times in seconds of particle age, ascending.
bool GrCloudSetColorRamp(HGrCloud cloud, uint32_t rampKeyCount, const float* rampTime, const uint32_t* rampColor);
bool GrCloudSetScaleRamp(HGrCloud cloud, uint32_t rampKeyCount, const float* rampTime, const float* rampScale);
bool GrCloudSetFlipbook(HGrCloud cloud, uint32_t flipbookCellX, uint32_t flipbookCellY, uint32_t flipbookStart,
                        uint32_t flipbookCount, float flipbookFps);
// planes hold four floats each.
bool GrCloudSetObstacles(HGrCloud cloud, uint32_t count, const float* planes, const uint32_t* types,
                         const float* frictions);
// on holds one word per emitter (n of them). Non-zero while the cloud has particles.
uint32_t GrCloudUpdate(HGrCloud cloud, float seconds, const Vec3& wind, uint32_t n, const uint32_t* on);
// Stops emission for good; returns the longest remaining particle life.
float GrCloudRemoveEmitters(HGrCloud cloud);
// The longest remaining particle life in seconds (0 without particles); emission goes on.
float GrCloudGetTimeLeft(HGrCloud cloud);

CGrCloud* IGrCloudGet(HGrCloud cloud);

// The geometry behind an effect's handle; clouds, lightning and streaks share the key and the
// kind, so the caller checks which provider it is.
CGrIdObject* IGrEffectGetObject(HandleRec* handle, uint32_t key);

// Ramp sampling shared with lightning: n = min(floor(lifetimeMax x 60) + 1, limit) samples
// at rate (n - 1) / lifetimeMax a second of age (lifetimeMax > 0); colours are interpolated
// byte by byte between the keys around each sample.
uint32_t IGrEffectRampSamples(float lifetimeMax, uint32_t limit, float* rate);
void IGrEffectSampleColors(TArray<uint32_t>* out, uint32_t samples, float rate, uint32_t count, const float* times,
                           const uint32_t* colors);
