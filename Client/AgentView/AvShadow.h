#pragma once
// Agent shadows: every character's shadow is a ground overlay of the map, a blob (a round
// texture under it) or a projected shadow: the model drawn from the light as a white
// silhouette into a render target and copied into a texture of a small pool, which the overlay
// shows stretched away from the light. The pool's textures go to the shadows nearest the
// camera's agent; a shadow that gains or loses one fades out at rate 4, changes kind and fades
// back in. Shadows fade with the camera distance and take their darkness and the light's
// elevation from the map's environment light.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

typedef struct HandleRec* HShadow;
typedef struct HandleRec* HModel;
typedef struct HandleRec* HGrModel;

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
// The blob's texture file.
constexpr uint32_t SHADOW_BLOB_TEXTURE = 9087;
// The silhouettes are drawn at this size before they are copied into the pool.
constexpr uint32_t SHADOW_TARGET_SIZE = 256;
// The device metric of capability bits, and its bit of render-target support.
constexpr uint32_t SHADOW_METRIC_CAPS = 19;
constexpr uint32_t SHADOW_CAPS_RENDER_TARGETS = 0x100000;

struct AvShadowGroup {
    uint32_t count, width, height;
};

// Reads the map's light elevation and the device's render-target support, loads the blob
// texture and builds the pool.
void AvShadowStartup();
void AvShadowShutdown();
// For tests without a device: whether the pool is made as if the device could draw into
// textures (the silhouettes are drawn only with a device). AvShadowUseDeviceRenderTargets
// goes back to asking the device.
void AvShadowSetRenderTargets(bool supported);
void AvShadowUseDeviceRenderTargets();
// The camera agent ranks first.
void AvShadowRankByAgent(uint32_t cameraAgent);
void AvShadowRankAround(const Vec3& point);
void AvShadowFinishTransitions();
uint32_t AvShadowGetQuality();
// 0 to 4; other values are refused (logged).
void AvShadowSetQuality(uint32_t quality);
// The pool's groups (none below quality 2 or without render targets).
unsigned AvShadowGetGroups(const AvShadowGroup** groups);
// The light's elevation in use (radians), from the map's global environment at start-up.
float AvShadowGetElevation();

// From the model's bounds at its scale.
HShadow AvShadowCreate(HModel model, const Vec3& position, bool controlled);
HShadow AvShadowCreateSized(float radius, float height, const Vec3& position, bool controlled);
// One frame for a visible character: the fade at the camera distance, the overlay's colour and
// place on the plane, and for a projected shadow its silhouette drawn, for which the model is
// animated by seconds x rate; *animated then tells the caller not to animate it again this
// frame. Returns the strength shown (0 to 1).
float AvShadowUpdate(HShadow shadow, HModel model, const Vec3& position, uint32_t plane, float seconds, float rate,
                     float cameraDistance, bool* animated);
// The fade part alone: the position, the fade stepped by seconds, and the strength shown (0 to
// 1) at the camera distance.
float AvShadowStep(HShadow shadow, const Vec3& position, float seconds, float cameraDistance);
void AvShadowFadeOut(HShadow shadow, float seconds);
// -1 for a blob.
int AvShadowGetGroup(HShadow shadow);
float AvShadowGetAlpha(HShadow shadow);
float AvShadowGetRate(HShadow shadow);
// The ground overlay (null before the first update on a map), the extents of a projected
// shadow (0 for a blob) and the overlay colour last set.
HandleRec* AvShadowGetOverlay(HShadow shadow);
void AvShadowGetExtents(HShadow shadow, float* width, float* height);
uint32_t AvShadowGetColor(HShadow shadow);
// Silhouettes drawn since start-up.
uint32_t IAvShadowGetRenderCount();

float AvShadowClampElevation(float radians);
// Base darkness plus the unlit share of the light (colour 0 to 255 per channel, intensity),
// capped at SHADOW_DARKNESS_MAX.
float AvShadowDarkness(float base, const uint8_t lightRgb[3], float intensity);
// The overlay colour (ARGB, alpha 255): per channel c of the shadow colour word,
// round((255 - c x darkness) x fade).
uint32_t AvShadowOverlayColor(uint32_t shadowColor, float darkness, float fade);
