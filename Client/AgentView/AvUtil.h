#pragma once
// Small services the agent views share: a model's named points, angle wrapping, the
// cylinder picking test and the agent-view log.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

// The model's first point of the key; (0, 0, 0) and false when it has none.
bool AvFindActionPoint(HModel model, uint32_t key, Vec3* point);
// True only when the model has at least count points of the key; then the first count are
// copied, else nothing is.
bool AvFindActionPoints(HModel model, uint32_t key, unsigned count, Vec3* points);
// Frees the scratch list (at shutdown).
void AvUtilShutdown();

// One correction only: above pi 2 pi is subtracted, below -pi it is added.
void AvWrapAngle(float* angle);

// The vertical cylinder of the circle from lowZ to highZ against the ray; a hit makes
// *distance the nearer of the ray's entry and exit.
bool AvIntersectCylinder(const Circle& circle, float lowZ, float highZ, const Vec3& origin, const Vec3& direction,
                         float* distance);

// One line of at most 256 characters to the program's log.
void AvLog(int severity, const char* format, ...);
// The same line as the coded text's message (string 1864, the coded text and the line as
// its arguments), written once the text is decoded: at once when every record is cached.
void AvLogCoded(int severity, const char16_t* codedText, const char* format, ...);
