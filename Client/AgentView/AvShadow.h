#pragma once
// Agent shadows: every character's shadow is a blob (a round texture under it) or a projected
// shadow that takes a texture of a small pool. The pool's textures go to the shadows nearest the
// camera's agent; a shadow that gains or loses one fades out at rate 4, changes kind and fades
// back in. Here: the pool by quality, the ranking and its transitions, the fades by camera
// distance and the darkness rule. The drawing of the overlays and silhouettes comes with the
// ground overlays' drawing.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

typedef struct HandleRec* HShadow;
typedef struct HandleRec* HModel;

// Shadows are dropped from this camera distance on: 2500 at quality 4, else 1500.
float AvShadowDistanceMax();
// Every shadow is at full strength up to this camera distance.
constexpr float SHADOW_FADE_START = 1000;
// Models this wide or tall always have a blob.
constexpr float SHADOW_OVERSIZE_RADIUS = 150;
constexpr float SHADOW_OVERSIZE_HEIGHT = 200;
constexpr float SHADOW_TRANSITION_RATE = 4;
constexpr float SHADOW_DARKNESS_MAX = 0.75f;
// Light elevations are kept within 40 and 85 degrees.
constexpr float SHADOW_ELEVATION_MIN = 0.69813174f;
constexpr float SHADOW_ELEVATION_MAX = 1.4835298f;

struct AvShadowGroup {
    uint32_t count, width, height;
};

void AvShadowStartup();
void AvShadowShutdown();
// Whether the device can draw into textures; without it there is no pool and every shadow is a
// blob. The view's device setup says so.
void AvShadowSetRenderTargets(bool supported);
// The camera agent ranks first.
void AvShadowRankByAgent(uint32_t cameraAgent);
void AvShadowRankAround(const Vec3& point);
void AvShadowFinishTransitions();
uint32_t AvShadowGetQuality();
// 0 to 4; other values are refused (logged).
void AvShadowSetQuality(uint32_t quality);
// The pool's groups (none below quality 2 or without render targets).
unsigned AvShadowGetGroups(const AvShadowGroup** groups);

// From the model's bounds at its scale.
HShadow AvShadowCreate(HModel model, const Vec3& position, bool controlled);
HShadow AvShadowCreateSized(float radius, float height, const Vec3& position, bool controlled);
// One frame: the position, the fade stepped by seconds, and the strength shown (0 to 1) at the
// camera distance.
float AvShadowStep(HShadow shadow, const Vec3& position, float seconds, float cameraDistance);
void AvShadowFadeOut(HShadow shadow, float seconds);
// -1 for a blob.
int AvShadowGetGroup(HShadow shadow);
float AvShadowGetAlpha(HShadow shadow);
float AvShadowGetRate(HShadow shadow);

float AvShadowClampElevation(float radians);
// Base darkness plus the unlit share of the light (colour 0 to 255 per channel, intensity),
// capped at SHADOW_DARKNESS_MAX.
float AvShadowDarkness(float base, const uint8_t lightRgb[3], float intensity);
