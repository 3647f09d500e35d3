#pragma once
// What the game server tells the client every character does: actions, value actions,
// vitals, status and the effects shown at an agent or a point. The context keeps what other
// code reads back; the rest goes to the agent views, one call record through one dispatch, so
// the synthetic client (no world view of its own) skips only the views.

#include "Client/Char/CharMsg.h"

#include <stdint.h>

constexpr uint32_t CHAR_CLIENT_FLAG_SYNTH = 2;
constexpr unsigned CHAR_ACTION_PENDING = 5;
// Caps on lists the server grows one message at a time.
constexpr unsigned CHAR_MAP_SOUNDS_MAX = 256;
constexpr unsigned CHAR_EFFECT_VALUES_MAX = 4096;
constexpr uint32_t CHAR_ACTION_TYPE_MAX_VIEW = 66;

// A call to the agent views.
enum class CharCliViewOp : uint8_t {
    None,
    QueueAction,       // code, args[0..2]
    QueueEffect,       // code, args[0..1] or number
    RefreshComposite,  // args[0] composite record value
    SetAura,           // args[0] aura, args[1] on
    AttachNpcItem,     // args[0]
    DetachNpcItem,
    MarkSkillTarget,
    SetGlow,           // args[0]
    SetGuild,          // args[0], redraws only on a change
    SetGuildWord,      // args[0], always redraws
    FillEnergy,        // energy rate 0, value full
    SetLevel,          // args[0]
    LevelUp,           // args[0]
    SetStatMaximum,    // args[0] stat, args[1] maximum
    SetStatValue,      // args[0] stat, number
    SetStatRate,       // args[0] stat, number
    SetStatBase,       // args[0] stat, number the value, args[1] the rate's bits
    SetTeamColour,     // args[0]
    SetSpecialIdle,    // args[0]
    ChangeHealth,      // args[0] source, args[1] pending source, args[2] flags, number
    ChangeStat,        // args[0] source, args[1] stat, args[2] pending source, code flags, number
    ChangeEnergy,      // number
    SetStatus,         // args[0]
    UpdateStatus,      // args[0]
    ComboState,        // args[0] target, args[1] value
    LaunchAt,          // point, number, args[0], args[1]
    GadgetLaunchAt,
    QueueCall,         // args[0] sequence, args[1] value
    GadgetQueueCall,
    GroundEffect,      // point, args[0..2] value and two bytes
    EffectFile,        // args[0] file id
    Equip,             // args[0] view slot, args[1] item
    HideWeapon,        // args[0] view slot emptied
    Transform,         // args[0] monster class id
    Revert,
    RebuildModel,
    SetProfessions,    // args[0] primary, args[1] secondary
};

struct CharCliViewCall {
    CharCliViewOp op = CharCliViewOp::None;
    uint32_t agent = 0;
    uint32_t code = 0;
    uint32_t args[3] = {};
    float number = 0;
    CharCliPathPos point = {};
};

// Every call the bodies pass to the views also reaches the listeners, after the agent views'
// own entry (gadget launches and calls and model rebuilds have none yet and reach the
// views there only; tests watch the order).
using CharCliViewListener = void (*)(const CharCliViewCall& call, void* param);
void CharCliAddViewListener(CharCliViewListener listener, void* param);
void CharCliRemoveViewListener(CharCliViewListener listener, void* param);
// Passes a call to the views, unless the client is synthetic.
void ICharCliPassToView(const CharCliViewCall& call);

class CharCliAgent;
// Turns a character toward another agent at a third of a turn per second.
void CharCliFaceAgent(CharCliAgent* character, uint32_t other);
