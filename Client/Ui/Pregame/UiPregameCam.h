#pragma once
// The pre-game frame's orbiting camera: pitch, yaw, distance, field of view and a look-at
// offset that glide towards their targets. Camera modes set the targets, the mouse turns and
// zooms, and the framing rule lifts the look-at point so that the focused character fits.
// The scene may take the camera over (PreEnvironment's camera query).

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

class PreEnvironment;

enum : uint32_t {
    UI_PREGAME_CAM_ALLOW_PITCH = 1,
    UI_PREGAME_CAM_ALLOW_YAW = 2,
    UI_PREGAME_CAM_ALLOW_ZOOM = 4,
};

constexpr float UI_PREGAME_CAM_FOV = 1.3089970f;       // 75 degrees
constexpr float UI_PREGAME_CAM_FOV_NEAR = 0.8726647f;  // 50 degrees, the close-up of mode 2
constexpr float UI_PREGAME_CAM_PITCH = 0.0190058f;
constexpr float UI_PREGAME_CAM_PITCH_MIN = -0.24504423f;
constexpr float UI_PREGAME_CAM_PITCH_MAX = 0.9424779f;
constexpr float UI_PREGAME_CAM_DISTANCE_MIN = 85.0f;
constexpr float UI_PREGAME_CAM_DISTANCE_MAX = 250.0f;
constexpr float UI_PREGAME_CAM_TURN_PER_UNIT = 0.0013962634f;
constexpr float UI_PREGAME_CAM_FAR = 48000.0f;
// The height a model without a measurement is framed as.
constexpr float UI_PREGAME_CAM_DEFAULT_HEIGHT = 70.0f;

struct UiPregameCam {
    MathSmooth1 pitch;
    MathSmooth2 offset;  // x along the horizontal view direction, y above the standing place
    MathSmooth1 distance;
    MathSmooth1 fov;
    MathSmooth1 yaw;
    unsigned mode;
};

void UiPregameCamInit(UiPregameCam* cam);
uint32_t UiPregameCamPermissions(unsigned mode);

// Eye and look-at point around the standing place, from the current or the target values.
void UiPregameCamOrbit(const UiPregameCam& cam, const Vec3& place, bool targets, Vec3* eye, Vec3* lookAt);

// The look-at height for the visible height c of the framed view and the model's measured
// heights {h0, h1a, h1} (both of the pair 0: 70 each).
float UiPregameCamFrameHeight(unsigned mode, float visibleHeight, const float heights[3]);
// Framing: mode 0 keeps its wide offset; the others project the target view on the frame to
// find the visible height and lift the look-at point for the model.
void UiPregameCamFrame(UiPregameCam* cam, uint32_t frameId, PreEnvironment* scene, const float heights[3]);

// A mode change: from mode 0 a scene that answers the cut query makes it a cut (every value
// snaps to its target after the framing); otherwise the values glide.
void UiPregameCamSetMode(UiPregameCam* cam, unsigned mode, uint32_t frameId, PreEnvironment* scene,
                         const float heights[3]);
// Every value's current becomes its target.
void UiPregameCamSnap(UiPregameCam* cam);

// Once a frame: mode 0's slow turn, then every value glides over dt seconds.
void UiPregameCamStep(UiPregameCam* cam, float dt);

// Mouse: a left drag (state bit 4) turns by dx and tilts by dy where the mode allows; a
// right drag (state bit 2) zooms by dy; the wheel zooms in every mode but 0.
void UiPregameCamDrag(UiPregameCam* cam, float dx, float dy, uint32_t stateBits);
void UiPregameCamWheel(UiPregameCam* cam, float delta);
void UiPregameCamZoom(UiPregameCam* cam, float z);

// The projection flag: 1 for a scene's fixed camera, else 0 with command-line flag 25 and 2
// without.
uint32_t UiPregameCamProjectionType(PreEnvironment* scene);
