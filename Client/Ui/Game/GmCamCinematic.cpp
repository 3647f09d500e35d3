#include "Client/Ui/Game/GmCamCinematic.h"

#include "Base/Rtl/Log.h"
#include "Client/Cinematic/Cli/CiCliApi.h"

#include <math.h>

bool CCamCinematic::Update(GmCamState* state, float dt, uint32_t agent) {
    (void)agent;
    if (!CinematicCliIsRunning())
        return false;
    // The script may keep parts of the view it is handed.
    float position[3] = {state->eye.current.x, state->eye.current.y, state->eye.current.z};
    float target[3] = {state->target.current.x, state->target.current.y, state->target.current.z};
    float fov = state->fov.current;
    uint32_t flags = 0;
    CinematicCliUpdate(dt, position, target, &fov, &flags);
    // The angle comes from the server's script: one that would leave no view keeps the last.
    if (fov == 0.0f || !isfinite(fov)) {
        if (!fovRefused)
            LogWrite(LOG_TYPE_ERROR, "CCamCinematic: the script's field of view %f refused", fov);
        fovRefused = true;
        fov = state->fov.current;
    } else {
        fovRefused = false;
    }
    Vec3 P = {position[0], position[1], position[2]};
    Vec3 T = {target[0], target[1], target[2]};
    Vec3 B = {2 * T.x - P.x, 2 * T.y - P.y, T.z};
    if (flags & CINEMATIC_UPDATE_LOOK_MOVING) {
        CamSmoothPointOrbit(&state->eye, dt, P, T);
        CamSmoothPointOrbit(&state->front, dt, B, T);
        CamSmoothPointUpdate(&state->target, dt, HUGE_VALF, 10, T, true);
        CamSmoothValue(&state->fov, dt, fov);
    } else {
        state->eye = {P, P};
        state->front = {B, B};
        state->target = {T, T};
        state->fov = {fov, fov};
    }
    // Last: clearing the request destroys this controller.
    if (flags & CINEMATIC_UPDATE_ENDED)
        GmCamSetModeRequest(CAM_REQUEST_CINEMATIC, 0);
    return true;
}

CCamController* GmCamCreateCinematic(GmCamState* state) {
    (void)state;
    return new CCamCinematic();
}
