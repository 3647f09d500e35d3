#pragma once
// The broadcasts the game view listens to: the frame system's per-frame messages and the
// state modules' UI messages it turns into windows, per-agent texts, popups, chat lines and
// camera effects. Registered afresh at every build; the agents' speech only while no
// cinematic runs. Payloads come from the state modules and, through them, from the server:
// a record they name that is missing, or a value past its table, is logged and the message
// dropped with the view unchanged.

#include <stdint.h>

void GmViewRegisterMessages(uint32_t frameId, bool observer, bool cinematicRunning);
// The messages of this module; false for any other id.
bool GmViewOnMessage(uint32_t view, uint32_t msgId, uintptr_t wparam, uintptr_t lparam);

// The five skill events the skill chat tells, registered by a game master's debug key.
void GmViewRegisterSkillChat(uint32_t view, bool on);
// The chat line of a skill event on channel 5: the agent's name (text 3 for no known name), what
// happened and the skill's name; false (logged) for another message.
bool GmViewSkillChatText(uint32_t msgId, uint32_t agent, uint32_t skill);

// The post-processing calls of a screen-effect row at a strength.
struct GmViewScreenEffect {
    float params[2];  // the target arguments
    float tint;
    uint32_t colour;  // 0x00RRGGBB
    float level[3];   // the level animation
};
constexpr unsigned GM_VIEW_SCREEN_EFFECTS = 9;
// False (nothing written) for a row past the table.
bool GmViewScreenEffectFor(uint32_t row, float strength, GmViewScreenEffect* out);
// Applies a row (strength 0 ends the transition); false for a row past the table.
bool GmViewApplyScreenEffect(uint32_t row, float strength);
// A shake's strength after its fall-off over the distance from the camera's agent, never below 0.
float GmViewShakeStrength(float strength, float distance);

// The account notice popup (child 294) of kinds 0 (removed), 1 (progress) and 2 (a notice):
// kind 0 centred in the view, the others low on its left.
constexpr float GM_VIEW_NOTICE_WIDTH = 350;
constexpr float GM_VIEW_NOTICE_HEIGHT = 128;
void GmViewShowNotice(uint32_t view, unsigned kind, uintptr_t payload);

// What the district control is told when the district changes.
struct GmViewDistrict {
    uint32_t mapId, region, language, district;
};

// The templates messages' payload of UI_MSG_TEMPLATES_CODE_OPEN.
struct GmViewTemplateCode {
    uintptr_t templateRecord;
    uintptr_t skills;  // 0: the equipment's code dialog, 1: the skills'
};

// UI_MSG_CHAT_MESSAGE's channel that shows as the red error line over the view.
constexpr uint32_t GM_VIEW_ERROR_CHANNEL = 7;
constexpr uint32_t GM_VIEW_ERROR_COLOUR = 0xFFFC423B;

// The create record of an unlock pop-up: what was unlocked and the sender's payload.
enum : uint32_t {
    UNLOCK_ACCOUNT = 0,
    UNLOCK_PVP = 1,
    UNLOCK_BLURB = 2,
    UNLOCK_SKILL = 3,
};
struct GmViewUnlockItem {
    uint32_t kind;
    uintptr_t payload;
};
