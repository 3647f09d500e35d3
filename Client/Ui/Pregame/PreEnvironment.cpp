#include "Client/Ui/Pregame/PreEnvironment.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Client/Ui/UiCharModel.h"
#include "Engine/Model/ModelTime.h"

#include <math.h>

void PreEnvironment::Destroy() {
    if (m_loaded) {
        Unload();
        m_loaded = false;
    }
    delete this;
}

void PreEnvironment::Start() {
    Load();
    m_loaded = true;
}

void PreEnvironment::Activate() {
    ASSERT(m_loaded);
    OnActivate();
}

void PreEnvironment::Render(float value, const Vec3& eye, const Vec3& target) {
    OnRender(value, eye, target);
}

void PreEnvironment::GetSlotPosition(Vec3* position, float* facing) {
    *position = Vec3{0, 0, 0};
    *facing = 0;
}

int PreEnvironment::QueryCamera(float, Vec3*, Vec3*, float*) {
    return 0;
}

unsigned PreChapterForScene(uint32_t sceneValue) {
    return sceneValue <= 2 ? sceneValue + 1 : 4;
}

namespace {

// A chapter at its least: lit by the preview lights while loaded.
class PreChapter : public PreEnvironment {
public:
    explicit PreChapter(unsigned chapter) : PreEnvironment(chapter) {}

protected:
    void Load() override { UiCharModelLightsAddRef(); }
    void Unload() override { UiCharModelLightsRelease(); }
    void OnRender(float, const Vec3&, const Vec3&) override {}
};

class PreChapter1 : public PreChapter {
public:
    PreChapter1() : PreChapter(1) {}

protected:
    void OnRender(float value, const Vec3&, const Vec3&) override {
        // The wind comes before the scene animates its own models.
        m_clock += value;
        ModelSetWind(PreChapter1WindAt(m_clock));
    }

private:
    float m_clock = 0;  // never reset while the scene lives
};

}  // namespace

Vec3 PreChapter1WindAt(float clock) {
    float dx = sinf(2.223f * clock);
    float dy = sinf(3.223f * clock + 0.1243123f);
    float scale = dx * dx + dy * dy;
    // Both sines vanish together only at no real clock value; a zero direction stays still.
    if (scale > 0)
        MathFastRecipSqrt(&scale);
    return Vec3{5.6f * dx * scale, 5.6f * dy * scale, 0};
}

PreEnvironment* PreChapterCreate(unsigned chapter) {
    ASSERT(chapter >= 1 && chapter <= 4);
    if (chapter == 1)
        return new PreChapter1;
    return new PreChapter(chapter);
}
