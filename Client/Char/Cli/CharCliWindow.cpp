// The window commands and the small values the server leaves for the windows.

#include "Client/Char/Cli/CharCliWindow.h"

#include "Base/Rtl/Log.h"
#include "Client/Char/CharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Download/DnApi.h"
#include "Client/Pref/PrServer.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

#include <algorithm>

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

void CharCliOnFileRequest(uint32_t fileId) {
    std::vector<uint32_t>& files = State().requestedFiles;
    auto at = std::lower_bound(files.begin(), files.end(), fileId);
    if (at != files.end() && *at == fileId)
        return;
    if (files.size() >= CHAR_REQUESTED_FILES_MAX) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnFileRequest: %u files asked for already; file %u dropped",
                 CHAR_REQUESTED_FILES_MAX, fileId);
        return;
    }
    files.insert(at, fileId);
    DownloadRequest(1, &fileId, CHAR_FILE_REQUEST_FLAGS);
}

void CharCliOnHenchman(uint32_t agent) {
    if (!agent || agent > MSG_MODULE_MAX_AGENT_ID) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnHenchman: agent %u names no agent", agent);
        return;
    }
    std::vector<uint32_t>& list = ICharCliGetContext()->henchmanList;
    auto at = std::lower_bound(list.begin(), list.end(), agent);
    if (at != list.end() && *at == agent)
        return;
    list.insert(at, agent);
    const uint32_t payload[1] = {agent};
    FrameBroadcastMessage(UI_MSG_HENCHMAN_LIST, (uintptr_t)payload, 0);
}

void CharCliOnSkillPlaceOpen(uint32_t agent, uint32_t bit) {
    const std::vector<uint32_t>& bits = ICharCliGetContext()->skills.bits2;
    const uint32_t word = bit / 32;
    const uint32_t unlocked = word < bits.size() ? (bits[word] >> (bit % 32)) & 1 : 0;
    const uint32_t payload[3] = {bit, agent, unlocked};
    FrameBroadcastMessage(UI_MSG_SKILL_PLACE_OPEN, (uintptr_t)payload, 0);
}

void CharCliOnServerPrefs(uint32_t count, const uint8_t* bytes) {
    if (count > CHAR_PREFS_BYTES) {
        LogWrite(LOG_TYPE_ERROR, "CharCliOnServerPrefs: %u bytes, at most %u: dropped", count, CHAR_PREFS_BYTES);
        return;
    }
    PrefSetServerData(count, count ? bytes : nullptr);
}

void CharCliOnAccountNotice() {
    const uint32_t payload[3] = {0, 0, 1};
    FrameBroadcastMessage(UI_MSG_ACCOUNT_NOTICE, (uintptr_t)payload, 0);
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

const CharCliAccountName* CharCliGetAccountData() {
    return ICharCliGetContext()->acctNameData;
}

uint32_t CharCliGetMarkedAgent() {
    return ICharCliGetContext()->lastAction64Agent;
}

const uint32_t* CharCliGetSkillUnlockBits(uint32_t* count) {
    const std::vector<uint32_t>& bits = ICharCliGetContext()->skills.bits2;
    *count = (uint32_t)bits.size();
    return bits.data();
}

uint32_t CharCliGetControlledBundle() {
    const CharCliAgent* record = CharCliGetControlledRecord();
    return record && record->m_weaponType == CHAR_WEAPON_BUNDLE ? record->m_items[0] : 0;
}

bool CharCliControlledIsImmobile() {
    const CharCliAgent* record = CharCliGetControlledRecord();
    return record && (record->m_flags & CHAR_AGENT_FLAG_IMMOBILE);
}

uint32_t CharCliSkillGetPrice(uint32_t count, bool useA) {
    return CharDataSkillGetPrice(count, useA);
}

const std::vector<uint32_t>& CharCliGetRequestedFiles() {
    return State().requestedFiles;
}
