// The first chapter: a landscape without sky or water, under the frame's own camera or the
// camera path the scene's model carries.

#include "Base/Rtl/Log.h"
#include "Client/Ui/Pregame/PreChapter.h"
#include "Client/Ui/UiCharModel.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Model/ModelSeq.h"

#include <math.h>

namespace {

const uint8_t LIGHT_COLOUR[3] = {0x86, 0xA4, 0xD1};
const uint8_t LIGHT_SECONDARY[3] = {0x70, 0x62, 0x62};
constexpr float LIGHT_K = 0.347f;
constexpr uint32_t CAMERA_SEQUENCE = 0x300016BD;
constexpr uint32_t MARKER_SEQUENCE = 0x3001B0A7;
constexpr uint32_t MARKER_SEQUENCE_FLAGS = 6;

class PreChapter1 : public PreEnvironment {
public:
    PreChapter1() : PreEnvironment(1) {}
    bool IsFixedCamera() override { return true; }
    bool WantsMaterialMode() override { return false; }

    int QueryCamera(float seconds, Vec3* eye, Vec3* target, float* out) override {
        if (!m_camera)
            return 0;
        ModelAnimate(m_camera, seconds, nullptr, 0);
        float position[3], rotation[4], value = 1;
        ModelGetCamera(m_camera, 0, position, rotation, &value);
        *eye = Vec3{-position[0], -position[1], -position[2]};
        *target = Vec3{eye->x, eye->y - 1, eye->z};
        *out = value;
        return 1;
    }

protected:
    void Load() override {
        m_main = PreModelCreate(386733, PRE_MODEL_FLAGS_A2);
        m_camera = PreModelCreate(386737, PRE_MODEL_FLAGS_A2);
        m_marker = PreModelCreate(386738, PRE_MODEL_FLAGS_A2);
        m_slow = PreModelCreate(386743, PRE_MODEL_FLAGS_A2);
        PreFlockCreate(&m_flock, 386736, PRE_MODEL_FLAGS_A2, 2, 0);
        ModelPlaySequence(m_camera, CAMERA_SEQUENCE, 0);
        CreateMainLight(LIGHT_COLOUR, LIGHT_K, LIGHT_SECONDARY, 1, 5.4803343f, 0.13962634f);
        PostProcSetup(0.337f, true);
        SetHaze(PrePackColor(0x2A, 0x2A, 0x24, 0xFF), 0, 26000);
        ModelAnimate(m_main, 0, &m_render, 0);
        m_render.SetCount(0);
        // The marker walks its sequence for 100 seconds; its points then hold the placement.
        ModelPlaySequence(m_marker, MARKER_SEQUENCE, MARKER_SEQUENCE_FLAGS);
        ModelAnimate(m_marker, 0, nullptr, 0);
        ReadMarker();
        ModelAnimate(m_marker, 100, nullptr, 0);
        ReadMarker();
        PreChapter1Placement(m_points, m_directions, &m_placement, &m_facing);
    }
    void Unload() override {
        PreModelRelease(&m_main);
        PreModelRelease(&m_camera);
        PreModelRelease(&m_marker);
        PreModelRelease(&m_slow);
        PreFlockRelease(&m_flock);
        ReleaseMainLight();
        if (m_lightsTaken)
            UiCharModelLightsRelease();
        m_lightsTaken = false;
    }
    void OnActivate() override {
        ApplyMainLight(LIGHT_COLOUR, LIGHT_K, LIGHT_SECONDARY, 1);
        // The scene may become current again: it holds one reference however often.
        if (!m_lightsTaken)
            UiCharModelLightsAddRef();
        m_lightsTaken = true;
    }
    void OnRender(float seconds, const Vec3&, const Vec3&) override {
        LightPreview();
        // The view is the one the frame set: the scene has no camera of its own but its path.
        PrePointModelView();
        StepWind(seconds);
        ModelAnimate(m_main, seconds, &m_render, 0);
        AddPreview();
        PreFlockStep(&m_flock, seconds, &m_render, &m_points, &m_directions);
        ModelAnimate(m_slow, 0.05f * seconds, &m_render, 0);
        CaptureFrustums(0, true);
        Present(seconds, 0);
    }

private:
    void ReadMarker() {
        m_points.SetCount(0);
        m_directions.SetCount(0);
        ModelFindActionPoints(m_marker, PRE_BIRD_KEY_FIRST, &m_points, &m_directions);
    }

    HModel m_main = nullptr, m_camera = nullptr, m_marker = nullptr, m_slow = nullptr;
    PreFlock m_flock;
    bool m_lightsTaken = false;
};

}  // namespace

bool PreChapter1Placement(const TArray<Vec3>& points, const TArray<Vec3>& directions, Vec3* position, Vec3* facing) {
    // The marker is downloaded data: without its fourth point the previews stand at the origin.
    const bool finite = points.Count() >= 4 && isfinite(points[3].x) && isfinite(points[3].y) && isfinite(points[3].z);
    if (points.Count() < 4 || directions.Count() < 4 || !finite) {
        LogWrite(LOG_TYPE_ERROR, "PreChapter1: the marker model carries %u points, not a fourth that is a place.", points.Count());
        *position = Vec3{0, 0, 0};
        *facing = Vec3{0, 1, 0};
        return false;
    }
    *position = points[3];
    *facing = PreFlatten(directions[3]);
    return true;
}

PreEnvironment* PreChapter1Create() {
    return new PreChapter1;
}
