#pragma once
// The cinematic camera: while a cinematic plays, its script gives the eye, the point looked
// at and the field of view; blended shots swing round the target, cuts jump. The rig update
// does not run in this mode.

#include "Client/Ui/Game/GmCam.h"

class CCamCinematic : public CCamController {
public:
    bool Update(GmCamState* state, float dt, uint32_t agent) override;

    // A refused field of view is logged once until the script gives a usable one again.
    bool fovRefused = false;
};

CCamController* GmCamCreateCinematic(GmCamState* state);
