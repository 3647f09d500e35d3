#include "Client/AgentView/AvProj.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvSound.h"
#include "Client/AgentView/AvStreak.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/Const/Programmer/ConstStreak.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelSeq.h"
#include "Engine/Model/ModelTime.h"

#include <math.h>

// Squared horizontal distances a launch accepts: 12 to 5000 units.
constexpr float MIN_DISTANCE_SQ = 144;
constexpr float MAX_DISTANCE_SQ = 25000000;
// Only flights longer than this bend their arc over the terrain between.
constexpr float BEND_AFTER = 0.25f;

static TList<AvProjectile> s_active{&AvProjectile::link};
static TList<AvProjectile> s_free{&AvProjectile::link};
static TArray<Vec3> s_profile;
static unsigned s_impacts;

bool AvProjPlan(AvProjectile* proj, Vec3* profile, unsigned count) {
    const Vec3& s = proj->start;
    const Vec3& e = proj->end;
    ASSERT_MSG(s.x != e.x || s.y != e.y || s.z != e.z, "proj->end != proj->start");
    if (!count)
        return false;
    float total = proj->time;
    Vec3& last = profile[count - 1];
    float h = fminf(last.z, e.z - s.z);
    last.z = h;
    float w = last.x / total;
    if (!(w != 0) || !isfinite(w))
        return false;
    float a = AV_PROJ_GRAVITY;
    float v = h / total - a * total;
    if (total > BEND_AFTER) {
        // Each point between that the arc would pass below bends it through that point; the
        // later points are tested against the bent arc.
        for (unsigned i = 1; i + 1 < count; ++i) {
            float d = profile[i].x, z = profile[i].z;
            float t = d / w;
            float y = (a * t + v) * t;
            float denominator = d * total * (d - total * w);
            if (y > z && denominator != 0) {
                a = w * (z * w * total - h * d) / denominator;
                if (a > AV_PROJ_MAX_ACCEL)
                    a = AV_PROJ_MAX_ACCEL;
                v = h / total - a * total;
            }
        }
    }
    float angle = atan2f(e.y - s.y, e.x - s.x);
    proj->velocityX = cosf(angle) * w;
    proj->velocityY = sinf(angle) * w;
    proj->accel = a;
    proj->lift = v;
    return (proj->velocityX != 0 || proj->velocityY != 0) && fabsf(a) <= AV_PROJ_MAX_ACCEL &&
           fabsf(v) <= AV_PROJ_MAX_LIFT;
}

Vec3 AvProjPosition(const AvProjectile* proj, float t) {
    return {proj->start.x + proj->velocityX * t, proj->start.y + proj->velocityY * t,
            proj->start.z + (proj->accel * t + proj->lift) * t};
}

static Vec3 Scaled(const Vec3& v) {
    float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(lengthSq > 0))
        return {0, 0, 0};
    float k = 1 / sqrtf(lengthSq);
    return {v.x * k, v.y * k, v.z * k};
}

Vec3 AvProjForward(const AvProjectile* proj, float t) {
    Vec3 f = Scaled({proj->velocityX, proj->velocityY, proj->lift + 2 * proj->accel * t});
    if (proj->flags & AV_PROJ_FLAG_BACKWARDS)
        f = {-f.x, -f.y, -f.z};
    return f;
}

static bool Finite(const Vec3& v) {
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

AvProjectile* AvProjLaunch(const char16_t* modelFile, const Vec3& start, const Vec3& end, float seconds,
                           uint32_t flags) {
    // The points and the time come from the server's skill and position reports.
    if (!Finite(start) || !Finite(end) || !isfinite(seconds)) {
        AvLog(LOG_TYPE_ERROR, "Projectile refused: start (%g,%g,%g), end (%g,%g,%g), flight %g s", start.x,
              start.y, start.z, end.x, end.y, end.z, seconds);
        return nullptr;
    }
    if (!(seconds > 0))
        return nullptr;
    float dx = end.x - start.x, dy = end.y - start.y;
    float distanceSq = dx * dx + dy * dy;
    if (distanceSq > MAX_DISTANCE_SQ || distanceSq < MIN_DISTANCE_SQ)
        return nullptr;
    if (!ModelPreload(modelFile))
        return nullptr;
    AvProjectile* proj = s_free.Head();
    if (proj)
        s_free.Unlink(proj);
    else
        proj = new AvProjectile();
    proj->model = ModelCreate(modelFile, start, MODEL_INSTANCE_FLAG_NO_IMPOSTOR, nullptr);
    proj->start = start;
    proj->end = end;
    proj->time = seconds;
    proj->elapsed = 0;
    proj->streakClass = 0;
    proj->flags = flags;
    bool planned = MapQueryTerrainLine({start.x, start.y}, {end.x, end.y}, &s_profile) && s_profile.Count();
    if (planned) {
        for (unsigned i = 0; i < s_profile.Count(); ++i) {
            Vec3& p = s_profile[i];
            float px = p.x - start.x, py = p.y - start.y;
            p = {sqrtf(px * px + py * py), 0, p.z - start.z};
        }
        planned = AvProjPlan(proj, s_profile.Ptr(), s_profile.Count());
    }
    if (!planned) {
        HandleClose(proj->model);
        proj->model = nullptr;
        s_free.Link(proj);
        return nullptr;
    }
    ModelPlaySequence(proj->model, AV_PROJ_FLIGHT_SEQUENCE, 6);
    s_active.Link(proj);
    return proj;
}

void AvProjSetStreak(AvProjectile* proj, uint32_t streakClass) {
    if (!ConstStreakFind(streakClass)) {
        AvLog(LOG_TYPE_ERROR, "Projectile streak class %u unknown: no streak", streakClass);
        streakClass = 0;
    }
    proj->streakClass = streakClass;
}

static void Place(AvProjectile* proj, float t) {
    Vec3 position = AvProjPosition(proj, t);
    Vec3 f = AvProjForward(proj, t);
    ASSERT_MSG(isfinite(f.x), "(float)fabs(forward.x) < (float)HUGE_VAL");
    ASSERT_MSG(isfinite(f.y), "(float)fabs(forward.y) < (float)HUGE_VAL");
    ASSERT_MSG(isfinite(f.z), "(float)fabs(forward.z) < (float)HUGE_VAL");
    if (f.x == 0 && f.y == 0 && f.z == 0) {
        AvLog(LOG_TYPE_ERROR, "Projectile forward: (%g,%g,%g)", f.x, f.y, f.z);
        f = {0.57735f, 0.57735f, 0.57735f};
    }
    // The frame whose columns are norm, forward and up; the model takes its second and third
    // rows.
    Vec3 up = Scaled({f.x * f.z, f.y * f.z, -(f.x * f.x + f.y * f.y)});
    Vec3 norm = Scaled({f.y * up.z - f.z * up.y, f.z * up.x - f.x * up.z, f.x * up.y - f.y * up.x});
    Vec3 forward = {norm.y, f.y, up.y};
    Vec3 upRow = {norm.z, f.z, up.z};
    if (forward.x == 0 && forward.y == 0 && forward.z == 0)
        AvLog(LOG_TYPE_ERROR, "Projectile forward: (%g,%g,%g)", f.x, f.y, f.z);
    ModelSetPositionAndUp(proj->model, position, forward, upRow);
}

static void Retire(AvProjectile* proj) {
    s_active.Unlink(proj);
    HandleClose(proj->model);
    proj->model = nullptr;
    s_free.Link(proj);
}

void AvProjUpdateAll(float dt, TArray<HGrModel>* models) {
    AvProjectile* next;
    for (AvProjectile* proj = s_active.Head(); proj; proj = next) {
        next = s_active.Next(proj);
        float before = proj->elapsed;
        proj->elapsed += dt;
        if (proj->time < proj->elapsed) {
            // A frame that ends more than a second past the landing retires it silently.
            if (proj->elapsed - proj->time < 1) {
                Vec3 at = AvProjPosition(proj, proj->time);
                SndVector position = {at.x, at.y, at.z};
                AvSoundPlayModelEvent(proj->model, 0, &position, false);
                ++s_impacts;
            }
            Retire(proj);
            continue;
        }
        Place(proj, proj->elapsed);
        // The frame's list holds its own references, as the views' models do.
        unsigned first = models->Count();
        ModelAnimate(proj->model, dt, models, 0);
        for (unsigned i = first; i < models->Count(); ++i)
            (*models)[i] = HandleDuplicate((*models)[i]);
        if (before == 0 && proj->streakClass)
            AvStreakCreate(proj->streakClass, proj->model, fmaxf(proj->time - proj->elapsed, 0), true, true);
    }
}

void AvProjShutdown() {
    while (AvProjectile* proj = s_active.Head())
        Retire(proj);
    while (AvProjectile* proj = s_free.Head()) {
        s_free.Unlink(proj);
        delete proj;
    }
    s_profile.Clear();
}

AvProjCounts AvProjGetCounts() {
    AvProjCounts counts = {0, 0, s_impacts};
    for (AvProjectile* p = s_active.Head(); p; p = s_active.Next(p))
        ++counts.active;
    for (AvProjectile* p = s_free.Head(); p; p = s_free.Next(p))
        ++counts.spare;
    return counts;
}
