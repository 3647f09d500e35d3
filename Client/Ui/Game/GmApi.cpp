#include "Client/Ui/Game/GmApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/Skill/SkillIconCache.h"

// The icons the trim keeps.
constexpr unsigned GM_ICON_CACHE_TRIM = 100;

static float s_cameraFov = 75.0f;
static float s_cameraRotationSpeed = 1.0f;

void GmApiSetCameraFov(float degrees) {
    s_cameraFov = degrees;
    GmCamSetFov(degrees);
}

float GmApiGetCameraFov() {
    return s_cameraFov;
}

void GmApiSetCameraRotationSpeed(float factor) {
    s_cameraRotationSpeed = factor;
    GmCamSetRotationSpeed(factor);
}

float GmApiGetCameraRotationSpeed() {
    return s_cameraRotationSpeed;
}

void GmApiIconCacheAcquire() {
    SkillIconCacheAddRef();
}

void GmApiIconCacheRelease() {
    SkillIconCacheRelease();
}

void GmApiIconCacheTrim() {
    ASSERT(SkillIconCacheExists());
    SkillIconCacheTrim(GM_ICON_CACHE_TRIM);
}
