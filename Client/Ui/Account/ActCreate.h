#pragma once
// The account creation screen (child 1 of "Game"): a start page from which the player asks
// for a new account, then the e-mail and password page with live checks of every field,
// then the creation request. A success is announced, the screen closes and logs out; the
// player logs in with the new account on the log-in screen.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    CREATE_STATE_START = 0,
    CREATE_STATE_EMAIL = 1,
    CREATE_STATES = 2,
};

// The screen's children.
enum : uint32_t {
    ACT_CREATE_CHILD_BOTTOM_BAR = 0,
    ACT_CREATE_CHILD_EMAIL = 4,
    ACT_CREATE_CHILD_CANCEL = 6,
    ACT_CREATE_CHILD_CREATE = 7,
    ACT_CREATE_CHILD_LOGIN = 8,
    ACT_CREATE_CHILD_NEXT = 10,
    ACT_CREATE_CHILD_PREV = 12,
    ACT_CREATE_CHILD_TITLE = 13,
    ACT_CREATE_CHILDREN = 14,
    ACT_CREATE_CHILD_WAIT = 15,
    ACT_CREATE_CHILD_ERROR = 17,
    ACT_CREATE_CHILD_DONE = 18,
};

// The start page's children; its button tells the screen 9 {1}.
enum : uint32_t {
    ACT_CREATE_START_CHILD_BORDER = 1,
    ACT_CREATE_START_CHILD_CREATE = 3,
    ACT_CREATE_START_CHILD_BANNER = 4,
    ACT_CREATE_START_CHILD_HEADER = 6,
    ACT_CREATE_START_NOTIFY_CHOSEN = 9,
};

// The e-mail page's children, its notifications (7 every check passes, 8 one fails) and its
// control message: wparam a LoginCredentials filled with the address and the password.
enum : uint32_t {
    ACT_CR_EMAIL_CHILD_EXPLAIN = 0,
    ACT_CR_EMAIL_CHILD_POLICY = 1,
    ACT_CR_EMAIL_CHILD_AGE = 2,
    ACT_CR_EMAIL_CHILD_EMAIL_TEXT = 3,
    ACT_CR_EMAIL_CHILD_EMAIL = 4,
    ACT_CR_EMAIL_CHILD_EMAIL_VERIFY_TEXT = 5,
    ACT_CR_EMAIL_CHILD_EMAIL_VERIFY = 6,
    ACT_CR_EMAIL_CHILD_PASSWORD_TEXT = 7,
    ACT_CR_EMAIL_CHILD_PASSWORD = 8,
    ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY_TEXT = 9,
    ACT_CR_EMAIL_CHILD_PASSWORD_VERIFY = 10,
    ACT_CR_EMAIL_CHILD_BORDER = 11,
    ACT_CR_EMAIL_CHILD_FIRST_IMAGE = 12,  // 12-15, one per check
    ACT_CR_EMAIL_CHILD_FIRST_ERROR = 17,  // 17-20, one per check
    ACT_CR_EMAIL_NOTIFY_VALID = 7,
    ACT_CR_EMAIL_NOTIFY_INVALID = 8,
    ACT_CR_EMAIL_MSG_GET = FRAME_MSG_EX,
};

// The four checks in their order, as bits of ActCreateChecks' answer.
enum : uint32_t {
    ACT_CREATE_CHECK_EMAIL = 0x1,
    ACT_CREATE_CHECK_EMAIL_VERIFY = 0x2,
    ACT_CREATE_CHECK_PASSWORD = 0x4,
    ACT_CREATE_CHECK_PASSWORD_VERIFY = 0x8,
    ACT_CREATE_CHECKS_ALL = 0xF,
};
constexpr unsigned ACT_CREATE_CHECKS = 4;
// The images of the checks' image list: a valid and an invalid field.
constexpr int32_t ACT_CREATE_IMAGE_VALID = 1;
constexpr int32_t ACT_CREATE_IMAGE_INVALID = 3;

// Which checks the fields pass: the address by the e-mail rules; the repeated address only
// when the address passes and they are equal, unit by unit; the password of at least 7
// characters; its repetition only when it passes and they are equal.
uint32_t ActCreateChecks(const char16_t* email, const char16_t* emailAgain, const char16_t* password,
                         const char16_t* passwordAgain);

// The screen; the UI root names it AccountLoginFrameProc.
uint32_t AccountLoginFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t ActCreateStartPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t ActCrEmailProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
