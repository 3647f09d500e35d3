#pragma once
// Game-server messages that only ask a window to open or leave one value for a window to read.

#include <stdint.h>
#include <vector>

// The server picks the ids of the files it asks for; the list never grows past this.
constexpr uint32_t CHAR_REQUESTED_FILES_MAX = 4096;
// The download flags of a requested file: high priority, without its dependencies.
constexpr uint32_t CHAR_FILE_REQUEST_FLAGS = 0x14;

struct CharCliAccountName;

struct CharCliWindowState {
    std::vector<uint32_t> requestedFiles;  // sorted, no duplicates
    uint32_t partyFlags = 0;
    uint32_t stateValue = 0;
    uint32_t stateValue2 = 0;
};

const CharCliAccountName* CharCliGetAccountData();
uint32_t CharCliGetPartyFlags();
uint32_t CharCliGetStateValue();
uint32_t CharCliGetStateValue2();
// The last agent that action type 64 named.
uint32_t CharCliGetMarkedAgent();
// The skill unlock bit set: its words and their count.
const uint32_t* CharCliGetSkillUnlockBits(uint32_t* count);
// The item the controlled character carries as a bundle, 0 when it carries none.
uint32_t CharCliGetControlledBundle();
bool CharCliControlledIsImmobile();
// The price of learning a skill when count skills are known: schedule A when useA, else B.
uint32_t CharCliSkillGetPrice(uint32_t count, bool useA);
// The file ids the server asked for, ascending.
const std::vector<uint32_t>& CharCliGetRequestedFiles();
