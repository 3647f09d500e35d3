#pragma once
// Lightning: short-lived jagged bolts that sources fire at a fixed period toward a random one
// of the targets they may reach. Each bolt lives a random time, flickers (its jag pattern is
// redrawn at a fixed rate) and is drawn as a camera-facing ribbon with a scrolling texture and
// a colour that follows its age. Sources and targets are placed in the effect's own space.
//
// The model runtime builds the effect from model files, so what the calls below are given is
// checked: a bad range, end-point shape, index, period or a 33rd target is logged and the
// call refused. The bolts' vertices stay within what 16-bit indices address: sources stop
// firing while the effect is full.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrCloud.h"

#include <stdint.h>

typedef HandleRec* HGrLightning;

constexpr uint32_t GR_LIGHTNING_ACCESS_KEY = HandleKey("grgm");

enum : uint32_t {
    GR_LIGHTNING_RANDOM_PHASE = 0x1,
};

enum : uint32_t {
    GR_LIGHTNING_END_DISC = 0,
    GR_LIGHTNING_END_HEMISPHERE = 1,
    GR_LIGHTNING_END_SPHERE = 2,
    GR_LIGHTNING_END_SHAPES = 3,
};

constexpr uint32_t GR_LIGHTNING_MAX_TARGETS = 32;
constexpr uint32_t GR_LIGHTNING_MAX_RAMP_SAMPLES = 16;
constexpr float GR_LIGHTNING_MIN_PERIOD = 0.01f;

struct GrLightningParams {
    float lifetimeMin;
    float lifetimeMax;
    uint32_t flags;
    float flickerRate;
    uint32_t numSegments;  // inner vertex pairs per bolt
    float scrollRate;
    float textureLength;
    float halfWidth;
    float jagAmplitude;  // a fraction of the bolt's length
};

struct GrLightningSource {
    Vec3 position;
    uint32_t shape;
    GrRange radius;
    float time;  // toward the next bolt
    float period;
    uint32_t targetMask;
};

struct GrLightningTarget {
    Vec3 position;
    uint32_t shape;
    GrRange radius;
};

struct GrLightningBolt {
    Vec3 start;
    Vec3 end;
    float age;
    float lifetime;
    Vec2* jag;  // numSegments + 2 pairs, the first and the last (0, 0)
    float phase;
    uint32_t source;
    uint32_t target;
};

class CGrLightning : public CIGrGeometry {
public:
    using Vertex = CloudVertex;

    CGrLightning(uint32_t partIndex, const GrLightningParams& params);
    ~CGrLightning() override;

    uint32_t GetVertexFormat() override;
    void OutputVertices(uint32_t vertexCount, void* vertices, uint32_t vertexFvf, uint32_t indexCount,
                        uint16_t* indices, const GrMatrix* transform, const GrMatrix* view, uint32_t* outFlag,
                        uint32_t renderFlags) override;
    uint32_t GetIndexCount() override;
    uint32_t GetVertexCount() override;

    // Vertices of one bolt; a bolt of no segments draws nothing.
    uint32_t BoltVertices() const { return m_params.numSegments ? 2 * (m_params.numSegments + 1) : 0; }

    TArray<GrLightningBolt> m_bolts{5};
    TArray<uint32_t> m_colorRamp{16};
    uint32_t origBits = 0;
    float m_flickerTimer;
    TArray<Vec2*> m_freeBlocks{64};
    GrLightningParams m_params;
    float m_colorRampRate = 0;
    TArray<GrLightningSource> m_sources{7};
    TArray<GrLightningTarget> m_targets{10};
    float m_flickerOffset = 0;
};

// Null (logged) when refused.
HGrLightning GrLightningCreate(uint32_t partIndex, const float lifetime[2], float flickerRate, uint32_t numSegments,
                               float scrollRate, float textureLength, float halfWidth, float jagAmplitude,
                               uint32_t randomPhase);
// The source's index, or (uint32_t)-1 when refused. A period below 0.01 s becomes 0.01 s.
uint32_t GrLightningAddSource(HGrLightning effect, uint32_t shape, float period, const float radius[2],
                              const Vec3& position, uint32_t targetMask);
// The target's index, or (uint32_t)-1 when refused (at most 32 targets).
uint32_t GrLightningAddTarget(HGrLightning effect, uint32_t shape, const float radius[2], const Vec3& position);
// Live bolts of the source follow its move. false (logged) when refused.
bool GrLightningSetSource(HGrLightning effect, uint32_t index, const Vec3& position, uint32_t shape,
                          const float radius[2], float period, uint32_t targetMask);
bool GrLightningSetTarget(HGrLightning effect, uint32_t index, const Vec3& position, uint32_t shape,
                          const float radius[2]);
bool GrLightningSetColorRamp(HGrLightning effect, uint32_t keyCount, const float* keyTimes,
                             const uint32_t* keyColors);
// Non-zero while bolts live. At most one second passes per update.
uint32_t GrLightningUpdate(HGrLightning effect, float seconds, uint32_t sourceMask, uint32_t targetMask);

CGrLightning* IGrLightningGet(HGrLightning effect);
