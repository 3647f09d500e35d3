#pragma once
// The native platform log-in, in the log-in screen's log-in slot when the platform offers
// it: first a log-in with the platform's own identity; when that identity has no account
// yet, a choice between logging in to an existing account (which is then linked) and a new
// account under a display name. It tells the log-in screen what the log-in dialog does (7 with
// an ActLoginDone, 11 a second step). The platform account link dialog offers to link an
// account logged in the ordinary way.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The page states.
enum : uint32_t {
    PLATFORM_STATE_TICKET = 0,
    PLATFORM_STATE_TOKEN_LOGIN = 3,
    PLATFORM_STATE_CHOOSE = 4,
    PLATFORM_STATE_EXISTING = 5,
    PLATFORM_STATE_CREATE_LOGIN = 6,
    PLATFORM_STATE_DISPLAY_NAME = 7,
};

enum : uint32_t {
    ACT_DLG_PLATFORM_CHILD_HEADER = 0,
    ACT_DLG_PLATFORM_CHILD_PAGE = 1,
    ACT_DLG_PLATFORM_CHILD_ERROR = 2,
    ACT_DLG_PLATFORM_CHILD_WAIT = 3,
};

// Log-in errors the dialog routes: the identity has no account; a display name is needed.
enum : uint32_t {
    ACT_PLATFORM_ERROR_NO_ACCOUNT = 11,
    ACT_PLATFORM_ERROR_NEEDS_NAME = 3061,
};

// The pages' control message: wparam non-zero enables the page, zero disables it.
constexpr uint32_t ACT_PLATFORM_PAGE_MSG_ENABLE = FRAME_MSG_EX;
// The pages' notifications: 7 the first choice (existing account, cancel), 8 the second
// (create; log in with the credentials; submit the name).
enum : uint32_t {
    ACT_PLATFORM_PAGE_NOTIFY_FIRST = 7,
    ACT_PLATFORM_PAGE_NOTIFY_SECOND = 8,
};

// The choose page.
enum : uint32_t {
    ACT_PLATFORM_CHOOSE_CHILD_EXISTING = 0,
    ACT_PLATFORM_CHOOSE_CHILD_CREATE = 1,
    ACT_PLATFORM_CHOOSE_CHILD_CREATE_BOX = 2,
    ACT_PLATFORM_CHOOSE_CHILD_WARNING = 3,
};
// The existing-account page.
enum : uint32_t {
    ACT_PLATFORM_EXISTING_CHILD_LOGIN = 0,
    ACT_PLATFORM_EXISTING_CHILD_CANCEL = 1,
    ACT_PLATFORM_EXISTING_CHILD_LOGIN_BTN = 2,
    ACT_PLATFORM_EXISTING_CHILD_FORGOT = 3,
    ACT_PLATFORM_EXISTING_CHILD_SUPPORT = 4,
};
// The display-name page.
enum : uint32_t {
    ACT_PLATFORM_NAME_CHILD_HEADER = 0,
    ACT_PLATFORM_NAME_CHILD_EDIT = 1,
    ACT_PLATFORM_NAME_CHILD_DESCRIPTION = 2,
    ACT_PLATFORM_NAME_CHILD_CANCEL = 3,
    ACT_PLATFORM_NAME_CHILD_SUBMIT = 4,
};
constexpr unsigned ACT_PLATFORM_NAME_CHARS = 32;

// A display name of 3 to 27 characters.
bool ActPlatformDisplayNameIsAcceptable(const char16_t* name);

uint32_t ActDlgPlatformNativeProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Control message: lparam an out word, the current page state.
constexpr uint32_t ACT_DLG_PLATFORM_MSG_GET_STATE = 95;
// The current page state (tests and the gamepad).
uint32_t ActDlgPlatformNativeGetState(uint32_t frameId);

// The link dialog: 7 {1} when linked, 7 {0} when the player declines or the link fails.
enum : uint32_t {
    ACT_DLG_LINK_CHILD_HEADER = 0,
    ACT_DLG_LINK_CHILD_ICON = 1,
    ACT_DLG_LINK_CHILD_DESCRIPTION = 2,
    ACT_DLG_LINK_CHILD_LINK = 3,
    ACT_DLG_LINK_CHILD_DO_NOT_LINK = 4,
    ACT_DLG_LINK_CHILD_CONFIRM = 5,
    ACT_DLG_LINK_CHILD_ERROR = 6,
    ACT_DLG_LINK_NOTIFY_DONE = 7,
};
uint32_t ActDlgPlatformAccountLinkProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
