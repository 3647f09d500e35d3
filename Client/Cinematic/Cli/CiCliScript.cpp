#include "Client/Cinematic/Cli/CiCliScript.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvCharScript.h"
#include "Client/Cinematic/Cli/CiCliCamera.h"
#include "Client/Cinematic/CiCommand.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Map/MapPropFacade.h"
#include "Engine/Services/PostProc/PostProc.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Text/Text.h"

#include <math.h>
#include <string.h>

static constexpr float PI = 3.14159265358979f;
static constexpr unsigned SOUND_TYPES = 5;
static constexpr uint32_t SOUND_FLAG_SCRIPT = 0x2000;
static constexpr uint32_t SOUND_FLAG_AT_CHARACTER = 0x10000;

namespace {
struct ColourPreset {
    uint8_t red, green, blue, alpha;
    uint32_t fadeFlags;
};
const ColourPreset s_presets[10] = {
    {0, 0, 0, 255, 7},    {0, 24, 3, 140, 7},    {0, 0, 0, 85, 7},       {40, 140, 255, 35, 4},
    {0, 5, 30, 70, 7},    {255, 85, 0, 20, 4},   {240, 0, 80, 90, 4},    {94, 38, 18, 255, 7},
    {255, 255, 255, 240, 4}, {255, 255, 255, 255, 4},
};
// Sound category of statement 13 to sound type.
const unsigned s_categoryType[CINE_SOUND_CATEGORIES] = {0, 1, 3, 4};

uint32_t PresetColour(uint32_t preset) {
    if (preset > 9)
        return 0xff000000;
    const ColourPreset& p = s_presets[preset];
    return (uint32_t)p.alpha << 24 | (uint32_t)p.red << 16 | (uint32_t)p.green << 8 | p.blue;
}

uint32_t FloatBits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

float WrapPi(float angle) {
    angle = fmodf(angle, 2 * PI);
    if (angle > PI)
        angle -= 2 * PI;
    else if (angle < -PI)
        angle += 2 * PI;
    return angle;
}

float DegreesToAngle(int32_t degrees) {
    return WrapPi((float)degrees * PI / 180.0f);
}

float Ease(float t, uint32_t flags) {
    if (flags & CINE_KEY_EASE_IN)
        return t * t * t;
    if (flags & CINE_KEY_EASE_OUT)
        return powf(t, 0.333f);
    return t;
}

uint32_t ModeFlags(uint32_t mode, bool angle) {
    if (!mode)
        return 0;
    uint32_t flags = CINE_KEY_INTERPOLATE;
    if (angle) {
        uint32_t turn = mode & 6;
        if (turn == 2)
            flags |= CINE_KEY_TURN_DOWN;
        else if (turn == 4 || turn == 6)
            flags |= CINE_KEY_TURN_UP;
    }
    if (uint32_t ease = mode & 0x18)
        flags |= ease == 8 ? CINE_KEY_EASE_IN : CINE_KEY_EASE_OUT;
    return flags;
}

bool IsEvent(uint32_t id) {
    switch (id) {
    case 1: case 27: case 28: case 34: case 37: case 40: case 41: case 44: case 76: case 89: case 90:
        return true;
    default:
        return (id >= 10 && id <= 22) || (id >= 50 && id <= 58) || (id >= 82 && id <= 86);
    }
}

// The statements a repeated group plays again.
bool IsGroupEvent(uint32_t id) {
    switch (id) {
    case 1: case 10: case 11: case 12: case 34: case 40: case 41: case 50: case 51: case 76: case 89: case 90:
        return true;
    default:
        return id >= 54 && id <= 58;
    }
}

void Broadcast(uint32_t msgId, const void* payload) {
    FrameBroadcastMessage(msgId, (uintptr_t)payload, 0);
}

void FollowUpCallback(void* param) {
    ((CinematicScript*)param)->ShowFollowUp();
}
}  // namespace

float CineStatement::F(unsigned i) const {
    float value;
    memcpy(&value, &a[i], 4);
    return value;
}

// Parsing

CinematicScript::CinematicScript(const uint8_t* data, unsigned bytes, uint32_t mapId) : m_mapId(mapId) {
    for (unsigned i = 0; i < 256; ++i)
        m_points[i].key = i;
    Parse(data, bytes);
    SndRegisterCallback(FollowUpCallback, CINE_SOUND_CALLBACK_KEY, this);
    m_soundCallback = true;
    SndSetGlobalVar(CINE_SOUND_GLOBAL_KEY, 1);
}

void CinematicScript::Parse(const uint8_t* data, unsigned bytes) {
    if (bytes < 1) {
        LogWrite(LOG_TYPE_ERROR, "Invalid cinematic script received");
        return;
    }
    const bool grouped = data[0] != 0;
    unsigned at = 1;
    while (at < bytes) {
        if (!ParseStatement(data, bytes, &at, grouped)) {
            LogWrite(LOG_TYPE_ERROR, "Invalid cinematic script received");
            break;
        }
    }
    // A track's entry covers its statements, which the data gives back to back.
    for (unsigned i = 0; i < m_statements.Count(); ++i) {
        CineTrack& track = m_tracks[m_statements[i].track];
        if (!track.count)
            track.first = i;
        track.count = i + 1 - track.first;
    }
}

bool CinematicScript::ParseStatement(const uint8_t* data, unsigned bytes, unsigned* atInOut, bool grouped) {
    unsigned at = *atInOut;
    const unsigned id = data[at];
    // An id beyond the table or without an entry cannot be skipped: its length is unknown.
    if (id >= CINE_STATEMENTS)
        return false;
    const CineStatementDef* def = CinematicStatementGetDef(id);
    if (!def)
        return false;
    CineStatement statement = {};
    for (unsigned i = 0; i < def->count; ++i) {
        const CineArgDef& arg = def->args[i];
        if (arg.target == CINE_TARGET_GROUP && !grouped)
            continue;
        uint32_t value = 0;
        switch (arg.kind) {
        case CINE_KIND_U8:
        case CINE_KIND_U16:
        case CINE_KIND_U32: {
            const unsigned size = arg.kind == CINE_KIND_U8 ? 1 : arg.kind == CINE_KIND_U16 ? 2 : 4;
            if (bytes - at < size)
                return false;
            for (unsigned b = 0; b < size; ++b)
                value |= (uint32_t)data[at + b] << (8 * b);
            at += size;
            break;
        }
        case CINE_KIND_STR: {
            unsigned end = at;
            while (true) {
                if (bytes - end < 2)
                    return false;
                if (!data[end] && !data[end + 1])
                    break;
                end += 2;
            }
            const unsigned length = (end - at) / 2;
            value = m_pool.Count();
            for (unsigned c = 0; c < length; ++c)
                m_pool.Add((char16_t)(data[at + 2 * c] | data[at + 2 * c + 1] << 8));
            m_pool.Add(u'\0');
            at = end + 2;
            break;
        }
        default:
            AssertFail("No valid case for switch variable 'value'", __FILE__, __LINE__);
        }
        switch (arg.target) {
        case CINE_TARGET_STATEMENT: statement.id = value; break;
        case CINE_TARGET_GROUP: statement.group = value; break;
        case CINE_TARGET_TRACK: statement.track = value; break;
        case CINE_TARGET_TIME: statement.time = (float)value / 1000.0f; break;
        case CINE_TARGET_A1_B: case CINE_TARGET_A1: case CINE_TARGET_A1_C: statement.a[0] = value; break;
        case CINE_TARGET_A2_C: case CINE_TARGET_A2: case CINE_TARGET_A2_B: statement.a[1] = value; break;
        case CINE_TARGET_A3_B: case CINE_TARGET_A3: statement.a[2] = value; break;
        case CINE_TARGET_A4: statement.a[3] = value; break;
        case CINE_TARGET_A1_FLOAT: statement.a[0] = FloatBits((float)value); break;
        case CINE_TARGET_A2_INT: statement.a[1] = FloatBits((float)(int32_t)value); break;
        case CINE_TARGET_A3_INT: statement.a[2] = FloatBits((float)(int32_t)value); break;
        case CINE_TARGET_A4_INT: statement.a[3] = FloatBits((float)(int32_t)value); break;
        case CINE_TARGET_A1_ANGLE8: statement.a[0] = FloatBits(DegreesToAngle((int8_t)value)); break;
        case CINE_TARGET_A2_ANGLE16: statement.a[1] = FloatBits(DegreesToAngle((int16_t)value)); break;
        case CINE_TARGET_A3_ANGLE8: statement.a[2] = FloatBits(DegreesToAngle((int8_t)value)); break;
        default:
            AssertFail("No valid case for switch variable 'def->targetField'", __FILE__, __LINE__);
        }
    }
    *atInOut = at;
    if (id == 8 || id == 9) {
        CinePoint& point = m_points[statement.a[0] & 0xff];
        point.defined = true;
        point.x = statement.F(1);
        point.y = statement.F(2);
        if (id == 8)
            point.z = statement.F(3);
        else if (!MapFindTerrainAltitude(point.x, point.y, &point.z))
            LogWrite(LOG_TYPE_ERROR, "Cinematic point %u at (%g, %g) is off the terrain: altitude 0", point.key,
                     point.x, point.y);
        return true;
    }
    if (m_tracks.Count() < statement.track + 1)
        m_tracks.SetCountZero(statement.track + 1);
    m_statements.Add(statement);
    return true;
}

CinematicScript::~CinematicScript() {
    for (unsigned i = 0; i < m_soundCharacters.Count(); ++i)
        AvCharStopLipSync(m_soundCharacters[i]);
    for (unsigned i = 0; i < m_sounds.Count(); ++i) {
        SndStop(m_sounds[i], 500);
        HandleClose(m_sounds[i]);
    }
    SndSetGlobalVar(CINE_SOUND_GLOBAL_KEY, 0);
    if (m_soundCallback)
        SndUnregisterCallback(CINE_SOUND_CALLBACK_KEY);
    // Every character the script bound is shown fully again.
    for (unsigned i = 0; i < m_bindings.Count(); ++i)
        AvCharFadeTo(m_bindings[i].agent, 1.0f, 0);
    PostProcEndTransition(0);
    for (unsigned type = 0; type < SOUND_TYPES; ++type)
        SndFadeTypeVolume(type, 1.0f, 250);
}

const CinePoint* CinematicScript::FindPoint(uint32_t key) const {
    return key < 256 && m_points[key].defined ? &m_points[key] : nullptr;
}

const CineBinding* CinematicScript::FindBinding(uint32_t token) const {
    for (unsigned i = 0; i < m_bindings.Count(); ++i)
        if (m_bindings[i].token == token)
            return &m_bindings[i];
    return nullptr;
}

const char16_t* CinematicScript::PoolText(uint32_t offset) const {
    static const char16_t s_empty[] = u"";
    return offset < m_pool.Count() ? &m_pool[offset] : s_empty;
}

uint32_t CinematicScript::AddPoolText(const char16_t* text, unsigned length) {
    uint32_t offset = m_pool.Count();
    m_pool.Add(text, length);
    m_pool.Add(u'\0');
    return offset;
}

void CinematicScript::BindCharacter(uint32_t token, uint32_t agent, const char16_t* name) {
    unsigned length = 0;
    while (name[length])
        ++length;
    if (m_pool.Count() + length + 1 > CINE_MAX_POOL_UNITS) {
        LogWrite(LOG_TYPE_ERROR, "Cinematic binding of token %u dropped: the string pool is full", token);
        return;
    }
    CineBinding* binding = (CineBinding*)FindBinding(token);
    if (!binding) {
        if (m_bindings.Count() >= CINE_MAX_BINDINGS) {
            LogWrite(LOG_TYPE_ERROR, "Cinematic binding of token %u dropped: %u tokens bound already", token,
                     CINE_MAX_BINDINGS);
            return;
        }
        binding = &m_bindings[m_bindings.Add(CineBinding{token, 0, 0})];
    }
    binding->agent = agent;
    binding->nameOffset = AddPoolText(name, length);
    ++m_bindCount;
}

uint32_t CinematicScript::CharacterAgent(uint32_t token) const {
    const CineBinding* binding = FindBinding(token);
    return binding ? binding->agent : 0;
}

// Start and tracks

void CinematicScript::TakeGameCamera() {
    CinematicCameraGetGame(&m_startAngle, m_startLookAt);
}

void CinematicScript::Start() {
    m_flags |= CINE_FLAG_STARTED;
    for (unsigned type = 0; type < SOUND_TYPES; ++type) {
        m_savedVolumes[type] = SndGetTypeVolume(type);
        SndFadeTypeVolume(type, 1.0f, 0);
    }
    m_startAngle = m_angle;
    memcpy(m_startLookAt, m_lookAt, sizeof(m_startLookAt));
    TakeGameCamera();
    m_startFov = m_fov = CINE_DEFAULT_FOV;
    m_angle = m_startAngle;
    memcpy(m_lookAt, m_startLookAt, sizeof(m_lookAt));
}

void CinematicScript::AddKeyframe(CineKeyList* list, const CineStatement& statement, float time, uint32_t flags) {
    // The lists are consumed in time order; a keyframe before the last one could never come due.
    if (list->frames.Count() && time < list->frames.Top().time) {
        LogWrite(LOG_TYPE_ERROR, "Cinematic keyframe %u at %gs before the previous one: dropped", statement.id, time);
        return;
    }
    CineKeyframe frame = {};
    frame.time = time;
    frame.statement = statement.id;
    frame.flags = flags;
    memcpy(frame.a, statement.a, sizeof(frame.a));
    for (unsigned i = 0; i < 3; ++i)
        frame.v[i] = statement.F(i);
    list->frames.Add(frame);
}

void CinematicScript::AddEvent(const CineStatement& statement, float time) {
    if (PendingEventCount() >= CINE_MAX_PENDING_EVENTS) {
        LogWrite(LOG_TYPE_ERROR, "Cinematic event %u dropped: %u events pending", statement.id,
                 CINE_MAX_PENDING_EVENTS);
        return;
    }
    m_events.Add(CineEvent{time, statement.id, statement.group, statement.a[0], statement.a[1], statement.a[2]});
}

void CinematicScript::StartTrack(unsigned track) {
    if (track >= m_tracks.Count())
        return;
    if (track == 1) {
        m_clock = 0;
        TakeGameCamera();
        m_startFov = CINE_DEFAULT_FOV;
        m_angle = m_startAngle;
        m_fov = m_startFov;
        memcpy(m_lookAt, m_startLookAt, sizeof(m_lookAt));
        m_flags |= CINE_FLAG_CAMERA;
    }
    if (track != 0) {
        CineStatement current = {};
        current.a[0] = FloatBits(m_angle.distance);
        current.a[1] = FloatBits(m_angle.yaw);
        current.a[2] = FloatBits(m_angle.pitch);
        current.a[3] = m_angle.mode;
        current.id = 23;
        AddKeyframe(&m_angleKeys, current, m_clock, 0);
        current.id = 25;
        current.a[0] = FloatBits(m_fov);
        AddKeyframe(&m_fovKeys, current, m_clock, 0);
        current.id = 30;
        for (unsigned i = 0; i < 3; ++i)
            current.a[i] = FloatBits(m_lookAt[i]);
        AddKeyframe(&m_lookKeys, current, m_clock, CINE_KEY_SETTLED);
    }
    const CineTrack& entry = m_tracks[track];
    for (unsigned i = entry.first; i < entry.first + entry.count; ++i) {
        const CineStatement& statement = m_statements[i];
        const float time = m_clock + statement.time;
        const uint32_t id = statement.id;
        if (IsEvent(id)) {
            AddEvent(statement, time);
        } else if (id == 23 || id == 24) {
            AddKeyframe(&m_angleKeys, statement, time, ModeFlags(statement.a[3], true));
        } else if (id == 25 || id == 26) {
            AddKeyframe(&m_fovKeys, statement, time, ModeFlags(statement.a[1], false));
        } else if (id == 33) {
            AddKeyframe(&m_lookKeys, statement, time, CINE_KEY_FOLLOW | CINE_KEY_RESOLVE);
        } else if (id >= 29 && id <= 32) {
            uint32_t flags = ModeFlags(statement.a[1], false);
            if (id == 29)
                flags |= CINE_KEY_RESOLVE;
            AddKeyframe(&m_lookKeys, statement, time, flags);
        }
    }
    for (CineKeyList* list : {&m_angleKeys, &m_fovKeys, &m_lookKeys}) {
        if (list->current < 0 && list->frames.Count())
            list->current = 0;
    }
}

// Keyframes

namespace {
// Moves the current keyframe on while the next is due; frees the passed ones now and then so
// the list does not grow with a long cinematic. True when the current one changed.
bool StepList(CineKeyList* list, float clock) {
    if (list->current < 0)
        return false;
    bool changed = false;
    while ((unsigned)list->current + 1 < list->frames.Count() && list->frames[list->current + 1].time <= clock) {
        ++list->current;
        changed = true;
    }
    if (list->current >= 32) {
        list->frames.DeleteRange(0, (unsigned)list->current);
        list->current = 0;
    }
    return changed;
}

CineKeyframe* NextFrame(CineKeyList* list) {
    if (list->current < 0 || (unsigned)list->current + 1 >= list->frames.Count())
        return nullptr;
    return &list->frames[list->current + 1];
}

float Progress(float clock, const CineKeyframe& current, const CineKeyframe& next) {
    if (next.time == current.time)
        return 1;
    float t = (clock - current.time) / (next.time - current.time);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return Ease(t, next.flags);
}
}  // namespace

void CinematicScript::AdvanceAngle() {
    CineKeyList* list = &m_angleKeys;
    if (list->current < 0)
        return;
    StepList(list, m_clock);
    CineKeyframe* current = &list->frames[list->current];
    if (current->time > m_clock)
        return;
    if (current->statement == 24) {
        current->v[0] = m_startAngle.distance;
        current->v[1] = m_startAngle.yaw;
        current->v[2] = m_startAngle.pitch;
    }
    CineKeyframe* next = NextFrame(list);
    if (next && next->statement == 24) {
        next->v[0] = m_startAngle.distance;
        next->v[1] = m_startAngle.yaw;
        next->v[2] = m_startAngle.pitch;
    }
    if (!next || !(next->flags & CINE_KEY_INTERPOLATE)) {
        m_angle = {current->v[0], current->v[1], current->v[2], current->a[3]};
        return;
    }
    if (!(current->flags & CINE_KEY_SETTLED) || !(next->flags & CINE_KEY_SETTLED)) {
        current->v[1] = WrapPi(current->v[1]);
        next->v[1] = WrapPi(next->v[1]);
        uint32_t direction = next->flags & (CINE_KEY_TURN_DOWN | CINE_KEY_TURN_UP);
        if (!direction) {
            const float difference = fabsf(current->v[1] - next->v[1]);
            if (current->v[1] > next->v[1])
                direction = difference > PI ? CINE_KEY_TURN_UP : CINE_KEY_TURN_DOWN;
            else
                direction = difference > PI ? CINE_KEY_TURN_DOWN : CINE_KEY_TURN_UP;
        }
        if (direction & CINE_KEY_TURN_UP) {
            if (next->v[1] < current->v[1])
                next->v[1] += 2 * PI;
        } else if (next->v[1] > current->v[1]) {
            next->v[1] -= 2 * PI;
        }
        current->flags |= CINE_KEY_SETTLED;
        next->flags |= CINE_KEY_SETTLED;
    }
    const float t = Progress(m_clock, *current, *next);
    m_angle.distance = current->v[0] + t * (next->v[0] - current->v[0]);
    m_angle.yaw = current->v[1] + t * (next->v[1] - current->v[1]);
    m_angle.pitch = current->v[2] + t * (next->v[2] - current->v[2]);
    m_angle.mode = next->a[3];
}

void CinematicScript::AdvanceFov() {
    CineKeyList* list = &m_fovKeys;
    if (list->current < 0)
        return;
    StepList(list, m_clock);
    CineKeyframe* current = &list->frames[list->current];
    if (current->time > m_clock)
        return;
    if (current->statement == 26)
        current->v[0] = m_startFov;
    CineKeyframe* next = NextFrame(list);
    if (next && next->statement == 26)
        next->v[0] = m_startFov;
    if (next && (next->flags & CINE_KEY_INTERPOLATE))
        m_fov = current->v[0] + Progress(m_clock, *current, *next) * (next->v[0] - current->v[0]);
    else
        m_fov = current->v[0];
    if (!(m_fov >= CINE_MIN_FOV && m_fov <= PI))
        m_fov = CINE_DEFAULT_FOV;
}

bool CinematicScript::Resolve(CineKeyframe* frame) {
    const uint32_t token = frame->a[0];
    float point[3];
    switch (frame->statement) {
    case 29:
    case 33: {
        const uint32_t agent = CharacterAgent(token);
        if (!agent) {
            if (!(frame->flags & CINE_KEY_SETTLED))
                LogWrite(LOG_TYPE_ERROR, "Character token %d unavailable for resolution", (int)token);
            return false;
        }
        if (!AvValidate(agent))
            return false;
        AvGetPosition(point, agent);
        point[2] -= 0.75f * AvGetHeight(agent);
        break;
    }
    case 30:
    case 31: {
        const CinePoint* at = FindPoint(token);
        if (!at) {
            if (!(frame->flags & CINE_KEY_SETTLED))
                LogWrite(LOG_TYPE_ERROR, "Position token %d unavailable for resolution", (int)token);
            return false;
        }
        point[0] = at->x;
        point[1] = at->y;
        point[2] = at->z;
        if (frame->statement == 31) {
            const uint32_t agent = CharacterAgent(frame->a[2]);
            if (!agent) {
                if (!(frame->flags & CINE_KEY_SETTLED))
                    LogWrite(LOG_TYPE_ERROR, "Relative token %d unavailable for resolution", (int)frame->a[2]);
                return false;
            }
            if (AvValidate(agent))
                point[2] -= AvGetHeight(agent);
        }
        break;
    }
    case 32:
        memcpy(point, m_startLookAt, sizeof(point));
        break;
    default:
        return false;
    }
    memcpy(frame->v, point, sizeof(point));
    return true;
}

void CinematicScript::AdvanceLookAt() {
    CineKeyList* list = &m_lookKeys;
    m_flags &= ~CINE_FLAG_LOOK_MOVING;
    if (list->current < 0)
        return;
    StepList(list, m_clock);
    CineKeyframe* current = &list->frames[list->current];
    if (current->time > m_clock)
        return;
    // An unresolvable keyframe keeps the point the camera looks at; it is logged once.
    if (!(current->flags & CINE_KEY_SETTLED) || (current->flags & CINE_KEY_FOLLOW)) {
        if (!Resolve(current) && !(current->flags & CINE_KEY_SETTLED))
            memcpy(current->v, m_lookAt, sizeof(current->v));
        current->flags |= CINE_KEY_SETTLED;
    }
    CineKeyframe* next = NextFrame(list);
    if (next && (!(next->flags & CINE_KEY_SETTLED) || (next->flags & CINE_KEY_RESOLVE))) {
        if (!Resolve(next) && !(next->flags & CINE_KEY_SETTLED))
            memcpy(next->v, current->v, sizeof(next->v));
        next->flags |= CINE_KEY_SETTLED;
    }
    if (!next || !(next->flags & CINE_KEY_INTERPOLATE) || (current->flags & CINE_KEY_FOLLOW)) {
        memcpy(m_lookAt, current->v, sizeof(m_lookAt));
        return;
    }
    const float t = Progress(m_clock, *current, *next);
    for (unsigned i = 0; i < 3; ++i)
        m_lookAt[i] = current->v[i] + t * (next->v[i] - current->v[i]);
    m_flags |= CINE_FLAG_LOOK_MOVING;
}

void CinematicScript::Advance(float seconds) {
    m_clock += seconds;
    AdvanceAngle();
    AdvanceFov();
    AdvanceLookAt();
    while (m_eventHead < m_events.Count() && m_events[m_eventHead].time <= m_clock) {
        const CineEvent event = m_events[m_eventHead++];
        Execute(event);
    }
    // Fired events are freed in one move once they are many, never per frame.
    if (m_eventHead >= 64 || (m_eventHead && m_eventHead == m_events.Count())) {
        m_events.DeleteRange(0, m_eventHead);
        m_eventHead = 0;
    }
}

void CinematicScript::Camera(float position[3], float lookAt[3], float* fov, uint32_t* flags) {
    const float d = m_angle.distance;
    if (d == 0 || !isfinite(d)) {
        LogWrite(LOG_TYPE_ERROR,
                 "Cinematic Camera: mission=%d, t=%g, lookAt=(%g,%g,%g) cam=(%g,%g,%d) lookAtStart=(%g,%g,%g), flags=%x",
                 (int)m_mapId, m_clock, m_lookAt[0], m_lookAt[1], m_lookAt[2], m_angle.yaw,
                 m_angle.pitch, (int)d, m_startLookAt[0], m_startLookAt[1], m_startLookAt[2], m_flags);
        memcpy(position, m_lastPosition, sizeof(m_lastPosition));
        memcpy(lookAt, m_lastLookAt, sizeof(m_lastLookAt));
    } else {
        memcpy(lookAt, m_lookAt, sizeof(m_lookAt));
        position[0] = m_lookAt[0] + cosf(m_angle.yaw) * cosf(m_angle.pitch) * d;
        position[1] = m_lookAt[1] + sinf(m_angle.yaw) * cosf(m_angle.pitch) * d;
        position[2] = m_lookAt[2] - d * sinf(m_angle.pitch) - m_heightOffset;
        memcpy(m_lastPosition, position, sizeof(m_lastPosition));
        memcpy(m_lastLookAt, lookAt, sizeof(m_lastLookAt));
    }
    *fov = (m_fov < CINE_MIN_FOV || m_fov > CINE_MAX_OUT_FOV) ? CINE_DEFAULT_FOV : m_fov;
    if (m_flags & CINE_FLAG_LOOK_MOVING)
        *flags |= 2;
}

void CinematicScript::Skip() {
    m_flags |= CINE_FLAG_ENDING;
    for (CineKeyList* list : {&m_angleKeys, &m_fovKeys, &m_lookKeys}) {
        list->frames.Clear();
        list->current = -1;
    }
    m_events.Clear();
    m_eventHead = 0;
    m_angle = m_startAngle;
    m_fov = m_startFov;
    memcpy(m_lookAt, m_startLookAt, sizeof(m_lookAt));
}

void CinematicScript::EndEffects() {
    if (!(m_flags & CINE_FLAG_VOLUMES))
        return;
    for (unsigned type = 0; type < SOUND_TYPES; ++type) {
        SndSetTypeVolume(type, m_savedVolumes[type]);
        SndFadeTypeVolume(type, 1.0f, 0);
    }
}

void CinematicScript::ShowFollowUp() {
    if (!m_followUp.Count())
        return;
    CineUiText text = {&m_followUp[0], 10000};
    Broadcast(UI_MSG_CINEMATIC_SCRIPT_TEXT, &text);
}

// Events

HSound CinematicScript::PlaySound(uint32_t fileId, uint32_t volume, uint32_t flags, uint32_t agent, uint32_t pointKey) {
    if (!fileId) {
        LogWrite(LOG_TYPE_ERROR, "Cinematic sound without a file id: skipped");
        return nullptr;
    }
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, fileId);
    flags |= SOUND_FLAG_SCRIPT;
    HSound sound;
    const CinePoint* point = pointKey != UINT32_MAX ? FindPoint(pointKey) : nullptr;
    if (agent && AvValidate(agent)) {
        float at[3];
        AvGetPosition(at, agent);
        if (!(flags & 3))
            flags |= SOUND_FLAG_AT_CHARACTER;
        SndVector position = {at[0], at[1], at[2]};
        sound = SndPlay3d(path, flags, &position, 0);
    } else if (point) {
        SndVector position = {point->x, point->y, point->z};
        sound = SndPlay3d(path, flags, &position, 0);
    } else {
        sound = SndPlay(path, flags);
    }
    if (!sound)
        return nullptr;
    if (volume < 100)
        SndSetVolume(sound, (float)volume / 100.0f);
    if (m_sounds.Count() >= CINE_MAX_SOUNDS) {
        // The oldest sound is let go to make room; it plays on without the script.
        SndDetach(m_sounds[0]);
        HandleClose(m_sounds[0]);
        m_sounds.DeleteOrdered(0);
    }
    m_sounds.Add(sound);
    return sound;
}

// The line "name: text" of statements 40 and 41; false (logged) when either is not a coded
// text, which the text system would refuse to build.
static bool BuildLine(const char16_t* name, const char16_t* text, TArray<char16_t>* out) {
    if (!TextValidateCoded(name) || !TextValidateCoded(text)) {
        LogWrite(LOG_TYPE_ERROR, "Cinematic character line dropped: its name or text is not a coded text");
        return false;
    }
    TextBufferSetArgs(out, CINE_TEXT_CHARACTER_LINE, {TextArg(TEXT_PARAM_CODED1, name), TextArg(TEXT_PARAM_CODED2, text)});
    return true;
}

bool CinematicScript::InsertEvent(const CineEvent& event) {
    if (PendingEventCount() >= CINE_MAX_PENDING_EVENTS)
        return false;
    unsigned at = m_events.Count();
    while (at > m_eventHead && m_events[at - 1].time > event.time)
        --at;
    m_events.Add(event);
    if (at < m_events.Count() - 1) {
        m_events.Move(at + 1, at, m_events.Count() - 1 - at);
        m_events[at] = event;
    }
    return true;
}

void CinematicScript::ScheduleGroup(float time, uint32_t group, uint32_t count) {
    if (m_repeatsStopped)
        return;
    for (unsigned i = 0; i < m_statements.Count(); ++i) {
        const CineStatement& statement = m_statements[i];
        if (statement.group != group || !IsGroupEvent(statement.id))
            continue;
        CineEvent event = {time + statement.time, statement.id, statement.group,
                           statement.a[0], statement.a[1], statement.a[2]};
        if (statement.id == 90) {
            event.a1 = count;
            event.a2 = event.a3 = 0;
        }
        if (!InsertEvent(event)) {
            // Such a script would go on filling the list as fast as it empties: no group
            // repeats again.
            LogWrite(LOG_TYPE_ERROR, "Cinematic group %u not repeated: %u events pending; repeats stop", group,
                     CINE_MAX_PENDING_EVENTS);
            m_repeatsStopped = true;
            return;
        }
    }
}

void CinematicScript::Execute(const CineEvent& event) {
    const uint32_t id = event.id;
    // The character events: an unbound token makes them do nothing.
    uint32_t agent = 0;
    switch (id) {
    case 15: case 19: case 27: case 37: case 40: case 41: case 44:
    case 50: case 51: case 52: case 53: case 54: case 55: case 56: case 57: case 58:
        agent = CharacterAgent(event.a1);
        if (!agent)
            return;
        break;
    default:
        break;
    }
    switch (id) {
    case 10: {
        CineUiWait wait = {(float)event.a1 / 1000.0f};
        Broadcast(UI_MSG_CINEMATIC_WAIT, &wait);
        break;
    }
    case 11: {
        CineUiFade fade = {(float)event.a1 * 0.001f, 0xff000000, 7};
        Broadcast(UI_MSG_CINEMATIC_FADE, &fade);
        break;
    }
    case 12: {
        CineUiFade fade = {(float)event.a1 * 0.001f, PresetColour(event.a2),
                           event.a2 > 9 ? 7u : s_presets[event.a2].fadeFlags};
        Broadcast(UI_MSG_CINEMATIC_FADE, &fade);
        break;
    }
    case 13:
        if (event.a1 >= CINE_SOUND_CATEGORIES || event.a2 > 100) {
            LogWrite(LOG_TYPE_ERROR, "Cinematic sound volume skipped: category %u, volume %u", event.a1, event.a2);
            break;
        }
        SndFadeTypeVolume(s_categoryType[event.a1], (float)event.a2 / 100.0f, event.a3);
        m_flags |= CINE_FLAG_VOLUMES;
        break;
    case 14: PlaySound(event.a1, event.a2, 1, 0, UINT32_MAX); break;
    case 16: PlaySound(event.a1, event.a2, 3, 0, UINT32_MAX); break;
    case 18: PlaySound(event.a1, event.a2, 4, 0, UINT32_MAX); break;
    case 15: PlaySound(event.a2, event.a3, 1, agent, UINT32_MAX); break;
    case 17: PlaySound(event.a2, event.a3, 1, 0, event.a1); break;
    case 19: {
        if (HSound sound = PlaySound(event.a2, event.a3, 4, agent, UINT32_MAX)) {
            AvCharStartLipSync(agent, sound);
            bool known = false;
            for (unsigned i = 0; i < m_soundCharacters.Count() && !known; ++i)
                known = m_soundCharacters[i] == agent;
            if (!known && m_soundCharacters.Count() < CINE_MAX_BINDINGS)
                m_soundCharacters.Add(agent);
        }
        break;
    }
    case 20: MapFadeEnvironment(event.a1, event.a2, (float)event.a3 / 1000.0f); break;
    case 21: {
        CineUiCameraScript1 script = {(float)event.a1 * 0.01f * 32.0f, (float)event.a2 / 1000.0f};
        Broadcast(UI_MSG_CAMERA_SCRIPT_1, &script);
        break;
    }
    case 22: {
        CineUiCameraScript2 script = {(float)event.a1, (float)event.a2 * 0.01f, (float)event.a3 / 1000.0f};
        Broadcast(UI_MSG_CAMERA_SCRIPT_2, &script);
        break;
    }
    case 27:
        if (!AvValidate(agent)) {
            LogWrite(LOG_TYPE_ERROR, "Character token %d invalid agent", (int)event.a1);
            break;
        }
        m_heightOffset = AvGetHeight(agent) - 80.0f;
        break;
    case 28: m_heightOffset = 0; break;
    case 34: {
        CineUiText text = {PoolText(event.a1), event.a2 * 1000};
        Broadcast(UI_MSG_CINEMATIC_SCRIPT_TEXT, &text);
        break;
    }
    case 37: AvCharFadeTo(agent, (float)event.a2 / 100.0f, event.a3); break;
    case 40:
    case 41: {
        const char16_t* name = PoolText(FindBinding(event.a1)->nameOffset);
        TArray<char16_t> line(64);
        if (!BuildLine(name, PoolText(event.a2), &line))
            break;
        CineUiText text = {&line[0], 10000};
        Broadcast(UI_MSG_CINEMATIC_SCRIPT_TEXT, &text);
        if (id == 41 && !BuildLine(name, PoolText(event.a3), &m_followUp))
            m_followUp.Clear();
        break;
    }
    case 44: AvCharRestoreEquipment(agent, event.a2 != 0); break;
    case 50: case 51: AvCharPlayScripted(agent, event.a2, id == 51, 0); break;
    case 52: case 53:
        if (!event.a3)
            LogWrite(LOG_TYPE_DEBUG, id == 52 ? "CharacterAnimateOffset will choose a random animation if offset is 0!"
                                              : "CharacterAnimateLoopBeginOffset will choose a random animation if offset is 0!");
        AvCharPlayScripted(agent, event.a2, id == 53, event.a3);
        break;
    case 54: AvCharEndScripted(agent); break;
    case 55: case 58: AvCharPlaySequence(agent, event.a2, id == 58 ? 1 : 0); break;
    case 56: AvCharStopSequence(agent, event.a2); break;
    case 57: AvCharSetSequencePosition(agent, event.a2, (float)event.a3 / 100.0f); break;
    case 76: {
        CineUiText2 text = {PoolText(event.a1), PoolText(event.a2), event.a3};
        Broadcast(UI_MSG_CINEMATIC_SCRIPT_TEXT_2, &text);
        break;
    }
    case 82: PostProcBeginTransition((float)event.a1 / 1000.0f); break;
    case 83: PostProcSetTargetLevel((float)event.a1 / 100.0f); break;
    case 84: PostProcSetTargetParams((float)event.a1 / 100.0f, (float)event.a2 / 100.0f); break;
    case 85: PostProcEndTransition((float)event.a1 / 1000.0f); break;
    case 86: {
        const uint32_t rgb = event.a3 > 9 ? 0 : PresetColour(event.a3) & 0xffffff;
        PostProcSetTargetTint((float)event.a1 / 100.0f, rgb, (float)event.a2 / 100.0f);
        break;
    }
    case 89: MapSetTerrainHold(event.a1 != 0); break;
    case 90:
        if (event.a1)
            ScheduleGroup(event.time, event.group, event.a1 - 1);
        break;
    default:
        break;
    }
}
