#pragma once
// A character's model: the composite built from the player's appearance and equipment or from
// the monster class, the override model of another class while transformed, and the checks on
// the scale the server's bytes give.

#include <stdint.h>

class CCharView;
struct HandleRec;

// Composite scales a model takes: strictly between these.
constexpr float CHAR_SCALE_MIN = 0.05f;
constexpr float CHAR_SCALE_MAX = 20.0f;

// The scale from the server's bytes and heights: one outside (0.05, 20), or not a number, is
// logged and clamped into it.
float CharViewClampScale(uint32_t agent, float scale);

// The composite detail a player's model wants: 0 (full) for the own character, on game maps
// and with the player-resolution preference; 1 (reduced) otherwise.
uint8_t CharViewWantedDetail(const CCharView* view);
// Builds the composite and the animation set (every linked object goes at once first).
void CharViewBuildModel(CCharView* view);
// Builds again keeping the nine equipment slots' items; the idle plays.
void CharViewRebuildModel(CCharView* view);
// A separate copy of the character's model for the interface: the player's appearance with
// the nine slots' items, or the monster of the (override) class. New handles for the caller;
// false when the view has no composite to copy.
bool CharViewCreatePreview(CCharView* view, HandleRec** model, HandleRec** composite);
// Shows the model of another class (and drops it again).
void CharViewTransform(CCharView* view, uint32_t classId);
void CharViewRevert(CCharView* view);
// The composites and sets the view holds go (the view is going).
void CharViewFreeModel(CCharView* view);
