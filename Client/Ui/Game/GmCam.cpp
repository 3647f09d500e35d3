#include "Client/Ui/Game/GmCam.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Cinematic/Cli/CiCliApi.h"

namespace {

// Looking down the z axis (z grows downward) from above the origin.
constexpr GmCamView DEFAULT_VIEW = {{0, 0, -1000}, {0, 0, 0}, GM_CAM_DEFAULT_FOV};

struct Camera {
    uint32_t agent = 0;
    uint32_t requests = 0;
    bool invertY = false;
    float stick[2] = {};
    GmCamView view = DEFAULT_VIEW;
};

Camera s_cam;

}  // namespace

void GmCamReset() {
    uint32_t agent = s_cam.agent;
    s_cam = Camera();
    s_cam.agent = agent;
}

void GmCamSetAgent(uint32_t agent) { s_cam.agent = agent; }

uint32_t GmCamGetAgent() { return s_cam.agent; }

void GmCamSetModeRequest(unsigned request, bool on) {
    ASSERT(request < CAM_REQUESTS);
    if (on)
        s_cam.requests |= 1u << request;
    else
        s_cam.requests &= ~(1u << request);
}

bool GmCamGetModeRequest(unsigned request) {
    ASSERT(request < CAM_REQUESTS);
    return (s_cam.requests >> request) & 1;
}

void GmCamSetInvertY(bool invert) { s_cam.invertY = invert; }

bool GmCamGetInvertY() { return s_cam.invertY; }

void GmCamSetRotationVelocity(float x, float y) {
    s_cam.stick[0] = x;
    s_cam.stick[1] = y;
}

void GmCamGetRotationVelocity(float out[2]) {
    out[0] = s_cam.stick[0];
    out[1] = s_cam.stick[1];
}

void GmCamSetView(const GmCamView& view) { s_cam.view = view; }

void GmCamUpdate(float elapsed, GmCamView* out) {
    if (CinematicCliIsRunning()) {
        GmCamView view = s_cam.view;
        uint32_t flags = 0;
        CinematicCliUpdate(elapsed, view.position, view.target, &view.fov, &flags);
        s_cam.view = view;
    }
    *out = s_cam.view;
}
