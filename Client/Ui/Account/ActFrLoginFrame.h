#pragma once
// The log-in screen hosted by the pre-game frame (its child 0): the log-in dialog and the
// dialogs of the log-in road in eight numbered slots, the message of the day, the hide-UI and
// options buttons. It runs the road: after a log-in it stores or deletes the remembered
// credential, shows the e-mail validation problem and the licence agreement when needed, and
// finally disables itself and tells its parent (notify 7). Every refusal on the way logs out
// and shows the log-in dialog again.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    ACT_FR_LOGIN_CHILD_BOTTOM_BAR = 0,
    ACT_FR_LOGIN_CHILD_HIDE_UI = 1,
    ACT_FR_LOGIN_CHILD_RATING = 2,         // the Korean region's content-rating mark
    ACT_FR_LOGIN_CHILD_RATING_REASON = 3,
    ACT_FR_LOGIN_CHILD_RATING_TEXT = 9,
    ACT_FR_LOGIN_CHILD_MOTD = 4,
    ACT_FR_LOGIN_CHILD_OPTIONS = 5,
    ACT_FR_LOGIN_CHILD_RESENT_BOX = 6,
    ACT_FR_LOGIN_CHILD_MSG_BOX = 7,  // the changed-address box
    ACT_FR_LOGIN_CHILD_DIALOG_FIRST = 10,
    // The log-in dialog's slot, which also takes the relayed log-in.
    ACT_FR_LOGIN_CHILD_AUTO = 11,
    ACT_FR_LOGIN_MSG_AUTO = 85,  // to child 11: wparam the password (const char16_t*)
};

enum : uint32_t {
    DLG_EULA = 0,
    DLG_LOGIN = 1,
    DLG_MATRIX_CARD = 2,
    DLG_RENAME = 3,
    DLG_VALIDATION_ERROR = 4,
    DLG_CHOOSE_ACCOUNT = 5,
    DLG_SECOND_STEP = 6,
    DLG_PLATFORM_ACCOUNT_LINK = 7,
    DIALOGS = 8,
};

enum : uint32_t {
    ACT_FR_LOGIN_NOTIFY_DONE = 7,    // data: the log-in record (GC_LOGIN_RECORD_BYTES)
    ACT_FR_LOGIN_NOTIFY_CREATE = 8,  // data: uint32_t* region
    ACT_FR_LOGIN_NOTIFY_FORWARD = 9,
};

uint32_t ActFrLoginProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
