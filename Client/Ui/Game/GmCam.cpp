#include "Client/Ui/Game/GmCam.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/HashDword.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/MathRect.h"
#include "Base/Rtl/Random.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Char/Cli/CharCliControlled.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/Game/GmCamCinematic.h"
#include "Client/Ui/Game/GmCamFollow.h"
#include "Client/Ui/Game/GmCamSpecial.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Terrain/TerrainAltitude.h"

#include <math.h>
#include <string.h>

namespace {

constexpr float PI = 3.14159265358979f;
// The followed agent fades from 65 units in and is gone at 55.
constexpr float FADE_START_SQ = 4225;
constexpr float FADE_GONE_SQ = 3025;
constexpr float ROTATION_SCALE = 1600;
constexpr float DEFAULT_PITCH = 0.224f;
constexpr float DEFAULT_DIST = 400;
constexpr float DEFAULT_RAISE = 80;

struct BuffEntry : THashKeyDword {
    explicit BuffEntry(const GmCamBuffRecord& r) : THashKeyDword(r.buffId), record(r) {}
    THashLink m_hashLink;
    GmCamBuffRecord record;
};

struct Shake {
    float amplitude = 0, period = 0, phase = 0;
    float keys[3][3] = {};
};

uint32_t s_mode[CAM_REQUESTS];
float s_fov = GM_CAM_DEFAULT_FOV;
float s_rotationSpeed = 1.0f;

struct Camera {
    Camera() : buffs(&BuffEntry::m_hashLink) {
        GmCamStateReset(&state, s_fov);
        Reset();
    }
    ~Camera() {
        DropController();
        ClearBuffs();
    }
    void DropController() {
        if (!controller)
            return;
        controller->OnDetach(&state);
        delete controller;
        controller = nullptr;
    }
    void ClearBuffs() {
        while (BuffEntry* entry = buffs.Head()) {
            buffs.Unlink(entry);
            delete entry;
        }
    }
    void Reset() {
        DropController();
        // A reset forgets the faded agent: it would stay see-through with nothing left to
        // bring it back.
        if (fadedAgent && fadeAlpha != 255 && AvValidate(fadedAgent)) {
            AvSetMaxAlpha(fadedAgent, 255);
            CharCliSetCameraInside(false);
        }
        agent = 0;
        ClearBuffs();
        GmCamStateReset(&state, s_fov);
        rotationVelocity = {0, 0};
        fadedAgent = 0;
        fadeAlpha = 255;
        lookAtAgent = 0;
        lastPosition = {1, 1, 1};
        lastTarget = {0, 0, 0};
        shakeTime = jitterAmplitude = smoothShake = 0;
        shake = Shake();
        marker = 0;
        frontView = 0;
        mode = CAM_MODE_FOLLOW;
    }

    uint32_t agent = 0;
    GmCamState state;
    CCamController* controller = nullptr;
    Vec2 rotationVelocity = {0, 0};
    uint32_t fadedAgent = 0;
    uint8_t fadeAlpha = 255;
    uint32_t lookAtAgent = 0;
    Vec3 lastPosition = {1, 1, 1}, lastTarget = {0, 0, 0};
    uint32_t marker = 0;
    uint32_t frontView = 0;
    float shakeTime = 0, jitterAmplitude = 0, smoothShake = 0;
    uint32_t mode = CAM_MODE_FOLLOW;
    Shake shake;
    THash<BuffEntry, THashKeyDword> buffs;
};

Camera s_camera;

uint32_t ModeOfRequests() {
    static const struct {
        unsigned request;
        uint32_t mode;
    } ORDER[] = {
        {CAM_REQUEST_FREE, CAM_MODE_FREE},         {CAM_REQUEST_OBSERVER, CAM_MODE_OBSERVER},
        {CAM_REQUEST_SPOT, CAM_MODE_SPOT},         {CAM_REQUEST_CINEMATIC, CAM_MODE_CINEMATIC},
        {CAM_REQUEST_ORBIT, CAM_MODE_ORBIT},       {CAM_REQUEST_PARTNER, CAM_MODE_PARTNER},
        {CAM_REQUEST_MOUSE, CAM_MODE_MOUSE},       {CAM_REQUEST_JOYSTICK, CAM_MODE_JOYSTICK},
        {CAM_REQUEST_WALK, CAM_MODE_WALK},
    };
    for (const auto& entry : ORDER)
        if (s_mode[entry.request])
            return entry.mode;
    return CAM_MODE_FOLLOW;
}

void NotifyBuffs() {
    ASSERT_MSG(s_camera.controller, "m_controller");
    for (BuffEntry* entry = s_camera.buffs.Head(); entry; entry = s_camera.buffs.Next(entry))
        s_camera.controller->OnBuffAdded(entry->record.skill);
}

void CreateController() {
    Camera& c = s_camera;
    c.DropController();
    GmCamState* state = &c.state;
    switch (c.mode) {
    case CAM_MODE_FREE:
        c.controller = GmCamCreateFree(state);
        return;
    case CAM_MODE_SPOT:
    case CAM_MODE_OBSERVER:
        // Without an agent or a marker (or with a marker nobody knows) the view stays.
        if (c.agent || c.marker)
            c.controller = c.mode == CAM_MODE_SPOT ? GmCamCreateSpot(state, c.agent, c.marker)
                                                   : GmCamCreateObserver(state, c.agent, c.marker);
        return;
    case CAM_MODE_CINEMATIC:
        // The script's camera needs no agent: a cinematic plays on even when the followed
        // agent has no view.
        c.controller = GmCamCreateCinematic(state);
        return;
    default:
        break;
    }
    if (!c.agent || !AvValidate(c.agent)) {
        c.controller = GmCamCreateFollow(state, c.lookAtAgent);
        return;
    }
    switch (c.mode) {
    case CAM_MODE_ORBIT:
        c.controller = GmCamCreateOrbit(state, c.agent);
        return;
    case CAM_MODE_JOYSTICK:
        c.controller = GmCamCreateJoystick(state, c.lookAtAgent);
        break;
    case CAM_MODE_WALK:
        c.controller = GmCamCreateWalk(state);
        break;
    case CAM_MODE_MOUSE:
        c.controller = GmCamCreateMouse(state);
        break;
    case CAM_MODE_PARTNER:
        state->maxDist = CAM_MAX_DIST;
        state->minDist = CAM_MIN_DIST;
        c.controller = GmCamCreatePartner(state);
        return;
    default:
        c.controller = GmCamCreateFollow(state, c.lookAtAgent);
        break;
    }
    NotifyBuffs();
}

void ShakeStep() {
    Shake& s = s_camera.shake;
    memcpy(s.keys[0], s.keys[1], sizeof(s.keys[0]));
    memcpy(s.keys[1], s.keys[2], sizeof(s.keys[1]));
    for (float& v : s.keys[2])
        v = (RandomFloat() - 0.5f) * s.amplitude;
}

void ComputeView(bool allowFront, Vec3* position, Vec3* target, float* fov) {
    Camera& c = s_camera;
    *position = allowFront && c.frontView ? c.state.front.current : c.state.eye.current;
    *target = c.state.target.current;
    *fov = c.state.fov.current;
    ASSERT_MSG(*fov != 0.0f, "*fov != 0.0f");
    if (c.shakeTime != 0) {
        float offset[3];
        if (!c.smoothShake) {
            offset[2] = (RandomFloat() - 0.5f) * c.jitterAmplitude;
            offset[1] = (RandomFloat() - 0.5f) * c.jitterAmplitude;
            offset[0] = (RandomFloat() - 0.5f) * c.jitterAmplitude;
        } else {
            MathSplineInterp3(c.shake.phase, c.shake.keys[0], c.shake.keys[1], c.shake.keys[2], offset);
        }
        *position = {position->x + offset[0], position->y + offset[1], position->z + offset[2]};
        *target = {target->x + offset[0], target->y + offset[1], target->z + offset[2]};
    }
    if (target->x == position->x && target->y == position->y) {
        *position = c.lastPosition;
        *target = c.lastTarget;
    } else {
        c.lastPosition = *position;
        c.lastTarget = *target;
    }
}

void UpdateFade(const Vec3& position, const Vec3& target) {
    Camera& c = s_camera;
    for (BuffEntry* entry = c.buffs.Head(); entry; entry = c.buffs.Next(entry))
        if (entry->record.skill == CAM_SKILL_RAISED_VIEW)
            return;
    float dx = target.x - position.x, dy = target.y - position.y, dz = target.z - position.z;
    float d2 = dx * dx + dy * dy + dz * dz;
    if (isnan(d2))
        d2 = HUGE_VALF;
    uint32_t agent = 0;
    uint8_t opacity = 255;
    if (d2 < FADE_START_SQ) {
        agent = AvGetCameraAgent();
        if (d2 <= FADE_GONE_SQ) {
            opacity = 0;
        } else {
            float d = sqrtf(d2);
            unsigned value = MathRoundUnsigned(((d - 55) / 10) * 255);
            opacity = (uint8_t)(value > 255 ? 255 : value);
        }
    }
    if (agent == c.fadedAgent && opacity == c.fadeAlpha)
        return;
    if (c.fadedAgent && c.fadedAgent != agent && AvValidate(c.fadedAgent)) {
        AvSetMaxAlpha(c.fadedAgent, 255);
        CharCliSetCameraInside(false);
    }
    if (agent && AvValidate(agent)) {
        AvSetMaxAlpha(agent, opacity);
        CharCliSetCameraInside(opacity == 0);
    }
    c.fadedAgent = agent;
    c.fadeAlpha = opacity;
}

}  // namespace

void GmCamReset() {
    memset(s_mode, 0, sizeof(s_mode));
    s_camera.Reset();
}

void GmCamSetAgent(uint32_t agent) {
    s_camera.agent = agent;
    s_camera.marker = 0;
    CreateController();
}

uint32_t GmCamGetAgent() {
    return s_camera.agent;
}

void GmCamSetMarker(uint32_t marker) {
    s_camera.agent = 0;
    s_camera.marker = marker;
    CreateController();
}

uint32_t GmCamGetMarker() {
    return s_camera.marker;
}

void GmCamOnAgentRemoved(uint32_t agent) {
    if (!agent || agent != s_camera.agent)
        return;
    s_camera.agent = 0;
    if (s_camera.mode != CAM_MODE_CINEMATIC)
        CreateController();
}

void GmCamSetLookAtAgent(uint32_t agent) {
    Camera& c = s_camera;
    if (agent && agent != c.agent && agent != c.lookAtAgent) {
        c.lookAtAgent = agent;
        CreateController();
    } else if (c.lookAtAgent) {
        c.lookAtAgent = 0;
        CreateController();
    }
}

uint32_t GmCamGetLookAtAgent() {
    return s_camera.lookAtAgent;
}

void GmCamSetModeRequest(unsigned index, uint32_t value) {
    ASSERT_MSG(index < CAM_REQUESTS, "mode < arrsize(s_mode)");
    s_mode[index] = value;
    uint32_t mode = ModeOfRequests();
    if (mode == s_camera.mode)
        return;
    s_camera.mode = mode;
    CreateController();
}

uint32_t GmCamGetModeRequest(unsigned index) {
    ASSERT_MSG(index < CAM_REQUESTS, "mode < arrsize(s_mode)");
    return s_mode[index];
}

uint32_t GmCamGetMode() {
    return s_camera.mode;
}

void GmCamSetFrontView(uint32_t value) {
    if (value && s_mode[CAM_REQUEST_FREE])
        return;
    s_camera.frontView = value;
}

void GmCamSetFreeLook(bool on) {
    GmCamState& state = s_camera.state;
    state.flags = on ? state.flags | CAM_FLAG_FREE_LOOK : state.flags & ~CAM_FLAG_FREE_LOOK;
}

bool GmCamIsFreeLook() {
    return (s_camera.state.flags & CAM_FLAG_FREE_LOOK) != 0;
}

void GmCamSetInvertY(bool invert) {
    GmCamState& state = s_camera.state;
    state.flags = invert ? state.flags | CAM_FLAG_INVERT_Y : state.flags & ~CAM_FLAG_INVERT_Y;
}

bool GmCamGetInvertY() {
    return (s_camera.state.flags & CAM_FLAG_INVERT_Y) != 0;
}

static float SignedY(float y) {
    return s_camera.state.flags & CAM_FLAG_INVERT_Y ? -y : y;
}

void GmCamSetRotationVelocity(float x, float y) {
    s_camera.rotationVelocity = {x, SignedY(y)};
}

void GmCamGetRotationVelocity(float out[2]) {
    out[0] = s_camera.rotationVelocity.x;
    out[1] = s_camera.rotationVelocity.y;
}

void GmCamInput(uint32_t kind, const Vec2& delta) {
    if (s_camera.controller)
        s_camera.controller->OnInput(&s_camera.state, kind, Vec2{delta.x, SignedY(delta.y)});
    s_camera.state.timers[CAM_TIMER_INPUT] = 0;
}

void GmCamZoom(float amount) {
    if (s_camera.controller)
        s_camera.controller->OnZoom(&s_camera.state, amount);
    s_camera.state.timers[CAM_TIMER_INPUT] = 0;
}

void GmCamMoveDirection(const Vec2& direction) {
    if (s_camera.controller)
        s_camera.controller->OnMoveDirection(direction);
}

void GmCamNoteTurn() {
    s_camera.state.timers[CAM_TIMER_TURN] = 0;
}

void GmCamNoteSelection() {
    s_camera.state.timers[CAM_TIMER_SELECTION] = 0;
}

void GmCamNoteInteraction() {
    s_camera.state.timers[CAM_TIMER_INTERACTION] = 0;
}

void GmCamSetFov(float degrees) {
    float radians = degrees * PI / 180;
    // The preference is the user's file: a zero or broken angle would leave no view at all.
    if (!isfinite(degrees) || !isfinite(radians) || radians == 0) {
        LogWrite(LOG_TYPE_ERROR, "GmCamSetFov: field of view %f refused, %f kept", degrees, s_fov * 180 / PI);
        return;
    }
    s_fov = radians;
}

float GmCamGetFov() {
    return s_fov;
}

void GmCamSetRotationSpeed(float factor) {
    s_rotationSpeed = factor < 0.001f ? 0.001f : factor;
}

float GmCamGetRotationSpeed() {
    return s_rotationSpeed;
}

// The shakes come from the server's scripts and effects: values that would leave no view
// are refused.
static bool ShakeRefused(const char* operation, float amplitude, float period, float seconds) {
    if (isfinite(amplitude) && isfinite(period) && period > 0 && isfinite(seconds) && seconds >= 0)
        return false;
    LogWrite(LOG_TYPE_ERROR, "%s: amplitude %f, period %f, %f seconds refused", operation, amplitude, period, seconds);
    return true;
}

void GmCamShake(float amplitude, float seconds) {
    if (ShakeRefused("GmCamShake", amplitude, 1, seconds))
        return;
    s_camera.jitterAmplitude = amplitude;
    s_camera.shakeTime = seconds;
}

void GmCamShakeSmooth(float amplitude, float period, float seconds) {
    if (ShakeRefused("GmCamShakeSmooth", amplitude, period, seconds))
        return;
    s_camera.shake = Shake();
    s_camera.shake.amplitude = amplitude;
    s_camera.shake.period = period;
    for (int i = 0; i < 3; ++i)
        ShakeStep();
    s_camera.jitterAmplitude = 0;
    s_camera.shakeTime = seconds;
    s_camera.smoothShake = period;
}

bool GmCamIsPartnerBuff(uint32_t skill) {
    uint32_t map = MissionCliGetMapId();
    if (map != 686 && map != 687 && map != 688)
        return false;
    return (skill >= 2310 && skill <= 2327) || (skill >= 2401 && skill <= 2408) || skill == 2410;
}

void GmCamAddBuff(const GmCamBuffRecord& record) {
    if (GmCamIsPartnerBuff(record.skill))
        GmCamSetModeRequest(CAM_REQUEST_PARTNER, 1);
    s_camera.buffs.Add(new BuffEntry(record));
    if (s_camera.controller)
        s_camera.controller->OnBuffAdded(record.skill);
}

void GmCamRemoveBuff(uint32_t buffId) {
    uint32_t skill = CAM_SKILL_NONE;
    if (BuffEntry* entry = HashFindDword(&s_camera.buffs, buffId)) {
        skill = entry->record.skill;
        if (s_camera.controller)
            s_camera.controller->OnBuffRemoved(skill);
        s_camera.buffs.Unlink(entry);
        delete entry;
    }
    if (GmCamIsPartnerBuff(skill))
        GmCamSetModeRequest(CAM_REQUEST_PARTNER, 0);
}

void GmCamGetDefaultView(const Vec2& point, float yaw, Vec3* outPosition, Vec3* outTarget) {
    float altitude = 0;
    // Callers name any map point; one the terrain cannot answer for is looked at from level 0.
    MapObject* map = MapGetCurrent();
    if (!map || !map->terrain || !TerrainQueryAltitude(map->terrain, Circle{point.x, point.y, 0}, &altitude, nullptr)) {
        LogWrite(LOG_TYPE_ERROR, "GmCamGetDefaultView: no terrain at (%f, %f), altitude 0 used", point.x, point.y);
        altitude = 0;
    }
    *outTarget = {point.x, point.y, altitude - DEFAULT_RAISE};
    float c = cosf(DEFAULT_PITCH);
    *outPosition = {outTarget->x - DEFAULT_DIST * c * cosf(yaw), outTarget->y - DEFAULT_DIST * c * sinf(yaw),
                    outTarget->z - DEFAULT_DIST * sinf(DEFAULT_PITCH)};
}

void GmCamUpdate(float dt, float outPosition[3], float outTarget[3], float* outFov) {
    Camera& c = s_camera;
    if (c.shakeTime == 0 && c.smoothShake != 0) {
        c.smoothShake = 0;
        c.shake = Shake();
    } else {
        c.shakeTime = fmaxf(c.shakeTime - dt, 0);
        if (c.smoothShake != 0) {
            c.shake.phase += dt / c.shake.period;
            if (c.shake.phase >= 1) {
                // A step per whole period passed; past three every key is new anyway, so a
                // long frame (or a tiny period) costs no more.
                float whole = floorf(c.shake.phase);
                for (float step = 0; step < whole && step < 3; step += 1)
                    ShakeStep();
                c.shake.phase -= whole;
            }
        }
    }
    if (!c.controller)
        return;
    if (c.rotationVelocity.x != 0 || c.rotationVelocity.y != 0) {
        const float scale = dt * ROTATION_SCALE;
        c.controller->OnInput(&c.state, CAM_INPUT_ROTATE,
                              Vec2{c.rotationVelocity.x * scale, c.rotationVelocity.y * scale});
        c.state.timers[CAM_TIMER_INPUT] = 0;
    }
    // A controller may rebuild the camera (a cinematic's end clears its request).
    CCamController* controller = c.controller;
    bool aimed = controller->Update(&c.state, dt, c.agent);
    if (!aimed)
        return;
    Vec3 position, target;
    float fov;
    ComputeView(true, &position, &target, &fov);
    memcpy(outPosition, &position, sizeof(position));
    memcpy(outTarget, &target, sizeof(target));
    *outFov = fov;
    UpdateFade(position, target);
}

void GmCamGetView(float position[3], float target[3], float* fov) {
    ASSERT_MSG(position, "position");
    ASSERT_MSG(target, "target");
    ASSERT_MSG(fov, "fov");
    memset(position, 0, 3 * sizeof(float));
    memset(target, 0, 3 * sizeof(float));
    *fov = 0;
    Vec3 p, t;
    ComputeView(true, &p, &t, fov);
    memcpy(position, &p, sizeof(p));
    memcpy(target, &t, sizeof(t));
}

void GmCamGetViewVector(float out[3], bool allowFront) {
    Vec3 p, t;
    float fov;
    ComputeView(allowFront, &p, &t, &fov);
    out[0] = t.x - p.x;
    out[1] = t.y - p.y;
    out[2] = t.z - p.z;
}

void GmCamSetView(const GmCamView& view) {
    GmCamState& state = s_camera.state;
    Vec3 p = {view.position[0], view.position[1], view.position[2]};
    Vec3 t = {view.target[0], view.target[1], view.target[2]};
    state.eye = {p, p};
    state.front = {p, p};
    state.target = {t, t};
    state.fov = {view.fov, view.fov};
}

GmCamState* GmCamGetState() {
    return &s_camera.state;
}

CCamController* GmCamGetController() {
    return s_camera.controller;
}

uint32_t GmCamGetFadedAgent(uint8_t* alpha) {
    if (alpha)
        *alpha = s_camera.fadeAlpha;
    return s_camera.fadedAgent;
}
