// Particle clouds, lightning and streaks from arbitrary parameters, as a model file's effect
// records give them: every value either builds the effect or is refused with a log line;
// what is built is updated with arbitrary times, masks and points and drawn into buffers of
// exactly the size it announces, with guard bytes behind. Nothing may stop or read or write
// out of bounds, and no effect may announce more vertices than 16-bit indices address.
// Input: u8 effect (0 cloud, 1 lightning, 2 streak), then the values in the order they are
// used; short input reads as zeros.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Random.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrLightning.h"
#include "Engine/Gr/GrStreak.h"
#include "Engine/Gr/GrTransform.h"
#include "fuzz/FuzzGrReader.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

constexpr uint8_t GUARD = 0xA5;

void Draw(CIGrGeometry* geometry, const GrMatrix& view, uint32_t renderFlags) {
    const uint32_t vertexCount = geometry->GetVertexCount();
    const uint32_t indexCount = geometry->GetIndexCount();
    Check(vertexCount <= GR_EFFECT_MAX_VERTICES);
    Check(geometry->GetVertexFormat() == CloudVertex::Fvf);
    const size_t vertexBytes = (size_t)vertexCount * sizeof(CloudVertex);
    std::vector<uint8_t> vertices(vertexBytes + 64, GUARD);
    std::vector<uint16_t> indices(indexCount + 32, 0xA5A5);
    GrMatrix transform;
    GrMatrixSetIdentity(&transform);
    uint32_t flag = 7;
    geometry->OutputVertices(vertexCount, vertices.data(), CloudVertex::Fvf, indexCount, indices.data(), &transform,
                             &view, &flag, renderFlags);
    Check(flag <= 1);
    for (size_t i = vertexBytes; i < vertices.size(); ++i)
        Check(vertices[i] == GUARD);
    for (size_t i = indexCount; i < indices.size(); ++i)
        Check(indices[i] == 0xA5A5);
    for (uint32_t i = 0; i < indexCount; ++i)
        Check(indices[i] < vertexCount);
}

void Range(Reader& r, float out[2]) {
    out[0] = r.F();
    out[1] = r.F();
}

void FuzzCloud(Reader& r, const GrMatrix& view) {
    const uint32_t part = r.Get<uint8_t>();
    const float size = r.F();
    const Vec3 force = r.V(), acceleration = r.V();
    const float drag = r.F(), lifeMin = r.F(), lifeMax = r.F();
    const uint32_t flags = r.Get<uint8_t>() & 3;
    HGrCloud cloud = GrCloudCreate(part, size, force, acceleration, drag, lifeMin, lifeMax, 0, nullptr, flags);
    if (!cloud)
        return;
    const uint32_t emitters = r.Get<uint8_t>() % 5;
    for (uint32_t i = 0; i < emitters; ++i) {
        const uint32_t shape = r.Get<uint8_t>() % 7;
        const float period = r.F();
        float radius[2], inherit[2], radial[2], random[2], mass[2];
        Range(r, radius);
        const Vec3 velocity = r.V();
        Range(r, inherit);
        Range(r, radial);
        Range(r, random);
        Range(r, mass);
        GrCloudAddEmitter(cloud, shape, period, radius, velocity, inherit, radial, random, mass);
    }
    const uint8_t extras = r.Get<uint8_t>();
    if (extras & 1) {
        const uint32_t keys = r.Get<uint8_t>() % 9;
        std::vector<float> times = r.Array<float>(keys);
        std::vector<uint32_t> colors = r.Array<uint32_t>(keys);
        GrCloudSetColorRamp(cloud, keys, times.data(), colors.data());
    }
    if (extras & 2) {
        const uint32_t keys = r.Get<uint8_t>() % 9;
        std::vector<float> times = r.Array<float>(keys);
        std::vector<float> sizes = r.Array<float>(keys);
        GrCloudSetScaleRamp(cloud, keys, times.data(), sizes.data());
    }
    if (extras & 4) {
        const uint32_t x = r.Get<uint8_t>(), y = r.Get<uint8_t>(), start = r.Get<uint32_t>();
        const uint32_t count = r.Get<uint16_t>();
        GrCloudSetFlipbook(cloud, x, y, start, count, r.F());
    }
    if (extras & 8) {
        const uint32_t count = r.Get<uint8_t>() % 5;
        std::vector<float> planes = r.Array<float>(4 * count);
        std::vector<uint32_t> types(count ? count : 1);
        for (uint32_t& t : types)
            t = r.Get<uint8_t>() % 5;
        std::vector<float> frictions = r.Array<float>(count);
        GrCloudSetObstacles(cloud, count, planes.data(), types.data(), frictions.data());
    }
    const uint32_t steps = r.Get<uint8_t>() % 12;
    for (uint32_t s = 0; s < steps; ++s) {
        const Vec3 at = r.V();
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, at);
        for (uint32_t e = 0; e < emitters; ++e)
            GrCloudSetEmitterTransform(cloud, e);
        const float seconds = r.F();
        const uint32_t on[4] = {1, 1, 1, 1};
        GrCloudUpdate(cloud, seconds, {0, 0, 0}, r.Get<uint8_t>() % 5, on);
        const uint32_t renderFlags = r.Get<uint32_t>();
        Draw(IGrCloudGet(cloud), view, renderFlags);
    }
    GrCloudRemoveEmitters(cloud);
    GrCloudUpdate(cloud, r.F(), {0, 0, 0}, 0, nullptr);
    Draw(IGrCloudGet(cloud), view, 0);
    HandleClose(cloud);
}

void FuzzLightning(Reader& r, const GrMatrix& view) {
    float lifetime[2];
    Range(r, lifetime);
    const float flicker = r.F();
    // Most bolts have a few segments; the high bit of the count asks for many.
    const uint16_t rawSegments = r.Get<uint16_t>();
    const uint32_t segments = (rawSegments & 0x8000) ? rawSegments : rawSegments % 20;
    const float scroll = r.F(), textureLength = r.F(), halfWidth = r.F(), jag = r.F();
    HGrLightning effect = GrLightningCreate(r.Get<uint8_t>(), lifetime, flicker, segments, scroll, textureLength,
                                            halfWidth, jag, r.Get<uint8_t>() & 1);
    if (!effect)
        return;
    const uint32_t targets = r.Get<uint8_t>() % 36, sources = r.Get<uint8_t>() % 6;
    for (uint32_t i = 0; i < targets; ++i) {
        float radius[2];
        const uint32_t shape = r.Get<uint8_t>() % 4;
        Range(r, radius);
        GrLightningAddTarget(effect, shape, radius, r.V());
    }
    for (uint32_t i = 0; i < sources; ++i) {
        float radius[2];
        const uint32_t shape = r.Get<uint8_t>() % 4;
        const float period = r.F();
        Range(r, radius);
        const Vec3 at = r.V();
        GrLightningAddSource(effect, shape, period, radius, at, r.Get<uint32_t>());
    }
    if (r.Get<uint8_t>() & 1) {
        const uint32_t keys = r.Get<uint8_t>() % 9;
        std::vector<float> times = r.Array<float>(keys);
        std::vector<uint32_t> colors = r.Array<uint32_t>(keys);
        GrLightningSetColorRamp(effect, keys, times.data(), colors.data());
    }
    const uint32_t steps = r.Get<uint8_t>() % 12;
    for (uint32_t s = 0; s < steps; ++s) {
        const uint8_t what = r.Get<uint8_t>();
        float radius[2];
        if (what & 1) {
            const uint32_t index = r.Get<uint8_t>() % 8, shape = r.Get<uint8_t>() % 4;
            const Vec3 at = r.V();
            Range(r, radius);
            const float period = r.F();
            GrLightningSetSource(effect, index, at, shape, radius, period, r.Get<uint32_t>());
        }
        if (what & 2) {
            const uint32_t index = r.Get<uint8_t>() % 40, shape = r.Get<uint8_t>() % 4;
            const Vec3 at = r.V();
            Range(r, radius);
            GrLightningSetTarget(effect, index, at, shape, radius);
        }
        const float seconds = r.F();
        const uint32_t sourceMask = r.Get<uint32_t>(), targetMask = r.Get<uint32_t>();
        GrLightningUpdate(effect, seconds, sourceMask, targetMask);
        Draw(IGrLightningGet(effect), view, r.Get<uint32_t>());
    }
    HandleClose(effect);
}

void FuzzStreak(Reader& r, const GrMatrix& view) {
    HGrStreak streak = GrStreakCreate(r.Get<uint8_t>());
    if (!streak)
        return;
    const uint32_t emitters = r.Get<uint8_t>() % 5;
    for (uint32_t i = 0; i < emitters; ++i) {
        const float life = r.F(), period = r.F(), rate = r.F();
        GrStreakAddEmitter(streak, life, period, rate, r.Get<uint8_t>() & 7);
    }
    const uint32_t steps = r.Get<uint8_t>() % 16;
    for (uint32_t s = 0; s < steps; ++s) {
        const uint32_t emitter = r.Get<uint8_t>() % 6;
        GrStreakSetEmitterColor(streak, emitter, r.Get<uint32_t>());
        const float seconds = r.F();
        const Vec3 a = r.V(), va = r.V(), b = r.V(), vb = r.V();
        GrStreakUpdate(streak, emitter, seconds, a, va, b, vb);
        GrStreakUpdateBounds(streak);
        Draw(IGrStreakGet(streak), view, r.Get<uint32_t>());
    }
    HandleClose(streak);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup();
    Reader r{data, size};
    RandomRandSeed(r.Get<uint16_t>());
    GrMatrix view;
    GrMatrixSetIdentity(&view);
    view.m[0][3] = r.F();
    view.m[1][3] = r.F();
    view.m[2][3] = r.F();
    switch (r.Get<uint8_t>() % 3) {
    case 0:
        FuzzCloud(r, view);
        break;
    case 1:
        FuzzLightning(r, view);
        break;
    default:
        FuzzStreak(r, view);
        break;
    }
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    return 0;
}
