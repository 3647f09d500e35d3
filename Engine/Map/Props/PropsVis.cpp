// The props' frame: which props may be seen (from the partition and the map's visibility
// grids), their models made and animated, the props that hide the camera's target faded, and
// the ray tests against what was drawn.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelQueryCollision.h"
#include "Engine/Model/ModelTex.h"
#include "Engine/Services/PostProc/PostProc.h"

#include <math.h>

namespace {

// Keeps identical props from animating in step.
constexpr float SPEED_FACTORS[7] = {1.0f, 1.04f, 1.01f, 1.05f, 1.02f, 1.06f, 1.03f};
constexpr unsigned VIS_LEVEL = 3;  // its cells are the partition's
constexpr int VIS_CELLS = 400 >> VIS_LEVEL;
constexpr int VIS_CELLS_PER_CHUNK = 2;
constexpr int VIS_CAMERA_CHUNK = 12;
constexpr float VIS_CHUNK_UNITS = 3072;
constexpr uint32_t POST_PROC_PROPS_TEXTURE = 6;
constexpr unsigned BLIT_SLOT_POST = 5;
constexpr uint32_t ANIMATE_REFLECTION = 2;
constexpr float FADE_WAIT = 1.5f, FADE_RETURN_WAIT = 0.5f, FADE_LOWEST = 0.2f;
constexpr float FADE_OUT_RATE = 2, FADE_IN_RATE = 4;
constexpr float FADE_SMALL_BOUND = 36;

bool Bit(const uint32_t* rows, unsigned rowWords, int x, int y) {
    if (x < 0 || y < 0 || x >= VIS_CELLS || y >= VIS_CELLS)
        return false;
    return rows[(unsigned)y * rowWords + ((unsigned)x >> 5)] >> (x & 31) & 1;
}

void Collect(Props* props, IPartition::Tag* tag, unsigned list) {
    IProps::Prop* prop = (IProps::Prop*)tag->m_object;
    int32_t& stamp = prop->partition.m_queryWords[list];
    if (stamp == props->updateCounter)
        return;
    stamp = props->updateCounter;
    props->visibleLists[list].Add(prop);
}

// The visible cells around the eye, each prop once per list.
void Query(Props* props, float radius) {
    Partition* partition = &props->partition;
    if (!partition->m_created || !partition->m_dims.x || !partition->m_dims.y)
        return;
    const TerrainRect& r = props->rect;
    // Where the visibility grid puts its window: around the eye's chunk, the eye held to the map.
    const float x = !(props->eye.x >= r.x0) ? r.x0 : props->eye.x > r.x1 ? r.x1 : props->eye.x;
    const float y = !(props->eye.y >= r.y0) ? r.y0 : props->eye.y > r.y1 ? r.y1 : props->eye.y;
    const int cx = (int)floorf((x - r.x0) * partition->m_cellScale);
    const int cy = (int)floorf((r.y1 - y) * partition->m_cellScale);
    const int originX = ((int)floorf((x - r.x0) / VIS_CHUNK_UNITS) - VIS_CAMERA_CHUNK) * VIS_CELLS_PER_CHUNK;
    const int originY = ((int)floorf((r.y1 - y) / VIS_CHUNK_UNITS) - VIS_CAMERA_CHUNK) * VIS_CELLS_PER_CHUNK;
    const int cells = (int)ceilf(radius * partition->m_cellScale);

    const uint32_t* grids[2] = {MapVisGetLevel(0, VIS_LEVEL, nullptr), MapVisGetLevel(1, VIS_LEVEL, nullptr)};
    const unsigned rowWords = MapVisGetLevelWords(VIS_LEVEL);
    const int x0 = cx - cells < 0 ? 0 : cx - cells, y0 = cy - cells < 0 ? 0 : cy - cells;
    const int x1 = cx + cells + 1 > (int)partition->m_dims.x ? (int)partition->m_dims.x : cx + cells + 1;
    const int y1 = cy + cells + 1 > (int)partition->m_dims.y ? (int)partition->m_dims.y : cy + cells + 1;
    for (int py = y0; py < y1; ++py) {
        for (int px = x0; px < x1; ++px) {
            PartitionCell& cell = partition->m_cells[(unsigned)py * partition->m_dims.x + (unsigned)px];
            if (!cell.m_tags.Head())
                continue;
            const bool seen = Bit(grids[0], rowWords, px - originX, py - originY);
            const bool reflected = Bit(grids[1], rowWords, px - originX, py - originY);
            if (!seen && !reflected)
                continue;
            for (IPartition::Tag* tag = cell.m_tags.Head(); tag; tag = cell.m_tags.Next(tag)) {
                if (seen)
                    Collect(props, tag, 0);
                if (reflected)
                    Collect(props, tag, 1);
            }
        }
    }
}

bool HitsDrawnModels(const Props* props, const IProps::Prop* prop, const Vec3& origin, const Vec3& direction,
                     float* distance) {
    bool hit = false;
    for (unsigned k = prop->grIndex; k < prop->grIndex + prop->grCount; ++k)
        if (GrModelIntersectRay(props->grModels[k], origin, direction, 0, distance, 0))
            hit = true;
    return hit;
}

void UpdateOpacity(Props* props, IProps::Prop* prop, float seconds) {
    const PropModelData* data = prop->modelData;
    bool occludes = false;
    if (!props->updatesSuspended && !(data->flags & PROPS_MODEL_NEVER_FADES) && data->top > FADE_SMALL_BOUND) {
        const Vec3& u = props->unitDir;
        const float lengthSq = u.x * u.x + u.y * u.y + u.z * u.z;
        if (!(lengthSq >= 0.8f && lengthSq <= 1.2f)) {
            // A bad camera skips this frame's test rather than stopping the program.
            if (!props->badDirectionLogged)
                LogWrite(LOG_TYPE_ERROR, "Props: uVec=(%g,%g,%g) pos=(%g,%g,%g) dist=%g", u.x, u.y, u.z,
                         props->eye.x, props->eye.y, props->eye.z, props->targetDistance);
            props->badDirectionLogged = true;
        } else {
            float t0, t1;
            const Circle circle = {prop->position.x, prop->position.y, data->radius};
            if (MathCircleIntersectSegment2(circle, Vec2{props->eye.x, props->eye.y},
                                            Vec2{props->toTarget.x, props->toTarget.y}, &t0, &t1)) {
                float distance = props->targetDistance;
                occludes = HitsDrawnModels(props, prop, props->eye, u, &distance);
            }
        }
    }
    const float before = prop->opacity;
    if (occludes) {
        if (prop->fadeTimer == 0) {
            prop->opacity -= FADE_OUT_RATE * seconds;
            if (prop->opacity < FADE_LOWEST)
                prop->opacity = FADE_LOWEST;
        } else {
            prop->fadeTimer -= seconds;
            if (prop->fadeTimer < 0)
                prop->fadeTimer = 0;
        }
    } else if (prop->fadeTimer < FADE_RETURN_WAIT) {
        prop->fadeTimer += seconds;
        if (prop->fadeTimer > FADE_RETURN_WAIT)
            prop->fadeTimer = FADE_RETURN_WAIT;
    } else {
        prop->opacity += FADE_IN_RATE * seconds;
        if (prop->opacity >= 1) {
            prop->opacity = 1;
            prop->fadeTimer = FADE_WAIT;
        }
    }
    if (prop->opacity != before)
        ModelSetAlpha(prop->model, (uint32_t)lroundf(prop->opacity * 255));
}

}  // namespace

void PropsUpdate(Props* props, const Vec3& eye, const Vec3& target, float farDistance) {
    ASSERT(props);
    props->eye = eye;
    props->toTarget = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const Vec3& v = props->toTarget;
    props->targetDistance = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    const float d = props->targetDistance;
    props->unitDir = d > 0 ? Vec3{v.x / d, v.y / d, v.z / d} : Vec3{0, 0, 0};
    props->badDirectionLogged = false;

    if (++props->updateCounter == -1)
        ++props->updateCounter;
    props->visibleLists[0].Trim(0);
    props->visibleLists[1].Trim(0);
    const float radius = props->maxDistance < farDistance ? props->maxDistance : farDistance;
    Query(props, radius > 0 ? radius : 0);
    for (unsigned list = 0; list < 2; ++list)
        props->visibleLists[list].Add(props->alwaysList.Ptr(), props->alwaysList.Count());
}

void PropsUpdateVisibility(Props* props) {
    ASSERT(props);
    // Nothing stale is drawn or picked until the next update fills the lists again.
    props->visibleLists[0].Trim(0);
    props->visibleLists[1].Trim(0);
}

static void HandOutPostProcTexture(Props* props) {
    HGrTexture texture = PostProcGetTexture(POST_PROC_PROPS_TEXTURE);
    if (texture == props->postProcTexture)
        return;
    props->postProcTexture = texture;
    for (unsigned i = 0; i < props->propArray.Count(); ++i) {
        IProps::Prop* prop = props->propArray[i];
        if (prop && prop->model && (prop->flags & PROPS_FLAG_POST_PROC))
            ModelSetBlitTexture(prop->model, BLIT_SLOT_POST, texture);
    }
}

void PropsRender(Props* props, unsigned pass, float elapsed, uint32_t frameValue, TArray<HGrModel>* models,
                 TArray<HGrModel>* extraModels) {
    ASSERT(props);
    ASSERT_MSG(models, "models");
    HandOutPostProcTexture(props);
    if (pass == 0) {
        ++props->renderCounter;
        props->grModels.Trim(0);
        unsigned position = frameValue % 7;
        TArray<IProps::Prop*>& list = props->visibleLists[0];
        for (unsigned i = 0; i < list.Count(); ++i, position = (position + 1) % 7) {
            IProps::Prop* prop = list[i];
            if (!IPropsCreateModel(props, prop)) {
                prop->grCount = 0;
                continue;
            }
            prop->grIndex = props->grModels.Count();
            const float seconds = frameValue != prop->renderStamp ? elapsed * SPEED_FACTORS[position] : 0;
            ModelAnimate(prop->model, seconds, &props->grModels, 0);
            prop->grCount = props->grModels.Count() - prop->grIndex;
            prop->renderStamp = frameValue;
            prop->visibilityStamp = props->renderCounter;
            UpdateOpacity(props, prop, elapsed);
            const HGrModel* drawn = props->grModels.Ptr() + prop->grIndex;
            models->Add(drawn, prop->grCount);
            if (extraModels && (prop->flags & PROPS_FLAG_POST_PROC))
                extraModels->Add(drawn, prop->grCount);
        }
        return;
    }
    TArray<IProps::Prop*>& list = props->visibleLists[1];
    for (unsigned i = 0; i < list.Count(); ++i) {
        IProps::Prop* prop = list[i];
        if (!IPropsCreateModel(props, prop))
            continue;
        const float seconds = frameValue != prop->renderStamp ? elapsed : 0;
        ModelAnimate(prop->model, seconds, models, ANIMATE_REFLECTION);
        prop->renderStamp = frameValue;
    }
}

bool PropsIntersect(Props* props, const Vec3& origin, const Vec3& direction, float* distance, unsigned* propIndex,
                    unsigned* propLayer) {
    ASSERT(props);
    ASSERT_MSG(propIndex, "propIndex");
    ASSERT_MSG(propLayer, "propLayer");
    *propIndex = 0;
    *propLayer = 0;
    bool hit = false;
    const TArray<IProps::Prop*>& list = props->visibleLists[0];
    for (unsigned i = 0; i < list.Count(); ++i) {
        const IProps::Prop* prop = list[i];
        if (!prop->model || prop->visibilityStamp != props->renderCounter)
            continue;
        // Against the walkable layers: a hit shortens the distance, so a later prop counts
        // only when nearer.
        uint32_t layer = 0;
        if (ModelIntersect(prop->model, origin, direction, 0, distance, &layer)) {
            *propIndex = prop->propIndex;
            *propLayer = layer;
            hit = true;
        }
    }
    return hit;
}

bool PropsIntersectProp(const Props* props, unsigned propIndex, const Vec3& origin, const Vec3& direction,
                        float* dist) {
    ASSERT(props);
    ASSERT_MSG(dist, "dist");
    ASSERT_MSG(propIndex < props->propArray.Count(), "propIndex < props->propArray.Count()");
    const IProps::Prop* prop = props->propArray[propIndex];
    if (!prop || *dist < 0.1f)
        return false;
    const float length = *dist;
    const Circle circle = {prop->position.x, prop->position.y, prop->scale * prop->modelData->radius};
    const Vec2 dir = {direction.x * length, direction.y * length};
    float t0, t1;
    if (!MathCircleIntersectSegment2(circle, Vec2{origin.x, origin.y}, dir, &t0, &t1))
        return false;
    t0 = t0 < 0 ? 0 : t0;
    t1 = t1 > 1 ? 1 : t1;
    const float z0 = origin.z + t0 * length * direction.z, z1 = origin.z + t1 * length * direction.z;
    const float top = prop->position.z - prop->scale * prop->modelData->top;
    const float bottom = prop->position.z - prop->scale * prop->modelData->bottom;
    if ((z0 <= top && z1 <= top) || (z0 >= bottom && z1 >= bottom))
        return false;
    float horizontal = t0 * t0 * (dir.x * dir.x + dir.y * dir.y);
    MathFastSqrt(&horizontal);
    *dist = horizontal;
    return true;
}

bool PropsIntersectPropModels(const Props* props, unsigned propIndex, const Vec3& origin, const Vec3& direction,
                              float* distance) {
    ASSERT(props);
    ASSERT_MSG(propIndex < props->propArray.Count(), "propIndex < props->propArray.Count()");
    const IProps::Prop* prop = props->propArray[propIndex];
    if (!prop || !prop->model || !prop->grCount || prop->visibilityStamp != props->renderCounter)
        return false;
    ASSERT_MSG(prop->grIndex + prop->grCount <= props->grModels.Count(),
               "prop->grIndex + prop->grCount <= props->grModels.Count()");
    return HitsDrawnModels(props, prop, origin, direction, distance);
}
