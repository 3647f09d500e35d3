#include "Engine/Map/Environment/EnvBlend.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/Environment/EnvFireworks.h"
#include "Engine/Map/MapWater.h"
#include "Engine/Model/ModelTime.h"
#include "Engine/Services/PostProc/PostProc.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

bool EnvGetWeight(const Vec2& point, const EnvRecord* record, float* weight) {
    unsigned count = record->polygon.Count();
    if (count) {
        const Vec2* points = record->polygon.Ptr();
        if (!MathPointInPolygon(point, points, count))
            return false;
        if (record->innerRadiusSq == 0) {
            *weight = 1;
            return true;
        }
        float nearest = MathDistSqPointSegment2(point, points[count - 1], points[0]);
        for (unsigned i = 0; i + 1 < count; ++i)
            nearest = fminf(nearest, MathDistSqPointSegment2(point, points[i], points[i + 1]));
        *weight = fminf(nearest / record->innerRadiusSq, 1);
        return true;
    }
    float d = MathDistanceSq2(point, Vec2{record->x, record->y});
    if (record->outerRadiusSq < d)
        return false;
    // A circle without a fade band weighs 0 on its edge rather than 0/0.
    float band = record->outerRadiusSq - record->innerRadiusSq;
    *weight = d < record->innerRadiusSq ? 1 : band > 0 ? (record->outerRadiusSq - d) / band : 0;
    return true;
}

static EnvRecord* Tagged(Environment* environment, const EnvTag* tag) {
    if (tag && (unsigned)tag->envIndex < environment->envArray.Count())
        return environment->envArray[(unsigned)tag->envIndex];
    return &environment->envGlobal;
}

void EnvFade(Environment* environment, uint32_t fromTag, uint32_t toTag, float) {
    EnvTag* from = EnvFindTag(environment, fromTag);
    EnvTag* to = EnvFindTag(environment, toTag);
    if (!to) {
        LogWrite(LOG_TYPE_ERROR, "EnvFade() could not find tagged environment %u", toTag);
        return;
    }
    EnvRecord* destination = Tagged(environment, from);
    // A target naming the global environment fades from it.
    EnvRecord* source = Tagged(environment, to);
    // The cloud shadows and the sky rebuild at the next update, whatever changed.
    EnvCloudInvalidate(&environment->cloudShadows);
    EnvSkyInvalidate(&environment->sky);
    if (from == to || destination == source)
        return;
    EnvAcquireNames(source);
    EnvReleaseNames(destination);
    constexpr size_t first = offsetof(EnvSettings, cloud);
    memcpy((char*)static_cast<EnvSettings*>(destination) + first, (const char*)static_cast<EnvSettings*>(source) + first,
           sizeof(EnvSettings) - first);
}

// ---- the per-frame blend ----

namespace {

// The blendable groups as runs of floats; colours as one float per channel, B, G, R (A).
constexpr unsigned ENV_BLEND_MAX = 17;

struct Channels {
    float* out;
    void Color(EnvColor c) {
        *out++ = c.b;
        *out++ = c.g;
        *out++ = c.r;
    }
    void Word(uint32_t c) {
        for (unsigned i = 0; i < 4; ++i)
            *out++ = (float)(c >> 8 * i & 0xFF);
    }
    void Floats(const float* f, unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            *out++ = f[i];
    }
};

// Weighted means of bytes stay within a byte; past it the blend itself is wrong.
uint8_t Channel(float v, const char* check) {
    ASSERT_MSG(v < 255.5f, check);
    return (uint8_t)MathRoundUnsigned(v);
}

struct Unpack {
    const float* in;
    EnvColor Color() {
        EnvColor c;
        c.b = Channel(*in++, "color.b < 255.5");
        c.g = Channel(*in++, "color.g < 255.5");
        c.r = Channel(*in++, "color.r < 255.5");
        return c;
    }
    uint32_t Word() {
        static const char* const CHECKS[4] = {"color.b < 255.5", "color.g < 255.5", "color.r < 255.5",
                                               "color.a < 255.5"};
        uint32_t c = 0;
        for (unsigned i = 0; i < 4; ++i)
            c |= (uint32_t)Channel(*in++, CHECKS[i]) << 8 * i;
        return c;
    }
    void Floats(float* f, unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            f[i] = *in++;
    }
};

struct Group {
    uint32_t bit;
    unsigned count;
    void (*gather)(const EnvSettings& s, Channels* c);
    void (*scatter)(Unpack* u, EnvSettings* s);
};

const Group GROUPS[] = {
    {ENV_GROUP_POST, 6,
     [](const EnvSettings& s, Channels* c) {
         c->Floats(&s.post.level, 3);
         c->Color(s.post.tintColor);
     },
     [](Unpack* u, EnvSettings* s) {
         u->Floats(&s->post.level, 3);
         s->post.tintColor = u->Color();
     }},
    {ENV_GROUP_HAZE, 7,
     [](const EnvSettings& s, Channels* c) {
         c->Color(s.haze.color);
         c->Floats(&s.haze.start, 4);
     },
     [](Unpack* u, EnvSettings* s) {
         s->haze.color = u->Color();
         u->Floats(&s->haze.start, 4);
     }},
    {ENV_GROUP_LIGHT, 8,
     [](const EnvSettings& s, Channels* c) {
         c->Color(s.light.secondaryColor);
         c->Floats(&s.light.secondaryIntensity, 1);
         c->Color(s.light.color);
         c->Floats(&s.light.intensity, 1);
     },
     [](Unpack* u, EnvSettings* s) {
         s->light.secondaryColor = u->Color();
         u->Floats(&s->light.secondaryIntensity, 1);
         s->light.color = u->Color();
         u->Floats(&s->light.intensity, 1);
     }},
    {ENV_GROUP_SKY, 6,
     [](const EnvSettings& s, Channels* c) {
         c->Floats(&s.sky.hazeDomeSize, 3);
         c->Floats(&s.sky.cloudSpeed1, 3);
     },
     [](Unpack* u, EnvSettings* s) {
         u->Floats(&s->sky.hazeDomeSize, 3);
         u->Floats(&s->sky.cloudSpeed1, 3);
     }},
    {ENV_GROUP_WIND, 4, [](const EnvSettings& s, Channels* c) { c->Floats(&s.wind.azimuth, 4); },
     [](Unpack* u, EnvSettings* s) { u->Floats(&s->wind.azimuth, 4); }},
    {ENV_GROUP_WATER, 17,
     [](const EnvSettings& s, Channels* c) {
         c->Floats(&s.water.waveAmplitude, 9);
         c->Word(s.water.absorptionColor);
         c->Word(s.water.patternColor);
     },
     [](Unpack* u, EnvSettings* s) {
         u->Floats(&s->water.waveAmplitude, 9);
         s->water.absorptionColor = u->Word();
         s->water.patternColor = u->Word();
     }},
};
constexpr unsigned GROUP_COUNT = sizeof(GROUPS) / sizeof(GROUPS[0]);

struct Accumulator {
    float weight;
    float sum[ENV_BLEND_MAX];

    void Add(const Group& g, const EnvSettings& s, float w) {
        float values[ENV_BLEND_MAX];
        Channels c{values};
        g.gather(s, &c);
        weight += w;
        for (unsigned i = 0; i < g.count; ++i)
            sum[i] += w * values[i];
    }
};

struct Strongest {
    const EnvRecord* record;
    float weight;

    void Offer(const EnvRecord* candidate, float w, uint32_t flags, uint32_t bit) {
        if ((flags & bit) && w > weight) {
            record = candidate;
            weight = w;
        }
    }
};

// Kept across updates so that a steady frame allocates nothing.
TArray<EnvRecord*> s_candidates{64};
float s_windClock = 0;

void Collect(Environment* environment, const Vec2& point) {
    s_candidates.Trim(0);
    Partition* partition = &environment->partition;
    if (!partition->m_created)
        return;
    RectI cells = PartitionGetCellRect(partition, {point.x, point.y, point.x + 16, point.y + 16});
    unsigned count = PartitionCollectCells(partition, cells);
    if (++environment->visitStamp == -1)
        ++environment->visitStamp;
    int32_t stamp = environment->visitStamp;
    for (unsigned i = 0; i < count; ++i) {
        const PartitionCell* cell = partition->m_results[i];
        for (IPartition::Tag* tag = cell->m_tags.Head(); tag; tag = cell->m_tags.Next(tag)) {
            EnvRecord* record = (EnvRecord*)tag->m_object;
            if (record->partition.m_queryWords[0] == stamp)
                continue;
            record->partition.m_queryWords[0] = stamp;
            s_candidates.Add(record);
        }
    }
}

// Below a whole, the global environment takes what is missing; above, the shares scale to 1.
void Normalise(TArray<EnvSelection>* selection, float total) {
    if (total < 1)
        EnvSelectAdd(selection, -1, 1 - total);
    else
        EnvSelectScale(selection, total);
}

void UpdateHaze(Environment* environment, const EnvHaze& next) {
    const EnvHaze& previous = environment->current.haze;
    float scale = EnvGetHazeScale();
    if (!GrDeviceExists())
        return;
    if (scale != environment->hazeScaleInUse || memcmp(&next.color, &previous.color, sizeof next.color) ||
        next.start != previous.start || next.end != previous.end) {
        uint32_t color = next.color.b | next.color.g << 8 | next.color.r << 16 | 0xFF000000u;
        GrDeviceSetHaze(nullptr, color, next.start, next.end * scale);
    }
    if (next.heightLow != previous.heightLow || next.heightHigh != previous.heightHigh)
        GrDeviceSetHazeHeight(nullptr, -next.heightLow, -next.heightHigh);
}

void UpdateWind(Environment* environment, const EnvWind& next, float seconds) {
    if (!(next.strength > 0) && !memcmp(&next, &environment->current.wind, sizeof next))
        return;
    s_windClock += seconds;
    float t = s_windClock;
    Vec3 gust = {sinf(2.223f * t), sinf(3.223f * t + 0.1243123f), 0};
    float length = gust.x * gust.x + gust.y * gust.y;
    if (length > 0) {
        MathFastRecipSqrt(&length);
        gust = {gust.x * length, gust.y * length, 0};
    }
    float ce = cosf(next.elevation);
    Vec3 base = {cosf(next.azimuth) * ce, sinf(next.azimuth) * ce, sinf(next.elevation)};
    environment->windDirection = base;
    Vec3 wind = {base.x + next.strength * (gust.x - base.x), base.y + next.strength * (gust.y - base.y),
                 base.z + next.strength * (gust.z - base.z)};
    float norm = wind.x * wind.x + wind.y * wind.y + wind.z * wind.z;
    float scale = norm > 0 ? next.speed / sqrtf(norm) : 0;
    ModelSetWind({wind.x * scale, wind.y * scale, wind.z * scale});
}

// An intensity from the chunk above 1 (or below 0) would carry the sun's colour out of a
// byte: it saturates.
uint8_t ScaledChannel(uint8_t c, float intensity, const char* check) {
    float v = c * intensity;
    return Channel(v > 255 ? 255 : v > 0 ? v : 0, check);
}

void UpdateWater(Environment* environment, MapWater* water, const EnvSettings& next, float seconds,
                 const Vec3& target) {
    const EnvWater& w = next.water;
    const EnvWater& previous = environment->current.water;
    if (w.patternTexture != previous.patternTexture)
        MapWaterSetPatternTexture(water, w.patternTexture ? w.patternTexture : u"");
    if (w.perturbationTexture != previous.perturbationTexture)
        MapWaterSetPerturbationTexture(water, w.perturbationTexture ? w.perturbationTexture : u"");
    MapWaterSettings settings;
    settings.altitude = w.altitude;
    settings.radius = ENV_FAR_DISTANCE;
    settings.waveAmplitude = w.waveAmplitude;
    settings.waveTextureScale = w.waveTextureScale;
    settings.perturbationStrength = w.perturbationStrength;
    settings.waveTextureSpeed = w.waveTextureSpeed;
    settings.patternScale = w.patternScale;
    settings.patternSpeed = w.patternSpeed;
    settings.fresnel = w.fresnel;
    settings.specularStrength = w.specularStrength;
    settings.specularSize = w.specularSize;
    const Vec3& wind = environment->windDirection;
    float length = wind.x * wind.x + wind.y * wind.y;
    // A wind straight up or down has no heading on the water: the default one stands in.
    if (length > 0) {
        float inverse = 1 / sqrtf(length);
        settings.windX = wind.x * inverse;
        settings.windY = wind.y * inverse;
    } else {
        settings.windX = settings.windY = 0.707107f;
    }
    settings.absorptionColor = w.absorptionColor;
    settings.patternColor = w.patternColor;
    const EnvLightGroup& light = next.light;
    uint8_t sunColor[3] = {ScaledChannel(light.color.b, light.intensity, "color.b < 255.5"),
                           ScaledChannel(light.color.g, light.intensity, "color.g < 255.5"),
                           ScaledChannel(light.color.r, light.intensity, "color.r < 255.5")};
    MapWaterUpdate(water, seconds, target, EnvLightGetSunDirection(&environment->lights), sunColor, settings,
                   &environment->reflectionWanted);
}

} // namespace

float EnvGetWindClock() {
    return s_windClock;
}

void EnvUpdate(Environment* environment, MapWater* water, float seconds, const Vec3& target, const Vec3& direction) {
    if (environment->fireworks)
        EnvFireworkShowUpdate(environment->fireworks, seconds, target, direction);
    const EnvRecord& global = environment->envGlobal;
    TArray<EnvSelection>& cloudSelection = environment->cloudShadows.selection;
    TArray<EnvSelection>& skySelection = environment->sky.selection;
    cloudSelection.Trim(0);
    skySelection.Trim(0);
    Accumulator accumulators[GROUP_COUNT] = {};
    Strongest cloud{&global, -1}, sky{&global, -1}, waterSlot{&global, -1};
    float total = 0;

    Vec2 point{target.x, target.y};
    Collect(environment, point);
    for (unsigned i = 0; i < s_candidates.Count(); ++i) {
        const EnvRecord* record = s_candidates[i];
        float w;
        if (!EnvGetWeight(point, record, &w) || (record->tag && (record->tag->tagFlags & ENV_TAG_FADE_ONLY)))
            continue;
        uint32_t flags = record->flags;
        cloud.Offer(record, w, flags, ENV_GROUP_CLOUD);
        sky.Offer(record, w, flags, ENV_GROUP_SKY);
        waterSlot.Offer(record, w, flags, ENV_GROUP_WATER);
        EnvCloudSelectAdd(&environment->cloudShadows, flags & ENV_GROUP_CLOUD ? record->index : -1, w);
        EnvSkySelectAdd(&environment->sky, flags & ENV_GROUP_SKY ? record->index : -1, w);
        total += w;
        for (unsigned g = 0; g < GROUP_COUNT; ++g)
            accumulators[g].Add(GROUPS[g], flags & GROUPS[g].bit ? *record : global, w);
    }

    EnvSettings next = global;
    Normalise(&cloudSelection, total);
    Normalise(&skySelection, total);
    for (unsigned g = 0; g < GROUP_COUNT; ++g) {
        Accumulator& a = accumulators[g];
        if (a.weight < 1)
            a.Add(GROUPS[g], global, 1 - a.weight);
        float means[ENV_BLEND_MAX];
        for (unsigned i = 0; i < GROUPS[g].count; ++i)
            means[i] = a.sum[i] / a.weight;
        Unpack u{means};
        GROUPS[g].scatter(&u, &next);
    }
    next.cloud = cloud.record->cloud;
    next.sky.sunTexture = sky.record->sky.sunTexture;
    const EnvWater& w = waterSlot.record->water;
    next.water.mode = w.mode;
    next.water.waterFlags = w.waterFlags;
    next.water.altitude = w.altitude;
    next.water.patternTexture = w.patternTexture ? w.patternTexture : global.water.patternTexture;
    next.water.perturbationTexture = w.perturbationTexture ? w.perturbationTexture : global.water.perturbationTexture;

    PostProcSetBaseLevel(next.post.level, false);
    const EnvColor& tint = next.post.tintColor;
    PostProcSetBaseTint(next.post.tintLevel, tint.b | tint.g << 8 | (uint32_t)tint.r << 16, next.post.tintAmount);
    PostProcManagerUpdate(seconds);

    UpdateHaze(environment, next.haze);
    UpdateWind(environment, next.wind, seconds);
    // The drawn parts need a device to make their models on.
    bool drawn = GrDeviceExists();
    if (drawn)
        EnvCloudUpdate(&environment->cloudShadows, seconds, environment->windDirection);
    EnvLightUpdate(&environment->lights, direction, environment->current.light, next.light);
    if (drawn)
        EnvSkyUpdate(&environment->sky, seconds, environment, next);
    if (water)
        UpdateWater(environment, water, next, seconds, target);

    environment->current = next;
    environment->hazeScaleInUse = EnvGetHazeScale();
}
