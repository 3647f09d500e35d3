#pragma once
// A character's colours on its model: the team colour (a player's tabard, or a tint material
// effect on any other model) on team maps, the glow colour the server gives a character, and
// the material effect of status bit 0x4.

#include <stdint.h>

class CCharView;

// View bits of the tint material effect and of a glow holding it.
// No glow given.
constexpr uint8_t CHAR_GLOW_NONE = 0xFF;

enum : uint32_t {
    CHAR_VIEW_TINTED = 0x400,
    CHAR_VIEW_GLOWING = 0x800,
};
// The material effect both the team tint and the glow show with.
constexpr uint32_t CHAR_TINT_EFFECT = 10;

// Applies (or takes off) the team colour. Only a drawn view is tinted: a view becoming drawn
// and a model built again apply it then.
void CharViewApplyTint(CCharView* view);
// The status bit shown by a material effect on the model, and that effect.
constexpr uint32_t CHAR_STATUS_MATERIAL_EFFECT = 0x4;
constexpr uint32_t CHAR_STATUS_EFFECT = 3;
// The status bit's material effect on (or off) the model.
void CharViewShowStatusEffect(CCharView* view, bool on);
// A new model carries none of the old one's effects: the status bit's effect, the glow (when
// one was given) and the tint go on it again.
void CharViewReapplyColours(CCharView* view);
// Allows the team tint (on) or suppresses it; re-applied when that changed.
void CharViewSetTintAllowed(CCharView* view, bool on);
// The guild and the team colour change the tint when they change.
void CharViewSetGuild(CCharView* view, uint16_t guild);
void CharViewSetTeamColour(CCharView* view, uint8_t colour);

// The glow colour of the character client's glow action; a view-less agent's is ignored.
void AvCharSetGlow(uint32_t agent, uint32_t index);
// The colour's red, green, blue and alpha as the four floats of material parameter 0.
void CharViewSetTintParam(CCharView* view, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
