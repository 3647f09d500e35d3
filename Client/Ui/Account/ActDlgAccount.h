#pragma once
// The small dialogs of the log-in road: the e-mail validation problem, the change of the
// account's e-mail address, the second log-in step and the game account chooser.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    NET_MAIL_VALIDATION_REJECTED = 2,
    NET_MAIL_VALIDATION_RETURNED = 3,
};

// The validation dialog. Create parameter: the log-in dialog's ActLoginDone*, whose e-mail
// status is 2 or 3.
enum : uint32_t {
    ACT_DLG_VALIDATE_CHILD_TEXT = 0,
    ACT_DLG_VALIDATE_CHILD_CHANGE = 1,
    ACT_DLG_VALIDATE_CHILD_RESEND = 2,
    ACT_DLG_VALIDATE_CHILD_CONTINUE = 3,
    ACT_DLG_VALIDATE_CHILD_LOG_OUT = 4,
    ACT_DLG_VALIDATE_CHILD_ERROR = 5,
    ACT_DLG_VALIDATE_CHILD_WAIT = 6,
    ACT_DLG_VALIDATE_NOTIFY_CHANGE = 7,
    ACT_DLG_VALIDATE_NOTIFY_LOG_OUT = 8,
    ACT_DLG_VALIDATE_NOTIFY_CONTINUE = 9,
    ACT_DLG_VALIDATE_NOTIFY_RESENT = 10,
};
uint32_t ActDlgValidateProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The change of e-mail. Its result record: result, old address, new address.
struct ActChangeEmailResult {
    uint32_t result;
    char16_t oldAddress[64];
    char16_t newAddress[64];
};
enum : uint32_t {
    ACT_CTL_CHANGE_EMAIL_CHILD_TITLE = 0,
    ACT_CTL_CHANGE_EMAIL_CHILD_EDIT1 = 1,
    ACT_CTL_CHANGE_EMAIL_CHILD_EDIT2 = 2,
    ACT_CTL_CHANGE_EMAIL_CHILD_PASS = 3,
    ACT_CTL_CHANGE_EMAIL_CHILD_SUBMIT = 7,
    ACT_CTL_CHANGE_EMAIL_CHILD_CANCEL = 8,
    ACT_CTL_CHANGE_EMAIL_CHILD_WAIT = 9,
    ACT_CTL_CHANGE_EMAIL_CHILD_ERROR = 10,
    ACT_CTL_CHANGE_EMAIL_NOTIFY_DONE = 7,  // data: ActChangeEmailResult*
    ACT_CTL_CHANGE_EMAIL_NOTIFY_CANCEL = 8,
};
// Why a new address is refused before any request: 0 none, else the message's text id.
uint32_t ActChangeEmailRefusal(const char16_t* newAddress, const char16_t* confirmation, const char16_t* current);
uint32_t ActCtlChangeEmailProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The second log-in step. Create parameter: the kind.
enum : uint32_t {
    ACT_DLG_SECOND_CHILD_CODE = 3,
    ACT_DLG_SECOND_CHILD_REMEMBER = 4,
    ACT_DLG_SECOND_CHILD_OK = 5,
    ACT_DLG_SECOND_CHILD_CANCEL = 6,
    ACT_DLG_SECOND_NOTIFY_DONE = 7,
};
constexpr unsigned ACT_SECOND_CODE_CHARS = 16;
uint32_t ActDlgSecondStepProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The game account chooser: one item per alias of the last game-accounts reply.
enum : uint32_t {
    ACT_DLG_CHOOSER_CHILD_LIST = 1,
    ACT_DLG_CHOOSER_CHILD_CANCEL = 2,
    ACT_DLG_CHOOSER_CHILD_OK = 3,
    ACT_DLG_CHOOSER_NOTIFY_CHOSEN = 7,  // data: const char16_t* alias
    ACT_DLG_CHOOSER_NOTIFY_CANCEL = 8,
    ACT_DLG_CHOOSER_MSG_SELECT = 85,    // wp: item index (tests and the gamepad)
};
uint32_t ActDlgChooserProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
