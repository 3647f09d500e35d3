#pragma once
// Effect models on characters (level-ups, heals, hits, skill effects, splashes) and the voice
// a character speaks with its lip sync. An effect whose model file is not loaded yet waits as
// a pending ghost until the file arrives; it is then realised as a ghost or as a model linked
// to the character's model.

#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

class CCharView;
typedef struct HandleRec* HSound;

enum : int32_t {
    PENDING_GHOST_LINK = 0x1,      // linked to the character's model when possible
    PENDING_GHOST_SCALE = 0x2,     // scaled by the character's radius / 14
    PENDING_GHOST_FOLLOW = 0x4,    // follows the agent
    PENDING_GHOST_AT_POINT = 0x8,  // stands at the record's point
};

// Sound flags of a voice line.
enum : uint32_t {
    VOICE_FLAG_DROPPED = 0x40,
    VOICE_FLAG_PLAYER = 0x2000,
    VOICE_FLAG_LIP_SYNC = 0x10000,
};
// The mouth sequence lip sync moves.
constexpr uint32_t CHAR_MOUTH_SEQUENCE = 0x339ec012;

namespace IAgentView {
struct PendingGhost {
    CCharView* view;
    float lifetime;      // 0: one play of its sequence; +infinity: until ended
    uint32_t fileId;     // 0 for an ordinary path
    char16_t* fileName;  // null while waiting (rebuilt from the id)
    TLink link;
    int32_t placement;
    uint32_t sequence;
    int32_t colour;
    int32_t ghostFlags;
    int32_t modelFlags;
    Vec3 point;
    uint32_t target;
};
}  // namespace IAgentView

IAgentView::PendingGhost* PendingGhostCreate(CCharView* view, const char16_t* fileName, uint32_t sequence,
                                             float lifetime, int32_t placement);
// Realised now when the file is loaded, else kept waiting.
void PendingGhostSubmit(IAgentView::PendingGhost* record);
// Once per agent-view frame: realises the waiting records whose files have arrived.
void PendingGhostPoll();
void PendingGhostFree(IAgentView::PendingGhost* record);
// The view is going: its waiting records and those aimed at its agent go with it.
void PendingGhostRemoveView(CCharView* view);
unsigned PendingGhostCount();
// The ghosts are going: effects shown while the views are torn down make no models. The
// shutdown that follows, once the views are gone, frees what waits and opens them again.
void PendingGhostClose();
void PendingGhostShutdown();

void CharViewPlayEffectFile(CCharView* view, uint32_t fileId, uint32_t target);
void CharViewPlayEffectName(CCharView* view, const char16_t* fileName, uint32_t target);

struct ConstEffectData;
// The file an effect row shows: in the restricted regions its own file for them when it has one.
uint32_t CharViewEffectRowFile(const ConstEffectData& row, bool restricted);
// The same for an effect id of the region logged in: 0 for none, or an id outside the table.
uint32_t CharViewEffectFile(uint32_t effect);
// The effect row's file on the character (linked when it can be), aimed at the target agent.
// False when there is nothing to show (the null view, an effect with no file).
bool CharViewPlayEffectRow(CCharView* view, uint32_t effect, uint32_t target);
// Starts reading the files of the skill's effect rows, so that its effects show without waiting.
void CharViewPreloadSkill(uint32_t skill);
struct ConstSkillData;
void CharViewPreloadSkillRow(const ConstSkillData& row);

// Nothing new starts while the previous line still plays.
void CharViewSpeak(CCharView* view, const char16_t* soundFile, uint32_t flags);
void CharViewStartLipSync(CCharView* view, HSound sound);
void CharViewStopLipSync(CCharView* view);
// Each frame: the voice follows the character and is closed once ended; the mouth follows the
// lip-sync sound's level.
void CharViewUpdateVoice(CCharView* view);
// Closes the voice and lip sync (the view is going).
void CharViewFreeVoice(CCharView* view);
