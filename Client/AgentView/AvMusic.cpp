#include "Client/AgentView/AvMusic.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/avmap.h"
#include "Client/Const/Programmer/ConstMusic.h"
#include "Engine/Sound/SndMain.h"

namespace {

// Who counts: the own side's and the enemies' view filters.
constexpr uint32_t FILTER_OWN_SIDE = 0x1f981;
constexpr uint32_t FILTER_ENEMIES = 0x1f808;
// A glow colour is applied to the character's model.
constexpr uint32_t VIEW_GLOW = 0x800;
constexpr float SAMPLE_SECONDS = 1.0f;
constexpr float COMBAT_SECONDS = 30.0f;   // an alert this long ago no longer counts
constexpr float FADE_SECONDS = 5.0f;      // a faded fight ends combat music after this
constexpr float NEAR = 1200.0f;           // enemies beyond count a third
constexpr float FAR = 2400.0f;            // enemies beyond do not count
constexpr float START_INTENSITY = 0.5f;
constexpr float END_INTENSITY = 0.1f;
constexpr float CALLBACK_INTENSITY = 0.2f;
constexpr float INTENSE = 1.5f;
constexpr unsigned RESERVED_AGENTS = 64;

float s_sampleTimer;
float s_intensity;
bool s_glow;
float s_combatTimer = COMBAT_SECONDS;
uint32_t s_combatState;
TArray<uint32_t> s_agents;

// The level a view shows; an unknown level counts nothing.
uint32_t Level(const CCharView* view) {
    uint8_t level = view->m_dataVisible.level;
    return level == AV_CHAR_LEVEL_UNKNOWN ? 0 : level;
}

// Returns whether a glowing enemy was counted.
bool Sample() {
    uint32_t own = 0;
    s_agents.Trim(0);
    AvManagerEnumAgents(FILTER_OWN_SIDE, &s_agents);
    for (unsigned i = 0; i < s_agents.Count(); ++i) {
        const CCharView* view = static_cast<const CCharView*>(ManagerFindChar(s_agents[i]));
        if (view && (view->m_viewFlags & CHAR_VIEW_PARTY_SIDE))
            own += Level(view);
    }
    if (own < 2)
        own = 1;
    uint32_t enemies = 0;
    bool glow = false;
    s_agents.Trim(0);
    AvManagerEnumAgents(FILTER_ENEMIES, &s_agents);
    for (unsigned i = 0; i < s_agents.Count(); ++i) {
        const CCharView* view = static_cast<const CCharView*>(ManagerFindChar(s_agents[i]));
        if (!view)
            continue;
        float distance = AvCameraDistance(view->m_position);
        if (!(distance < FAR))
            continue;
        uint32_t value = Level(view);
        if (view->m_viewFlags & VIEW_GLOW) {
            value *= 4;
            glow = true;
        }
        if (distance > NEAR)
            value /= 3;
        enemies += value;
    }
    s_agents.Trim(0);
    s_intensity = (float)enemies / (float)own;
    return glow;
}

void SetMode(int32_t mode) {
    SndSetMusicMode(mode, 0);
}

}  // namespace

void AvMusicStartup() {
    s_combatTimer = COMBAT_SECONDS;
    s_sampleTimer = 0;
    s_intensity = 0;
    s_glow = false;
    s_combatState = 0;
    if (s_agents.Capacity() < RESERVED_AGENTS)
        s_agents.SetCapacity(RESERVED_AGENTS);
    SndUnregisterCallback(AV_MUSIC_CALLBACK_KEY);  // a start without an end registers once
    SndRegisterCallback(AvMusicOnSoundCallback, AV_MUSIC_CALLBACK_KEY, nullptr);
}

void AvMusicShutdown() {
    SndUnregisterCallback(AV_MUSIC_CALLBACK_KEY);
    s_agents.Clear();
}

void AvMusicUpdate(float dt) {
    s_sampleTimer += dt;
    bool sampled = false;
    s_glow = false;
    if (AvMapGetKind() == AV_MAP_OUTPOST) {
        s_intensity = 0;
    } else if (s_sampleTimer >= SAMPLE_SECONDS) {
        s_sampleTimer = 0;
        s_glow = Sample();
        sampled = true;
    }
    s_combatTimer += dt;

    bool alert = AvRefCountAlertIsSet();
    if (s_combatState == 0) {
        if (alert && s_combatTimer < COMBAT_SECONDS && s_intensity >= START_INTENSITY)
            s_combatState = 1;
    } else if ((!alert && s_combatTimer >= COMBAT_SECONDS) ||
               (s_intensity <= END_INTENSITY && s_combatTimer >= FADE_SECONDS)) {
        s_combatState = 0;
    }
    int32_t mode = SndGetMusicMode();
    if (s_combatState == 1) {
        if (mode == AV_MUSIC_MODE_NORMAL) {
            SndSetGlobalVar(AV_MUSIC_VAR_GLOW, 0);
            SndSetGlobalVar(AV_MUSIC_VAR_INTENSE, 0);
            SetMode(AV_MUSIC_MODE_COMBAT);
        }
    } else if (mode == AV_MUSIC_MODE_COMBAT) {
        SndSetGlobalVar(AV_MUSIC_VAR_GLOW, sampled && s_glow ? 1 : 0);
        SndSetGlobalVar(AV_MUSIC_VAR_INTENSE, s_intensity > INTENSE ? 1 : 0);
        SetMode(AV_MUSIC_MODE_NORMAL);
    }
    SndSetGlobalVar(AV_MUSIC_VAR_COMBAT, (int32_t)s_combatState);
}

void AvMusicResetCombatTimer() {
    s_combatTimer = 0;
}

void AvMusicSetPreset(uint32_t preset) {
    uint32_t mode, variant;
    if (!ConstMusicGet(preset, &mode, &variant))
        return;
    SndSetMusicMode((int32_t)mode, (int32_t)variant);
}

void AvMusicOnSoundCallback(void*) {
    if (s_combatState == 1 && SndGetMusicMode() == AV_MUSIC_MODE_COMBAT && s_intensity <= CALLBACK_INTENSITY) {
        s_combatState = 0;
        SetMode(AV_MUSIC_MODE_NORMAL);
    }
}

float IAvMusicGetIntensity() {
    return s_intensity;
}

uint32_t IAvMusicGetCombatState() {
    return s_combatState;
}

float IAvMusicGetCombatTimer() {
    return s_combatTimer;
}
