#include "Client/AgentView/AvUtil.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Engine/Model/ModelQuery.h"
#include "Engine/Text/Text.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>

static TArray<Vec3> s_actionPoints;
static TArray<Vec3> s_actionDirections;

static unsigned CollectPoints(HModel model, uint32_t key) {
    ASSERT_MSG(!s_actionPoints.Count(), "!s_actionPoints.Count()");
    ModelFindActionPoints(model, key, &s_actionPoints, &s_actionDirections);
    return s_actionPoints.Count();
}

static void EmptyPoints() {
    s_actionPoints.SetCount(0);
    s_actionDirections.SetCount(0);
}

bool AvFindActionPoint(HModel model, uint32_t key, Vec3* point) {
    bool found = CollectPoints(model, key) != 0;
    *point = found ? s_actionPoints[0] : Vec3{0, 0, 0};
    EmptyPoints();
    return found;
}

bool AvFindActionPoints(HModel model, uint32_t key, unsigned count, Vec3* points) {
    bool enough = CollectPoints(model, key) >= count;
    if (enough)
        for (unsigned i = 0; i < count; ++i)
            points[i] = s_actionPoints[i];
    EmptyPoints();
    return enough;
}

void AvUtilShutdown() {
    ASSERT_MSG(!s_actionPoints.Count(), "!s_actionPoints.Count()");
    s_actionPoints.Clear();
    s_actionDirections.Clear();
}

void AvWrapAngle(float* angle) {
    constexpr float PI = 3.14159265f;
    if (*angle > PI)
        *angle -= 2 * PI;
    else if (*angle < -PI)
        *angle += 2 * PI;
}

bool AvIntersectCylinder(const Circle& circle, float lowZ, float highZ, const Vec3& origin, const Vec3& direction,
                         float* distance) {
    float t1, t2;
    if (!MathCircleIntersectLine2(circle, {origin.x, origin.y}, {direction.x, direction.y}, &t1, &t2))
        return false;
    if (t1 > *distance && t2 > *distance)
        return false;
    float z1 = origin.z + direction.z * t1, z2 = origin.z + direction.z * t2;
    if (z1 <= lowZ && z2 <= lowZ)
        return false;
    if (z1 >= highZ && z2 >= highZ)
        return false;
    *distance = fminf(t1, t2);
    return true;
}

// The string that joins a coded text and a log line.
constexpr uint32_t AV_LOG_CODED_STRING = 1864;
constexpr unsigned AV_LOG_CHARS = 256;

void AvLog(int severity, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    LogWrite(severity, "%s", line);
}

static void WriteDecoded(uintptr_t severity, const char16_t* text) {
    LogWriteW((int)severity, u"%s", text);
}

void AvLogCoded(int severity, const char16_t* codedText, const char* format, ...) {
    char line[AV_LOG_CHARS];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // The line goes in as literal text: control characters (the coded text's own terminators
    // among them) and anything beyond plain ASCII become '?'.
    char16_t literal[AV_LOG_CHARS];
    unsigned i = 0;
    for (; line[i]; ++i) {
        unsigned char c = (unsigned char)line[i];
        literal[i] = c >= 0x20 && c < 0x7F ? (char16_t)c : u'?';
    }
    literal[i] = 0;
    const char16_t* coded =
        TextBuildCodedArgs(AV_LOG_CODED_STRING, {{TEXT_PARAM_CODED1, codedText}, {TEXT_PARAM_STR2, literal}});
    TextDecodeAsync(coded, WriteDecoded, (uintptr_t)severity);
}
