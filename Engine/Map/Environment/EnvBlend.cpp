#include "Engine/Map/Environment/EnvBlend.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/Environment/Env.h"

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
    *weight = d < record->innerRadiusSq
                  ? 1
                  : (record->outerRadiusSq - d) / (record->outerRadiusSq - record->innerRadiusSq);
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
    if (from == to)
        return;
    EnvRecord* destination = Tagged(environment, from);
    // A target naming the global environment fades from it.
    EnvRecord* source = Tagged(environment, to);
    if (destination == source)
        return;
    EnvAcquireNames(source);
    EnvReleaseNames(destination);
    constexpr size_t first = offsetof(EnvSettings, cloud);
    memcpy((char*)static_cast<EnvSettings*>(destination) + first, (const char*)static_cast<EnvSettings*>(source) + first,
           sizeof(EnvSettings) - first);
}
