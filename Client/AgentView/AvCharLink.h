#pragma once
// Objects linked to a character's model at its attachment points: the projectile in hand,
// auras and props, the map marker, NPC items, dance props, status effects and weapon form
// models. An object whose particles still live fades out: it waits for them before it goes.

#include "Base/Rtl/List.h"

#include <stdint.h>

class CCharView;
typedef struct HandleRec* HModel;

namespace IAgentView {
struct CTrigger;

struct LinkObject {
    int32_t type;
    int32_t key;     // the caller's: aura id, NPC item index, 0
    int32_t fading;  // 1 while it waits for its particles before it goes
    HModel models[2];  // the second only for the two-model types
    uint32_t attach[2];  // the attachment keys they hang from
    TLink link;
};
}  // namespace IAgentView

enum : int32_t {
    CHAR_LINK_HAND_PROJECTILE = 0,
    CHAR_LINK_AURA = 1,
    CHAR_LINK_MAP_MARKER = 2,
    CHAR_LINK_NPC_ITEM = 3,
    CHAR_LINK_DANCE_PROP = 5,
    CHAR_LINK_STATUS_EFFECT = 6,
    CHAR_LINK_FORM_FIRST = 7,
    CHAR_LINK_FORM_LAST = 10,
};

// The projectile shown in the hand before a bow's launch.
constexpr uint32_t CHAR_HAND_PROJECTILE_FILE = 8502;

// Link flags: no second object of the type and key; do not wait for the file to be loaded.
enum : uint32_t {
    CHAR_LINK_FLAG_UNIQUE = 0x1,
    CHAR_LINK_FLAG_UNLOADED = 0x2,
};

// The attachment key a linked model of the type takes (second: the second model of a
// two-model type); 0 for the model's own key.
uint32_t CharViewLinkKey(int32_t type, bool second);

// Links the model file (a file id) to the character's model. Null for a dead character or,
// without CHAR_LINK_FLAG_UNLOADED, a file not yet loaded; with CHAR_LINK_FLAG_UNIQUE the live
// object of the type and key when there is one.
IAgentView::LinkObject* CharViewLinkObject(CCharView* view, int32_t type, int32_t key, uint32_t fileId, float scale,
                                           uint32_t flags);
// Removes every live object of the type and key: at once when no particles live, else after
// them.
void CharViewUnlinkObject(CCharView* view, int32_t type, int32_t key);
// The same for every type but the kept one (-1 keeps none); fade false also ends the fading
// objects at once.
void CharViewUnlinkAllBut(CCharView* view, bool fade, int32_t keptType);
// The type-21 trigger: the faded object goes.
void CharViewLinkFaded(CCharView* view, IAgentView::CTrigger* trigger);
// The NPC item marker of the index (below 8; others are the server's mistake, logged and
// dropped) replaces any other; the detach removes them all. Both re-apply the name filters.
void CharViewAttachNpcItem(CCharView* view, uint32_t index);
void CharViewDetachNpcItem(CCharView* view);
// The glow colour of the index (up to 10; others logged and dropped).
void CharViewSetGlowColour(CCharView* view, uint32_t index);
unsigned CharViewLinkCount(const CCharView* view, int32_t type);
// Item agents linked to a character: when it dies (or its view goes while dead) each of its
// items vanishes with the pick-up effect.
void CharViewLinkItemAgent(uint32_t agent, uint32_t itemAgent);
void CharViewReleaseLinkedItems(CCharView* view);
unsigned CharViewLinkedItemCount();
void CharViewLinkShutdown();
