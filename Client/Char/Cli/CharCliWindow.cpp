// The window commands and the small values the server leaves for the windows.

#include "Client/Char/Cli/CharCliWindow.h"

#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

namespace {

CharCliWindowState& State() {
    return ICharCliGetContext()->window;
}

}  // namespace

void CharCliOnPartyFlags(uint32_t flags) {
    State().partyFlags = flags;
    const uint32_t payload[1] = {flags};
    FrameBroadcastMessage(UI_MSG_PARTY_FLAGS, (uintptr_t)payload, 0);
}

void CharCliOnStateValue(uint32_t value) {
    State().stateValue = value;
}

void CharCliOnStateValue2(uint32_t value) {
    State().stateValue2 = value;
}

void CharCliOnWindowCommand(uint32_t value, uint32_t command, uint32_t flags) {
    switch (command) {
    case 0: {
        const uint32_t payload[3] = {value, flags & 1, flags & 2};
        FrameBroadcastMessage(UI_MSG_STORAGE_OPEN, (uintptr_t)payload, 0);
        break;
    }
    case 1: {
        const uint32_t payload[1] = {value};
        FrameBroadcastMessage(UI_MSG_AUTO_TOURN_OPEN, (uintptr_t)payload, 0);
        break;
    }
    case 2: {
        const uint32_t payload[2] = {value, flags};
        FrameBroadcastMessage(UI_MSG_FEAT_BOARD_OPEN, (uintptr_t)payload, 0);
        break;
    }
    case 3: FrameBroadcastMessage(UI_MSG_STYLIST_OPEN, 0, 0); break;
    case 4: FrameBroadcastMessage(UI_MSG_MERCENARY_ROSTER_OPEN, 0, 0); break;
    case 5: FrameBroadcastMessage(UI_MSG_PROMOTION_OPEN, 0, 0); break;
    default: break;  // commands of later windows: nothing to open here
    }
}

uint32_t CharCliGetPartyFlags() {
    return State().partyFlags;
}

uint32_t CharCliGetStateValue() {
    return State().stateValue;
}

uint32_t CharCliGetStateValue2() {
    return State().stateValue2;
}
