// The fourth chapter: a landscape without water or birds, a detail model by the device's
// means, a glow model, and an aura and head model shown only with a selected preview.

#include "Base/Rtl/Handle.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Pregame/PreChapter.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Model/ModelTime.h"
#include "Engine/Services/PostProc/PostProc.h"

namespace {

const uint8_t LIGHT_COLOUR[3] = {0x46, 0x49, 0x50};
const uint8_t LIGHT_SECONDARY[3] = {0x63, 0x4D, 0x34};
constexpr float LIGHT_K = 0.8f, LIGHT_KS = 0.35f;
const uint32_t HAZE = 0xFF111523;  // (0x23, 0x15, 0x11, 0xFF)
constexpr float POST_LEVEL = 0.5f;
constexpr uint32_t PRE_HEAD_POINT_KEY = 0x9A20;

class PreChapter4 : public PreEnvironment {
public:
    PreChapter4() : PreEnvironment(4) {}
    HGrLightZone GetLightZone() override { return m_zone; }

protected:
    void Load() override {
        m_main = PreModelCreate(301007, PRE_MODEL_FLAGS);
        m_head = PreModelCreate(301072, PRE_MODEL_FLAGS);
        m_detailLow = PreModelCreate(300852, PRE_MODEL_FLAGS);
        m_detailHigh = PreModelCreate(300851, PRE_MODEL_FLAGS);
        m_glowModel = PreModelCreate(229360, PRE_MODEL_FLAGS);
        m_aura = PreModelCreate(164377, PRE_MODEL_FLAGS);
        m_other[0] = PreModelCreate(301016, PRE_MODEL_FLAGS);
        m_other[1] = PreModelCreate(301026, PRE_MODEL_FLAGS);
        m_sky = PreModelCreate(301069, PRE_MODEL_FLAGS_A2);
        CreateMainLight(LIGHT_COLOUR, LIGHT_K, LIGHT_SECONDARY, LIGHT_KS, 0.2783090f, 1.0f);
        m_zone = GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE);
        const uint8_t colourA[3] = {0x57, 0x92, 0xB7}, secondaryA[3] = {0x8B, 0x55, 0x2B};
        m_zoneLights[0] = GrLightCreateInZone(m_zone, GR_LIGHT_DIRECTIONAL, colourA, 0.553554f);
        GrLightSetSecondaryColor(m_zoneLights[0], secondaryA, 0.503504f);
        GrLightSetDirection(m_zoneLights[0], Vec3{-0.263263f, -0.801802f, -0.177177f}, 0);
        m_zoneLights[1] = GrLightCreateInZone(m_zone, GR_LIGHT_DIRECTIONAL, LIGHT_COLOUR, 0.618218f);
        GrLightSetDirection(m_zoneLights[1], m_lightDirection, 0);
        ModelAnimate(m_main, 0, &m_render, 0);
        m_render.SetCount(0);
        PlaceFromMarker(m_main);
        ModelSetPosition(m_aura, m_placement, m_facing.x || m_facing.y ? m_facing : Vec3{0, 1, 0});
    }
    void Unload() override {
        for (HModel* m : {&m_main, &m_head, &m_detailLow, &m_detailHigh, &m_glowModel, &m_aura, &m_other[0],
                          &m_other[1], &m_sky})
            PreModelRelease(m);
        ReleaseMainLight();
        for (HGrLight& light : m_zoneLights) {
            if (light)
                HandleClose(light);
            light = nullptr;
        }
        if (m_zone)
            HandleClose(m_zone);
        m_zone = nullptr;
    }
    void OnActivate() override {
        SetHaze(HAZE, 1190, 13503);
        ApplyMainLight(LIGHT_COLOUR, LIGHT_K, LIGHT_SECONDARY, LIGHT_KS);
    }
    void OnSelectModel(UiChModel* model) override {
        if (!model)
            return;
        Vec3 position, facing;
        PreChapter4HeadPlacement(model->Model(), &position, &facing);
        ModelSetPosition(m_head, position, facing);
    }
    void OnRender(float seconds, const Vec3& eye, const Vec3& target) override {
        bool drawGlow = false;
        const bool post = PostProcIsInitialized();
        {
            HGrTexture texture = post ? PostProcGetTexture(6) : nullptr;
            drawGlow = PreGlowUpdate(&m_glow6, texture, &m_glowModel, 1);
            if (texture)
                HandleClose(texture);
        }
        if (post) {
            PostProcSetBaseLevel(POST_LEVEL, true);
            PostProcManagerUpdate(seconds);
        }
        PreSetCamera(eye, target, false, false);
        PrePointModelView();
        StepWind(seconds);
        ModelAnimate(m_main, seconds, &m_render, 0);
        if (drawGlow)
            ModelAnimate(m_glowModel, seconds, &m_glow, 0);
        // A device without a mode yet reports no metrics.
        bool high = GrDeviceExists() && GrDeviceGetMode(nullptr) < GR_MODES &&
                    PreChapter4WantsHighDetail(GrDeviceGetMetric(nullptr, GR_METRIC_CAPS),
                                                                   GrDeviceGetMetric(nullptr, 9));
        ModelAnimate(high ? m_detailHigh : m_detailLow, seconds, &m_render, 0);
        for (HModel other : m_other)
            ModelAnimate(other, seconds, &m_render, 0);
        UiChModel* focus = GetFocusModel();
        m_drewHead = focus != nullptr;
        if (m_drewHead) {
            const float scale = focus->GetScale();
            if (m_aura && ModelGetScale(m_aura) != scale)
                ModelSetScale(m_aura, scale);
            ModelAnimate(m_aura, seconds, &m_render, 0);
            ModelAnimate(m_head, seconds, &m_render, 0);
            AddPreview();
        }
        CaptureFrustums(0, true);
        unsigned n = m_render.Count();
        ModelAnimate(m_sky, seconds, &m_render, 0);
        PreSetCamera(eye, target, true, false);
        CaptureFrustums(n, false);
        // The manager was updated above, with the level set again.
        Present(seconds, HAZE, false);
    }

private:
    HModel m_main = nullptr, m_head = nullptr, m_detailLow = nullptr, m_detailHigh = nullptr, m_glowModel = nullptr,
           m_aura = nullptr, m_other[2] = {}, m_sky = nullptr;
    PreGlow m_glow6;
    HGrLightZone m_zone = nullptr;
    HGrLight m_zoneLights[2] = {};
    bool m_drewHead = false;
};

}  // namespace

bool PreChapter4WantsHighDetail(uint32_t capabilities, uint32_t shaderQuality) {
    return (capabilities & 0x10000) && shaderQuality >= 2;
}

PreEnvironment* PreChapter4Create() {
    return new PreChapter4;
}

void PreChapter4HeadPlacement(HModel preview, Vec3* position, Vec3* facing) {
    TArray<Vec3> points, directions;
    if (!preview || !PreReadPoint(preview, PRE_HEAD_POINT_KEY, &points, &directions, position, facing)) {
        *position = Vec3{0, 0, -60};
        *facing = Vec3{0, 1, 0};
    }
}
