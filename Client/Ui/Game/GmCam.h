#pragma once
// The game camera, as far as the game view drives it: the agent it follows, its mode
// requests, its stick and its view. The controllers that move it (follow, orbit, free-fly,
// spot, observer) choose from the requests; until they run, the camera holds the view last
// set on it, and a running cinematic gives the view instead.

#include <stdint.h>

enum : unsigned {
    CAM_REQUEST_CINEMATIC = 0,
    CAM_REQUEST_SPOT = 4,
    CAM_REQUEST_OBSERVER = 5,
    CAM_REQUEST_OUTPOST = 9,  // not on a game map
    CAM_REQUESTS = 16,
};

// The field of view the camera starts with and goes back to at a reset, in radians.
constexpr float GM_CAM_DEFAULT_FOV = 1.0471976f;

struct GmCamView {
    float position[3];
    float target[3];
    float fov;
};

// Every request off, the stick zeroed and the view back to its default.
void GmCamReset();
void GmCamSetAgent(uint32_t agent);
uint32_t GmCamGetAgent();
void GmCamSetModeRequest(unsigned request, bool on);
bool GmCamGetModeRequest(unsigned request);
void GmCamSetInvertY(bool invert);
bool GmCamGetInvertY();
void GmCamSetRotationVelocity(float x, float y);
void GmCamGetRotationVelocity(float out[2]);
// The view the camera holds until a controller moves it.
void GmCamSetView(const GmCamView& view);
// One step of elapsed seconds; the camera's view after it.
void GmCamUpdate(float elapsed, GmCamView* out);
