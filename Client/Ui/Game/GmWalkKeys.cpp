#include "Client/Ui/Game/GmWalkKeys.h"

#include "Engine/Frame/FrKey.h"

namespace {

// Claimed in this order.
constexpr uint32_t WALK_KEYS[] = {145, 146, 162, 163, 172, 177, 173, 183};

}  // namespace

void GmWalkRegisterKeys(uint32_t frameId) {
    for (uint32_t action : WALK_KEYS)
        FrameRegisterKey(frameId, action, FRAME_KEY_FLAG_ANY_MODIFIERS);
}
