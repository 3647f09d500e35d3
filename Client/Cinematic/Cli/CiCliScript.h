#pragma once
// A cinematic script: the byte program the game server sends for a cut-scene, parsed into
// statement records, points and tracks, and its playback. The server starts tracks one by
// one; a track's statements become camera keyframes (angle, field of view, look-at point) and
// timed events. Every frame the clock advances, the keyframes are interpolated into a camera
// and due events run. The bytes are outside input: parsing stops, logged, at the first
// statement that runs past the end or that has no table entry, and keeps what came before.

#include "Base/Rtl/Array.h"

#include <stdint.h>

struct HandleRec;
typedef HandleRec* HSound;

constexpr float CINE_DEFAULT_FOV = 1.308997f;  // 75 degrees
constexpr float CINE_MIN_FOV = 0.5235988f;     // 30 degrees
constexpr float CINE_MAX_OUT_FOV = 2.3561945f;  // 135 degrees
constexpr unsigned CINE_SOUND_CATEGORIES = 4;
constexpr unsigned CINE_MAX_BINDINGS = 256;
// Strings of the script (within its 1 MiB) and the bound names; a server that rebinds without
// end is refused past it.
constexpr unsigned CINE_MAX_POOL_UNITS = 1u << 20;
constexpr unsigned CINE_MAX_SOUNDS = 64;
// A group that repeats itself twice over would otherwise double its events at every round.
constexpr unsigned CINE_MAX_PENDING_EVENTS = 4096;
constexpr uint32_t CINE_SOUND_CALLBACK_KEY = 0x9f04894d;
constexpr uint32_t CINE_SOUND_GLOBAL_KEY = 0x302fd00d;
constexpr uint32_t CINE_TEXT_CHARACTER_LINE = 754;

// Script flags.
enum : uint32_t {
    CINE_FLAG_CAMERA = 1,       // track 1 started: the script has the camera
    CINE_FLAG_LOOK_MOVING = 2,  // the look-at point is being interpolated
    CINE_FLAG_VOLUMES = 4,      // sound-type volumes were changed
    CINE_FLAG_STARTED = 8,
    CINE_FLAG_ENDING = 16,
};

// Keyframe flags.
enum : uint32_t {
    CINE_KEY_EASE_IN = 1,
    CINE_KEY_TURN_DOWN = 2,  // decreasing yaw
    CINE_KEY_TURN_UP = 4,    // increasing yaw
    CINE_KEY_EASE_OUT = 8,
    CINE_KEY_FOLLOW = 0x10,
    CINE_KEY_INTERPOLATE = 0x20,
    CINE_KEY_RESOLVE = 0x40,  // re-resolved every frame while it is the target
    CINE_KEY_SETTLED = 0x80,
};

struct CineStatement {
    uint32_t id;
    uint32_t group;
    uint32_t track;
    float time;     // seconds from the track's start
    uint32_t a[4];  // argument words; float targets hold float bits
    float F(unsigned i) const;
};

struct CineTrack {
    uint32_t first;
    uint32_t count;
};

struct CinePoint {
    uint32_t key;
    float x, y, z;
    bool defined;
};

struct CineBinding {
    uint32_t token;
    uint32_t agent;
    uint32_t nameOffset;  // into the string pool
};

struct CineAngle {
    float distance, yaw, pitch;
    uint32_t mode;
};

struct CineKeyframe {
    float time;
    uint32_t statement;
    uint32_t flags;
    float v[3];  // distance, yaw, pitch; the field of view; or the look-at point
    uint32_t a[4];
};

// Consumed from the head: current is the index of the current keyframe, -1 before one.
struct CineKeyList {
    TArray<CineKeyframe> frames{16};
    int current = -1;
};

struct CineEvent {
    float time;
    uint32_t id, group;
    uint32_t a1, a2, a3;
};

// The payloads of the script's UI messages (the pointer is the message's first word).
struct CineUiCamera {  // UI_MSG_CINEMATIC_CAMERA: the game view fills the three
    float* position;
    float* lookAt;
    float* fov;
};
struct CineUiWait {  // UI_MSG_CINEMATIC_WAIT
    float seconds;
};
struct CineUiFade {  // UI_MSG_CINEMATIC_FADE
    float seconds;
    uint32_t colour;  // ARGB
    uint32_t flags;
};
struct CineUiCameraScript1 {  // UI_MSG_CAMERA_SCRIPT_1
    float value;
    float seconds;
};
struct CineUiCameraScript2 {  // UI_MSG_CAMERA_SCRIPT_2
    float value;
    float scale;
    float seconds;
};
struct CineUiText {  // UI_MSG_CINEMATIC_SCRIPT_TEXT
    const char16_t* text;
    uint32_t ms;
};
struct CineUiText2 {  // UI_MSG_CINEMATIC_SCRIPT_TEXT_2
    const char16_t* text1;
    const char16_t* text2;
    uint32_t value;
};

class CinematicScript {
public:
    // Parses the bytes (null with 0 allowed); logs "Invalid cinematic script received" for
    // data that is empty or cut short. mapId: the current map's, for the log.
    CinematicScript(const uint8_t* data, unsigned bytes, uint32_t mapId = 0);
    ~CinematicScript();
    CinematicScript(const CinematicScript&) = delete;
    CinematicScript& operator=(const CinematicScript&) = delete;

    void Start();
    void StartTrack(unsigned track);
    void BindCharacter(uint32_t token, uint32_t agent, const char16_t* name);
    void Advance(float seconds);
    // out flags: bit 1 while the look-at point moves.
    void Camera(float position[3], float lookAt[3], float* fov, uint32_t* flags);
    void Skip();
    void EndEffects();
    // Called by the sound callback: shows the held follow-up line.
    void ShowFollowUp();

    uint32_t Flags() const { return m_flags; }
    void SetEnding() { m_flags |= CINE_FLAG_ENDING; }
    bool HasPendingEvents() const { return m_eventHead < m_events.Count(); }
    unsigned PendingEventCount() const { return m_events.Count() - m_eventHead; }
    float Clock() const { return m_clock; }

    // For tests and the views: the parse and the camera state.
    const TArray<CineStatement>& Statements() const { return m_statements; }
    const TArray<CineTrack>& Tracks() const { return m_tracks; }
    const CinePoint* FindPoint(uint32_t key) const;
    const CineBinding* FindBinding(uint32_t token) const;
    const char16_t* PoolText(uint32_t offset) const;
    const CineAngle& Angle() const { return m_angle; }
    float Fov() const { return m_fov; }
    const float* LookAt() const { return m_lookAt; }

private:
    void Parse(const uint8_t* data, unsigned bytes);
    bool ParseStatement(const uint8_t* data, unsigned bytes, unsigned* at, bool grouped);
    void TakeGameCamera();
    void AddKeyframe(CineKeyList* list, const CineStatement& statement, float time, uint32_t flags);
    void AddEvent(const CineStatement& statement, float time);
    bool InsertEvent(const CineEvent& event);
    void AdvanceAngle();
    void AdvanceFov();
    void AdvanceLookAt();
    bool Resolve(CineKeyframe* frame);
    void Execute(const CineEvent& event);
    void ScheduleGroup(float time, uint32_t group, uint32_t count);
    uint32_t CharacterAgent(uint32_t token) const;
    // The sound started and kept, or null.
    HSound PlaySound(uint32_t fileId, uint32_t volume, uint32_t flags, uint32_t agent, uint32_t pointKey);
    void CharacterText(const CineEvent& event, uint32_t poolText, TArray<char16_t>* out);
    uint32_t AddPoolText(const char16_t* text, unsigned length);

    uint32_t m_mapId;
    uint32_t m_flags = 0;
    float m_heightOffset = 0;
    CineAngle m_angle = {};
    CineAngle m_startAngle = {};
    float m_fov = CINE_DEFAULT_FOV;
    float m_startFov = CINE_DEFAULT_FOV;
    float m_lookAt[3] = {};
    float m_startLookAt[3] = {};
    float m_clock = 0;
    // The last camera given out, kept when a frame's camera cannot be computed.
    float m_lastPosition[3] = {};
    float m_lastLookAt[3] = {};

    TArray<CineStatement> m_statements{64};
    TArray<CineTrack> m_tracks{8};
    CinePoint m_points[256] = {};
    TArray<CineBinding> m_bindings{32};
    unsigned m_bindCount = 0;  // tokens bound so far, counting replacements
    CineKeyList m_angleKeys, m_fovKeys, m_lookKeys;
    TArray<CineEvent> m_events{64};
    unsigned m_eventHead = 0;
    TArray<HSound> m_sounds{64};
    TArray<uint32_t> m_soundCharacters{64};
    TArray<char16_t> m_pool{128};
    TArray<char16_t> m_followUp{64};
    float m_savedVolumes[5] = {};
    bool m_soundCallback = false;
    bool m_repeatsStopped = false;
};
