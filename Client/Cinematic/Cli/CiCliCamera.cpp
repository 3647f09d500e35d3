#include "Client/Cinematic/Cli/CiCliCamera.h"

#include "Base/Rtl/Log.h"
#include "Client/Cinematic/Cli/CiCliScript.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

#include <math.h>
#include <string.h>

bool CinematicCameraGetGame(CineAngle* angle, float lookAt[3]) {
    float position[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF};
    float at[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF};
    float fov = HUGE_VALF;
    CineUiCamera payload = {position, at, &fov};
    FrameBroadcastMessage(UI_MSG_CINEMATIC_CAMERA, (uintptr_t)&payload, 0);
    bool finite = true;
    for (unsigned i = 0; i < 3; ++i)
        finite = finite && isfinite(position[i]) && isfinite(at[i]);
    const float d[3] = {position[0] - at[0], position[1] - at[1], position[2] - at[2]};
    if (!finite || (d[0] == 0 && d[1] == 0)) {
        LogWrite(LOG_TYPE_ERROR, "Cinematic: the game camera gave no usable angle; the previous camera is kept");
        return false;
    }
    const float distance = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float yaw = atan2f(d[1], d[0]);  // already within [-pi, pi]
    *angle = {distance, yaw, asinf(-d[2] / distance), 0};
    memcpy(lookAt, at, sizeof(at));
    return true;
}
