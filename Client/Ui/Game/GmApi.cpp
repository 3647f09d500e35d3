#include "Client/Ui/Game/GmApi.h"

static float s_cameraFov = 75.0f;
static float s_cameraRotationSpeed = 1.0f;

void GmApiSetCameraFov(float degrees) {
    s_cameraFov = degrees;
}

float GmApiGetCameraFov() {
    return s_cameraFov;
}

void GmApiSetCameraRotationSpeed(float factor) {
    s_cameraRotationSpeed = factor;
}

float GmApiGetCameraRotationSpeed() {
    return s_cameraRotationSpeed;
}
