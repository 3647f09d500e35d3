// The second and third chapters: a landscape by water, a platform and an aura at the
// placement, birds, and a sky; the water reflects everything but itself. The third adds two
// landscape models, two glow models and its own light zone for the characters.

#include "Base/Rtl/Handle.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Pregame/PreChapter.h"
#include "Client/Ui/UiCharModel.h"
#include "Engine/Model/ModelTime.h"
#include "Engine/Services/PostProc/PostProc.h"

namespace {

struct LakeLight {
    uint8_t colour[3];
    float k;
    uint8_t secondary[3];
    float ks;
    Vec3 direction;  // zero: the main light's
};

struct LakeConfig {
    unsigned chapter;
    uint32_t main, extra[2], platform, aura, sky, glow[2];
    uint8_t colour[3];
    float k;
    uint8_t secondary[3];
    float ks;
    float elevation, azimuth;
    uint32_t haze;
    float hazeStart, hazeEnd;
    float level;
    bool tint;
    bool previewLights;  // the shared preview lights, else the scene's own zone
    LakeLight zone[2];
    PreWaterValues water;
};

const LakeConfig CHAPTER2 = {
    2, 386797, {0, 0}, 164374, 386747, 386815, {0, 0},
    {0x86, 0xA4, 0xD1}, 1, {0x70, 0x62, 0x62}, 1, 0.103212f, 2.0636041f,
    0xFF242A2A, 0, 26000, 0.48f, true, true, {},
    {4.0840840f, 1.69f, 1.4094090f, 0.8028030f, 0.8028030f, 0.01f, 0.3f, 0.9929930f, 0xFF, 0x1E},
};

const LakeConfig CHAPTER3 = {
    3, 164364, {229377, 229431}, 164374, 164377, 301044, {229360, 229361},
    {0xD2, 0xDC, 0xF5}, 0.8f, {0x58, 0x34, 0x62}, 0.3f, 0.2783090f, 1.0f,
    0xFF0E162B, 1190, 13503, 0.5f, false, false,
    {{{0x86, 0xA4, 0xD1}, 0.25f, {0x50, 0x50, 0x50}, 0.79f, {0.155885f, -0.935601f, 0.316783f}},
     {{0xD2, 0xDC, 0xF5}, 0.4f, {0, 0, 0}, 0, {0, 0, 0}}},
    {1.7617620f, 0.7367370f, 0.8008000f, 0.6386390f, 1.0f, 0.1001000f, 0.3f, 0.9929930f, 0xDB, 0x16},
};

class PreLake : public PreEnvironment {
public:
    explicit PreLake(const LakeConfig& config) : PreEnvironment(config.chapter), m_config(config) {}
    HGrLightZone GetLightZone() override { return m_zone; }
    bool WantsMaterialMode() override { return m_config.chapter == 3; }

protected:
    void Load() override {
        const LakeConfig& c = m_config;
        for (TArray<Vec3>* list : {&m_points, &m_directions})
            if (list->Capacity() < PRE_BIRD_MODELS)
                list->SetCapacity(PRE_BIRD_MODELS);
        PreWaterCreate(&m_water, c.water);
        m_main = PreModelCreate(c.main, PRE_MODEL_FLAGS);
        for (unsigned i = 0; i < 2; ++i) {
            m_extra[i] = c.extra[i] ? PreModelCreate(c.extra[i], PRE_MODEL_FLAGS) : nullptr;
            m_glowModels[i] = c.glow[i] ? PreModelCreate(c.glow[i], PRE_MODEL_FLAGS) : nullptr;
        }
        m_platform = PreModelCreate(c.platform, PRE_MODEL_FLAGS);
        m_aura = PreModelCreate(c.aura, PRE_MODEL_FLAGS);
        m_sky = PreModelCreate(c.sky, PRE_MODEL_FLAGS_A2);
        PreFlockCreate(&m_flock, 164367, PRE_MODEL_FLAGS, PRE_MODEL_FLAGS, 2);
        CreateMainLight(c.colour, c.k, c.secondary, c.ks, c.elevation, c.azimuth);
        if (c.previewLights) {
            UiCharModelLightsAddRef();
        } else {
            m_zone = GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE);
            for (unsigned i = 0; i < 2; ++i) {
                const LakeLight& l = c.zone[i];
                m_zoneLights[i] = GrLightCreateInZone(m_zone, GR_LIGHT_DIRECTIONAL, l.colour, l.k);
                if (l.ks)
                    GrLightSetSecondaryColor(m_zoneLights[i], l.secondary, l.ks);
                bool own = l.direction.x || l.direction.y || l.direction.z;
                GrLightSetDirection(m_zoneLights[i], own ? l.direction : m_lightDirection, 0);
            }
        }
        PostProcSetup(c.level, c.tint);
        ModelAnimate(m_main, 0, &m_render, 0);
        m_render.SetCount(0);
        PlaceFromMarker(m_main);
        Vec3 facing = m_facing.x || m_facing.y ? m_facing : Vec3{0, 1, 0};
        ModelSetPosition(m_platform, m_placement, facing);
        ModelSetPosition(m_aura, m_placement, facing);
    }
    void Unload() override {
        PreWaterRelease(&m_water);
        for (HModel* m : {&m_main, &m_extra[0], &m_extra[1], &m_glowModels[0], &m_glowModels[1], &m_platform,
                          &m_aura, &m_sky})
            PreModelRelease(m);
        PreFlockRelease(&m_flock);
        ReleaseMainLight();
        if (m_config.previewLights)
            UiCharModelLightsRelease();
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
        SetHaze(m_config.haze, m_config.hazeStart, m_config.hazeEnd);
        ApplyMainLight(m_config.colour, m_config.k, m_config.secondary, m_config.ks);
    }
    void OnSelectModel(UiChModel* model) override {
        // The aura stands at the preview's size.
        if (model && m_aura)
            ModelSetScale(m_aura, model->GetScale());
    }
    void OnRender(float seconds, const Vec3& eye, const Vec3& target) override {
        if (m_config.previewLights)
            LightPreview();
        const bool glows = m_glowModels[0] != nullptr;
        bool drawGlow = false;
        if (glows) {
            HGrTexture texture = PostProcIsInitialized() ? PostProcGetTexture(6) : nullptr;
            drawGlow = PreGlowUpdate(&m_glow6, texture, m_glowModels, 2);
            if (texture)
                HandleClose(texture);
        }
        HModel reflected[4];
        unsigned count = 0;
        reflected[count++] = m_main;
        if (m_extra[0])
            reflected[count++] = m_extra[0];
        reflected[count++] = m_platform;
        if (m_extra[1])
            reflected[count++] = m_extra[1];
        // Models the reflection has moved this frame move no further.
        float step = ReflectWater(&m_water, seconds, eye, target, reflected, count, &m_flock, m_sky) ? 0 : seconds;

        PreSetCamera(eye, target, false, false);
        PrePointModelView();
        StepWind(seconds);
        ModelAnimate(m_main, step, &m_render, 0);
        for (HModel extra : m_extra)
            if (extra)
                ModelAnimate(extra, step, &m_render, 0);
        if (drawGlow)
            for (HModel glow : m_glowModels)
                ModelAnimate(glow, step, &m_glow, 0);
        if (GetFocusModel())
            ModelAnimate(m_aura, step, &m_render, 0);
        ModelAnimate(m_platform, step, &m_render, 0);
        AddPreview();
        PreFlockStep(&m_flock, step, &m_render, &m_points, &m_directions);
        CaptureFrustums(0, true);
        unsigned n = m_render.Count();
        ModelAnimate(m_sky, step, &m_render, 0);
        if (m_water.water)
            MapWaterRender(m_water.water, &m_render);
        PreSetCamera(eye, target, true, false);
        CaptureFrustums(n, false);
        Present(seconds, m_config.haze);
    }

private:
    const LakeConfig& m_config;
    PreWater m_water;
    HModel m_main = nullptr, m_extra[2] = {}, m_glowModels[2] = {}, m_platform = nullptr, m_aura = nullptr,
           m_sky = nullptr;
    PreFlock m_flock;
    PreGlow m_glow6;
    HGrLightZone m_zone = nullptr;
    HGrLight m_zoneLights[2] = {};
};

}  // namespace

PreEnvironment* PreChapter2Create() {
    return new PreLake(CHAPTER2);
}

PreEnvironment* PreChapter3Create() {
    return new PreLake(CHAPTER3);
}
