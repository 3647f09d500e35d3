#pragma once
// The controllers that keep the camera behind or beside the followed agent: follow (the
// default), joystick (steering with a stick), walk (keys), mouse (a held button) and partner
// (the player framed with a partner agent). They share the camera input handling, the
// first-person zoom latch and the buff-dependent aim.

#include "Client/Ui/Game/GmCam.h"

#include <stdint.h>

class CCamFollow : public CCamController {
public:
    CCamFollow(GmCamState* state, uint32_t lookAtAgent);
    bool Update(GmCamState* state, float dt, uint32_t agent) override;
    void OnBuffAdded(uint32_t skill) override;
    void OnBuffRemoved(uint32_t skill) override;
    void OnDetach(GmCamState* state) override;
    void OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) override;
    void OnZoom(GmCamState* state, float amount) override;

    uint32_t lookAtAgent;
    uint32_t buff2504 = 0;
    uint32_t buff3401 = 0;
    uint32_t inSync = 1;
};

class CCamMouse : public CCamController {
public:
    explicit CCamMouse(GmCamState* state);
    bool Update(GmCamState* state, float dt, uint32_t agent) override;
    void OnBuffAdded(uint32_t skill) override;
    void OnBuffRemoved(uint32_t skill) override;
    void OnDetach(GmCamState* state) override;

    uint32_t buff2504 = 0;
    uint32_t buff3401 = 0;
};

class CCamJoystick : public CCamMouse {
public:
    CCamJoystick(GmCamState* state, uint32_t lookAtAgent);
    bool Update(GmCamState* state, float dt, uint32_t agent) override;
    void OnMoveDirection(const Vec2& direction) override;
    void OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) override;

    uint32_t lookAtAgent;
    uint32_t free;
    float forwardLimit = 0.9659258f;    // cos 15 degrees
    float backwardLimit = -0.8660254f;  // -cos 30 degrees
    Vec2 moveDirection = {0, 0};
};

class CCamWalk : public CCamController {
public:
    explicit CCamWalk(GmCamState* state);
    bool Update(GmCamState* state, float dt, uint32_t agent) override;
    void OnBuffAdded(uint32_t skill) override;
    void OnBuffRemoved(uint32_t skill) override;
    void OnDetach(GmCamState* state) override;
    void OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) override;
    void OnZoom(GmCamState* state, float amount) override;

    uint32_t buff2504 = 0;
    uint32_t buff3401 = 0;
};

class CCamPartner : public CCamController {
public:
    explicit CCamPartner(GmCamState* state);
    bool Update(GmCamState* state, float dt, uint32_t agent) override;
    void OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) override;
    void OnZoom(GmCamState* state, float amount) override;

    uint32_t inSync = 0;
};

CCamController* GmCamCreateFollow(GmCamState* state, uint32_t lookAtAgent);
CCamController* GmCamCreateJoystick(GmCamState* state, uint32_t lookAtAgent);
CCamController* GmCamCreateWalk(GmCamState* state);
CCamController* GmCamCreateMouse(GmCamState* state);
CCamController* GmCamCreatePartner(GmCamState* state);

// Shared helpers.
bool GmCamLookAtAgent(GmCamState* state, uint32_t agent, uint32_t lookAtAgent, float* tension);
void GmCamFirstPersonTick(CCamController* controller, GmCamState* state, float dt);
bool GmCamIsFacingInSync(const GmCamState* state);
bool GmCamJoystickIsFree(const CCamJoystick* controller, const GmCamState* state);
void CamCommonInput(GmCamState* state, uint32_t kind, const Vec2& delta);
void CamCommonZoom(GmCamState* state, float amount);

// The first-person latch outlives controllers and camera resets.
bool GmCamIsFirstPerson();
float GmCamGetFirstPersonCounter();
void GmCamClearFirstPerson();
