#include "Client/Ui/Pregame/UiPregameCam.h"

#include "Base/Rtl/Math.h"
#include "Client/Param/Param.h"
#include "Client/Ui/Pregame/PreEnvironment.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"

#include <math.h>

static constexpr float PI = 3.14159265f;
static constexpr float TWO_PI = 6.28318531f;
static constexpr float SMOOTH_TIME = 1.0f;
static constexpr float TURN_PER_SECOND = 0.01f;
static constexpr float RIGHT_DRAG_ZOOM = -750.0f;
static constexpr float WHEEL_NOTCH = 120.0f;
static constexpr float WHEEL_ZOOM = 13.75f;
static constexpr float OFFSET_WIDE_X = -50.0f;
static constexpr float OFFSET_WIDE_Y = 75.0f;
static constexpr float OFFSET_FRAMED_Y = 35.0f;
static constexpr uint32_t TRANSFORM_VIEW = 1;
static constexpr uint32_t STATE_LEFT_DRAG = 4;
static constexpr uint32_t STATE_RIGHT_DRAG = 2;
static const Vec3 UP = {0, 0, -1};  // the world's z grows downward

static void SetBoth(MathSmooth1* value, float v) {
    value->current = v;
    value->target = v;
}

static void InitValue(MathSmooth1* value, float v) {
    *value = MathSmooth1{SMOOTH_TIME, v, v, 0};
}

void UiPregameCamInit(UiPregameCam* cam) {
    InitValue(&cam->pitch, 0);
    cam->offset = MathSmooth2{SMOOTH_TIME, {OFFSET_WIDE_X, OFFSET_WIDE_Y}, {OFFSET_WIDE_X, OFFSET_WIDE_Y}, {0, 0}};
    InitValue(&cam->distance, 100);
    InitValue(&cam->fov, UI_PREGAME_CAM_FOV);
    InitValue(&cam->yaw, 0);
    cam->mode = 0;
}

uint32_t UiPregameCamPermissions(unsigned mode) {
    switch (mode) {
    case 0:
        return 0;
    case 1:
        return UI_PREGAME_CAM_ALLOW_YAW;
    default:
        return UI_PREGAME_CAM_ALLOW_PITCH | UI_PREGAME_CAM_ALLOW_YAW | UI_PREGAME_CAM_ALLOW_ZOOM;
    }
}

void UiPregameCamOrbit(const UiPregameCam& cam, const Vec3& place, bool targets, Vec3* eye, Vec3* lookAt) {
    float pitch = targets ? cam.pitch.target : cam.pitch.current;
    float yaw = targets ? cam.yaw.target : cam.yaw.current;
    float distance = targets ? cam.distance.target : cam.distance.current;
    const float* offset = targets ? cam.offset.target : cam.offset.current;
    float sy = sinf(yaw), cy = cosf(yaw);
    *lookAt = Vec3{place.x + offset[0] * sy, place.y + offset[0] * cy, place.z - offset[1]};
    float cp = cosf(pitch);
    *eye = Vec3{lookAt->x + distance * sy * cp, lookAt->y + distance * cy * cp, lookAt->z - distance * sinf(pitch)};
}

uint32_t UiPregameCamProjectionType(PreEnvironment* scene) {
    if (scene && scene->IsFixedCamera())
        return 1;
    return ParamGetFlag(PARAM_OLDFOV) ? 0 : 2;
}

float UiPregameCamFrameHeight(unsigned mode, float visibleHeight, const float heights[3]) {
    float h0 = heights[0], h1 = heights[2];
    if (heights[1] == 0 && heights[2] == 0)
        h0 = h1 = UI_PREGAME_CAM_DEFAULT_HEIGHT;
    float c = visibleHeight;
    if (mode == 1)
        return 0.8f * c < h1 ? h1 - 0.4f * c : h1 / 2;
    return h0 > c ? h0 - 0.5f * c : h0 / 2;
}

// The height the target view shows at the standing place's distance.
static float VisibleHeight(const UiPregameCam& cam, uint32_t frameId, PreEnvironment* scene, const Vec3& place) {
    Vec3 eye, lookAt;
    UiPregameCamOrbit(cam, place, true, &eye, &lookAt);
    FrameSetProjection(frameId, cam.fov.target, UI_PREGAME_CAM_FAR, UiPregameCamProjectionType(scene));
    GrTransformLoadIdentity(TRANSFORM_VIEW);
    GrTransformLookAt(TRANSFORM_VIEW, eye, Vec3{place.x, place.y, OFFSET_FRAMED_Y}, UP);
    Vec3 top, bottom;
    GrTransformUnprojectPoint(&top, 0, -1, 0);
    GrTransformUnprojectPoint(&bottom, 0, 1, 0);
    Vec3 uTop = MathNormalize3(Vec3{top.x - eye.x, top.y - eye.y, top.z - eye.z});
    Vec3 uBottom = MathNormalize3(Vec3{bottom.x - eye.x, bottom.y - eye.y, bottom.z - eye.z});
    float d = hypotf(top.x - place.x, top.y - place.y);
    return (d * uTop.z + top.z) - (d * uBottom.z + bottom.z);
}

void UiPregameCamFrame(UiPregameCam* cam, uint32_t frameId, PreEnvironment* scene, const float heights[3]) {
    if (cam->mode == 0) {
        cam->offset.target[0] = OFFSET_WIDE_X;
        cam->offset.target[1] = OFFSET_WIDE_Y;
        return;
    }
    cam->offset.target[0] = 0;
    cam->offset.target[1] = OFFSET_FRAMED_Y;
    Vec3 place{0, 0, 0};
    float facing = 0;
    if (scene)
        scene->GetSlotPosition(&place, &facing);
    float c = VisibleHeight(*cam, frameId, scene, place);
    cam->offset.target[1] = UiPregameCamFrameHeight(cam->mode, c, heights);
}

void UiPregameCamSnap(UiPregameCam* cam) {
    cam->pitch.current = cam->pitch.target;
    cam->offset.current[0] = cam->offset.target[0];
    cam->offset.current[1] = cam->offset.target[1];
    cam->distance.current = cam->distance.target;
    cam->fov.current = cam->fov.target;
    cam->yaw.current = cam->yaw.target;
}

void UiPregameCamSetMode(UiPregameCam* cam, unsigned mode, uint32_t frameId, PreEnvironment* scene,
                         const float heights[3]) {
    switch (mode) {
    case 0:
        cam->pitch.target = 0;
        cam->distance.target = 100;
        cam->fov.target = UI_PREGAME_CAM_FOV;
        break;
    case 1:
        cam->pitch.target = UI_PREGAME_CAM_PITCH;
        cam->distance.target = 120.00001f;
        cam->fov.target = UI_PREGAME_CAM_FOV;
        break;
    case 2:
        cam->pitch.target = UI_PREGAME_CAM_PITCH;
        cam->distance.target = 85;
        cam->fov.target = UI_PREGAME_CAM_FOV_NEAR;
        cam->yaw.target = 0;
        break;
    default:
        cam->fov.target = UI_PREGAME_CAM_FOV;
        if (cam->mode == 0) {
            cam->pitch.target = UI_PREGAME_CAM_PITCH;
            cam->distance.target = 100;
            cam->yaw.target = 0;
        }
        break;
    }
    bool cut = false;
    if (mode != cam->mode && cam->mode == 0 && scene) {
        Vec3 eye, target;
        float value;
        cut = scene->QueryCamera(0, &eye, &target, &value) != 0;
    }
    cam->mode = mode;
    UiPregameCamFrame(cam, frameId, scene, heights);
    if (cut)
        UiPregameCamSnap(cam);
}

void UiPregameCamStep(UiPregameCam* cam, float dt) {
    if (cam->mode == 0) {
        float yaw = cam->yaw.current + TURN_PER_SECOND * dt;
        if (yaw > PI)
            yaw -= TWO_PI;
        SetBoth(&cam->yaw, yaw);
    }
    MathSmoothDamp1(&cam->pitch, dt);
    MathSmoothDamp2(&cam->offset, dt);
    MathSmoothDamp1(&cam->distance, dt);
    MathSmoothDamp1(&cam->fov, dt);
    MathSmoothDamp1(&cam->yaw, dt);
}

void UiPregameCamZoom(UiPregameCam* cam, float z) {
    if (!(UiPregameCamPermissions(cam->mode) & UI_PREGAME_CAM_ALLOW_ZOOM))
        return;
    SetBoth(&cam->distance,
            fminf(fmaxf(cam->distance.current + z, UI_PREGAME_CAM_DISTANCE_MIN), UI_PREGAME_CAM_DISTANCE_MAX));
}

void UiPregameCamDrag(UiPregameCam* cam, float dx, float dy, uint32_t stateBits) {
    uint32_t allowed = UiPregameCamPermissions(cam->mode);
    if (stateBits & STATE_LEFT_DRAG) {
        if (dx != 0 && (allowed & UI_PREGAME_CAM_ALLOW_YAW)) {
            float yaw = cam->yaw.current + UI_PREGAME_CAM_TURN_PER_UNIT * dx;
            if (yaw > PI)
                yaw -= TWO_PI;
            else if (yaw < -PI)
                yaw += TWO_PI;
            SetBoth(&cam->yaw, yaw);
        }
        if (dy != 0 && (allowed & UI_PREGAME_CAM_ALLOW_PITCH)) {
            float pitch = cam->pitch.current - UI_PREGAME_CAM_TURN_PER_UNIT * dy;
            SetBoth(&cam->pitch, fminf(fmaxf(pitch, UI_PREGAME_CAM_PITCH_MIN), UI_PREGAME_CAM_PITCH_MAX));
        }
    } else if ((stateBits & STATE_RIGHT_DRAG) && dy != 0) {
        UiPregameCamZoom(cam, RIGHT_DRAG_ZOOM * dy);
    }
}

void UiPregameCamWheel(UiPregameCam* cam, float delta) {
    if (delta == 0 || cam->mode == 0)
        return;
    UiPregameCamZoom(cam, (-delta / WHEEL_NOTCH) * WHEEL_ZOOM);
}
