#pragma once
// The log-in dialog: the account-name control, the log-in button and the links around it;
// it starts the log-in, shows the waiting dialog, and turns the result into a hand-over to
// the log-in screen or an error box. The re-authentication dialog asks a logged-in player for
// the password again with the same control.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    ACT_DLG_LOGIN_CHILD_CTL = 1,
    ACT_DLG_LOGIN_CHILD_BTN_LOGIN = 2,
    ACT_DLG_LOGIN_CHILD_BTN_CREATE = 3,
    ACT_DLG_LOGIN_CHILD_DRP_TERRITORY = 4,
    ACT_DLG_LOGIN_CHILD_TXT_TERRITORY = 5,
    ACT_DLG_LOGIN_CHILD_BTN_FORGOT = 6,
    ACT_DLG_LOGIN_CHILD_URL_SUPPORT = 8,
    ACT_DLG_LOGIN_CHILD_BTN_NET_DIAG = 9,
    ACT_DLG_LOGIN_CHILD_ERROR_NAME = 10,  // the error box of a result shown as another code
    ACT_DLG_LOGIN_CHILD_WAIT = 11,
    ACT_DLG_LOGIN_CHILD_MSG_BOX = 12,
};

// Control messages.
enum : uint32_t {
    ACT_DLG_LOGIN_MSG_LOGIN = 85,  // wp: const char16_t* password; the caller wipes its own copy
    ACT_DLG_LOGIN_MSG_CLEAR = 86,
    ACT_DLG_LOGIN_MSG_CLEAR_UNSAVED = 87,
    ACT_DLG_LOGIN_MSG_GET_CREDENTIALS = 88,  // wp: LoginCredentials*
    ACT_DLG_LOGIN_MSG_READY = 89,
};

// Notifications to the log-in screen.
enum : uint32_t {
    ACT_DLG_LOGIN_NOTIFY_DONE = 7,    // data: ActLoginDone*
    ACT_DLG_LOGIN_NOTIFY_CREATE = 8,
    ACT_DLG_LOGIN_NOTIFY_CHOOSER = 10,
    ACT_DLG_LOGIN_NOTIFY_SECOND_STEP = 11,  // data: the kind
};

struct ActLoginDone {
    const uint8_t* result;  // the log-in record, GC_LOGIN_RECORD_BYTES
    uint32_t emailStatus;
    uint32_t platform;
};

// Error codes the dialog treats on its own.
enum : uint32_t {
    ACT_LOGIN_ERROR_LOGGED_OUT = 8,
    ACT_LOGIN_ERROR_SHOWN_AS_247 = 3039,
    ACT_LOGIN_ERROR_SHOWN = 247,
};

// An account name the client sends: not empty, at most 63 characters, no control
// characters, no spaces.
bool ActAccountNameIsValid(const char16_t* name);

uint32_t ActDlgLoginProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

enum : uint32_t {
    ACT_DLG_AUTH_CHILD_TITLE = 0,
    ACT_DLG_AUTH_CHILD_CTL = 1,
    ACT_DLG_AUTH_CHILD_BTN_LOGIN = 2,
    ACT_DLG_AUTH_CHILD_BTN_CANCEL = 3,
    ACT_DLG_AUTH_CHILD_WAIT = 4,
    ACT_DLG_AUTH_NOTIFY_DONE = 7,
    ACT_DLG_AUTH_NOTIFY_CANCEL = 8,
};
uint32_t AccountReauthFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
