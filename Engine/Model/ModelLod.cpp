#include "Engine/Model/ModelLod.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"

#include <math.h>

namespace {

// Starts with one record, which the first ModelViewSet fills.
struct ViewStack {
    TArray<ModelView> views{2};
    ViewStack() { views.Add(ModelView{}); }
};

ViewStack& Views() {
    static ViewStack s_modelView;
    return s_modelView;
}

int s_fullDetail;
int s_suppressImpostors;
int s_debugSwitch;

// The size a model's distance is measured against.
constexpr float LOD_SCALE = 72.0f;
constexpr float LOD_MEDIUM_AT = 250000.0f;
constexpr float LOD_LOW_AT = 1562500.0f;

void ShowRange(HGrModel model, uint32_t first, uint32_t count, uint32_t shown) {
    for (uint32_t i = 0; i < count; ++i)
        GrModelSetSubmodelVisible(model, first + i, shown);
}

}  // namespace

void ModelViewSet(Vec3 p, Vec3 d) {
    TArray<ModelView>& views = Views().views;
    ASSERT_MSG(views.Count(), "view");
    ModelView& view = views.Top();
    view.position = p;
    Vec3 s = {-d.x, -d.y, -d.z};
    if (s.x == 0 && s.y == 0)
        return;
    float ux = -d.y, uy = d.x;
    const float u2 = sqrtf(ux * ux + uy * uy);
    ux /= u2;
    uy /= u2;
    const float s3 = sqrtf(s.x * s.x + s.y * s.y + s.z * s.z);
    s = {s.x / s3, s.y / s3, s.z / s3};
    view.billboard[0] = {ux, s.x, s.z * uy, 0};
    view.billboard[1] = {uy, s.y, -ux * s.z, 0};
    view.billboard[2] = {0, s.z, ux * s.y - uy * s.x, 0};
    view.verticalBillboard[0] = {ux, -uy, 0, 0};
    view.verticalBillboard[1] = {uy, ux, 0, 0};
    view.verticalBillboard[2] = {0, 0, 1, 0};
}

void ModelViewPush() {
    TArray<ModelView>& views = Views().views;
    const ModelView top = views.Top();
    views.Add(top);
    ASSERT_MSG(views.Count() < MODEL_VIEW_ABUSE, "s_modelView.Count()<MODEL_VIEW_ABUSE");
}

void ModelViewPop() {
    TArray<ModelView>& views = Views().views;
    ASSERT_MSG(views.Count() > 1, "s_modelView.Count()");
    views.Pop();
}

const ModelView* ModelViewGetTop() {
    return &Views().views.Top();
}

unsigned IModelViewGetCount() {
    return Views().views.Count();
}

void ModelForceFullDetail(bool on) {
    s_fullDetail += on ? 1 : -1;
}

void ModelSuppressImpostors(bool on) {
    s_suppressImpostors += on ? 1 : -1;
}

int ModelGetFullDetailCount() {
    return s_fullDetail;
}

int ModelGetImpostorSuppressCount() {
    return s_suppressImpostors;
}

void ModelToggleDebugSwitch() {
    s_debugSwitch ^= 1;
}

uint32_t ModelLodLevel(float a) {
    return a < LOD_MEDIUM_AT ? MODEL_LOD_FULL : a < LOD_LOW_AT ? MODEL_LOD_MEDIUM : MODEL_LOD_LOW;
}

void UpdateLod(CModel* m, uint32_t animFlags) {
    if (!(m->m_flags & MODEL_INSTANCE_FLAG_BUILT))
        return;
    const ModelGeometry* g = m->m_geom;
    const uint32_t n = g->m_geoCount;
    if (!(animFlags & MODEL_ANIM_NO_LOD)) {
        uint32_t level = MODEL_LOD_FULL;
        if (!s_fullDetail && !(m->m_flags & MODEL_INSTANCE_FLAG_INHERITED)) {
            const Vec3& viewer = ModelViewGetTop()->position;
            const float dx = m->m_position.x - viewer.x, dy = m->m_position.y - viewer.y,
                        dz = m->m_position.z - viewer.z;
            const ModelCylinder& c = m->m_skel->cylinders[0];
            const float size = fmaxf(c.top - c.bottom, 2 * c.radius);
            // A skeleton without size stays at full detail.
            if (size > 0)
                level = ModelLodLevel((dx * dx + dy * dy + dz * dz) * (LOD_SCALE / size));
        }
        if (!(m->m_stateFlags & level) && g->m_grGeosets) {
            for (uint32_t i = 0; i < n; ++i) {
                ASSERT_MSG(i < g->m_geoCount, "index < m_geoCount");
                if (ModelFileGet<uint16_t>(g->m_geoHdrs.records[i], 2) == 1)
                    GrModelSetSubmodelVisible(m->m_grModel, i, level != MODEL_LOD_LOW);
            }
            const uint32_t run = level == MODEL_LOD_FULL ? 0 : level == MODEL_LOD_MEDIUM ? 1 : 2;
            GrModelSetGeosets(m->m_grModel, n, &g->m_grGeosets[run * n]);
            m->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
            m->m_stateFlags = (m->m_stateFlags & ~MODEL_LOD_BITS) | level;
        }
    }
    if (m->m_flags & MODEL_INSTANCE_FLAG_EMISSION_STOPPED)
        animFlags |= MODEL_ANIM_HIDE_GEOSETS;
    if (animFlags & MODEL_ANIM_HIDE_EXTRAS) {
        ShowRange(m->m_grModel, n, g->cloudCount, 0);
        m->m_stateFlags |= MODEL_STATE_FLAG_CLOUDS_HIDDEN;
    } else if (m->m_stateFlags & MODEL_STATE_FLAG_CLOUDS_HIDDEN) {
        ShowRange(m->m_grModel, n, g->cloudCount, 1);
        m->m_stateFlags &= ~MODEL_STATE_FLAG_CLOUDS_HIDDEN;
    }
    if (animFlags & MODEL_ANIM_HIDE_GEOSETS) {
        ShowRange(m->m_grModel, 0, n, 0);
        m->m_stateFlags |= MODEL_STATE_FLAG_GEOSETS_HIDDEN;
    } else if (m->m_stateFlags & MODEL_STATE_FLAG_GEOSETS_HIDDEN) {
        ShowRange(m->m_grModel, 0, n, 1);
        m->m_stateFlags &= ~MODEL_STATE_FLAG_GEOSETS_HIDDEN;
    }
}
