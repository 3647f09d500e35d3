#pragma once
// What the gadget client asks of a gadget's view: the activation and idle animations, the
// launch and the projectiles it fires, colour, team and the disabled look. Calls naming an
// agent without a gadget view (they follow server messages) are logged and dropped, or, for
// the launch entries, ignored.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

// flags: 0x8 no blend-in; 0x2 (activate) or 0x4 (deactivate) plays the sequence once.
void AvGadgetActivate(uint32_t agent, uint32_t flags);
void AvGadgetDeactivate(uint32_t agent, uint32_t flags);
// The gadget kind's flags word; 0 without a gadget view.
uint32_t AvGadgetGetFlags(uint32_t agent);
// The projectile leaves at the launch animation's moment (at the next trigger tick without a
// launch), toward the target point on the plane.
void AvGadgetLaunchAt(uint32_t agent, const Vec3& target, uint32_t plane, float flightTime, uint32_t effectId,
                      uint32_t targetAgent);
// The callback is handed on when the launched projectile lands (at once without a flight).
void AvGadgetQueueCall(uint32_t agent, uintptr_t callback, uint32_t value);
void AvGadgetLaunch(uint32_t agent);
void AvGadgetSetColor(uint32_t agent, uint32_t colour);
// A team token of the current game.
void AvGadgetSetTeam(uint32_t agent, uint32_t teamToken);
void AvGadgetSetDisabled(uint32_t agent, bool disabled);
