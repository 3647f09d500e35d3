#pragma once
// The licence agreement dialog: the agreement of a territory in the player's text language,
// with accept (notify 7, the agreement's version) and decline (notify 8).

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    ACT_DLG_EULA_CHILD_TITLE = 0,
    ACT_DLG_EULA_CHILD_TEXT = 1,
    ACT_DLG_EULA_CHILD_ACCEPT = 2,
    ACT_DLG_EULA_CHILD_DECLINE = 3,
    ACT_DLG_EULA_NOTIFY_ACCEPT = 7,  // data: the version
    ACT_DLG_EULA_NOTIFY_DECLINE = 8,
};

// The agreement's archive path for a territory row and a text language (11 and above read
// as language 0); null for a territory without a row.
const char16_t* ActDlgEulaFile(unsigned territory, uint32_t language);
// The text as shown: UTF-16 without a leading byte-order mark. False when none could be read.
bool ActDlgEulaLoad(const char16_t* path, char16_t** text, unsigned* chars);

// Create parameter: the territory, below CONST_EULA_TERRITORIES.
uint32_t ActDlgEulaProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
