#pragma once
// The camera controllers for situations other than ordinary play: the orbit round a dead
// player, the free-flying camera moved with keys, the spot view of an agent or a map marker
// from a wide, high place, and the observer's view that frames the fight round an observed
// agent and turns toward the opposing group.

#include "Base/Rtl/Array.h"
#include "Client/Ui/Game/GmCam.h"

#include <stdint.h>

class CCamOrbit : public CCamController {
public:
    CCamOrbit(GmCamState* state, uint32_t agent);
    bool Update(GmCamState* state, float dt, uint32_t agent) override;
    void OnDetach(GmCamState* state) override;
    void OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) override;
    void OnZoom(GmCamState* state, float amount) override;

    float turnSign = 1;
    float spinning = 1;  // 0 for good after the first drag or zoom
    float heightOffset = 0;
};

class CCamFree : public CCamController {
public:
    explicit CCamFree(GmCamState* state);
    bool Update(GmCamState* state, float dt, uint32_t agent) override;
    void OnDetach(GmCamState* state) override;
    void OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) override;
    void OnZoom(GmCamState* state, float amount) override;

    Vec3 position;
    float moveSpeed = 50;
    float turnSpeed = 50;
    uint32_t logged = 0;
};

class CCamSpot : public CCamController {
public:
    CCamSpot(uint32_t agent, const CamSmoothPoint& point) : m_agent(agent), point(point) {}
    bool Update(GmCamState* state, float dt, uint32_t agent) override;
    void OnDetach(GmCamState* state) override;
    void OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) override;
    void OnZoom(GmCamState* state, float amount) override;

    uint32_t m_agent;
    CamSmoothPoint point;
};

class CCamObserver : public CCamController {
public:
    CCamObserver(uint32_t agent, const CamSmoothPoint& point) : m_agent(agent), point(point) {}
    bool Update(GmCamState* state, float dt, uint32_t agent) override;
    void OnDetach(GmCamState* state) override;
    void OnInput(GmCamState* state, uint32_t kind, const Vec2& delta) override;
    void OnZoom(GmCamState* state, float amount) override;
    // The mean position of the agents not of excludeTeam (0: any) whose horizontal distance
    // from centre lies in [minRadius, maxRadius]; centre when none does.
    Vec3 GroupCenter(const Vec3& centre, float minRadius, float maxRadius, uint32_t excludeTeam);

    uint32_t m_agent;
    float yawWeight = 1;
    float pointWeight = 1;
    TArray<uint32_t> m_reusableAgentArray{64};
    CamSmoothPoint point;
};

// agent: a valid agent view.
CCamController* GmCamCreateOrbit(GmCamState* state, uint32_t agent);
CCamController* GmCamCreateFree(GmCamState* state);
// With an agent, or else a marker; null (logged) for a marker the character client does not know.
CCamController* GmCamCreateSpot(GmCamState* state, uint32_t agent, uint32_t marker);
CCamController* GmCamCreateObserver(GmCamState* state, uint32_t agent, uint32_t marker);

// The free camera's keys (frame key codes), routed by the game view while the free camera is
// requested; handled is set for the camera's own codes.
void GmCamFreeKeyDown(uint32_t code, bool* handled);
void GmCamFreeKeyUp(uint32_t code, bool* handled);
void GmCamFreeRegisterKeys(uint32_t frameId);
// Held keys released, the speed scale back to 1.
void GmCamFreeResetKeys();
float GmCamFreeGetZoom();
