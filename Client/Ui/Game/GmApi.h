#pragma once
// The game view's entry points the interface calls: the camera's field of view and rotation
// speed (handed on at start-up and from the options, kept until the game view's camera reads
// them), and the references on the skill-icon cache.

void GmApiSetCameraFov(float degrees);
float GmApiGetCameraFov();
void GmApiSetCameraRotationSpeed(float factor);
float GmApiGetCameraRotationSpeed();

// The game frame's reference on the skill-icon cache: the first makes it, the last frees it.
void GmApiIconCacheAcquire();
void GmApiIconCacheRelease();
// The cache must exist.
void GmApiIconCacheTrim();
